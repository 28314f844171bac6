// Full-screen passes: the quad's texture coordinate and the size of one target pixel in texture
// coordinates. (textureSize() of a bindless sampler is avoided: some drivers fail on it.)
IN_OUT vec2 v_texCoord;

vec2 pixelStep()
{
  return vec2(dFdx(v_texCoord.x), dFdy(v_texCoord.y));
}

float luma(vec3 color)
{
  return dot(color, vec3(0.299, 0.587, 0.114));
}
