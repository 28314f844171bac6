// Doubles the input with a tent filter over the 3 x 3 input texels around the output texel.
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;

layout(location = 0) out vec4 out_color;

void main()
{
  vec2 texel = pixelStep() * 2.0;
  vec3 sum = texture(u_input, v_texCoord).rgb * 4.0;
  sum += (texture(u_input, v_texCoord + vec2(texel.x, 0.0)).rgb + texture(u_input, v_texCoord - vec2(texel.x, 0.0)).rgb
          + texture(u_input, v_texCoord + vec2(0.0, texel.y)).rgb + texture(u_input, v_texCoord - vec2(0.0, texel.y)).rgb)
         * 2.0;
  sum += texture(u_input, v_texCoord + texel).rgb + texture(u_input, v_texCoord - texel).rgb
         + texture(u_input, v_texCoord + vec2(texel.x, -texel.y)).rgb
         + texture(u_input, v_texCoord + vec2(-texel.x, texel.y)).rgb;
  out_color = vec4(sum / 16.0, 1.0);
}
