// Gaussian blur over 5 texels: binomial weights C(4, 2 + i) / 2^4.
#define BLUR_EXTENT 2
#include "blur_gauss.glsl"
#include "blur_common.glsl"
