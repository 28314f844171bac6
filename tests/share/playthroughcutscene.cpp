#include "playthroughcutscene.h"

#include "engine/items_qx1.h"
#include "support/levelfile/level.h"
#include "support/testworld/levelbuilder.h"

#include <cmath>
#include <numbers>

namespace playthrough
{
namespace
{
using engine::QX1ItemId;
using testsupport::testworld::AnimationSpec;
using testsupport::testworld::LevelBuilder;
using testsupport::testworld::restKeyframe;

constexpr auto FileGeneration = testsupport::levelfile::Generation::Qx1;
// the first actor's parts 1 and 4 take the pistol model's meshes
constexpr std::size_t ActorBones = 5;
constexpr int32_t OrbitRadius = 2048;
constexpr int16_t EyeHeight = -1024;
constexpr int16_t LookAtHeight = -256;
// 60 degrees
constexpr int16_t FieldOfView = 0x2AAA;

// A figure of five cubes nodding its head over sixteen frames, again and again.
AnimationSpec noddingAnimation()
{
  AnimationSpec nod;
  auto upright = restKeyframe(ActorBones);
  auto bowed = upright;
  bowed.rotations.back() = testsupport::testworld::packRotation(64, 0, 0);
  nod.keyframes = {upright, bowed, upright};
  nod.segmentLength = 8;
  return nod;
}

// One room of 7 x 7 sectors; the first actor stands at sector (3, 3), where the camera starts and so its orbit's
// centre, the fourth stands aside at (4, 2); the first holds the player's pistols. The camera circles half round
// the first actor at eye height, looking at its middle.
testsupport::levelfile::LevelData cutscene()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 7, 7, 0, -3072);
  for(const auto type : {QX1ItemId::CutsceneActor1, QX1ItemId::CutsceneActor4})
    b.addSimpleModel(static_cast<uint32_t>(type), ActorBones, {noddingAnimation()});
  b.addSimpleModel(static_cast<uint32_t>(QX1ItemId::VeskPistolsAnim), ActorBones);
  b.addItem(static_cast<uint16_t>(QX1ItemId::CutsceneActor1), room, 3, 3);
  b.addItem(static_cast<uint16_t>(QX1ItemId::CutsceneActor4), room, 4, 2, 0x4000);

  auto level = b.build(FileGeneration);
  for(int frame = 0; frame < CutsceneFrames; ++frame)
  {
    const auto angle = std::numbers::pi * frame / (CutsceneFrames - 1);
    const auto x = static_cast<int16_t>(std::lround(OrbitRadius * std::sin(angle)));
    const auto z = static_cast<int16_t>(std::lround(-OrbitRadius * std::cos(angle)));
    level.cinematicFrames.push_back({{0, LookAtHeight, 0}, {x, EyeHeight, z}, FieldOfView, 0});
  }
  return level;
}
} // namespace

void writeCutscene(const std::filesystem::path& folder)
{
  testsupport::levelfile::saveLevel(folder, CutsceneFileName, cutscene(), FileGeneration);
}
} // namespace playthrough
