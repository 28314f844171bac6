// Shadow casters into a shadow split: the position through the split's light view-projection times the
// node's model matrix.
in vec3 a_position;

uniform mat4 u_mvp;

void main()
{
  gl_Position = u_mvp * vec4(a_position, 1.0);
}
