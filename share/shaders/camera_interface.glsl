// The "Camera" uniform block, filled from the render camera.
layout(std140, binding = 1) uniform Camera
{
  mat4 u_projection;
  mat4 u_view;
  mat4 u_viewProjection;
  vec4 u_screenSize; // width, height, 0, 0
  float u_aspectRatio;
  float u_nearPlane;
  float u_farPlane;
};
