// Binomial weights for a Gaussian blur of 2 * BLUR_EXTENT + 1 texels: C(2e, e + i) / 2^(2e) for the
// offsets i and -i.
float gaussWeight(int i)
{
  int n = 2 * BLUR_EXTENT;
  int k = BLUR_EXTENT + i;
  float coefficient = 1.0;
  for(int j = 1; j <= k; ++j)
    coefficient = coefficient * float(n - k + j) / float(j);
  return coefficient / float(1 << n);
}
#define BLUR_WEIGHT(i) gaussWeight(i)
