// Animated film grain, stronger in the mid tones. Tones are judged as the eye sees them, on the picture's screen
// (sRGB-encoded) values, and the grain is laid on those: judged in linear light the mid tones would lie at a light
// grey, and dark surfaces would get almost none of it.
#include "noise_interface.glsl"
#include "screen_interface.glsl"
#include "srgb.glsl"

layout(bindless_sampler) uniform sampler2D u_input;

layout(location = 0) out vec4 out_color;

void main()
{
  vec3 color = encodeSrgb(texture(u_input, v_texCoord).rgb);
  float frame = floor(u_time / 40.0);
  vec2 offset = fract(vec2(frame * 0.6180339, frame * 0.4142136));
  float grain = noiseAt(gl_FragCoord.xy / 128.0 + offset).r - 0.5;
  float l = luma(color);
  out_color = vec4(decodeSrgb(color + grain * 0.08 * (1.0 - abs(2.0 * l - 1.0))), 1.0);
}
