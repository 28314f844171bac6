// Brightness and contrast from the settings, each -100 to 100 (BRIGHTNESS, CONTRAST). The lowest contrast
// still keeps a quarter of the picture's contrast rather than a flat grey screen.
//
// Both work on the picture as the screen shows it (sRGB-encoded values, where the middle grey is 0.5), not on its
// linear light: in linear light most of a picture lies far below 0.5, so a contrast about 0.5 there would sink it
// into black and tint what is left. Brightness scales towards black or towards white rather than shifting every
// value by the same amount, so that darkening keeps the dark parts of the picture apart from black (a shift of -30
// would turn everything darker than a third of the range black) and brightening keeps the bright parts apart from
// white; at -100 the picture keeps a fifth of its values, at 100 a fifth of its distance from white, so that it
// never turns into one flat colour.
#include "screen_interface.glsl"
#include "srgb.glsl"

layout(bindless_sampler) uniform sampler2D u_input;

layout(location = 0) out vec4 out_color;

void main()
{
  vec3 color = encodeSrgb(texture(u_input, v_texCoord).rgb);
  float brightness = float(BRIGHTNESS) / 100.0 * 0.8;
  float contrast = 1.0 + float(CONTRAST) / 100.0 * (float(CONTRAST) < 0.0 ? 0.75 : 1.0);
  color = (color - 0.5) * contrast + 0.5;
  color = brightness < 0.0 ? color * (1.0 + brightness) : color + (1.0 - color) * brightness;
  out_color = vec4(decodeSrgb(color), 1.0);
}
