// The player object: a model object that runs the player's tick through its state handlers.
#pragma once

#include "engine/ai/pathfinder.h"
#include "engine/inventory.h"
#include "engine/vesk/veskcontrol.h"
#include "modelobject.h"

namespace engine::world
{
class World;
struct Animation;
}

namespace engine::objects
{
// Lives in an engine::world::World, which gives it input, camera, collision queries and the player record. Items of
// the inventory (the ring menu's and the hot keys') are used on it.
class VeskObject final
    : public ModelObject
    , public VeskMembers
    , public vesk::VeskControl
    , public ItemUser
{
public:
  VeskObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  VeskObject(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);

  void update() override;
  void prepareInterpolation() override;
  [[nodiscard]] core::Angle getMovementAngle() const override
  {
    return movementAngle;
  }

  // ItemUser (playSoundEffect serves both)
  [[nodiscard]] core::Health getHealth() const override;
  void setHealth(core::Health health) override;
  [[nodiscard]] HandStatus getHandStatus() const override;
  void setHandStatus(HandStatus status) override;
  void updateVeskWeaponsStatus(const hid::InputHandler& input) override;
  [[nodiscard]] Player& getPlayer() override;
  [[nodiscard]] const EngineConfig& getEngineConfig() const override;

  // VeskControl
  [[nodiscard]] ObjectState& getState() override
  {
    return m_state;
  }
  [[nodiscard]] VeskMembers& getMembers() override
  {
    return *this;
  }
  [[nodiscard]] core::Frame getSkeletonFrame() const override;
  [[nodiscard]] core::Frame getFirstFrame(AnimationId animation) const override;
  void setAnimation(AnimationId animation, const std::optional<core::Frame>& frame) override;
  void updateSkeletonPose() override;
  void handleAnimCommands() override;
  void translateLocal(const core::GenericVec<core::Length>& offset) override;
  void runEffect(int16_t effect) override;
  [[nodiscard]] core::Length getBoundingBoxMinY() const override;
  [[nodiscard]] const hid::InputHandler& getInputHandler() const override;
  [[nodiscard]] CameraMode getCameraMode() const override;
  void setCameraMode(CameraMode mode) override;
  void setCameraModifier(CameraModifier modifier) override;
  void setCameraRotationAroundVesk(core::Angle x, core::Angle y) override;
  void setCameraRotationAroundVeskX(core::Angle x) override;
  void setCameraRotationAroundVeskY(core::Angle y) override;
  void setCameraDistance(core::Length distance) override;
  void setCameraEyeRotation(core::Angle x, core::Angle y) override;
  [[nodiscard]] SkeletalModelNode& getSkeletonNode() override;
  [[nodiscard]] const world::SkeletalModelType* findModel(QX1ItemId type) const override;
  void spawnSparkle(const core::GenericVec<core::Length>& position) override;
  [[nodiscard]] const CollisionWorld& getCollisionWorld() const override;
  void handleCommandSequence(const floordata::FloorDataValue* floorData, bool fromHeavy) override;
  void playSoundEffect(QX1SoundEffect effect) override;
  void stopSoundEffect(QX1SoundEffect effect) override;
  // The player record's inventory use of the item on this object, under the engine's gameplay rules.
  bool useItem(QX1ItemId item) override;
  [[nodiscard]] Player& getPlayerRecord() override;
  void updateCheatSequence() override;
  void emitBubbles() override;
  void handleObjectCollisions(CollisionInfo& collisionInfo) override;
  [[nodiscard]] std::optional<core::GenericVec<core::Length>> findUnderwaterCurrentTarget() override;
  void updateWeapons() override;
  void snapTransform() override;
  [[nodiscard]] bool isInWaterRoom() const override;
  [[nodiscard]] std::optional<core::Length> findWaterSurfaceHeight() const override;
  void updateFloorHeight(core::Length offset) override;
  void spawnSplashes(core::Length surfaceHeight) override;
  void spawnFlames() override;

  // Puts the player at the offset, in the object's frame, from the object, turned like it; the room stays.
  void alignForInteraction(const core::GenericVec<core::Length>& offset, const ObjectState& objectState)
  {
    alignTransform(offset, objectState);
  }

  // The box route toward the underwater current's target; the current's floor trigger sets its target.
  ai::PathFinder underwaterRoute;

private:
  [[nodiscard]] world::World& getLevel() const;
  [[nodiscard]] const world::Animation& getAnimation(AnimationId animation) const;
};
} // namespace engine::objects
