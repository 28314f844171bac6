// A screen quad that covers the whole viewport from its texture coordinates, whatever its positions are.
in vec2 a_position;
in vec2 a_texCoord;

IN_OUT vec2 v_texCoord;

void main()
{
  v_texCoord = a_texCoord;
#ifdef INVERT_Y
  v_texCoord.y = 1.0 - v_texCoord.y;
#endif
  gl_Position = vec4(a_texCoord * 2.0 - 1.0, 0.0, 1.0);
}
