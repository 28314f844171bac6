// A stand-in player for the state-handler tests: a real object state and scripted input over a probing world,
// with the animation calls recorded.
#pragma once

#include "audio/soundengine.h"
#include "engine/collisiontesting.h"
#include "engine/objects/objectstate.h"
#include "engine/player.h"
#include "engine/vesk/abstractstatehandler.h"
#include "engine/vesk/veskcontrol.h"
#include "support/testworld/scriptedinput.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine::vesk::testing
{
using engine::testing::at;
using engine::testing::Vec;

// The first frame of every animation in this stand-in: 100 times its id.
inline core::Frame firstFrameOf(AnimationId animation)
{
  return core::Frame{static_cast<int32_t>(animation) * 100};
}

inline std::unique_ptr<audio::SoundEngine> makeSoundEngine()
{
  // without a sound card OpenAL Soft plays into its null backend
  setenv("ALSOFT_DRIVERS", "null", 0);
  return std::make_unique<audio::SoundEngine>();
}

class StubVesk final : public VeskControl
{
public:
  // The player at the position in room 0 of the records.
  StubVesk(const std::vector<loader::file::Room>& rooms, const Vec& position)
  {
    probe.world.build(rooms);
    probe.veskPosition = position;
    m_state.emplace(
      gsl_lite::not_null<audio::SoundEngine*>{m_soundEngine.get()}, Location{&probe.world.rooms.at(0), position});
    m_state->health = core::Health{1000};
  }

  [[nodiscard]] objects::ObjectState& getState() override
  {
    return *m_state;
  }
  [[nodiscard]] objects::VeskMembers& getMembers() override
  {
    return members;
  }
  [[nodiscard]] core::Frame getSkeletonFrame() const override
  {
    return frame;
  }
  [[nodiscard]] core::Frame getFirstFrame(AnimationId animation) const override
  {
    return firstFrameOf(animation);
  }
  void setAnimation(AnimationId animation, const std::optional<core::Frame>& startFrame) override
  {
    animations.emplace_back(animation, startFrame);
  }
  void updateSkeletonPose() override
  {
    ++poseUpdates;
    calls.emplace_back("pose");
  }
  void handleAnimCommands() override
  {
    ++animCommandRuns;
    calls.emplace_back("animation");
  }
  void translateLocal(const Vec& offset) override
  {
    translations.emplace_back(offset);
  }
  void runEffect(int16_t effect) override
  {
    effects.emplace_back(effect);
  }
  [[nodiscard]] core::Length getBoundingBoxMinY() const override
  {
    return core::Length{-762};
  }
  [[nodiscard]] const hid::InputHandler& getInputHandler() const override
  {
    return input.getHandler();
  }
  [[nodiscard]] CameraMode getCameraMode() const override
  {
    return cameraMode;
  }
  void setCameraMode(CameraMode mode) override
  {
    cameraMode = mode;
  }
  void setCameraModifier(CameraModifier modifier) override
  {
    cameraModifier = modifier;
  }
  void setCameraRotationAroundVesk(core::Angle x, core::Angle y) override
  {
    cameraRotationX = x;
    cameraRotationY = y;
  }
  void setCameraRotationAroundVeskX(core::Angle x) override
  {
    cameraRotationX = x;
  }
  void setCameraRotationAroundVeskY(core::Angle y) override
  {
    cameraRotationY = y;
  }
  void setCameraDistance(core::Length distance) override
  {
    cameraDistance = distance;
  }
  void setCameraEyeRotation(core::Angle x, core::Angle y) override
  {
    cameraEyeRotation = core::QXRotationXY{x, y};
  }
  [[nodiscard]] SkeletalModelNode& getSkeletonNode() override
  {
    // the skeleton needs a GL context: the Midas states are tested in a running level
    throw std::logic_error{"the stand-in player has no skeleton"};
  }
  [[nodiscard]] const world::SkeletalModelType* findModel(QX1ItemId type) const override
  {
    return type == QX1ItemId::AlternativeVesk ? goldModel : nullptr;
  }
  void spawnSparkle(const Vec& position) override
  {
    sparkles.emplace_back(position);
  }
  void handleObjectCollisions(CollisionInfo& /*collisionInfo*/) override
  {
    calls.emplace_back("objects");
  }
  [[nodiscard]] std::optional<Vec> findUnderwaterCurrentTarget() override
  {
    calls.emplace_back("current");
    return currentTarget;
  }
  void updateWeapons() override
  {
    calls.emplace_back("weapons");
  }
  void snapTransform() override
  {
    calls.emplace_back("snap");
  }
  [[nodiscard]] const CollisionWorld& getCollisionWorld() const override
  {
    // the probes start in the player's room at its present position
    probe.veskPosition = m_state->location.position;
    return probe;
  }
  void handleCommandSequence(const floordata::FloorDataValue* floorData, bool fromHeavy) override
  {
    calls.emplace_back("triggers");
    commandSequences.emplace_back(floorData, fromHeavy);
  }
  void playSoundEffect(QX1SoundEffect effect) override
  {
    playedSounds.emplace_back(effect);
  }
  void stopSoundEffect(QX1SoundEffect effect) override
  {
    stoppedSounds.emplace_back(effect);
  }
  [[nodiscard]] bool isInWaterRoom() const override
  {
    return inWater;
  }
  [[nodiscard]] std::optional<core::Length> findWaterSurfaceHeight() const override
  {
    return waterSurface;
  }
  void updateFloorHeight(core::Length offset) override
  {
    calls.emplace_back("floor");
    floorHeightOffsets.emplace_back(offset);
  }
  void spawnSplashes(core::Length surfaceHeight) override
  {
    splashes.emplace_back(surfaceHeight);
  }
  bool useItem(QX1ItemId item) override
  {
    calls.emplace_back("use item");
    usedItems.emplace_back(item);
    return true;
  }
  [[nodiscard]] Player& getPlayerRecord() override
  {
    return playerRecord;
  }
  void updateCheatSequence() override
  {
    calls.emplace_back("cheat");
  }
  void emitBubbles() override
  {
    calls.emplace_back("bubbles");
  }
  void spawnFlames() override
  {
    ++flameSpawns;
  }

  // Sets the state pair and the input of the tick.
  void enter(VeskStateId id, const testsupport::testworld::InputTick& tick = {})
  {
    m_state->currentAnimState = m_state->goalAnimState = core::AnimStateId{static_cast<uint16_t>(id)};
    input.apply(tick);
  }
  [[nodiscard]] VeskStateId goal() const
  {
    return static_cast<VeskStateId>(m_state->goalAnimState.get());
  }
  [[nodiscard]] VeskStateId current() const
  {
    return static_cast<VeskStateId>(m_state->currentAnimState.get());
  }
  // A fresh collision record of the land update, as the player builds it.
  [[nodiscard]] CollisionInfo landCollisionInfo() const
  {
    CollisionInfo info;
    info.initialPosition = m_state->location.position;
    info.collisionRadius = core::Length{100};
    info.addPolicy(CollisionInfo::PolicyFlags::EnableObjectPush);
    info.addPolicy(CollisionInfo::PolicyFlags::EnableHitReaction);
    return info;
  }
  // Runs the handler of the current state's input, then that of the then current state's collision.
  void tick()
  {
    auto info = landCollisionInfo();
    AbstractStateHandler::create(current(), *this)->handleInput(info);
    AbstractStateHandler::create(current(), *this)->handleCollision(info);
  }

  mutable engine::testing::ProbeWorld probe;
  objects::VeskMembers members;
  core::Frame frame{0};
  testsupport::testworld::ScriptedInput input;
  CameraMode cameraMode = CameraMode::Chase;
  std::optional<CameraModifier> cameraModifier;
  std::optional<core::Angle> cameraRotationX;
  std::optional<core::Angle> cameraRotationY;
  std::optional<core::Length> cameraDistance;
  std::optional<core::QXRotationXY> cameraEyeRotation;
  // the level's gold body; the stand-in has none of the others
  const world::SkeletalModelType* goldModel = nullptr;
  std::vector<Vec> sparkles;
  std::optional<Vec> currentTarget;
  // the steps of the tick the player object owns, in order
  std::vector<std::string> calls;
  std::vector<std::pair<AnimationId, std::optional<core::Frame>>> animations;
  int poseUpdates = 0;
  int animCommandRuns = 0;
  std::vector<std::pair<const floordata::FloorDataValue*, bool>> commandSequences;
  std::vector<Vec> translations;
  std::vector<int16_t> effects;
  std::vector<QX1SoundEffect> playedSounds;
  std::vector<QX1SoundEffect> stoppedSounds;
  bool inWater = false;
  std::optional<core::Length> waterSurface;
  std::vector<core::Length> floorHeightOffsets;
  std::vector<core::Length> splashes;
  int flameSpawns = 0;
  std::vector<QX1ItemId> usedItems;
  Player playerRecord;

private:
  std::unique_ptr<audio::SoundEngine> m_soundEngine = makeSoundEngine();
  std::optional<objects::ObjectState> m_state;
};

// The input or collision of a fresh handler of the state.
inline void runInput(StubVesk& vesk, VeskStateId id, CollisionInfo& info)
{
  AbstractStateHandler::create(id, vesk)->handleInput(info);
}
inline void runCollision(StubVesk& vesk, VeskStateId id, CollisionInfo& info)
{
  AbstractStateHandler::create(id, vesk)->handleCollision(info);
}

// A room of 5 x 5 sectors at the origin, floor 0 and ceiling -2048.
inline loader::file::Room flatRoom()
{
  return world::testing::roomRecord(0, 0, 5, 5);
}
} // namespace engine::vesk::testing
