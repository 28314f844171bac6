// Animation records of level files: animations, state transitions, their
// cases and skeletal model types.
#pragma once

#include "core/id.h"
#include "core/units.h"

#include <cstdint>

namespace loader::file
{
namespace io
{
class SDLReader;
}

struct Animation
{
  // byte offset of the first pose frame in the pose frame words
  uint32_t poseDataOffset = 0;
  // frames per pose frame, never 0
  core::Frame segmentLength{1};
  // one pose frame's size in 16-bit words
  uint8_t poseDataSize = 0;
  core::AnimStateId stateId{uint16_t{0}};
  int32_t speed = 0;
  int32_t acceleration = 0;
  // fourth and fifth generation; 0 otherwise
  int32_t lateralSpeed = 0;
  int32_t lateralAcceleration = 0;
  core::Frame firstFrame{0};
  core::Frame lastFrame{0};
  // index into the level's animations
  uint16_t nextAnimationIndex = 0;
  core::Frame nextFrame{0};
  uint16_t transitionsCount = 0;
  // index into the level's transitions
  uint16_t transitionsIndex = 0;
  uint16_t animCommandCount = 0;
  // index into the animation command words
  uint16_t animCommandIndex = 0;

  // The fourth-generation form (also the fifth's) adds the lateral values.
  [[nodiscard]] static Animation read(io::SDLReader& reader, bool withLateral);
};

struct Transition
{
  uint16_t stateId = 0;
  uint16_t transitionCaseCount = 0;
  // index into the level's transition cases
  uint16_t firstTransitionCase = 0;

  [[nodiscard]] static Transition read(io::SDLReader& reader);
};

struct TransitionCase
{
  core::Frame firstFrame{0};
  core::Frame lastFrame{0};
  uint16_t targetAnimationIndex = 0;
  core::Frame targetFrame{0};

  [[nodiscard]] static TransitionCase read(io::SDLReader& reader);
};

// Ties a model's meshes, bones and first animation together.
struct SkeletalModelType
{
  core::TypeId type{uint16_t{0}};
  // number of meshes (bones)
  int16_t meshCount = 0;
  // first mesh in the level's mesh index list
  uint16_t meshBaseIndex = 0;
  // start of the bone tree in the bone tree words
  uint32_t boneIndex = 0;
  // byte offset of the pose frames in the pose frame words
  uint32_t poseDataOffset = 0;
  uint16_t animationIndex = 0;

  // Generations one to four.
  [[nodiscard]] static SkeletalModelType readQx1(io::SDLReader& reader);
  // As the first form, then a filler word that should be 0xFFEF.
  [[nodiscard]] static SkeletalModelType readQx5(io::SDLReader& reader);
};
} // namespace loader::file
