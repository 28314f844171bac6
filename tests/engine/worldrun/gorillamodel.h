// The gorilla's kit model, for its own tests and for fights of the game flows.
#pragma once

#include "creaturetesting.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace worldtest
{
constexpr uint16_t GorillaType = 15;
// bones 8 to 15 carry the gorilla's touch bits, bone 14 its head and 15 its hand
constexpr std::size_t GorillaBones = 16;
constexpr std::size_t GorillaDeathAnimation = 7;
constexpr std::size_t GorillaClimbAnimation = 19;

// Twenty animations: stand, run, attack, the displays and sidesteps, two deaths (7 and 8, ending in a
// deactivation), unused states and the climb (19). The attack (a lunge that draws back), the displays, the
// sidesteps and the climb (moving forward as the run does) play to their end and stand.
inline std::vector<AnimationSpec> gorillaAnimations()
{
  std::vector<uint16_t> states{1, 3, 4, 6, 7, 8, 9, 5, 5, 10};
  for(uint16_t unused = 12; states.size() < GorillaClimbAnimation; ++unused)
    states.emplace_back(unused);
  states.emplace_back(11);
  auto animations = permissiveAnimations(states, GorillaBones, 4);
  animations[1].speed = 50 << 16;
  animations[2].speed = 30 << 16;
  animations[2].acceleration = -(6 << 16);
  animations[2].keyframes.assign(20, restKeyframe(GorillaBones));
  // the climb carries it forward, over the edge it starts before
  animations[GorillaClimbAnimation].speed = 50 << 16;
  for(const std::size_t ending : {2, 3, 4, 5, 6, 9, 19})
  {
    animations[ending].transitions.clear();
    animations[ending].nextAnimation = 0;
  }
  for(const std::size_t death : {7, 8})
  {
    animations[death].transitions.clear();
    animations[death].commands = {{4}};
  }
  return animations;
}

// Bones 0 to 7 stack up into a body, 8 to 15 reach forward from its top, so that the touch is the arms'.
inline void addGorillaModel(LevelBuilder& b)
{
  auto model = reachingModel(b, GorillaType, GorillaBones, gorillaAnimations(), 40);
  for(std::size_t bone = 1; bone < 8; ++bone)
    model.bones[bone].offset = {0, -64, 0};
  b.addModel(std::move(model));
}
} // namespace worldtest
