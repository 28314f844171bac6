// Adds the bright parts of the blurred, downsampled image ("u_bloom") to the composed image.
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;
layout(bindless_sampler) uniform sampler2D u_bloom;

layout(location = 0) out vec4 out_color;

void main()
{
  vec3 color = texture(u_input, v_texCoord).rgb;
  vec3 bloom = texture(u_bloom, v_texCoord).rgb;
  vec3 glow = max(bloom - vec3(0.45), vec3(0.0));
  out_color = vec4(color + glow * 0.6, 1.0);
}
