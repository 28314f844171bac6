// Dust glints in the room's base colour ("u_baseColor"), premultiplied and faint.
uniform vec3 u_baseColor;

IN_OUT float v_brightness;

layout(location = 0) out vec4 out_color;

void main()
{
  float alpha = 0.35 * v_brightness;
  out_color = vec4(u_baseColor * alpha, alpha);
}
