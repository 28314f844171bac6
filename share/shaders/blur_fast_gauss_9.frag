// Gaussian blur over 9 texels: binomial weights C(8, 4 + i) / 2^8.
#define BLUR_EXTENT 4
#include "blur_gauss.glsl"
#include "blur_common.glsl"
