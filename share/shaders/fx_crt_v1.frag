// A curved picture tube: barrel-bent picture, black outside the tube, scan lines.
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;

layout(location = 0) out vec4 out_color;

void main()
{
  vec2 centered = v_texCoord * 2.0 - 1.0;
  centered *= 1.0 + 0.08 * dot(centered, centered) - 0.08;
  vec2 uv = centered * 0.5 + 0.5;
  if(any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
  {
    out_color = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  vec3 color = texture(u_input, uv).rgb;
  float scanline = 0.75 + 0.25 * sin(uv.y / pixelStep().y * 3.1415927);
  out_color = vec4(color * scanline, 1.0);
}
