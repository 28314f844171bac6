// One direction of a separable blur: u_blurDir 1 blurs along x, 2 along y. The including file defines
// BLUR_EXTENT and BLUR_WEIGHT(i), the weight of the offsets i and -i (0 <= i <= BLUR_EXTENT; all
// weights together sum to 1). BLUR_DIM is the number of channels blurred (1 to 3). Texels beyond the edge
// repeat the edge texel.
layout(bindless_sampler) uniform sampler2D u_input;
uniform int u_blurDir;

IN_OUT vec2 v_texCoord;

#if BLUR_DIM == 1
#define BLUR_TYPE float
#define BLUR_CHANNELS r
#elif BLUR_DIM == 2
#define BLUR_TYPE vec2
#define BLUR_CHANNELS rg
#else
#define BLUR_TYPE vec3
#define BLUR_CHANNELS rgb
#endif

layout(location = 0) out BLUR_TYPE out_blurred;

// Samples at texel centres give the texels themselves, even with linear filtering.
BLUR_TYPE fetch(vec2 uv)
{
  return texture(u_input, uv).BLUR_CHANNELS;
}

void main()
{
  // textureSize() of a bindless sampler is avoided: some drivers fail on it.
  vec2 texelStep = u_blurDir == 1 ? vec2(dFdx(v_texCoord.x), 0.0) : vec2(0.0, dFdy(v_texCoord.y));
  BLUR_TYPE sum = fetch(v_texCoord) * BLUR_WEIGHT(0);
  for(int i = 1; i <= BLUR_EXTENT; ++i)
  {
    vec2 offset = texelStep * float(i);
    sum += (fetch(v_texCoord + offset) + fetch(v_texCoord - offset)) * BLUR_WEIGHT(i);
  }
  out_blurred = sum;
}
