// An aperture-grille monitor: red, green and blue phosphor stripes with a little glow.
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;

layout(location = 0) out vec4 out_color;

void main()
{
  vec2 texel = pixelStep();
  vec3 color = texture(u_input, v_texCoord).rgb;
  vec3 glow = (texture(u_input, v_texCoord + vec2(texel.x, 0.0)).rgb + texture(u_input, v_texCoord - vec2(texel.x, 0.0)).rgb) * 0.5;
  int stripe = int(mod(gl_FragCoord.x, 3.0));
  vec3 mask = stripe == 0 ? vec3(1.0, 0.7, 0.7) : stripe == 1 ? vec3(0.7, 1.0, 0.7) : vec3(0.7, 0.7, 1.0);
  out_color = vec4(clamp((color * 0.85 + glow * 0.25) * mask * 1.1, 0.0, 1.0), 1.0);
}
