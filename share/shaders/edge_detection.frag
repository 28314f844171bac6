// Edges of the G-buffer: creases where the normals turn and silhouettes where the depth leaves its plane
// (the depth buffer is linear in screen space across a plane, so its Laplacian vanishes there). 1 is an
// edge.
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_normals;
layout(bindless_sampler) uniform sampler2D u_depth;

layout(location = 0) out float out_edge;

void main()
{
  vec2 texel = pixelStep();
  vec2 offsets[4] = vec2[4](vec2(texel.x, 0.0), vec2(-texel.x, 0.0), vec2(0.0, texel.y), vec2(0.0, -texel.y));
  vec3 normal = texture(u_normals, v_texCoord).xyz;
  float depth = texture(u_depth, v_texCoord).r;
  float normalEdge = 0.0;
  float neighbourDepths = 0.0;
  for(int i = 0; i < 4; ++i)
  {
    normalEdge = max(normalEdge, 1.0 - dot(normal, texture(u_normals, v_texCoord + offsets[i]).xyz));
    neighbourDepths += texture(u_depth, v_texCoord + offsets[i]).r;
  }
  float laplacian = abs(neighbourDepths - 4.0 * depth);
  float depthEdge = laplacian > 0.05 * max(1.0 - depth, 1.0e-6) ? 1.0 : 0.0;
  out_edge = max(step(0.3, normalEdge), depthEdge);
}
