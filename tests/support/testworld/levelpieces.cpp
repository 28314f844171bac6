/*
 * Builds pieces shared by kit levels: a hall opening into a flooded room with an air room stacked
 * above it, and the wolf's animation list derived from a permissive graph.
 */
#include "levelpieces.h"

#include <utility>

namespace testsupport::testworld
{
HallAndPool addHallAndPool(LevelBuilder& b, int hallSectors)
{
  const auto hall = b.addRoom(0, 0, hallSectors, 5, 0, -2048);
  // The pool starts two sectors before the hall ends, at x 4096 for hallSectors 6, so the two
  // rooms overlap in two columns and connect can join them.
  const auto pool = b.addRoom((hallSectors - 2) * 1024, 0, 6, 5, 0, -1024);
  const auto air = b.addRoom((hallSectors - 2) * 1024, 0, 6, 5, -1024, -3072);
  b.room(pool).water = true;
  b.stack(pool, air);
  b.connect(hall, pool);
  // Raises the air room's east floor to -1280, 256 above the water at -1024, and unlinks both
  // rooms there so the edge is solid.
  for(int dz = 1; dz <= 3; ++dz)
  {
    auto& edge = b.room(air).sector(4, dz);
    edge.floor = -1280;
    edge.roomBelow = 255;
    b.room(pool).sector(4, dz).roomAbove = 255;
  }
  (void)b.addBox(hall, 1, 1, hallSectors - 2, 3);
  (void)b.addBox(pool, 1, 1, 4, 3);
  (void)b.addBox(air, 1, 1, 3, 3);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  return {hall, pool, air};
}

std::vector<AnimationSpec> wolfAnimations()
{
  std::vector<uint16_t> states{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};
  // Pads the list to 20 states with state 10, then adds three death animations in state 11, making
  // 23.
  states.resize(FirstDeathAnimation, 10);
  states.insert(states.end(), {11, 11, 11});
  auto animations = permissiveAnimations(states, WolfBones, 4);
  animations[StandAnimation].keyframes.assign(100, restKeyframe(WolfBones));
  // Stand's transitions cover all 100 of its frames.
  for(auto& transition : animations[StandAnimation].transitions)
    transition.cases[0].lastFrame = 99;
  // Each speed value sits in the upper 16 bits.
  animations[WalkAnimation].speed = 20 << 16;
  animations[RunAnimation].speed = 60 << 16;
  animations[StalkAnimation].speed = 20 << 16;
  animations[LeapAnimation].speed = 60 << 16;
  animations[LeapAnimation].keyframes.assign(20, restKeyframe(WolfBones));
  for(const auto& [animation, next] :
    {std::pair{LeapAnimation, RunAnimation}, std::pair{BiteAnimation, ReadyAnimation}})
  {
    // Leap and bite lose their transitions and play on into run and ready.
    animations[animation].transitions.clear();
    animations[animation].nextAnimation = next;
  }
  // Death animations have no transitions and one command entry.
  for(std::size_t i = FirstDeathAnimation; i < animations.size(); ++i)
  {
    animations[i].transitions.clear();
    animations[i].commands = {{4}};
  }
  return animations;
}
} // namespace testsupport::testworld
