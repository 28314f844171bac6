// Water surfaces into the portal target: output 0 the perturbation of what is seen through the surface
// (a screen-space offset in x and y, z 1 where a surface was drawn), output 1 the surface's camera-space
// depth (z, negative ahead), which the composition compares with the scene's.
#include "noise_interface.glsl"

IN_OUT vec3 v_worldPosition;
IN_OUT vec3 v_viewPosition;

layout(location = 0) out vec3 out_perturb;
layout(location = 1) out float out_position;

void main()
{
  vec2 uv = v_worldPosition.xz / 4096.0;
  vec2 wave1 = noiseAt(uv + vec2(u_time * 0.00002, u_time * 0.00001)).rg;
  vec2 wave2 = noiseAt(uv * 1.7 - vec2(u_time * 0.000013, u_time * 0.000021)).ba;
  out_perturb = vec3((wave1 + wave2 - 1.0) * 0.01, 1.0);
  out_position = v_viewPosition.z;
}
