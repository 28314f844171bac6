#include "playthroughlevel.h"

#include "engine/items_qx1.h"
#include "engine/worldrun/playerlevel.h"
#include "support/levelfile/level.h"
#include "support/testworld/levelbuilder.h"

namespace playthrough
{
namespace
{
using engine::AnimationId;
using engine::VeskStateId;
using testsupport::testworld::LevelBuilder;
using worldtest::PlayerAnimation;

constexpr std::size_t PlayerBones = 15;
constexpr int32_t WalkSpeed = 32;
constexpr int32_t RunSpeed = 64;

std::vector<PlayerAnimation> playerAnimationList()
{
  return {
    {AnimationId::RUN, VeskStateId::RunForward, RunSpeed},
    {AnimationId::WALK_FORWARD, VeskStateId::WalkForward, WalkSpeed},
    {AnimationId::STAY_SOLID, VeskStateId::Stop},
    {AnimationId::TURN_RIGHT_SLOW, VeskStateId::TurnRightSlow},
    {AnimationId::TURN_LEFT_SLOW, VeskStateId::TurnLeftSlow},
    {AnimationId::ROTATE_RIGHT, VeskStateId::TurnFast},
  };
}

// The ring menu's objects: the passport opens over its frames, the others stand still.
void addMenuModels(LevelBuilder& b)
{
  using engine::QX1ItemId;
  struct MenuModel
  {
    QX1ItemId type;
    std::size_t frames;
  };
  for(const auto& [type, frames] : {MenuModel{QX1ItemId::PassportClosed, 31}, MenuModel{QX1ItemId::PassportOpening, 31},
        MenuModel{QX1ItemId::DirectionKeys, 1},
        MenuModel{QX1ItemId::CassettePlayer, 1}, MenuModel{QX1ItemId::Sunglasses, 1}, MenuModel{QX1ItemId::Compass, 26}})
  {
    testsupport::testworld::AnimationSpec animation;
    animation.keyframes.assign(frames, testsupport::testworld::restKeyframe(1));
    b.addSimpleModel(static_cast<uint32_t>(type), 1, {animation});
  }
}

LevelBuilder level()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 8, 8, 0, -2048);
  (void)b.addBox(room, 1, 1, 6, 6);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  // The player's fifteen bones hold the weapons; its hand animations and the muzzle flash are models of their own.
  b.addSimpleModel(0, PlayerBones, worldtest::playerAnimations(playerAnimationList()));
  for(const uint32_t type : {1u, 2u, 3u, 4u})
  {
    testsupport::testworld::AnimationSpec frames;
    frames.keyframes.assign(130, testsupport::testworld::restKeyframe(PlayerBones));
    b.addSimpleModel(type, PlayerBones, {frames});
  }
  b.addSimpleModel(static_cast<uint32_t>(engine::QX1ItemId::MuzzleFlash), 1);
  b.addItem(0, room, 2, 2);
  addMenuModels(b);
  return b;
}
} // namespace

void writeLevel(const std::filesystem::path& folder)
{
  const auto generation = testsupport::levelfile::Generation::Qx1;
  testsupport::levelfile::saveLevel(folder, LevelFileName, level().build(generation), generation);
}

std::string firstRunScript()
{
  return R"(# the title menu
mark title
90
1 F12
30
1 LeftControl
60
1 F12
30
1 LeftControl
60
1 F12
30
1 LeftControl
90
1 F12
mark play
60 W
1 F12
30
close
)";
}
} // namespace playthrough
