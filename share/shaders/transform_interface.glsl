// The "Transform" uniform block: the drawn node's model matrix.
layout(std140, binding = 0) uniform Transform
{
  mat4 u_modelMatrix;
};
