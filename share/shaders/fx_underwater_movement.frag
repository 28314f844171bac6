// Under water ("u_inWater" 1) the picture sways in slow waves; above water it passes unchanged.
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;
uniform float u_inWater;
uniform float u_time;

layout(location = 0) out vec4 out_color;

void main()
{
  vec2 uv = v_texCoord;
  if(u_inWater > 0.5)
  {
    float t = u_time * 0.001;
    uv += vec2(sin(uv.y * 12.0 + t * 1.3), cos(uv.x * 10.0 + t * 1.1)) * 0.004;
    uv = clamp(uv, vec2(0.0), vec2(1.0));
  }
  out_color = vec4(texture(u_input, uv).rgb, 1.0);
}
