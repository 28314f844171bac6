// World geometry, models and sprites. SPRITEMODE 0 draws meshes in their node's space (with SKELETAL
// through the blended bone matrices); 1 turns a sprite about the vertical axis towards the camera, 2 faces
// it to the camera, 3 does the same for instances placed by a per-instance model matrix.
#include "camera_interface.glsl"
#include "clip_position.glsl"
#if SPRITEMODE != 3
#include "transform_interface.glsl"
#endif
#ifdef SKELETAL
#include "bone_interface.glsl"
#endif
#include "geometry_interface.glsl"
#include "vertex_input_locations.glsl"

layout(location = LOCATION_POSITION) in vec3 a_position;
layout(location = LOCATION_NORMAL) in vec3 a_normal;
layout(location = LOCATION_COLOR) in vec4 a_color;
layout(location = LOCATION_TEX_COORD) in vec3 a_texCoord;
layout(location = LOCATION_REFLECTIVE) in vec4 a_reflective;
#if SPRITEMODE == 0
layout(location = LOCATION_IS_QUAD) in float a_isQuad;
layout(location = LOCATION_QUAD_VERT1) in vec3 a_quadVert1;
layout(location = LOCATION_QUAD_VERT2) in vec3 a_quadVert2;
layout(location = LOCATION_QUAD_VERT3) in vec3 a_quadVert3;
layout(location = LOCATION_QUAD_VERT4) in vec3 a_quadVert4;
layout(location = LOCATION_QUAD_UV12) in vec4 a_quadUv12;
layout(location = LOCATION_QUAD_UV34) in vec4 a_quadUv34;
#ifdef SKELETAL
layout(location = LOCATION_BONE_INDEX) in float a_boneIndex;
#endif
#endif
#if SPRITEMODE == 3
layout(location = LOCATION_MODEL_MATRIX) in mat4 a_modelMatrix;
#endif

void main()
{
  v_texCoord = a_texCoord;
  v_color = a_color;
  v_modelPosition = a_position;
  v_isQuad = 0.0;
  v_quadVert1 = vec3(0.0);
  v_quadVert2 = vec3(0.0);
  v_quadVert3 = vec3(0.0);
  v_quadVert4 = vec3(0.0);
  v_quadUv12 = vec4(0.0);
  v_quadUv34 = vec4(0.0);

#if SPRITEMODE == 0
#ifdef SKELETAL
  mat4 model = u_modelMatrix * boneMatrix(a_boneIndex);
#else
  mat4 model = u_modelMatrix;
#endif
  vec4 worldPosition = worldPositionOf(model, a_position);
  vec3 worldNormal = normalize(mat3(model) * a_normal);
  v_isQuad = a_isQuad;
  v_quadVert1 = a_quadVert1;
  v_quadVert2 = a_quadVert2;
  v_quadVert3 = a_quadVert3;
  v_quadVert4 = a_quadVert4;
  v_quadUv12 = a_quadUv12;
  v_quadUv34 = a_quadUv34;
  v_reflective = a_reflective;
#else
#if SPRITEMODE == 3
  mat4 model = a_modelMatrix;
  v_reflective = vec4(0.0);
#else
  mat4 model = u_modelMatrix;
  v_reflective = a_reflective;
#endif
  vec3 origin = (model * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
  // The camera's right and up axes in render space are the first two rows of the view matrix.
  vec3 cameraRight = normalize(vec3(u_view[0][0], u_view[1][0], u_view[2][0]));
#if SPRITEMODE == 1
  vec3 right = normalize(vec3(cameraRight.x, 0.0, cameraRight.z) + vec3(1.0e-6, 0.0, 0.0));
  vec3 up = vec3(0.0, 1.0, 0.0);
#else
  vec3 right = cameraRight;
  vec3 up = normalize(vec3(u_view[0][1], u_view[1][1], u_view[2][1]));
#endif
  vec4 worldPosition = vec4(origin + right * a_position.x + up * a_position.y, 1.0);
  vec3 worldNormal = normalize(cross(right, up) * a_normal.z);
#endif

  v_worldPosition = worldPosition.xyz;
  v_worldNormal = worldNormal;
  vec4 viewPosition = u_view * worldPosition;
  v_viewPosition = viewPosition.xyz;
  v_normal = normalize(mat3(u_view) * worldNormal);
  gl_Position = clipPositionOf(worldPosition);
}
