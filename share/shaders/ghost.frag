// Ghosts are drawn in one translucent colour ("u_color", linear RGB), more opaque where they face the camera. The
// colour target blends source alpha over one minus source alpha, so the colour goes out unmultiplied: the picture
// becomes u_color * alpha + behind * (1 - alpha).
uniform vec3 u_color;

IN_OUT vec3 v_normal;
IN_OUT vec3 v_viewPosition;

layout(location = 0) out vec4 out_color;
// alpha 1, as in geometry.frag: written whether or not the driver blends every draw buffer
layout(location = 1) out vec4 out_normal;
layout(location = 2) out vec4 out_position;
layout(location = 3) out vec4 out_reflective;

void main()
{
  vec3 normal = normalize(v_normal);
  float facing = abs(dot(normal, normalize(-v_viewPosition)));
  float alpha = mix(0.25, 0.6, facing);
  out_color = vec4(u_color, alpha);
  out_normal = vec4(normal, 1.0);
  out_position = vec4(v_viewPosition, 1.0);
  out_reflective = vec4(0.0);
}
