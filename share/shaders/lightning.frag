// Lightning is a bright, unlit blue-white into the G-buffer.
IN_OUT vec3 v_viewPosition;

layout(location = 0) out vec4 out_color;
// alpha 1, as in geometry.frag: written whether or not the driver blends every draw buffer
layout(location = 1) out vec4 out_normal;
layout(location = 2) out vec4 out_position;
layout(location = 3) out vec4 out_reflective;

void main()
{
  out_color = vec4(0.85, 0.9, 1.0, 1.0);
  out_normal = vec4(0.0, 0.0, 1.0, 1.0);
  out_position = vec4(v_viewPosition, 1.0);
  out_reflective = vec4(0.0);
}
