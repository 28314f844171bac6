// The interface's quads, premultiplied. Untextured quads (texture layer below 0) blend their four corner
// colours by the corner code in the texture coordinate; textured quads sample the level's texture array.
// Either is multiplied by the tint.
layout(bindless_sampler) uniform sampler2DArray u_input;

IN_OUT vec3 v_texCoord;
flat IN_OUT vec4 v_colorTopLeft;
flat IN_OUT vec4 v_colorTopRight;
flat IN_OUT vec4 v_colorBottomLeft;
flat IN_OUT vec4 v_colorBottomRight;
flat IN_OUT vec4 v_color;

layout(location = 0) out vec4 out_color;

void main()
{
  if(v_texCoord.z < 0.0)
  {
    vec4 top = mix(v_colorTopLeft, v_colorTopRight, v_texCoord.x);
    vec4 bottom = mix(v_colorBottomLeft, v_colorBottomRight, v_texCoord.x);
    out_color = mix(top, bottom, v_texCoord.y) * v_color;
  }
  else
  {
    out_color = texture(u_input, v_texCoord) * v_color;
  }
}
