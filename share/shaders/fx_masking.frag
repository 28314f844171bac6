// Darkens the world image by the ambient occlusion (AO, "u_ao") and draws the dilated edges dark (EDGES,
// "u_edges").
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;
#ifdef AO
layout(bindless_sampler) uniform sampler2D u_ao;
#endif
#ifdef EDGES
layout(bindless_sampler) uniform sampler2D u_edges;
#endif

layout(location = 0) out vec4 out_color;

void main()
{
  vec3 color = texture(u_input, v_texCoord).rgb;
#ifdef AO
  color *= mix(0.35, 1.0, texture(u_ao, v_texCoord).r);
#endif
#ifdef EDGES
  color *= 1.0 - 0.75 * texture(u_edges, v_texCoord).r;
#endif
  out_color = vec4(color, 1.0);
}
