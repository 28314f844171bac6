// A remote ghost's name tag: the one-channel text texture ("u_texture") as coverage of "u_color".
#include "geometry_interface.glsl"

layout(bindless_sampler) uniform sampler2D u_texture;
uniform vec3 u_color;

layout(location = 0) out vec4 out_color;
// alpha 1, as in geometry.frag: written whether or not the driver blends every draw buffer
layout(location = 1) out vec4 out_normal;
layout(location = 2) out vec4 out_position;
layout(location = 3) out vec4 out_reflective;

void main()
{
  float coverage = texture(u_texture, v_texCoord.xy).r;
  if(coverage <= 0.0)
    discard;
  out_color = vec4(u_color * coverage, coverage);
  out_normal = vec4(normalize(v_normal), 1.0);
  out_position = vec4(v_viewPosition, 1.0);
  out_reflective = vec4(0.0);
}
