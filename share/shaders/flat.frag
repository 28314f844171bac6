// Draws the input texture over the viewport; premultiplied colours, optionally faded by an alpha factor
// and fitted into the screen keeping the picture's proportions.
layout(bindless_sampler) uniform sampler2D u_input;
#ifdef ALPHA_MULTIPLIER
uniform float u_alphaMultiplier;
#endif
#ifdef ASPECT_RATIO
#include "camera_interface.glsl"
// Width / height of the picture; 0 (not set) stands for the 4:3 of the game's videos. textureSize() of a
// bindless sampler would give it, but software drivers built on zink crash compiling it.
uniform float u_inputAspectRatio;
#endif

IN_OUT vec2 v_texCoord;

layout(location = 0) out vec4 out_color;

void main()
{
  vec2 uv = v_texCoord;
#ifdef ASPECT_RATIO
  float inputAspectRatio = u_inputAspectRatio > 0.0 ? u_inputAspectRatio : 4.0 / 3.0;
  float ratio = inputAspectRatio / u_aspectRatio;
  if(ratio > 1.0)
    uv.y = (uv.y - 0.5) * ratio + 0.5;
  else
    uv.x = (uv.x - 0.5) / ratio + 0.5;
  if(any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
  {
    out_color = vec4(0.0);
    return;
  }
#endif
  out_color = texture(u_input, uv);
#ifdef ALPHA_MULTIPLIER
  out_color *= u_alphaMultiplier;
#endif
}
