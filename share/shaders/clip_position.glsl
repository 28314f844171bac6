// Where a vertex stage puts its vertex on the screen. Passes that draw the same triangles and must meet on
// the same depth (a depth prepass and the pass after it) compute gl_Position here, through this one
// expression, and declare it invariant, so that the compiler evaluates it alike in every program.
// Include after camera_interface.glsl.
invariant gl_Position;

// A vertex of the node's space in render space: position through the model matrix.
vec4 worldPositionOf(mat4 model, vec3 position)
{
  return model * vec4(position, 1.0);
}

// A render-space position in clip space: through the camera's view, then its projection.
vec4 clipPositionOf(vec4 worldPosition)
{
  return u_projection * (u_view * worldPosition);
}
