// A worn television: scan lines, a flickering noise and dark corners.
#include "noise_interface.glsl"
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;

layout(location = 0) out vec4 out_color;

void main()
{
  vec3 color = texture(u_input, v_texCoord).rgb;
  float scanline = 0.8 + 0.2 * sin(v_texCoord.y / pixelStep().y * 3.1415927);
  float flicker = 0.97 + 0.03 * noiseAt(vec2(u_time * 0.00123, 0.5)).r;
  float grain = noiseAt(gl_FragCoord.xy / 128.0 + vec2(fract(u_time * 0.0173))).g - 0.5;
  vec2 centered = v_texCoord - 0.5;
  float vignette = clamp(1.0 - dot(centered, centered) * 1.2, 0.0, 1.0);
  out_color = vec4(clamp((color + grain * 0.05) * scanline * flicker * vignette, 0.0, 1.0), 1.0);
}
