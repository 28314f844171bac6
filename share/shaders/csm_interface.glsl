// The cascaded shadow maps: per split the light's view-projection times the drawn node's model matrix
// ("CSM") and the bindless handle of the split's blurred depth moments ("CSMVSM", array stride 16 bytes).
layout(std140, binding = 2) uniform CSM
{
  mat4 u_lightMVP[4];
  vec4 u_lightDir;
};

layout(std140, binding = 3) uniform CSMVSM
{
  uvec2 u_csmVsm[4];
};

// Chebyshev's upper bound of the lit fraction from the moments (mean, mean of squares) at the depth.
float vsmLit(vec2 moments, float depth)
{
  if(depth <= moments.x)
    return 1.0;
  float variance = max(moments.y - moments.x * moments.x, 0.00002);
  float d = depth - moments.x;
  float pMax = variance / (variance + d * d);
  // Cuts the light bleeding where occluders overlap.
  return clamp((pMax - 0.2) / 0.8, 0.0, 1.0);
}

// 1 where the model-space position is lit, down to 0 in shadow; the nearest split that holds the
// position decides. Positions outside every split are lit.
float shadowLight(vec3 modelPosition)
{
  for(int i = 0; i < 4; ++i)
  {
    vec4 clip = u_lightMVP[i] * vec4(modelPosition, 1.0);
    vec3 ndc = clip.xyz / clip.w;
    if(all(lessThanEqual(abs(ndc), vec3(1.0))))
    {
      vec3 shadowCoord = ndc * 0.5 + 0.5;
      vec2 moments = texture(sampler2D(u_csmVsm[i]), shadowCoord.xy).rg;
      return vsmLit(moments, shadowCoord.z - 0.0005);
    }
  }
  return 1.0;
}
