// The player's death drains the colour and tints the picture red by "u_strength" (0 to 1).
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;
uniform float u_strength;

layout(location = 0) out vec4 out_color;

void main()
{
  vec3 color = texture(u_input, v_texCoord).rgb;
  vec3 dead = vec3(luma(color)) * vec3(1.0, 0.35, 0.3);
  out_color = vec4(mix(color, dead, clamp(u_strength, 0.0, 1.0)), 1.0);
}
