// The interface's quads: UI pixels (x right, y down, origin top-left) to clip space through the camera's
// screen size, which the presenter sets to the UI viewport. Corner colours and the tint are the same at all
// four vertices of a quad and pass on unchanged.
#include "camera_interface.glsl"

in vec2 a_position;
in vec3 a_texCoord;
in vec4 a_colorTopLeft;
in vec4 a_colorTopRight;
in vec4 a_colorBottomLeft;
in vec4 a_colorBottomRight;
in vec4 a_color;

IN_OUT vec3 v_texCoord;
flat IN_OUT vec4 v_colorTopLeft;
flat IN_OUT vec4 v_colorTopRight;
flat IN_OUT vec4 v_colorBottomLeft;
flat IN_OUT vec4 v_colorBottomRight;
flat IN_OUT vec4 v_color;

void main()
{
  vec2 ndc = a_position / u_screenSize.xy * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
  v_texCoord = a_texCoord;
  v_colorTopLeft = a_colorTopLeft;
  v_colorTopRight = a_colorTopRight;
  v_colorBottomLeft = a_colorBottomLeft;
  v_colorBottomRight = a_colorBottomRight;
  v_color = a_color;
}
