// Water-surface portals, given in render space.
#include "camera_interface.glsl"

in vec3 a_position;

IN_OUT vec3 v_worldPosition;
IN_OUT vec3 v_viewPosition;

void main()
{
  vec4 viewPosition = u_view * vec4(a_position, 1.0);
  v_worldPosition = a_position;
  v_viewPosition = viewPosition.xyz;
  gl_Position = u_projection * viewPosition;
}
