// Lightning bolts: line strips in their node's space.
#include "camera_interface.glsl"
#include "transform_interface.glsl"

in vec3 a_position;

IN_OUT vec3 v_viewPosition;

void main()
{
  vec4 viewPosition = u_view * u_modelMatrix * vec4(a_position, 1.0);
  v_viewPosition = viewPosition.xyz;
  gl_Position = u_projection * viewPosition;
}
