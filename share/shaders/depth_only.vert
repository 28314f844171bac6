// Depth of meshes seen by the camera; texture coordinates go on for the alpha test.
#include "camera_interface.glsl"
#include "clip_position.glsl"
#include "transform_interface.glsl"
#include "vertex_input_locations.glsl"
#ifdef SKELETAL
#include "bone_interface.glsl"
layout(location = LOCATION_BONE_INDEX) in float a_boneIndex;
#endif

layout(location = LOCATION_POSITION) in vec3 a_position;
layout(location = LOCATION_TEX_COORD) in vec3 a_texCoord;

IN_OUT vec3 v_texCoord;

void main()
{
#ifdef SKELETAL
  mat4 model = u_modelMatrix * boneMatrix(a_boneIndex);
#else
  mat4 model = u_modelMatrix;
#endif
  v_texCoord = a_texCoord;
  gl_Position = clipPositionOf(worldPositionOf(model, a_position));
}
