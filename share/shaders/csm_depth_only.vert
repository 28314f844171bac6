// Shadow casters into a shadow split: the position through the split's light view-projection times the
// node's model matrix (with SKELETAL first through the blended bone matrices).
#include "vertex_input_locations.glsl"
#ifdef SKELETAL
#include "bone_interface.glsl"
layout(location = LOCATION_BONE_INDEX) in float a_boneIndex;
#endif

layout(location = LOCATION_POSITION) in vec3 a_position;

uniform mat4 u_mvp;

void main()
{
#ifdef SKELETAL
  gl_Position = u_mvp * boneMatrix(a_boneIndex) * vec4(a_position, 1.0);
#else
  gl_Position = u_mvp * vec4(a_position, 1.0);
#endif
}
