// The player's weapons in a running kit level: drawing, aiming at a target object, firing, holstering, the pose
// of the arms, and the player's saved state.
#include "engine/animationids.h"
#include "engine/ghosting/ghostframe.h"
#include "engine/objects/modelobject.h"
#include "engine/objects/veskobject.h"
#include "engine/objects/weapon.h"
#include "engine/skeletalmodelnode.h"
#include "engine/veskstateids.h"
#include "engine/world/skeletalmodeltype.h"
#include "loader/file/item.h"
#include "loader/file/level/level.h"
#include "serialization/yamldocument.h"
#include "support/logcapture.h"
#include "support/testworld/scriptedrandom.h"
#include "util/helpers.h"
#include "worldtesting.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace worldtest
{
namespace
{
using engine::AnimationId;
using engine::QX1ItemId;
using engine::VeskStateId;
using engine::WeaponType;
using engine::objects::HandStatus;
using engine::objects::VeskObject;
using testsupport::testworld::InputTick;

constexpr uint16_t TargetType = 148; // a type without a class of its own: a plain model object

// The player model (with hit reactions that turn the hips by keyframe), the four weapon animation models, the
// muzzle flash and the target model.
void addModels(LevelBuilder& b)
{
  std::vector<uint16_t> states(static_cast<std::size_t>(AnimationId::AH_RIGHT) + 1,
    static_cast<uint16_t>(VeskStateId::Stop));
  auto animations = permissiveAnimations(states, ArmedPlayerBones, 4);
  for(auto id = static_cast<std::size_t>(AnimationId::AH_FORWARD); id < animations.size(); ++id)
  {
    animations[id].keyframes.assign(35, restKeyframe(ArmedPlayerBones));
    for(std::size_t k = 0; k < 35; ++k)
      animations[id].keyframes[k].rotations[0] = packRotation(0, static_cast<uint16_t>(40 * (id - 125) + k + 1), 0);
  }
  b.addSimpleModel(0, ArmedPlayerBones, std::move(animations));
  addWeaponModels(b);
  b.addSimpleModel(TargetType, 1);
}

// A room of 8 x 8 sectors with the player (id 0) at sector (2, 2) facing +z and, when wanted, a target object
// (id 1) at sector (2, 5), 3072 ahead.
LevelBuilder weaponLevel(bool withTarget = true)
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 8, 8);
  (void)b.addBox(room, 1, 1, 6, 6);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addModels(b);
  b.addItem(0, room, 2, 2);
  if(withTarget)
    b.addItem(TargetType, room, 2, 5, 0, 0x3E00);
  return b;
}

class VeskWeaponsTest : public WorldTest
{
protected:
  engine::world::World& buildLevel(bool withTarget = true)
  {
    standIn->factory.realObjects = true;
    auto& w = build(weaponLevel(withTarget));
    armWithPistols(*player, w);
    return w;
  }


  static VeskObject& vesk(engine::world::World& w)
  {
    return *w.findVesk();
  }

  static engine::objects::ModelObject& target(engine::world::World& w)
  {
    return dynamic_cast<engine::objects::ModelObject&>(*w.getObjectManager().getObject(1));
  }

  void tick(engine::world::World& w, std::vector<hid::Action> held = {})
  {
    standIn->input.apply(InputTick{std::move(held), {}});
    w.gameTick(false);
  }

  // The hand (and holster) meshes of the model type.
  static const std::shared_ptr<engine::world::RenderMeshData>& modelMesh(
    engine::world::World& w, QX1ItemId model, std::size_t bone)
  {
    return w.findAnimatedModelForType(core::TypeId{model})->bones.at(bone).mesh;
  }
  static const std::shared_ptr<engine::world::RenderMeshData>& partMesh(engine::world::World& w, std::size_t part)
  {
    return vesk(w).getSkeleton()->getMeshPart(part).mesh;
  }

  // A fresh world of the level built for loading, with a record of its own, loading the quick save.
  std::unique_ptr<engine::world::World> reload(bool withTarget, std::shared_ptr<engine::Player>& record)
  {
    record = std::make_shared<engine::Player>();
    auto loaded = std::make_unique<engine::world::World>(*standIn, load(weaponLevel(withTarget)), "Test",
      std::nullopt, false, engine::world::World::ItemTitles{}, record, std::make_shared<engine::Player>(), true,
      nullptr, "levels/test.phd");
    loaded->load(std::nullopt);
    return loaded;
  }

  // every draw is the middle value: shots fly without spread and flashes without roll
  testsupport::testworld::ConstantRandom random{16384};
};

// The keys of the saved player object's node (object id 0) in file order.
std::vector<std::string> playerKeys(const std::string& yaml)
{
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  const auto objects = doc.root().find_child("data").find_child("objectManager").find_child("objects");
  std::vector<std::string> keys;
  for(auto entry = objects.first_child(); entry.valid(); entry = entry.next_sibling())
  {
    if(entry.find_child("key").val() != "0")
      continue;
    const auto value = entry.find_child("value");
    for(auto child = value.first_child(); child.valid(); child = child.next_sibling())
      keys.emplace_back(child.key());
  }
  return keys;
}
} // namespace

