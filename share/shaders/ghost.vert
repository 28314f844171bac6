// A recorded or remote player's model: the recorded pose's bone matrices, blended between ticks.
#include "camera_interface.glsl"
#include "transform_interface.glsl"
#include "bone_interface.glsl"
#include "vertex_input_locations.glsl"

layout(location = LOCATION_POSITION) in vec3 a_position;
layout(location = LOCATION_NORMAL) in vec3 a_normal;
layout(location = LOCATION_BONE_INDEX) in float a_boneIndex;

IN_OUT vec3 v_normal;
IN_OUT vec3 v_viewPosition;

void main()
{
  mat4 model = u_modelMatrix * boneMatrix(a_boneIndex);
  vec4 viewPosition = u_view * model * vec4(a_position, 1.0);
  v_viewPosition = viewPosition.xyz;
  v_normal = normalize(mat3(u_view) * mat3(model) * a_normal);
  gl_Position = u_projection * viewPosition;
}
