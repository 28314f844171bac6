// Dust glints in the room's base colour ("u_baseColor"), premultiplied and faint. It is drawn over the composed
// world, after the ghosts: where they cover a speck that lies behind them ("u_ghostLayer": their premultiplied colour
// and coverage; "u_geometryPosition": the nearest one's camera-space position), the speck is put behind them, the
// ghosts blended over it as they are over the rest.
layout(bindless_sampler) uniform sampler2D u_ghostLayer;
layout(bindless_sampler) uniform sampler2D u_geometryPosition;
uniform vec3 u_baseColor;

IN_OUT float v_brightness;
IN_OUT float v_viewZ;

layout(location = 0) out vec4 out_color;

void main()
{
  float alpha = 0.35 * v_brightness;
  vec3 speck = u_baseColor * alpha;
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec4 ghosts = texelFetch(u_ghostLayer, pixel, 0);
  if(ghosts.a > 0.0 && v_viewZ < texelFetch(u_geometryPosition, pixel, 0).z)
  {
    // Over the picture P = ghosts + (1 - a) * behind this gives ghosts + (1 - a) * (speck + (1 - alpha) * behind).
    speck = speck * (1.0 - ghosts.a) + ghosts.rgb * alpha;
  }
  out_color = vec4(speck, alpha);
}