TEST_F(VeskWeaponsTest, DrawsAimsFiresUntilTheTargetDiesThenHolsters)
{
  auto& w = buildLevel();
  auto& v = vesk(w);
  auto& t = target(w);
  t.m_state.health = core::Health{4};
  ASSERT_TRUE(t.isActive);
  EXPECT_EQ(partMesh(w, 10), modelMesh(w, QX1ItemId::Vesk, 10));

  // the Holster key draws: frames 5 .. 22, the guns reach the hands on the tick that leaves frame 12
  tick(w, {hid::Action::Holster});
  EXPECT_EQ(v.handStatus, HandStatus::DrawWeapon);
  EXPECT_EQ(v.leftArm.frame, core::Frame{5});
  EXPECT_EQ(v.rightArm.frame, core::Frame{5});
  for(int i = 2; i <= 8; ++i)
    tick(w);
  EXPECT_EQ(v.leftArm.frame, core::Frame{12});
  EXPECT_EQ(partMesh(w, 10), modelMesh(w, QX1ItemId::Vesk, 10));
  tick(w); // 9
  EXPECT_EQ(partMesh(w, 10), modelMesh(w, QX1ItemId::VeskPistolsAnim, 10));
  EXPECT_EQ(partMesh(w, 13), modelMesh(w, QX1ItemId::VeskPistolsAnim, 13));
  EXPECT_EQ(partMesh(w, 4), modelMesh(w, QX1ItemId::Vesk, 4));
  for(int i = 10; i <= 18; ++i)
    tick(w);
  EXPECT_EQ(v.handStatus, HandStatus::DrawWeapon);
  tick(w); // 19: the tick that starts at frame 22
  EXPECT_EQ(v.handStatus, HandStatus::Combat);
  EXPECT_EQ(v.leftArm.frame, core::Frame{0});

  // with Action held the target is found and both arms rise to the aim pose, then fire together
  auto& ammo = player->getInventory().getAmmo(WeaponType::Pistols);
  const auto hitsBefore = ammo.hits;
  for(int i = 20; i <= 23; ++i)
    tick(w, {hid::Action::Action});
  EXPECT_EQ(v.aimAt.get(), &t);
  EXPECT_TRUE(v.leftArm.aiming);
  EXPECT_TRUE(v.rightArm.aiming);
  EXPECT_EQ(v.rightArm.frame, core::Frame{4});
  EXPECT_EQ(t.m_state.health, core::Health{4});
  // firing shows model 4's head
  EXPECT_EQ(partMesh(w, 14), modelMesh(w, QX1ItemId::VeskUzisAnim, 14));

  tick(w, {hid::Action::Action}); // 24: both arms fire
  EXPECT_EQ(t.m_state.health, core::Health{2});
  EXPECT_TRUE(t.m_state.isHit);
  EXPECT_EQ(ammo.hits, hitsBefore + 2);
  EXPECT_EQ(v.rightArm.frame, core::Frame{24});
  EXPECT_EQ(v.rightArm.flashTimeout, core::Frame{3});
  EXPECT_TRUE(v.getMuzzleFlashRight()->isVisible());
  EXPECT_EQ(v.getDynamicLights().size(), 2u);

  // the recoil runs 24 .. 32, then frame 4 again: the next shot comes 10 ticks later
  for(int i = 25; i <= 33; ++i)
    tick(w, {hid::Action::Action});
  EXPECT_EQ(t.m_state.health, core::Health{2});
  EXPECT_EQ(v.rightArm.frame, core::Frame{4});
  EXPECT_FALSE(v.getMuzzleFlashRight()->isVisible());
  EXPECT_TRUE(v.getDynamicLights().empty());
  tick(w, {hid::Action::Action}); // 34: the kill
  EXPECT_EQ(t.m_state.health, core::Health{0});
  EXPECT_EQ(player->kills, 1u);

  // releasing Action searches again and skips the dead target; the recoil ends and the arms come down
  for(int i = 0; i < 13; ++i)
    tick(w);
  EXPECT_EQ(v.aimAt, nullptr);
  EXPECT_FALSE(v.leftArm.aiming);
  EXPECT_EQ(v.leftArm.frame, core::Frame{0});
  EXPECT_EQ(partMesh(w, 14), modelMesh(w, QX1ItemId::Vesk, 14));

  // holstering runs 0, 23 .. 5; the guns go back on the tick that enters frame 12
  tick(w, {hid::Action::Holster});
  EXPECT_EQ(v.handStatus, HandStatus::Holster);
  EXPECT_EQ(v.leftArm.frame, core::Frame{23});
  for(int i = 0; i < 11; ++i)
    tick(w);
  EXPECT_EQ(v.leftArm.frame, core::Frame{12});
  EXPECT_EQ(partMesh(w, 10), modelMesh(w, QX1ItemId::Vesk, 10));
  EXPECT_EQ(partMesh(w, 4), modelMesh(w, QX1ItemId::VeskPistolsAnim, 4));
  for(int i = 0; i < 6; ++i)
    tick(w);
  EXPECT_EQ(v.handStatus, HandStatus::Holster);
  tick(w);
  EXPECT_EQ(v.handStatus, HandStatus::None);
  EXPECT_EQ(v.leftArm.frame, core::Frame{0});
}

