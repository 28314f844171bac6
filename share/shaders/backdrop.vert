// A picture quad placed in pixels of the camera's screen size (x right, y down, origin top-left).
#include "camera_interface.glsl"

in vec2 a_position;
in vec2 a_texCoord;

IN_OUT vec2 v_texCoord;

void main()
{
  v_texCoord = a_texCoord;
  vec2 ndc = a_position / u_screenSize.xy * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
