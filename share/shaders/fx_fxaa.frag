// Fast approximate anti-aliasing: where the local contrast is high, blends along the edge found from the
// luma gradient. FXAA_QUALITY__PRESET chooses how far the edge is followed; an unknown preset uses 39.
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;

layout(location = 0) out vec4 out_color;

#if FXAA_QUALITY__PRESET == 10
#define SEARCH_STEPS 3
#define EDGE_THRESHOLD 0.166
#elif FXAA_QUALITY__PRESET == 15
#define SEARCH_STEPS 4
#define EDGE_THRESHOLD 0.125
#elif FXAA_QUALITY__PRESET == 29
#define SEARCH_STEPS 8
#define EDGE_THRESHOLD 0.125
#else
#define SEARCH_STEPS 12
#define EDGE_THRESHOLD 0.063
#endif

float lumaAt(vec2 uv)
{
  return luma(texture(u_input, uv).rgb);
}

void main()
{
  vec2 texel = pixelStep();
  vec3 center = texture(u_input, v_texCoord).rgb;
  float lumaCenter = luma(center);
  float lumaN = lumaAt(v_texCoord + vec2(0.0, texel.y));
  float lumaS = lumaAt(v_texCoord - vec2(0.0, texel.y));
  float lumaE = lumaAt(v_texCoord + vec2(texel.x, 0.0));
  float lumaW = lumaAt(v_texCoord - vec2(texel.x, 0.0));
  float lumaMax = max(lumaCenter, max(max(lumaN, lumaS), max(lumaE, lumaW)));
  float lumaMin = min(lumaCenter, min(min(lumaN, lumaS), min(lumaE, lumaW)));
  float range = lumaMax - lumaMin;
  if(range < max(0.0312, lumaMax * EDGE_THRESHOLD))
  {
    out_color = vec4(center, 1.0);
    return;
  }

  // A horizontal edge changes along y: blend across it towards the steeper side.
  bool horizontal = abs(lumaN + lumaS - 2.0 * lumaCenter) >= abs(lumaE + lumaW - 2.0 * lumaCenter);
  float lumaPositive = horizontal ? lumaN : lumaE;
  float lumaNegative = horizontal ? lumaS : lumaW;
  float gradientPositive = abs(lumaPositive - lumaCenter);
  float gradientNegative = abs(lumaNegative - lumaCenter);
  vec2 across = horizontal ? vec2(0.0, texel.y) : vec2(texel.x, 0.0);
  vec2 along = horizontal ? vec2(texel.x, 0.0) : vec2(0.0, texel.y);
  float lumaEdge = 0.5 * (lumaCenter + (gradientPositive >= gradientNegative ? lumaPositive : lumaNegative));
  float gradient = 0.25 * max(gradientPositive, gradientNegative);
  if(gradientPositive < gradientNegative)
    across = -across;
  vec2 edgeUv = v_texCoord + across * 0.5;

  // Follows the edge both ways until its luma leaves the edge's.
  float distancePositive = float(SEARCH_STEPS);
  float distanceNegative = float(SEARCH_STEPS);
  for(int i = 1; i <= SEARCH_STEPS; ++i)
  {
    if(abs(lumaAt(edgeUv + along * float(i)) - lumaEdge) >= gradient)
    {
      distancePositive = float(i);
      break;
    }
  }
  for(int i = 1; i <= SEARCH_STEPS; ++i)
  {
    if(abs(lumaAt(edgeUv - along * float(i)) - lumaEdge) >= gradient)
    {
      distanceNegative = float(i);
      break;
    }
  }
  float edgeLength = distancePositive + distanceNegative;
  float offset = 0.5 - min(distancePositive, distanceNegative) / edgeLength;
  float subpixel = clamp(abs((lumaN + lumaS + lumaE + lumaW) * 0.25 - lumaCenter) / range, 0.0, 1.0);
  offset = max(offset, subpixel * subpixel * 0.75);
  out_color = vec4(texture(u_input, v_texCoord + across * offset).rgb, 1.0);
}
