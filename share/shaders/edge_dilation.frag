// Widens the edges: the strongest edge in the 3 x 3 neighbourhood.
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_edges;

layout(location = 0) out float out_edge;

void main()
{
  vec2 texel = pixelStep();
  float edge = 0.0;
  for(int y = -1; y <= 1; ++y)
    for(int x = -1; x <= 1; ++x)
      edge = max(edge, texture(u_edges, v_texCoord + vec2(x, y) * texel).r);
  out_edge = edge;
}
