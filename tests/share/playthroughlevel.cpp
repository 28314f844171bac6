#include "playthroughlevel.h"

#include "engine/items_qx1.h"
#include "engine/worldrun/creaturetesting.h"
#include "engine/worldrun/playthroughcourse.h"
#include "playthroughcourse.h"
#include "playthroughzoo.h"
#include "support/levelfile/level.h"
#include "support/testworld/levelbuilder.h"

namespace playthrough
{
namespace
{
using engine::AnimationId;
using engine::QX1ItemId;
using engine::VeskStateId;
using testsupport::testworld::AnimationSpec;
using testsupport::testworld::LevelBuilder;
using testsupport::testworld::restKeyframe;
namespace floordata = testsupport::testworld;

using worldtest::course::PlayerBones;
// the animation command that deactivates an object
constexpr int16_t DeactivateCommand = 4;
// 400 behind where the player stops after the secret, facing east
constexpr int32_t SwitchX = 5796 - 400;

// The ring menu's objects: the passport opens over its frames, the others stand still.
void addMenuModels(LevelBuilder& b)
{
  struct MenuModel
  {
    QX1ItemId type;
    std::size_t frames;
  };
  for(const auto& [type, frames] : {MenuModel{QX1ItemId::PassportClosed, 31}, MenuModel{QX1ItemId::PassportOpening, 31},
        MenuModel{QX1ItemId::DirectionKeys, 1}, MenuModel{QX1ItemId::CassettePlayer, 1},
        MenuModel{QX1ItemId::Sunglasses, 1}, MenuModel{QX1ItemId::Compass, 26}, MenuModel{QX1ItemId::Pistols, 13},
        MenuModel{QX1ItemId::SmallMedipack, 26}})
  {
    AnimationSpec animation;
    animation.keyframes.assign(frames, restKeyframe(1));
    b.addSimpleModel(static_cast<uint32_t>(type), 1, {animation});
  }
}

// Two states, 0 and 1, each reached from the other at once: a wall switch (ending each move deactivated) or a door.
void addTwoStateModel(LevelBuilder& b, QX1ItemId type, bool endsDeactivated)
{
  auto animations = testsupport::testworld::permissiveAnimations({0, 1}, 1, 4);
  if(endsDeactivated)
    for(auto& animation : animations)
      animation.commands = {{DeactivateCommand}};
  b.addSimpleModel(static_cast<uint32_t>(type), 1, std::move(animations));
}

testsupport::levelfile::ItemData itemAt(QX1ItemId type, std::size_t room, int32_t x, int32_t z, int16_t rotation)
{
  testsupport::levelfile::ItemData item;
  item.type = static_cast<uint16_t>(type);
  item.room = static_cast<uint16_t>(room);
  item.position = {x, 0, z};
  item.rotation = rotation;
  item.shade1 = -1;
  item.shade2 = -1;
  return item;
}

// One hall of 10 x 10 open sectors, its west and east halves two boxes, everything along row 5 (z 5120..6143) but
// the wolf. The player stands at sector (2, 5) facing east with a small medi pack 200 ahead; a wolf waits at
// (8, 3); sector (4, 5) holds a secret. Where the player stops after the secret, in sector (5, 5), a wall switch
// stands 400 behind it; its trigger opens the door at sector (6, 6), whose wings shut (6, 5) on the way east to the
// movement course beyond the hall, whose end ends the level.
LevelBuilder level()
{
  LevelBuilder b;
  const auto hall = b.addRoom(0, 0, 12, 12, 0, -2048);
  const auto west = b.addBox(hall, 1, 1, 5, 10);
  const auto east = b.addBox(hall, 6, 1, 10, 10);
  b.overlap(west, east);
  b.room(hall).sector(4, 5).floorData.trigger(
    floordata::TriggerType::Trigger, floordata::triggerSetup(), {floordata::command(floordata::Opcode::Secret, 0)});
  b.addCamera({{2048, -512, 2048}, 0, 0});

  // The player's fifteen bones hold the weapons; its hand animations and the muzzle flash are models of their own.
  // Only the player wears the kit's marker colour, so a screenshot shows whether the player is drawn.
  b.addSimpleModel(0, PlayerBones, worldtest::course::playerAnimations(),
    b.addMesh(testsupport::testworld::cubeMesh(64, testsupport::testworld::MarkerTexture)));
  for(const uint32_t type : {1u, 2u, 3u, 4u})
  {
    AnimationSpec frames;
    frames.keyframes.assign(130, restKeyframe(PlayerBones));
    b.addSimpleModel(type, PlayerBones, {frames});
  }
  b.addSimpleModel(static_cast<uint32_t>(QX1ItemId::MuzzleFlash), 1);
  b.addModel(worldtest::wolfModel(b));
  addMenuModels(b);
  b.addSpriteSequence(static_cast<uint32_t>(QX1ItemId::SmallMedipackSprite), 1);

  b.addItem(0, hall, 2, 5, 0x4000);
  testsupport::levelfile::ItemData medipack;
  medipack.type = static_cast<uint16_t>(QX1ItemId::SmallMedipackSprite);
  medipack.room = static_cast<uint16_t>(hall);
  medipack.position = {2 * 1024 + 512 + 200, 0, 5 * 1024 + 512};
  medipack.rotation = 0x4000;
  medipack.shade1 = -1;
  medipack.shade2 = -1;
  b.addItem(medipack);
  b.addItem(worldtest::WolfType, hall, 8, 3, 0, worldtest::ActiveFromStart);

  addTwoStateModel(b, QX1ItemId::WallSwitch, true);
  addTwoStateModel(b, QX1ItemId::Door1, false);
  const auto wallSwitch = b.addItem(itemAt(QX1ItemId::WallSwitch, hall, SwitchX, 5 * 1024 + 512, 0x4000));
  // facing +z, its wings one sector behind it
  const auto door = b.addItem(itemAt(QX1ItemId::Door1, hall, 6 * 1024 + 512, 6 * 1024 + 512, 0));
  const auto activate = [](std::size_t object)
  {
    return floordata::command(floordata::Opcode::Activate, static_cast<uint16_t>(object));
  };
  b.room(hall).sector(5, 5).floorData.trigger(
    floordata::TriggerType::Switch, floordata::triggerSetup(), {activate(wallSwitch), activate(door)});
  worldtest::course::addCourse(b, hall, 5);
  // last, so that it adds only the models the level lacks
  addZoo(b);
  return b;
}
} // namespace

void writeLevel(const std::filesystem::path& folder)
{
  const auto generation = testsupport::levelfile::Generation::Qx1;
  testsupport::levelfile::saveLevel(folder, LevelFileName, level().build(generation), generation);
}

namespace
{
// From the title menu into a new game, its cutscene, the level: a fight, a pickup and a secret.
std::string newGameToTheSecret()
{
  return R"(# after the splash screen, the title menu: the passport, its new-game page, the new game
wait Showing the title menu
mark title
61
1 LeftControl
46
1 LeftControl
46
1 LeftControl
# the cutscene, played to its end
wait Playing the cutscene DATA/CUT1.PHD
mark cutscene
90
1 F12
wait Playing the level DATA/E2E.PHD
mark level
# the medi pack ahead
10 LeftControl
30
# the pistols drawn at the wolf, fired until it lies dead
1 R
200 LeftControl
1 F12
# the pistols put away
1 R
30
mark fought
# east onto the secret
48 W
20
1 F12
mark secret
)";
}

// A save through the menu: the options ring below the inventory, the passport's save page, the first slot.
std::string saveThroughTheMenu()
{
  return R"(mark escape
1 Escape
40
mark down
1 S
80
mark passport
1 LeftControl
46
mark page
1 LeftControl
40
mark slot
1 LeftControl
60
)";
}

