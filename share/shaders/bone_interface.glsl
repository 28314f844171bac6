// The skeletal model's bone matrices of the current and the next logic tick, blended by the frame's
// position between the two ticks. a_boneIndex arrives converted to float.
layout(std430, binding = 0) readonly buffer BoneTransform
{
  mat4 u_boneTransforms[];
};

layout(std430, binding = 1) readonly buffer NextBoneTransform
{
  mat4 u_nextBoneTransforms[];
};

uniform float u_interTickFactor;

mat4 boneMatrix(float boneIndex)
{
  int index = int(boneIndex + 0.5);
  mat4 current = u_boneTransforms[index];
  return current + (u_nextBoneTransforms[index] - current) * u_interTickFactor;
}
