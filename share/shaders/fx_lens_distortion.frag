// A slight barrel distortion that keeps circles round whatever the aspect ratio.
#include "camera_interface.glsl"
#include "screen_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_input;

layout(location = 0) out vec4 out_color;

void main()
{
  vec2 centered = v_texCoord - 0.5;
  vec2 scaled = centered * vec2(u_aspectRatio, 1.0);
  float r2 = dot(scaled, scaled);
  const float Strength = 0.06;
  // Pulls the corners in so the picture still fills the screen.
  vec2 uv = 0.5 + centered * (1.0 + Strength * r2) / (1.0 + Strength * (0.25 * u_aspectRatio * u_aspectRatio + 0.25));
  out_color = vec4(texture(u_input, uv).rgb, 1.0);
}
