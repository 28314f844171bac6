// The player object: a model object that runs the player's tick through its state handlers.
#pragma once

#include "aiminfo.h"
#include "segmentinterpolationmatrixstack.h"
#include "engine/ai/pathfinder.h"
#include "engine/inventory.h"
#include "engine/veskstateids.h"
#include "engine/vesk/veskcontrol.h"
#include "engine/weapontype.h"
#include "engine/world/shaderlight.h"
#include "modelobject.h"

#include <glm/mat4x4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <span>
#include <vector>

namespace engine
{
struct Weapon;
}

namespace engine::ghosting
{
struct GhostFrame;
}

namespace engine::world
{
class World;
struct Animation;
}

namespace engine::objects
{
// How a muzzle flash of a weapon type looks: its distance down the barrel and its fixed ambient brightness. A type
// above Shotgun throws std::domain_error "WeaponType".
struct MuzzleFlashLook
{
  core::Length offset;
  float ambient;
};
[[nodiscard]] MuzzleFlashLook getMuzzleFlashLook(WeaponType type);

// Lives in an engine::world::World, which gives it input, camera, collision queries and the player record. Its
// hands run the weapons: drawing, aiming, firing and holstering, with the arms' poses and muzzle flashes.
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

  ~VeskObject() override;

  void update() override;
  void prepareInterpolation() override;
  // The ModelObject keys, then the player's own, the target ("aimAt") last; it is restored once every object of
  // the savegame exists. An 8-bit number out of its enumeration's range fails the load.
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;
  [[nodiscard]] core::Angle getMovementAngle() const override
  {
    return movementAngle;
  }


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
  // Through the inventory, as the ring menu would.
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

  // ItemUser
  [[nodiscard]] core::Health getHealth() const override
  {
    return m_state.health;
  }
  void setHealth(core::Health health) override
  {
    m_state.health = health;
  }
  [[nodiscard]] HandStatus getHandStatus() const override
  {
    return handStatus;
  }
  void setHandStatus(HandStatus status) override
  {
    handStatus = status;
  }
  [[nodiscard]] Player& getPlayer() override
  {
    return getPlayerRecord();
  }
  [[nodiscard]] const EngineConfig& getEngineConfig() const override;

  // weapon handling

  // One tick of the hands: the flash time-outs run down, the hands draw, ready, fire or holster by the health, the
  // water, the selected and requested weapon and the input.
  void updateVeskWeaponsStatus(const hid::InputHandler& input) override;
  // Resets both arms, drops the target and poses the arms by the selected weapon's animation model.
  void initWeaponAnimData();
  void drawTwoWeapons(WeaponType type);
  void drawShotgun();
  void readyTwoWeapons();
  void readyShotgun();
  void holsterTwoWeapons(WeaponType type);
  void holsterShotgun();
  void updateTwoWeapons(WeaponType type, const hid::InputHandler& input);
  void updateShotgun(const hid::InputHandler& input);
  // The torso on the back without the shotgun and the shotgun in both hands.
  void overrideDrawShotgunMeshes();
  // The shotgun back on the torso and empty hands.
  void overrideHolsterShotgunMeshes();
  // Mesh part part := the mesh of bone bone of the model; nothing changes when the level lacks the model or either
  // lacks the bone. Shows at the next rebuildSkeletonMesh.
  void overrideMeshPart(std::size_t part, QX1ItemId model, std::size_t bone);
  void rebuildSkeletonMesh();

  // aiming and firing

  // The aim point of a target: a third of its box's height below the top, on its vertical centre line.
  [[nodiscard]] Location getBoundingBoxCentreLocation(const ModelObject& object) const;
  // Re-checks the lock on aimAt and sets both arms' aiming and weaponTargetVector; aimAt stays even when neither
  // arm can aim at it any more.
  void updateAimingState(const Weapon& weapon);
  // Chooses the visible, living, active model object in range whose yaw is nearest to the torso's, then
  // updateAimingState.
  void findTarget(const Weapon& weapon);
  // Uses a shot of the type's ammunition and fires it; an empty gun clicks, asks for the pistols and gives false.
  bool tryShoot(WeaponType type, const std::shared_ptr<ModelObject>& target, const ModelObject& shooter,
    const core::QXRotationXY& angles);
  // One shotgun shell: its pellets, each with its own spread, then the shot's sound.
  void fireShotgun();
  // One bullet or pellet: traced against the target's bone spheres; a miss ricochets where the shot line ends.
  void fireWeapon(WeaponType type, const std::shared_ptr<ModelObject>& target, const ModelObject& shooter,
    const core::QXRotationXY& angles);
  void hitTarget(ModelObject& object, const core::GenericVec<core::Length>& position, core::Health damage);

