// Dust particles: points in their room's space that drift slowly with the clock, smaller with distance. A speck covers
// the same share of the picture at any resolution: 1 to 4 pixels wide in a picture 800 pixels high, proportionally
// less in a smaller one (a world drawn at a fraction of the window, a small window), where one of less than a pixel
// is drawn as one pixel whose light is its share of that pixel.
#include "camera_interface.glsl"
#include "transform_interface.glsl"
#include "noise_interface.glsl"

in vec3 a_position;

IN_OUT float v_brightness;
// camera-space depth, negative ahead
IN_OUT float v_viewZ;

void main()
{
  vec4 seed = noiseAt(a_position.xz / 8192.0 + a_position.y / 16384.0);
  vec3 drift = (seed.rgb - 0.5) * 64.0 * sin(u_time * 0.0005 + seed.a * 6.2831853);
  vec4 viewPosition = u_view * u_modelMatrix * vec4(a_position + drift, 1.0);
  gl_Position = u_projection * viewPosition;
  v_viewZ = viewPosition.z;
  float distance = max(-viewPosition.z, 1.0);
  float size = clamp(2048.0 / distance, 1.0, 4.0) * u_screenSize.y / 800.0;
  gl_PointSize = max(size, 1.0);
  v_brightness = seed.a * clamp(1.0 - distance / 8192.0, 0.0, 1.0) * min(size * size, 1.0);
}