TEST_F(VeskWeaponsTest, TheStateSurvivesASaveAndLoadAtEveryStage)
{
  struct Stage
  {
    const char* name;
    int ticks;
    HandStatus hands;
  };
  // ticks of the script below after which the game is saved
  for(const auto& stage : {Stage{"drawing", 10, HandStatus::DrawWeapon}, Stage{"aiming", 23, HandStatus::Combat},
        Stage{"after the first volley", 25, HandStatus::Combat}, Stage{"target dead", 40, HandStatus::Combat},
        Stage{"holstering", 60, HandStatus::Holster}, Stage{"holstered", 70, HandStatus::None}})
  {
    SCOPED_TRACE(stage.name);
    auto& w = buildLevel();
    target(w).m_state.health = core::Health{4};
    const auto held = [](int i) -> std::vector<hid::Action>
    {
      if(i == 1 || i == 50)
        return {hid::Action::Holster};
      if(i >= 20 && i <= 40)
        return {hid::Action::Action};
      return {};
    };
    for(int i = 1; i <= stage.ticks; ++i)
      tick(w, held(i));
    ASSERT_EQ(vesk(w).handStatus, stage.hands);
    const auto targetHealth = target(w).m_state.health;
    const auto kills = player->kills;
    const auto hand = partMesh(w, 10);
    w.save(std::nullopt);

    std::shared_ptr<engine::Player> record;
    const auto loaded = reload(true, record);
    auto& lv = vesk(*loaded);
    EXPECT_EQ(lv.handStatus, stage.hands);
    EXPECT_EQ(record->selectedWeaponType, WeaponType::Pistols);
    EXPECT_EQ(record->kills, kills);
    EXPECT_EQ(target(*loaded).m_state.health, targetHealth);
    EXPECT_EQ(partMesh(*loaded, 10) == modelMesh(*loaded, QX1ItemId::VeskPistolsAnim, 10),
      hand == modelMesh(w, QX1ItemId::VeskPistolsAnim, 10));
    // loading resets the arms to the start of the weapon's animation and drops the target
    EXPECT_EQ(lv.leftArm.frame, core::Frame{0});
    EXPECT_EQ(lv.aimAt, nullptr);
    EXPECT_TRUE(static_cast<bool>(lv.leftArm.weaponAnimData));

    // the loaded game plays on: fire until the target is dead, then put the guns away
    target(*loaded).m_state.health = std::min(target(*loaded).m_state.health, core::Health{4});
    // a holstering in progress ends first; free hands draw
    for(int i = 0; i < 45 && lv.handStatus != HandStatus::Combat; ++i)
      tick(*loaded,
        lv.handStatus == HandStatus::None ? std::vector{hid::Action::Holster} : std::vector<hid::Action>{});
    ASSERT_EQ(lv.handStatus, HandStatus::Combat);
    for(int i = 0; i < 40; ++i)
      tick(*loaded, {hid::Action::Action});
    EXPECT_LE(target(*loaded).m_state.health, core::Health{0});
    for(int i = 0; i < 13; ++i)
      tick(*loaded);
    tick(*loaded, {hid::Action::Holster});
    for(int i = 0; i < 20; ++i)
      tick(*loaded);
    EXPECT_EQ(lv.handStatus, HandStatus::None);
  }
}

TEST_F(VeskWeaponsTest, SavedKeysInOrderWithTheTargetLastAndNullWhenGone)
{
  auto& w = buildLevel();
  auto& v = vesk(w);
  v.aimAt = std::dynamic_pointer_cast<engine::objects::ModelObject>(w.getObjectManager().getObject(1));
  v.hitDirection = core::Axis::PosZ;
  w.save(std::nullopt);
  const auto path = standIn->getUserData() / "saves" / "test" / "quicksave.yaml";
  const auto text = readText(path);

  const std::vector<std::string> own{"yRotationSpeed", "fallSpeedOverride", "movementAngle", "air",
    "currentSlideAngle", "handStatus", "underwaterState", "swimToDiveKeypressDuration", "headRotation",
    "torsoRotation", "underwaterCurrentStrength", "underwaterRoute", "hitDirection", "hitFrame",
    "explosionStumblingDuration", "leftArm", "rightArm", "weaponTargetVector", "aimAt"};
  auto keys = playerKeys(text);
  ASSERT_GE(keys.size(), own.size());
  EXPECT_EQ(keys[0], "@type");
  EXPECT_EQ(std::vector<std::string>(keys.end() - static_cast<std::ptrdiff_t>(own.size()), keys.end()), own);
  EXPECT_NE(text.find("aimAt:\n            id: 1"), std::string::npos);
  EXPECT_NE(text.find("hitDirection: 0"), std::string::npos);
  EXPECT_NE(text.find("aimRotation:\n"), std::string::npos) << "a map, not a sequence";

  // a target the object manager no longer holds is saved as null; no hit direction is null, not 0
  const auto removed = v.aimAt;
  removed->kill();
  EXPECT_EQ(v.aimAt, nullptr);
  tick(w);
  ASSERT_EQ(w.getObjectManager().getObject(1), nullptr);
  v.aimAt = removed;
  v.hitDirection.reset();
  w.save(std::nullopt);
  const auto after = readText(path);
  EXPECT_NE(after.find("aimAt: !!null ~"), std::string::npos);
  EXPECT_NE(after.find("hitDirection: !!null ~"), std::string::npos);

  std::shared_ptr<engine::Player> record;
  const auto loaded = reload(false, record);
  EXPECT_EQ(vesk(*loaded).aimAt, nullptr);
  EXPECT_FALSE(vesk(*loaded).hitDirection.has_value());
}

