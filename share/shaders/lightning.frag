// Lightning is a bright, unlit blue-white into the G-buffer.
IN_OUT vec3 v_viewPosition;

layout(location = 0) out vec4 out_color;
layout(location = 1) out vec3 out_normal;
layout(location = 2) out vec3 out_position;
layout(location = 3) out vec4 out_reflective;

void main()
{
  out_color = vec4(0.85, 0.9, 1.0, 1.0);
  out_normal = vec3(0.0, 0.0, 1.0);
  out_position = v_viewPosition;
  out_reflective = vec4(0.0);
}
