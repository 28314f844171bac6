// Variance-shadow-map moments of a shadow split: the light-space depth and its square, for the blur and
// the geometry shaders' shadow test.
layout(bindless_sampler) uniform sampler2D u_shadow;

IN_OUT vec2 v_texCoord;

layout(location = 0) out vec2 out_moments;

void main()
{
  float depth = texture(u_shadow, v_texCoord).r;
  out_moments = vec2(depth, depth * depth);
}
