// Stronger saturation, as of a slide film.
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;

layout(location = 0) out vec4 out_color;

void main()
{
  vec3 color = texture(u_input, v_texCoord).rgb;
  const float Strength = 0.35;
  vec3 saturated = clamp(color + Strength * (color - vec3(luma(color))), 0.0, 1.0);
  out_color = vec4(saturated, 1.0);
}
