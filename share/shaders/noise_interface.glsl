// The shared 128 x 128 noise texture (mirrored repeat) and the clock in milliseconds.
layout(bindless_sampler) uniform sampler2D u_noise;
uniform float u_time;

vec4 noiseAt(vec2 uv)
{
  return texture(u_noise, uv);
}
