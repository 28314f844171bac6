// Halves the input: the mean of the four input texels under the output texel.
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;

layout(location = 0) out vec4 out_color;

void main()
{
  vec2 quarter = pixelStep() * 0.25;
  vec3 sum = texture(u_input, v_texCoord + vec2(-quarter.x, -quarter.y)).rgb
             + texture(u_input, v_texCoord + vec2(quarter.x, -quarter.y)).rgb
             + texture(u_input, v_texCoord + vec2(-quarter.x, quarter.y)).rgb
             + texture(u_input, v_texCoord + vec2(quarter.x, quarter.y)).rgb;
  out_color = vec4(sum * 0.25, 1.0);
}