// From the secret: the switch pulled and the level finished over the movement course, back at the title menu.
std::string switchAndCourseToTheTitle()
{
  return R"(# the wall switch behind, which opens the door ahead (pulled once: held on, it would be pulled back)
2 LeftControl
40
mark switched
# east through the door, over the movement course to the end of the level
48 W
)" + courseScript() +
         R"(wait Finished the level E2E.PHD
mark finished
# the statistics, then back to the title menu
60
1 LeftControl
wait Showing the title menu
mark title again
30
)";
}
} // namespace

std::string firstRunScript()
{
  return newGameToTheSecret() + saveThroughTheMenu() + "1 F12\nmark saved\nclose\n";
}

std::string secondRunScript()
{
  return R"(# after the splash screen, the title menu: the passport, its load page, the saved game
wait Showing the title menu
mark title
61
1 LeftControl
46
1 LeftControl
30
1 LeftControl
wait Playing the level DATA/E2E.PHD from a savegame
mark loaded
30
1 F12
)" + switchAndCourseToTheTitle() +
         "close\n";
}

std::string unkeptSavesScript()
{
  return newGameToTheSecret() + saveThroughTheMenu() + R"(wait The game was not saved.
mark menu save refused
# the quick-save key
1 F5
wait The game was not saved.
mark quick save refused
# a picture of the refusal over the game
1 F12
29
)" + switchAndCourseToTheTitle() +
         "close\n";
}
} // namespace playthrough