  // pose

  // Poses every mesh part for this tick and the next: the keyframes (or the hit reaction), the torso and head
  // rotations, the arms by their weapon frames and aims, the muzzle flashes and their lights. A model with fewer
  // bones than the player's skeleton is posed as a plain model.
  void updateSkeletonPose() override;
  // The visible muzzle flashes become the lights of m_dynamicLights, uploaded to the dynamic-lights buffer; none
  // while the render option muzzleFlashLight is off.
  void updateDynamicLights();
  // Places and shows one muzzle flash at the hand's matrix (model space), or hides it. A type above Shotgun
  // throws std::domain_error "WeaponType".
  void renderMuzzleFlash(WeaponType type, glm::mat4 m, const gsl_lite::not_null<std::shared_ptr<render::scene::Node>>& node,
    bool visible) const;
  // The player's pose for the ghost recorder: room, node matrix, and per mesh part its matrix, its mesh's index in
  // the world geometry's mesh list (the list's length for none) and visibility. Reuses the frame's bone list.
  void getGhostFrame(ghosting::GhostFrame& frame) const;
  // One matrix per mesh part, render space: the skeleton node's model matrix times the part's pose of this tick.
  // Valid until the next call.
  [[nodiscard]] std::span<const glm::mat4> getBoneSphereMatrices() const;
  [[nodiscard]] const std::vector<ShaderLight>& getDynamicLights() const noexcept
  {
    return m_dynamicLights;
  }
  [[nodiscard]] const LightsBuffer& getDynamicLightsBuffer() const noexcept
  {
    return *m_dynamicLightsBuffer;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<render::scene::Node>>& getMuzzleFlashLeft() const noexcept
  {
    return m_muzzleFlashLeft;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<render::scene::Node>>& getMuzzleFlashRight() const noexcept
  {
    return m_muzzleFlashRight;
  }
  [[nodiscard]] std::uint8_t getCheatState() const noexcept
  {
    return m_cheatState;
  }

  // The box route toward the underwater current's target; the current's floor trigger sets its target.
  ai::PathFinder underwaterRoute;
  AimInfo leftArm{13, 1};
  AimInfo rightArm{10, 4};
  // the targeted object; null: none
  std::shared_ptr<ModelObject> aimAt;
  // the target's direction relative to the player's facing
  core::QXRotationXY weaponTargetVector{};

private:
  [[nodiscard]] world::World& getLevel() const;
  [[nodiscard]] const world::Animation& getAnimation(AnimationId animation) const;
  void initMuzzleFlashes();
  // The weapon that poses the arms: the selected one while the hands hold or handle it, else None.
  [[nodiscard]] WeaponType getPosedWeapon();
  // One walk of the skeleton over two keyframes blended by bias into matrices.
  void computeBoneMatricesInterpolated(const world::SkeletalModelType& model, const world::Keyframe& first,
    const world::Keyframe& second, float bias, std::vector<glm::mat4>& matrices);
  void setCameraToCombat();
  // The target of a tick in combat. Without Action held, a new search. With it held, the target stays while an
  // arm aims at it; when neither can, another found by a search that an arm can aim at takes its place, else it
  // stays and the arms wait lowered until it is back in reach.
  void updateTarget(const Weapon& weapon, const hid::InputHandler& input);
  // The effect of the cheat sequence's final jump.
  void applyCheat(VeskStateId jump);
  void setHeadMesh(QX1ItemId model);

  std::uint8_t m_cheatState = 0;
  core::Angle m_cheatLastYRotation{0};
  core::Angle m_cheatTurn{0};

  gsl_lite::not_null<std::shared_ptr<render::scene::Node>> m_muzzleFlashLeft;
  gsl_lite::not_null<std::shared_ptr<render::scene::Node>> m_muzzleFlashRight;
  std::vector<ShaderLight> m_dynamicLights;
  std::unique_ptr<LightsBuffer> m_dynamicLightsBuffer;
  // the flashes' brightness, read when they are drawn
  mutable float m_muzzleFlashLeftAmbient = 0;
  mutable float m_muzzleFlashRightAmbient = 0;
  // reused by every pose update
  SegmentInterpolationMatrixStack m_poseStack{0.0f};
  std::vector<glm::mat4> m_matrices;
  mutable std::vector<glm::mat4> m_boneSphereMatrices;
  std::vector<glm::mat4> m_nextMatrices;
};
} // namespace engine::objects
