// Brightness and contrast from the settings, each -100 to 100 (BRIGHTNESS, CONTRAST). The lowest contrast
// still keeps a quarter of the picture's contrast rather than a flat grey screen.
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;

layout(location = 0) out vec4 out_color;

void main()
{
  vec3 color = texture(u_input, v_texCoord).rgb;
  float brightness = float(BRIGHTNESS) / 100.0;
  float contrast = 1.0 + float(CONTRAST) / 100.0 * (float(CONTRAST) < 0.0 ? 0.75 : 1.0);
  color = (color - 0.5) * contrast + 0.5 + brightness;
  out_color = vec4(clamp(color, 0.0, 1.0), 1.0);
}
