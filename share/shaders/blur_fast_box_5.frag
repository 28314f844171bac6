// Box blur over 5 texels.
#define BLUR_EXTENT 2
#define BLUR_WEIGHT(i) 0.2
#include "blur_common.glsl"
