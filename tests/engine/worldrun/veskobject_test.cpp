// The player object in a running kit level: built by the object factory, standing on start, running the
// player's tick with the scripted input.
#include "engine/animationids.h"
#include "engine/objects/veskobject.h"
#include "engine/veskstateids.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "worldtesting.h"

#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using engine::AnimationId;
using engine::VeskStateId;
using testsupport::testworld::InputTick;

// A room with the player model: every named animation up to standing still exists, the first one runs forward
// at 40 a frame and the idle one stands.
LevelBuilder playerLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 8, 8);
  (void)b.addBox(room, 1, 1, 6, 6);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  std::vector<uint16_t> states(static_cast<std::size_t>(AnimationId::STAY_SOLID) + 1,
    static_cast<uint16_t>(VeskStateId::Stop));
  states[static_cast<std::size_t>(AnimationId::RUN)] = static_cast<uint16_t>(VeskStateId::RunForward);
  auto animations = permissiveAnimations(states, 1, 4);
  animations[static_cast<std::size_t>(AnimationId::RUN)].speed = 40 << 16;
  b.addSimpleModel(0, 1, std::move(animations));
  b.addItem(0, room, 2, 2);
  return b;
}
} // namespace

TEST_F(WorldTest, PlayerStandsThenRunsForward)
{
  standIn->factory.realObjects = true;
  auto& w = build(playerLevel());
  ASSERT_NE(w.getPlayerObject(), nullptr);
  auto& vesk = dynamic_cast<engine::objects::VeskObject&>(*w.getPlayerObject());
  EXPECT_EQ(vesk.m_state.currentAnimState.get(), static_cast<uint16_t>(VeskStateId::Stop));
  const auto start = vesk.m_state.location.position;

  // standing without input stays put
  for(int tick = 0; tick < 5; ++tick)
  {
    standIn->input.apply(InputTick{});
    w.gameTick(false);
  }
  EXPECT_EQ(vesk.m_state.location.position, start);

  for(int tick = 0; tick < 30; ++tick)
  {
    standIn->input.apply(InputTick{{hid::Action::Forward}, {}});
    w.gameTick(false);
  }
  EXPECT_EQ(vesk.m_state.currentAnimState.get(), static_cast<uint16_t>(VeskStateId::RunForward));
  // heading 0 runs along +z on the floor
  EXPECT_GT(vesk.m_state.location.position.z, start.z);
  EXPECT_EQ(vesk.m_state.location.position.x, start.x);
  EXPECT_EQ(vesk.m_state.location.position.y, start.y);
  EXPECT_FALSE(vesk.m_state.falling);
}
} // namespace worldtest
