// Depth only; transparent texels of textured surfaces leave no depth.
layout(bindless_sampler) uniform sampler2DArray u_diffuseTextures;

IN_OUT vec3 v_texCoord;

void main()
{
  if(v_texCoord.z >= 0.0 && texture(u_diffuseTextures, v_texCoord).a < 0.5)
    discard;
}
