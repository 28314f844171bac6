// World geometry, models and sprites into the G-buffer: colour (straight, lit), camera-space normal
// and position, reflectivity. Non-rectangular textured quads map their texture by inverting the
// bilinear interpolation of their corners. Non-sprite geometry takes the cascaded shadows.
#if defined(EARLY_FRAGMENT_TEST)
layout(early_fragment_tests) in;
#endif

#include "camera_interface.glsl"
#include "lighting.glsl"
#include "geometry_interface.glsl"
#if SPRITEMODE == 0
#include "csm_interface.glsl"
#include "noise_interface.glsl"
#endif

layout(bindless_sampler) uniform sampler2DArray u_diffuseTextures;
uniform int u_lightingMode;
#if SPRITEMODE != 0
// Which of a sprite's texels the draw keeps: 0 all, 1 those of full alpha, 2 those of partial alpha. A pass draws a
// sprite's texels of partial alpha apart when they must be blended in another order than its opaque ones.
uniform int u_spriteTexels;
// the least alpha of an opaque texel: 255 of 255, less half a step
const float OpaqueAlpha = 254.5 / 255.0;
#endif

layout(location = 0) out vec4 out_color;
// The normal and the position are written with alpha 1: a driver that blends every draw buffer as the first one
// (no independent blending) would otherwise mix them with an undefined alpha and leave the target as it was.
layout(location = 1) out vec4 out_normal;
layout(location = 2) out vec4 out_position;
layout(location = 3) out vec4 out_reflective;

float cross2(vec2 a, vec2 b)
{
  return a.x * b.y - a.y * b.x;
}

// The (s, t) of p inside the quad a, b, c, d (corners in order), the inverse of the bilinear blend.
vec2 inverseBilinear(vec2 p, vec2 a, vec2 b, vec2 c, vec2 d)
{
  vec2 e = b - a;
  vec2 f = d - a;
  vec2 g = a - b + c - d;
  vec2 h = p - a;
  float k2 = cross2(g, f);
  float k1 = cross2(e, f) + cross2(h, g);
  float k0 = cross2(h, e);
  float t;
  if(abs(k2) < 1.0e-6)
  {
    t = -k0 / k1;
  }
  else
  {
    float w = sqrt(max(k1 * k1 - 4.0 * k0 * k2, 0.0));
    t = (-k1 - w) / (2.0 * k2);
    if(t < 0.0 || t > 1.0)
      t = (-k1 + w) / (2.0 * k2);
  }
  float s = abs(e.x + g.x * t) > abs(e.y + g.y * t) ? (h.x - f.x * t) / (e.x + g.x * t)
                                                    : (h.y - f.y * t) / (e.y + g.y * t);
  return vec2(s, t);
}

vec2 quadTexCoord()
{
  // Works in the plane the quad faces most: drop the normal's largest axis.
  vec3 n = abs(cross(v_quadVert2 - v_quadVert1, v_quadVert4 - v_quadVert1));
  vec2 p, a, b, c, d;
  if(n.x >= n.y && n.x >= n.z)
  {
    p = v_modelPosition.yz; a = v_quadVert1.yz; b = v_quadVert2.yz; c = v_quadVert3.yz; d = v_quadVert4.yz;
  }
  else if(n.y >= n.z)
  {
    p = v_modelPosition.xz; a = v_quadVert1.xz; b = v_quadVert2.xz; c = v_quadVert3.xz; d = v_quadVert4.xz;
  }
  else
  {
    p = v_modelPosition.xy; a = v_quadVert1.xy; b = v_quadVert2.xy; c = v_quadVert3.xy; d = v_quadVert4.xy;
  }
  vec2 st = clamp(inverseBilinear(p, a, b, c, d), 0.0, 1.0);
  vec2 top = mix(v_quadUv12.xy, v_quadUv12.zw, st.x);
  vec2 bottom = mix(v_quadUv34.zw, v_quadUv34.xy, st.x);
  return mix(top, bottom, st.y);
}

void main()
{
  vec3 texCoord = v_texCoord;
#if SPRITEMODE == 0
  if(v_isQuad > 0.5)
    texCoord.xy = quadTexCoord();
#endif
  vec4 texel = texCoord.z < 0.0 ? vec4(1.0) : texture(u_diffuseTextures, texCoord);
#if !defined(EARLY_FRAGMENT_TEST)
  if(texel.a < 0.5)
    discard;
#endif
#if SPRITEMODE != 0
  if(u_spriteTexels != 0 && (texel.a >= OpaqueAlpha) != (u_spriteTexels == 1))
    discard;
#endif
  // Blended tiles and sprites come premultiplied (in linear light), opaque tiles straight. The colour target blends
  // source alpha over one minus source alpha, so the colour goes out straight: the picture becomes
  // colour * light * alpha + behind * (1 - alpha). Texels of the blended kinds have alpha 0.5 or more here.
#if defined(EARLY_FRAGMENT_TEST)
  vec4 color = vec4(texel.rgb * v_color.rgb, texel.a);
#else
  vec4 color = vec4(texel.rgb / texel.a * v_color.rgb, texel.a);
#endif

  vec3 normal = normalize(v_worldNormal);
  float light = computeLight(v_worldPosition, normal, 1.0, u_lightingMode);
#if SPRITEMODE == 0
  float lit = shadowLight(v_modelPosition);
#ifdef ROOM_SHADOWING
  light *= mix(0.5, 1.0, lit);
#else
  light *= mix(0.7, 1.0, lit);
#endif
#ifdef IN_WATER
  // Caustics drifting over submerged surfaces.
  float caustic = noiseAt(v_worldPosition.xz / 2048.0 + vec2(u_time * 0.00003, u_time * 0.00002)).r;
  light *= 0.85 + 0.3 * caustic;
#endif
  // Animated dithering against banding in dark gradients.
  color.rgb += (noiseAt(gl_FragCoord.xy / 128.0 + vec2(u_time * 0.001)).g - 0.5) / 255.0;
#endif
  color.rgb *= light;

  out_color = color;
  out_normal = vec4(normalize(v_normal), 1.0);
  out_position = vec4(v_viewPosition, 1.0);
  out_reflective = v_reflective;
}