TEST_F(VeskWeaponsTest, BadSavedNumbersFailTheLoad)
{
  auto& w = buildLevel(false);
  auto& v = vesk(w);
  v.leftArm.frame = core::Frame{3};
  w.save(std::nullopt);
  const auto path = standIn->getUserData() / "saves" / "test" / "quicksave.yaml";
  const auto good = readText(path);
  const auto replaced = [&good](const std::string& what, const std::string& with)
  {
    auto text = good;
    const auto pos = text.find(what);
    EXPECT_NE(pos, std::string::npos) << what;
    if(pos != std::string::npos)
      text.replace(pos, what.size(), with);
    return text;
  };

  struct Case
  {
    const char* name;
    std::string text;
    const char* reason;
  };
  const std::vector<Case> cases{
    {"hand status above 8 bits", replaced("handStatus: 0", "handStatus: 300"), "handStatus 300 out of range 0..4"},
    {"hand status out of range", replaced("handStatus: 0", "handStatus: 7"), "handStatus 7 out of range 0..4"},
    {"water state out of range", replaced("underwaterState: 0", "underwaterState: 3"),
      "underwaterState 3 out of range 0..2"},
    {"hit direction out of range", replaced("hitDirection: !!null ~", "hitDirection: 4"),
      "hitDirection 4 out of range 0..3"},
    {"arm frame data out of range", replaced("weaponAnimData: !<element> ", "weaponAnimData: !<element> 9"),
      "invalid vector subscript"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::ofstream{path, std::ios::binary | std::ios::trunc} << c.text;
    std::shared_ptr<engine::Player> record;
    try
    {
      std::ignore = reload(false, record);
      ADD_FAILURE() << "loaded";
    }
    catch(const engine::SavegameLoadError& e)
    {
      EXPECT_NE(std::string{e.what()}.find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST_F(VeskWeaponsTest, AnArmFrameBeyondThePoseDataFailsTheContractNotTheMemory)
{
  auto& w = buildLevel(false);
  auto& v = vesk(w);
  tick(w, {hid::Action::Holster});
  ASSERT_EQ(v.handStatus, HandStatus::DrawWeapon);
  // a frame loaded from a savegame: far beyond the animation data, and negative
  for(const int32_t frame : {1000000, -1})
  {
    v.rightArm.frame = core::Frame{frame};
    EXPECT_THROW(v.updateSkeletonPose(), gsl_lite::fail_fast) << frame;
  }
}

TEST_F(VeskWeaponsTest, GhostFrameCarriesTheSkeletonsBones)
{
  auto& w = buildLevel(false);
  tick(w);
  engine::ghosting::GhostFrame frame;
  vesk(w).getGhostFrame(frame);
  ASSERT_EQ(frame.bones.size(), ArmedPlayerBones);
  const auto& meshes = w.getWorldGeometry().getMeshes();
  const auto& skeleton = *vesk(w).getSkeleton();
  for(std::size_t i = 0; i < ArmedPlayerBones; ++i)
  {
    ASSERT_LT(frame.bones[i].meshIndex, meshes.size());
    EXPECT_EQ(meshes[frame.bones[i].meshIndex].meshData.get(), skeleton.getMeshPart(i).mesh);
    EXPECT_EQ(frame.bones[i].matrix, skeleton.getMeshPart(i).poseMatrix);
    EXPECT_TRUE(frame.bones[i].visible);
  }
  EXPECT_EQ(frame.modelMatrix, skeleton.getLocalMatrix());
  // each bone of the kit model stands 128 above its parent
  EXPECT_FLOAT_EQ(frame.bones[14].matrix[3][1] - frame.bones[7].matrix[3][1], 128.0f);
}
} // namespace worldtest

namespace worldtest
{
namespace
{
struct CheatTick
{
  VeskStateId state;
  int32_t fallspeed = 0;
};

// walk forward, stop, walk backward, stop, turn right (slowly, then fast), stop, prepare the jump
const std::vector<CheatTick> cheatPrefix{{VeskStateId::Stop}, {VeskStateId::WalkForward}, {VeskStateId::WalkForward},
  {VeskStateId::Stop}, {VeskStateId::WalkBackward}, {VeskStateId::Stop}, {VeskStateId::TurnRightSlow},
  {VeskStateId::TurnFast}, {VeskStateId::Stop}, {VeskStateId::JumpPrepare}};

void runCheat(VeskObject& v, const std::vector<CheatTick>& ticks)
{
  for(const auto& t : ticks)
  {
    v.m_state.currentAnimState = core::AnimStateId{static_cast<uint16_t>(t.state)};
    v.m_state.fallspeed = core::Speed{t.fallspeed};
    v.updateCheatSequence();
  }
}

std::vector<CheatTick> withPrefix(std::vector<CheatTick> tail)
{
  auto ticks = cheatPrefix;
  ticks.insert(ticks.end(), tail.begin(), tail.end());
  return ticks;
}
} // namespace

TEST_F(VeskWeaponsTest, CheatSequenceEffects)
{
  auto& w = buildLevel(false);
  auto& v = vesk(w);
  auto& inventory = player->getInventory();

  runCheat(v, cheatPrefix);
  EXPECT_EQ(v.getCheatState(), 8);
  // the final jump decides on its first tick with a falling speed, whatever the state before
  runCheat(v, {{VeskStateId::JumpBack}, {VeskStateId::Stop}, {VeskStateId::JumpBack, 1}});
  EXPECT_EQ(v.getCheatState(), 0);
  EXPECT_TRUE(player->usedCheats);
  EXPECT_EQ(inventory.count(QX1ItemId::Shotgun), 1u);
  EXPECT_EQ(inventory.count(QX1ItemId::Magnums), 1u);
  EXPECT_EQ(inventory.count(QX1ItemId::Uzis), 1u);
  EXPECT_EQ(inventory.getAmmo(WeaponType::Shotgun).shots, 500u);
  EXPECT_EQ(inventory.getAmmo(WeaponType::Magnums).shots, 500u);
  EXPECT_EQ(inventory.getAmmo(WeaponType::Uzis).shots, 5000u);

  runCheat(v, withPrefix({{VeskStateId::JumpLeft, 5}}));
  EXPECT_EQ(inventory.count(QX1ItemId::SmallMedipack), 5u);
  EXPECT_EQ(inventory.count(QX1ItemId::LargeMedipack), 5u);

  // jumping up ends the sequence without effect
  player->usedCheats = false;
  runCheat(v, withPrefix({{VeskStateId::JumpUp, 5}}));
  EXPECT_EQ(v.getCheatState(), 0);
  EXPECT_FALSE(player->usedCheats);
  EXPECT_FALSE(w.levelFinished());

  // leaving the expected state restarts: running at the jump preparation's step, turning left at the turn's
  runCheat(v, {{VeskStateId::WalkForward}, {VeskStateId::Stop}, {VeskStateId::WalkBackward}, {VeskStateId::Stop},
                {VeskStateId::TurnRightSlow}, {VeskStateId::Stop}, {VeskStateId::RunForward},
                {VeskStateId::JumpForward, 5}});
  EXPECT_FALSE(w.levelFinished());
  runCheat(v, {{VeskStateId::WalkForward}, {VeskStateId::Stop}, {VeskStateId::WalkBackward}, {VeskStateId::Stop},
                {VeskStateId::TurnLeftSlow}});
  EXPECT_EQ(v.getCheatState(), 0);

  runCheat(v, withPrefix({{VeskStateId::JumpForward, 5}}));
  EXPECT_TRUE(w.levelFinished());
  EXPECT_TRUE(player->usedCheats);
}
} // namespace worldtest

namespace worldtest
{
namespace
{
// The hips' rotation of keyframe k of the player's animation.
glm::mat4 hipsOf(engine::world::World& w, AnimationId animation, std::size_t k)
{
  const auto& tables = w.getAnimationTables();
  const auto* model = w.findAnimatedModelForType(core::TypeId{uint16_t{0}});
  const auto index = static_cast<std::size_t>(model->animations - tables.getAnimations().data());
  return tables.getAnimations().at(index + static_cast<std::size_t>(animation)).frames.advance(k).rotationMatrix(0);
}
} // namespace

TEST_F(VeskWeaponsTest, PoseShowsTheHitReactionAndHidesFlashesWithoutWeapons)
{
  auto& w = buildLevel(false);
  auto& v = vesk(w);
  auto& hips = v.getSkeleton()->getMeshPart(0);

  struct Case
  {
    core::Axis axis;
    int32_t hitFrame;
    AnimationId animation;
    std::size_t current;
    std::size_t next;
  };
  for(const auto& c : {Case{core::Axis::PosZ, 0, AnimationId::AH_FORWARD, 0, 1},
        Case{core::Axis::PosZ, 34, AnimationId::AH_FORWARD, 34, 34}, Case{core::Axis::PosX, 3, AnimationId::AH_LEFT, 3, 4},
        Case{core::Axis::NegZ, 3, AnimationId::AH_BACKWARD, 3, 4}, Case{core::Axis::NegX, 3, AnimationId::AH_RIGHT, 3, 4}})
  {
    SCOPED_TRACE(static_cast<int>(c.axis));
    v.hitDirection = c.axis;
    v.hitFrame = core::Frame{c.hitFrame};
    v.updateSkeletonPose();
    EXPECT_EQ(hips.poseMatrix, hipsOf(w, c.animation, c.current));
    EXPECT_EQ(hips.nextPoseMatrix, hipsOf(w, c.animation, c.next));
  }

  // without a hit the keyframes of the current animation pose it
  v.hitDirection.reset();
  v.updateSkeletonPose();
  EXPECT_EQ(hips.poseMatrix, glm::mat4{1.0f});

  // free hands hide the flashes whatever the selected weapon and its time-outs
  v.getMuzzleFlashLeft()->setVisible(true);
  v.rightArm.flashTimeout = v.leftArm.flashTimeout = core::Frame{3};
  v.updateSkeletonPose();
  EXPECT_FALSE(v.getMuzzleFlashLeft()->isVisible());
  EXPECT_FALSE(v.getMuzzleFlashRight()->isVisible());

  // with the guns in the hands the flashes show 155 down the barrel, with the light option off no lights
  standIn->config.renderSettings.muzzleFlashLight = false;
  v.handStatus = HandStatus::Combat;
  v.updateSkeletonPose();
  EXPECT_TRUE(v.getMuzzleFlashLeft()->isVisible());
  EXPECT_TRUE(v.getDynamicLights().empty());
  EXPECT_EQ(v.getMuzzleFlashLeft()->getParent(), v.getNode()->getParent());
  standIn->config.renderSettings.muzzleFlashLight = true;
  v.updateSkeletonPose();
  EXPECT_EQ(v.getDynamicLights().size(), 2u);
  EXPECT_EQ(w.getPlayerDynamicLights().count, 2u);
  EXPECT_FLOAT_EQ(v.getDynamicLights()[0].fadeDistance, 256.0f);
  EXPECT_FLOAT_EQ(v.getDynamicLights()[0].color.r, 2.0f);
}

TEST_F(VeskWeaponsTest, ParticlesSeeThePlayersSkeleton)
{
  auto& w = buildLevel(false);
  auto& v = vesk(w);
  tick(w);
  const auto& position = v.m_state.location.position;
  EXPECT_EQ(w.getVeskMeshPartCount(), ArmedPlayerBones);
  EXPECT_TRUE(w.isVeskNear(position, core::Length{100}));
  EXPECT_FALSE(w.isVeskNear(position + core::GenericVec<core::Length>{core::Length{2000}, {}, {}}, core::Length{100}));

  const auto spheres = w.getVeskBoneSphereMatrices();
  ASSERT_EQ(spheres.size(), ArmedPlayerBones);
  auto& skeleton = *v.getSkeleton();
  for(std::size_t i = 0; i < ArmedPlayerBones; ++i)
    EXPECT_EQ(spheres[i], skeleton.getModelMatrix() * skeleton.getMeshPart(i).poseMatrix);

  // an explosion ahead makes the player stumble backwards, showing the hit reaction
  w.startVeskStumbling(position + core::GenericVec<core::Length>{{}, {}, core::Length{1000}});
  tick(w);
  ASSERT_TRUE(v.hitDirection.has_value());
  EXPECT_EQ(v.hitFrame, core::Frame{1});
  EXPECT_EQ(v.explosionStumblingDuration, core::Frame{4});
  EXPECT_EQ(skeleton.getMeshPart(0).poseMatrix,
    hipsOf(w,
      std::array{AnimationId::AH_FORWARD, AnimationId::AH_LEFT, AnimationId::AH_BACKWARD,
        AnimationId::AH_RIGHT}[static_cast<std::size_t>(*v.hitDirection)],
      1));
}
} // namespace worldtest

namespace worldtest
{
namespace
{
// The player (id 0) at sector (2, 1) of a long room facing +z, two target objects (ids 1 and 2) the test places.
LevelBuilder longLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 6, 14);
  (void)b.addBox(room, 1, 1, 4, 12);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addModels(b);
  b.addItem(0, room, 2, 1);
  b.addItem(TargetType, room, 2, 5, 0, 0x3E00);
  b.addItem(TargetType, room, 2, 6, 0, 0x3E00);
  return b;
}
} // namespace

TEST_F(VeskWeaponsTest, TargetChoiceRangeTiesAndArmLimits)
{
  standIn->factory.realObjects = true;
  auto& w = build(longLevel());
  armWithPistols(*player, w);
  auto& v = vesk(w);
  const auto& pistols = engine::Weapon::get(WeaponType::Pistols);
  auto& first = dynamic_cast<engine::objects::ModelObject&>(*w.getObjectManager().getObject(1));
  auto& second = dynamic_cast<engine::objects::ModelObject&>(*w.getObjectManager().getObject(2));
  const auto at = [&v](engine::objects::ModelObject& o, int32_t dx, int32_t dz)
  {
    o.m_state.location.position = v.m_state.location.position;
    o.m_state.location.position.x += core::Length{dx};
    o.m_state.location.position.z += core::Length{dz};
  };

  // the range counts from the gun's height: 8166 ahead on the floor is in (8166^2 + 650^2 < 8192^2), 8167 out
  at(first, 0, 8166);
  at(second, 5000, 100);
  v.findTarget(pistols);
  EXPECT_EQ(v.aimAt.get(), &first);
  at(first, 0, 8167);
  v.findTarget(pistols);
  EXPECT_EQ(v.aimAt, nullptr);

  // at the same yaw the lower id wins, even when farther
  at(first, 0, 6000);
  at(second, 0, 2000);
  v.findTarget(pistols);
  EXPECT_EQ(v.aimAt.get(), &first);
  EXPECT_TRUE(v.leftArm.aiming && v.rightArm.aiming);
  // dead or inactive objects are no targets
  first.m_state.health = core::Health{0};
  v.findTarget(pistols);
  EXPECT_EQ(v.aimAt.get(), &second);
  second.isActive = false;
  v.findTarget(pistols);
  EXPECT_EQ(v.aimAt, nullptr);
  EXPECT_EQ(v.weaponTargetVector, core::QXRotationXY{});

  // 65 degrees to the right is beyond the lock, so never chosen; a locked target moving there keeps the right arm
  second.isActive = true;
  const auto side = [&](int32_t sign)
  {
    // tan 65 degrees is about 2.1445
    at(second, sign * 1072, 500);
  };
  side(1);
  v.findTarget(pistols);
  EXPECT_EQ(v.aimAt, nullptr);
  v.aimAt = std::dynamic_pointer_cast<engine::objects::ModelObject>(w.getObjectManager().getObject(2));
  v.leftArm.aiming = v.rightArm.aiming = true;
  v.updateAimingState(pistols);
  EXPECT_FALSE(v.leftArm.aiming);
  EXPECT_TRUE(v.rightArm.aiming);
  // an arm that has lost its lock does not take it up again outside the lock limits; the target stays the target
  side(-1);
  v.updateAimingState(pistols);
  EXPECT_FALSE(v.leftArm.aiming);
  EXPECT_FALSE(v.rightArm.aiming);
  EXPECT_EQ(v.aimAt.get(), &second);
  // the left arm holds a lock there
  v.leftArm.aiming = true;
  v.updateAimingState(pistols);
  EXPECT_TRUE(v.leftArm.aiming);
  EXPECT_EQ(v.aimAt.get(), &second);
}

namespace
{
// A room of 8 x 14 sectors with the player (id 0) at sector (2, 4) facing +z, two targets straight ahead at (2, 7)
// (id 1) and (2, 9) (id 2), and a wall over sectors (4, 4) to (4, 8) with the open sector (5, 6) behind it.
LevelBuilder lockLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 8, 14);
  (void)b.addBox(room, 1, 1, 6, 12);
  for(int dz = 4; dz <= 8; ++dz)
    b.room(room).setWall(4, dz);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  addModels(b);
  b.addItem(0, room, 2, 4);
  b.addItem(TargetType, room, 2, 7, 0, 0x3E00);
  b.addItem(TargetType, room, 2, 9, 0, 0x3E00);
  return b;
}

core::GenericVec<core::Length> sectorCentre(int x, int z)
{
  constexpr int Sector = 1024;
  return {core::Length{x * Sector + Sector / 2}, core::Length{0}, core::Length{z * Sector + Sector / 2}};
}

// Each gun that fires, with its cadence in ticks worked out from its frames.
struct Gun
{
  WeaponType type;
  // From the first tick with a target in reach, the arms down, to the shot: the two-weapon arms rise through frames
  // 1 .. 4 and fire on the next tick; the shotgun rises through 1 .. 12, is ready at 47 on the next and fires on
  // the one after.
  int rise;
  // From a shot to the next while aiming: the two-weapon arms recoil through 24 .. 23 + recoil frames and fire
  // again on the tick after (pistols and magnums every 10 ticks, uzis every 4); the shotgun recoils through 48 ..
  // 79, is ready at 47 on the next tick and fires on the one after.
  int interval;
  // shots of the ammunition a volley uses (one per arm, one shell) and rounds it fires (bullets, pellets)
  int shotsPerVolley;
  int roundsPerVolley;
  // health a round takes
  int damage;
};
constexpr Gun Guns[] = {
  {WeaponType::Pistols, 4, 10, 2, 2, 1},
  {WeaponType::Magnums, 4, 10, 2, 2, 2},
  {WeaponType::Uzis, 4, 4, 2, 2, 1},
  {WeaponType::Shotgun, 13, 33, 1, 6, 4},
};

// The ammunition's counts of one gun: shots left and rounds fired (hits and misses).
struct Rounds
{
  explicit Rounds(const engine::Ammo& ammo)
      : shots{ammo.shots}, hits{ammo.hits}, misses{ammo.misses}
  {
  }
  uint64_t shots;
  uint32_t hits;
  uint32_t misses;
};

// The gun of the type in the hands, ready in combat, with plenty of ammunition; every target at the given health.
void readyGun(engine::Player& record, engine::world::World& w, const Gun& gun, int health)
{
  armWithPistols(record, w);
  record.getInventory().getAmmo(gun.type).shots = 1000;
  record.selectedWeaponType = record.requestedWeaponType = gun.type;
  auto& v = *w.findVesk();
  v.initWeaponAnimData();
  if(gun.type == WeaponType::Shotgun)
    v.readyShotgun();
  else
    v.readyTwoWeapons();
  for(const auto id : {1, 2})
    dynamic_cast<engine::objects::ModelObject&>(*w.getObjectManager().getObject(id)).m_state.health =
      core::Health{health};
}
} // namespace

// With Action held, a locked target that neither arm can aim at any more gives way to another creature in sight at
// once; with none, it stays: the arms lower, no round is spent, and they aim and fire at it again when it is back.
TEST_F(VeskWeaponsTest, HeldFireWaitsForATargetOutOfReachOrTakesAnotherInSight)
{
  constexpr int HeldTicks = 60;
  // every gun's arms are down well before then
  constexpr int BackAt = 30;
  constexpr int Health = 1000;

  struct Case
  {
    const char* name;
    // where the first target goes after the first volley
    core::GenericVec<core::Length> goneTo;
    bool secondInSight;
    bool comesBack;
  };
  const Case cases[] = {
    {"behind the wall, another in sight", sectorCentre(5, 6), true, false},
    {"behind the wall, alone, and back", sectorCentre(5, 6), false, true},
    {"behind the player, alone, and back", sectorCentre(2, 2), false, true},
  };
  for(const auto& gun : Guns)
  {
    for(const auto& c : cases)
    {
      SCOPED_TRACE(std::string{c.name} + ", weapon type " + std::to_string(static_cast<int>(gun.type)));
      standIn->factory.realObjects = true;
      auto& w = build(lockLevel());
      readyGun(*player, w, gun, Health);
      auto& first = target(w);
      auto& second = dynamic_cast<engine::objects::ModelObject&>(*w.getObjectManager().getObject(2));
      second.isActive = c.secondInSight;
      const auto home = first.m_state.location.position;
      const int volley = gun.roundsPerVolley * gun.damage;

      // both straight ahead, the first (lower id) is locked: the arms rise and the first volley hits it
      for(int t = 1; t <= gun.rise + 1; ++t)
        tick(w, {hid::Action::Action});
      ASSERT_EQ(first.m_state.health.get(), Health - volley);

      auto& ammo = player->getInventory().getAmmo(gun.type);
      const Rounds before{ammo};
      first.m_state.location.position = c.goneTo;
      for(int t = 1; t <= HeldTicks; ++t)
      {
        if(c.comesBack && t == BackAt)
        {
          // nothing was spent while it was out of reach
          const Rounds away{ammo};
          EXPECT_EQ(away.hits + away.misses, before.hits + before.misses);
          EXPECT_EQ(away.shots, before.shots);
          EXPECT_EQ(first.m_state.health.get(), Health - volley);
          first.m_state.location.position = home;
        }
        tick(w, {hid::Action::Action});
      }

      // the second is hit from the next shot on; the first from its shot after rising, once it is back
      const int secondVolleys = c.secondInSight ? HeldTicks / gun.interval : 0;
      const int firstVolleys = c.comesBack ? (HeldTicks - BackAt - gun.rise) / gun.interval + 1 : 0;
      EXPECT_EQ(first.m_state.health.get(), Health - (1 + firstVolleys) * volley);
      EXPECT_EQ(second.m_state.health.get(), Health - secondVolleys * volley);
      const Rounds after{ammo};
      const auto volleys = static_cast<unsigned>(firstVolleys + secondVolleys);
      EXPECT_EQ(after.hits - before.hits, volleys * gun.roundsPerVolley);
      EXPECT_EQ(after.misses, before.misses);
      // the pistols' shots never run down
      if(gun.type != WeaponType::Pistols)
      {
        EXPECT_EQ(before.shots - after.shots, volleys * gun.shotsPerVolley);
      }
    }
  }
}

// The search measures the lock from where the torso points, the lock check from the facing: a creature at the edge
// of the one and beyond the other is found but not aimed at. Held fire then spends nothing, not even straight ahead.
TEST_F(VeskWeaponsTest, HeldFireSpendsNothingOnACreatureFoundAtTheEdgeOfTheLock)
{
  using namespace core::literals;
  constexpr int HeldTicks = 60;
  for(const auto& gun : Guns)
  {
    SCOPED_TRACE(static_cast<int>(gun.type));
    standIn->factory.realObjects = true;
    auto& w = build(lockLevel());
    readyGun(*player, w, gun, 100);
    auto& v = vesk(w);
    auto& edge = target(w);
    dynamic_cast<engine::objects::ModelObject&>(*w.getObjectManager().getObject(2)).isActive = false;
    // 70 degrees to the right (tan 70 degrees is about 2.747): beyond the lock's 60 from the facing, within it from
    // a torso turned 20 degrees that way, which relaxes by an eighth before the hands' step of the first tick
    edge.m_state.location.position = v.m_state.location.position;
    edge.m_state.location.position.x += core::Length{1374};
    edge.m_state.location.position.z += core::Length{500};
    v.headRotation.y = v.torsoRotation.y = 20_deg;

    auto& ammo = player->getInventory().getAmmo(gun.type);
    const Rounds before{ammo};
    for(int t = 1; t <= HeldTicks; ++t)
      tick(w, {hid::Action::Action});
    const Rounds after{ammo};
    EXPECT_EQ(after.hits + after.misses, before.hits + before.misses);
    EXPECT_EQ(after.shots, before.shots);
    EXPECT_EQ(edge.m_state.health.get(), 100);
  }
}

TEST_F(VeskWeaponsTest, FireCadenceEmptyGunsAndTheLastShotgunShell)
{
  auto& w = buildLevel(false);
  auto& v = vesk(w);
  auto& inventory = player->getInventory();
  std::ignore = inventory.put(core::TypeId{QX1ItemId::UzisSprite}, nullptr);
  std::ignore = inventory.put(core::TypeId{QX1ItemId::ShotgunSprite}, nullptr);

  // no target and Action held: both arms fire straight ahead; the right arm's shots come every 10 ticks for the
  // pistols and every 4 for the uzis, the right arm first
  struct Case
  {
    WeaponType type;
    int interval;
  };
  for(const auto& c : {Case{WeaponType::Pistols, 10}, Case{WeaponType::Uzis, 4}})
  {
    SCOPED_TRACE(static_cast<int>(c.type));
    player->selectedWeaponType = player->requestedWeaponType = c.type;
    v.handStatus = HandStatus::None;
    v.initWeaponAnimData();
    v.readyTwoWeapons();
    auto& ammo = inventory.getAmmo(c.type);
    ammo.shots = 1000;
    const auto misses = ammo.misses;
    std::vector<int> shots;
    for(int i = 0; i < 25; ++i)
    {
      tick(w, {hid::Action::Action});
      if(v.rightArm.frame == core::Frame{24})
        shots.emplace_back(i);
      EXPECT_EQ(v.leftArm.frame, v.rightArm.frame) << i;
    }
    ASSERT_GE(shots.size(), 2u);
    EXPECT_EQ(shots[1] - shots[0], c.interval);
    EXPECT_EQ(ammo.misses, misses + 2 * shots.size());
  }

  // one uzi bullet left: the right arm fires it, the left finds the gun empty and asks for the pistols
  auto& uzis = inventory.getAmmo(WeaponType::Uzis);
  uzis.shots = 1;
  v.leftArm.frame = v.rightArm.frame = core::Frame{4};
  v.leftArm.flashTimeout = v.rightArm.flashTimeout = core::Frame{0};
  tick(w, {hid::Action::Action});
  EXPECT_EQ(uzis.shots, 0u);
  EXPECT_EQ(v.rightArm.flashTimeout, core::Frame{2});
  EXPECT_EQ(v.leftArm.flashTimeout, core::Frame{0});
  EXPECT_EQ(v.leftArm.frame, core::Frame{24});
  EXPECT_EQ(player->requestedWeaponType, WeaponType::Pistols);

  // the pistols never run dry
  inventory.getAmmo(WeaponType::Pistols).shots = 0;
  EXPECT_EQ(inventory.getAmmo(WeaponType::Uzis).shots, 0u);
  EXPECT_EQ(inventory.getAmmo(WeaponType::Pistols).shots, 1000u);

  // the last shotgun shell fires its six pellets; the next asks for the pistols without firing
  auto& shells = inventory.getAmmo(WeaponType::Shotgun);
  shells.shots = 1;
  player->requestedWeaponType = WeaponType::Shotgun;
  const auto before = shells.hits + shells.misses;
  v.fireShotgun();
  EXPECT_EQ(shells.shots, 0u);
  EXPECT_EQ(shells.hits + shells.misses, before + 6);
  EXPECT_EQ(player->requestedWeaponType, WeaponType::Shotgun);
  v.fireShotgun();
  EXPECT_EQ(shells.hits + shells.misses, before + 6);
  EXPECT_EQ(player->requestedWeaponType, WeaponType::Pistols);
}

TEST_F(VeskWeaponsTest, ShotgunDrawsInThirtyFiveTicksAndHolstersOntoTheBack)
{
  auto& w = buildLevel(false);
  auto& v = vesk(w);
  std::ignore = player->getInventory().put(core::TypeId{QX1ItemId::ShotgunSprite}, nullptr);
  player->selectedWeaponType = player->requestedWeaponType = WeaponType::Shotgun;
  v.initWeaponAnimData();

  tick(w, {hid::Action::Holster});
  EXPECT_EQ(v.leftArm.frame, core::Frame{13});
  int ticks = 1;
  while(v.handStatus == HandStatus::DrawWeapon && ticks < 50)
  {
    tick(w);
    ++ticks;
    if(v.leftArm.frame == core::Frame{22})
    {
      EXPECT_EQ(partMesh(w, 10), modelMesh(w, QX1ItemId::Vesk, 10));
    }
    if(v.leftArm.frame == core::Frame{23})
    {
      EXPECT_EQ(partMesh(w, 10), modelMesh(w, QX1ItemId::VeskShotgunAnim, 10));
      EXPECT_EQ(partMesh(w, 7), modelMesh(w, QX1ItemId::Vesk, 7));
    }
  }
  EXPECT_EQ(ticks, 35);
  EXPECT_EQ(v.handStatus, HandStatus::Combat);

  // holstering: 0, 80 .. 113; the shotgun goes onto the back at frame 100
  tick(w, {hid::Action::Holster});
  EXPECT_EQ(v.handStatus, HandStatus::Holster);
  EXPECT_EQ(v.leftArm.frame, core::Frame{80});
  for(int i = 0; i < 20; ++i)
    tick(w);
  EXPECT_EQ(v.leftArm.frame, core::Frame{100});
  EXPECT_EQ(partMesh(w, 7), modelMesh(w, QX1ItemId::Vesk, 7));
  tick(w);
  EXPECT_EQ(v.leftArm.frame, core::Frame{101});
  EXPECT_EQ(partMesh(w, 7), modelMesh(w, QX1ItemId::VeskShotgunAnim, 7));
  EXPECT_EQ(partMesh(w, 10), modelMesh(w, QX1ItemId::Vesk, 10));
  for(int i = 0; i < 12; ++i)
    tick(w);
  EXPECT_EQ(v.handStatus, HandStatus::Holster);
  tick(w);
  EXPECT_EQ(v.handStatus, HandStatus::None);
  EXPECT_EQ(v.rightArm.frame, core::Frame{0});
}
} // namespace worldtest
