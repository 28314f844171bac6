// Lights of the room ("b_lights") and the player's dynamic lights ("b_dynLights"), 48 bytes each, in
// render space; "u_lightAmbient" is the brightness without any light (1 is neutral).
struct Light
{
  vec4 position;
  vec4 color;
  float fadeDistance;
  float padding0;
  float padding1;
  float padding2;
};

layout(std430, binding = 2) readonly buffer b_lights
{
  Light u_lights[];
};

layout(std430, binding = 3) readonly buffer b_dynLights
{
  Light u_dynLights[];
};

uniform float u_lightAmbient;

float lightIntensity(Light light, vec3 position, vec3 normal)
{
  vec3 toLight = light.position.xyz - position;
  float distance = length(toLight);
  if(light.fadeDistance <= 0.0 || distance >= light.fadeDistance)
    return 0.0;
  float fade = 1.0 - distance / light.fadeDistance;
  float facing = distance > 0.0 ? max(dot(normal, toLight / distance), 0.0) : 1.0;
  return light.color.r * fade * fade * mix(0.5, 1.0, facing);
}

// The light reaching a render-space position; lightingMode 0 is the level's baked shading alone, 1 to 3
// blend in more of the dynamic lights.
float computeLight(vec3 position, vec3 normal, float bakedShade, int lightingMode)
{
  float dynamicLight = 0.0;
  for(int i = 0; i < u_dynLights.length(); ++i)
    dynamicLight += lightIntensity(u_dynLights[i], position, normal);
  float roomLight = 0.0;
  for(int i = 0; i < u_lights.length(); ++i)
    roomLight += lightIntensity(u_lights[i], position, normal);
  float amount = clamp(float(lightingMode) / 3.0, 0.0, 1.0);
  float lit = u_lightAmbient * mix(bakedShade, bakedShade * 0.5 + roomLight, amount);
  return lit + dynamicLight;
}
