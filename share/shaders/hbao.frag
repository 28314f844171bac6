// Ambient occlusion from the G-buffer's camera-space positions and normals: for a few directions, turned
// per pixel by the noise, how far the surroundings rise above the surface's tangent plane. 1 is open.
#include "camera_interface.glsl"
#include "noise_interface.glsl"
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_normals;
layout(bindless_sampler) uniform sampler2D u_position;

layout(location = 0) out float out_ao;

const int Directions = 6;
const int Steps = 3;
const float Radius = 256.0; // render-space units
const float Bias = 0.1;

void main()
{
  vec3 normal = texture(u_normals, v_texCoord).xyz;
  vec3 position = texture(u_position, v_texCoord).xyz;
  if(dot(normal, normal) < 0.01 || position.z >= 0.0)
  {
    out_ao = 1.0;
    return;
  }
  normal = normalize(normal);
  // The radius on screen, in texture coordinates, at this depth.
  float screenRadius = Radius * u_projection[1][1] * 0.5 / -position.z;
  vec2 scale = vec2(screenRadius / u_aspectRatio, screenRadius);
  vec4 noise = noiseAt(gl_FragCoord.xy / 128.0 + vec2(fract(u_time * 0.0001)));
  float angle0 = noise.r * 6.2831853;
  float occlusion = 0.0;
  for(int d = 0; d < Directions; ++d)
  {
    float angle = angle0 + 6.2831853 * float(d) / float(Directions);
    vec2 direction = vec2(cos(angle), sin(angle)) * scale;
    float horizon = 0.0;
    for(int s = 1; s <= Steps; ++s)
    {
      vec2 uv = v_texCoord + direction * ((float(s) - noise.g) / float(Steps));
      vec3 delta = texture(u_position, uv).xyz - position;
      float distance = length(delta);
      if(distance < 1.0e-3)
        continue;
      float falloff = clamp(1.0 - distance / Radius, 0.0, 1.0);
      horizon = max(horizon, (dot(normal, delta / distance) - Bias) * falloff);
    }
    occlusion += horizon;
  }
  out_ao = clamp(1.0 - occlusion / float(Directions), 0.0, 1.0);
}
