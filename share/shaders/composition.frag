// Composes the world image from the G-buffer: what lies behind a water surface is seen through its
// perturbation and fogged in the water's colour over the distance the view travels in water (with
// IN_WATER the camera itself is under water); DOF softens what is far away. The water's density counts per
// sector of 1024 units: the fog hides 1 - exp(-density * sectors in water) of what is seen, with the levels'
// usual 0.2 a third at two sectors and nine tenths at eleven.
#include "camera_interface.glsl"
#include "noise_interface.glsl"
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_portalPosition;
layout(bindless_sampler) uniform sampler2D u_portalPerturb;
layout(bindless_sampler) uniform sampler2D u_geometryPosition;
layout(bindless_sampler) uniform sampler2D u_texture;
uniform vec3 u_waterColor;
uniform float u_waterDensity;

const float SectorSize = 1024.0;

layout(location = 0) out vec4 out_color;

vec3 sceneColor(vec2 uv, float distance)
{
  vec3 color = texture(u_texture, uv).rgb;
#ifdef DOF
  float blur = clamp((distance - u_farPlane * 0.2) / (u_farPlane * 0.5), 0.0, 1.0) * 2.0;
  vec2 stepSize = pixelStep() * blur;
  color = color * 0.4 + 0.15 * (texture(u_texture, uv + vec2(stepSize.x, 0.0)).rgb
                                + texture(u_texture, uv - vec2(stepSize.x, 0.0)).rgb
                                + texture(u_texture, uv + vec2(0.0, stepSize.y)).rgb
                                + texture(u_texture, uv - vec2(0.0, stepSize.y)).rgb);
#endif
  return color;
}

void main()
{
  vec2 uv = v_texCoord;
  // Camera-space depths, negative ahead; a pixel without a surface holds negative infinity.
  float surfaceZ = texture(u_portalPosition, uv).r;
  float sceneZ = texture(u_geometryPosition, uv).z;
  bool throughSurface = surfaceZ > sceneZ;
  if(throughSurface)
    uv = clamp(uv + texture(u_portalPerturb, uv).xy, vec2(0.0), vec2(1.0));

  vec3 position = texture(u_geometryPosition, uv).xyz;
  float distance = min(length(position), u_farPlane);
  // Along the view ray the surface lies at the fraction surfaceZ / position.z of the scene distance.
  float surfaceFraction = throughSurface && position.z < 0.0 ? clamp(surfaceZ / position.z, 0.0, 1.0) : 1.0;
#ifdef IN_WATER
  float waterDistance = distance * surfaceFraction;
#else
  float waterDistance = throughSurface ? distance * (1.0 - surfaceFraction) : 0.0;
#endif
  float fog = 1.0 - exp(-max(u_waterDensity, 0.0) * waterDistance / SectorSize);
  vec3 color = mix(sceneColor(uv, distance), u_waterColor, fog);
  color += (noiseAt(gl_FragCoord.xy / 128.0 + vec2(u_time * 0.001)).r - 0.5) / 255.0;
  out_color = vec4(color, 1.0);
}
