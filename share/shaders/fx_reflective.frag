// Reflective surfaces ("u_reflective": colour and strength) mirror the picture around them, offset along
// their camera-space normal ("u_normal").
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;
layout(bindless_sampler) uniform sampler2D u_normal;
layout(bindless_sampler) uniform sampler2D u_reflective;

layout(location = 0) out vec4 out_color;

void main()
{
  vec3 color = texture(u_input, v_texCoord).rgb;
  vec4 reflective = texture(u_reflective, v_texCoord);
  if(reflective.a > 0.0)
  {
    vec3 normal = texture(u_normal, v_texCoord).xyz;
    vec2 uv = clamp(v_texCoord + normal.xy * 0.08, vec2(0.0), vec2(1.0));
    color = mix(color, color + texture(u_input, uv).rgb * reflective.rgb, reflective.a);
  }
  out_color = vec4(color, 1.0);
}
