// The base of every enemy: its AI record, turning, movement inside its boxes, contact with the player and shots
// at the player.
#pragma once

#include "core/angle.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/ai/creatureinfo.h"
#include "engine/creatureai.h"
#include "modelobject.h"

#include <cstddef>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>
#include <string>

namespace engine::world
{
class World;
struct Animation;
struct Box;
struct Room;
struct Sector;
} // namespace engine::world

namespace engine::objects
{
class VeskObject;

// Each enemy class implements update in a fixed order: beginUpdate; the death branch, or the AI view, updateMood
// and rotateTowardsTarget (together perceiveAndTurn) and the enemy's own state rules; the tilt and head turns; and
// last moveCreature, which steps the animation. An enemy lives in a level world (the world::World), which knows the
// game flow's creature traits and the player object. Main thread only.
class AIAgent : public ModelObject
{
public:
  AIAgent(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  // deserialize fills in the rest
  AIAgent(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~AIAgent() override;

  // When near the player with touching bone spheres (which sets the touch bits), pushes the player out of its
  // box if the player's policy allows, as a hit only while this creature lives and the policy allows hits.
  void collide(CollisionInfo& collisionInfo) override;
  // The model object's keys, "collisionRadius" and "creatureInfo" (null without the record). Loading fails when the
  // saved type is neither the type the object was saved as nor its other form, or when the game flow's traits of
  // either form cannot be used (World::requireCreatureTraits).
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  // set-up

  // The collision radius (and, unless withoutHealth, the health) from the game flow's traits of the type. The world
  // refuses traits a creature cannot use when it is built (World::requireCreatureTraits, for every type a level item
  // makes: objects/creaturemodels.h), so that they are a failed contract here.
  void loadObjectInfo(bool withoutHealth);
  // What a creature cannot use of the traits, as the object info's words ("gives the collision radius -1, but a
  // creature needs 0 to 511"): a radius outside 0 to 511, which movement cannot use. Empty when it can use them.
  [[nodiscard]] static std::optional<std::string> describeUnusableTraits(const ai::CreatureTraits& traits);
  // An invisible creature becomes active; the AI record is built when missing.
  void beginUpdate();
  // Builds the AI record, targeting the creature's own box, when there is none.
  void initCreatureInfo();
  // The next initCreatureInfo builds a record for the type the creature has then.
  void freeCreatureInfo() noexcept
  {
    m_creatureInfo.reset();
  }

  // queries

  // Whether one of the bone spheres of the mask touched the player in the last collision pass.
  [[nodiscard]] bool touched(uint32_t mask) const noexcept;
  // The creature's zone id of the box: its path finder's zone kind, the alternate id while rooms are swapped.
  [[nodiscard]] uint32_t getZone(const world::Box& box) const;
  // Whether the box in the zone may be a target: the record must exist.
  [[nodiscard]] bool isValidTargetBox(uint32_t zone, const world::Box& box) const;
  // Ahead, nearer than seven sectors, and in line of sight (768 above both feet).
  [[nodiscard]] bool canShootAtVesk(const ai::AiInfo& info) const;
  // The game flow's traits of the creature's present type.
  [[nodiscard]] const ai::CreatureTraits& getTraits() const;
  [[nodiscard]] world::World& getLevel() const;
  // The player object, which must exist.
  [[nodiscard]] VeskObject& getVesk() const;

  // turning

  // Turns towards the record's target by at most maxTurn; a target inside the turning circle halves maxTurn (in
  // the caller's variable). Returns the turn made; 0 without speed or turn.
  core::Angle rotateTowardsTarget(core::Angle& maxTurn);
  // Rolls towards four times the tilt by at most 3 degrees.
  void rotateCreatureTilt(core::Angle tilt);
  // Turns the head towards the angle by at most 5 degrees, within +-90 degrees.
  void rotateCreatureHead(core::Angle angle);
  // The bone's patch becomes the head turn (std::out_of_range "invalid vector subscript" past the bones).
  void patchHeadBone(std::size_t bone);

  // movement (the last step of every update)

  // Steps the animation, then keeps the creature on ground its path finder allows: out of sectors it may not
  // enter, at its radius from disallowed neighbours, behind lower-id moving objects, on the floor or towards its
  // flying height. A creature an animation command deactivated is finalised instead. Nothing without the record.
  void moveCreature(core::Angle turn, core::Angle tilt);

  // actions on the player

  // A shot at the player from the shooter's bone: hits by chance falling with the squared distance (never from
  // 7168 on), making blood on the player or a ricochet beside, and a muzzle flash at the bone turned by aimAngle.
  // The caller applies the damage.
  bool shootAtVesk(ModelObject& shooter, int32_t distance, const core::GenericVec<core::Length>& offset,
    std::size_t bone, core::Angle aimAngle);
  void hitVesk(core::Health damage);

  // the shared forms of the creatures' updates

  // What the opening of a living creature's update leaves for its own state rules.
  struct Perception
  {
    // the view of the player this tick
    ai::AiInfo info;
    // the player's bearing while the player is ahead, else straight ahead
    core::Angle headTarget{0};
    // the turn made towards the target; 0 from perceive
    core::Angle turn{0};
  };
  // The view of the player and the head target, the mood left alone: for creatures whose mood update depends on
  // what they see, or that change the view first.
  [[nodiscard]] Perception look();
  // rotateTowardsTarget by at most the record's turn speed (the record must exist); the turn made.
  core::Angle turnAtTurnSpeed();
  // look, then updateMood with the violence flag.
  [[nodiscard]] Perception perceive(bool violent);
  // perceive, then rotateTowardsTarget by at most the record's turn speed (the record must exist).
  [[nodiscard]] Perception perceiveAndTurn(bool violent);
  // perceive, then rotateTowardsTarget by at most maxTurn.
  [[nodiscard]] Perception perceiveAndTurn(bool violent, core::Angle maxTurn);

  // Plays the model's animation from its first frame and enters the death state (nothing when the creature is in
  // it already, or when the model lacks the animation: see findAnimation).
  void startDeath(std::size_t animation, core::AnimStateId deathState);
  // startDeath with one of count animations from the first, drawn by util::rand15 only when the dying starts, so
  // that a dying creature draws nothing.
  void startOneOfDeaths(std::size_t firstAnimation, std::size_t count, core::AnimStateId deathState);
  // Plays the model's animation from its first frame, the current state becoming the given one; false, with nothing
  // changed, when the model lacks it (see findAnimation).
  bool playAnimation(std::size_t animation, core::AnimStateId state);
  // The animation of the creature's current model (counted from the model's first), or null when the level's model
  // lacks it: the rule that plays it then does nothing, and the world warns once per model type.
  [[nodiscard]] const world::Animation* findAnimation(std::size_t animation);
  // Blood at the offset in the bone's frame, the damage to the player, and the required state that keeps the
  // attack from landing again until the skeleton reaches it.
  void bite(std::size_t bone, const core::GenericVec<core::Length>& offset, core::Health damage,
    core::AnimStateId followUp);
  // Becomes a creature of another item type in place (a land or water form): the skeleton takes that type's model
  // and plays its animation (counted from the model's first) from the first frame, in that animation's state as
  // current and goal state, and the collision radius is the new type's. The object, its health and its AI record
  // stay. When the level has no model of the type, or the model not the animation, the creature keeps its form
  // (false) and the world warns once per type. The type must be the other form of the present one
  // (objects/creaturemodels.h), whose traits the world checked when it was built.
  [[nodiscard]] bool changeType(core::TypeId type, std::size_t animation);
  // The end of every living or dying update: roll, head turn (patched into the head bone), then moveCreature.
  void finishUpdate(core::Angle turn, core::Angle tilt, core::Angle headTarget, std::size_t headBone);

  // radius of the collision-free zone inside a sector; 0 to 511
  core::Length m_collisionRadius{0};
  // empty until the first update, and again once the creature is finalised
  std::unique_ptr<ai::CreatureInfo> m_creatureInfo;

private:
  // Into the sector at the new position when the path finder allows it, else back to the old sector's edges.
  [[nodiscard]] gsl_lite::not_null<const world::Sector*> clampToEnterableSector(
    const core::GenericVec<core::Length>& oldPosition, const world::Box& oldBox, const core::BoundingBox& box);
  // Whether a lower-id active moving object is nearer than the collision radius.
  [[nodiscard]] bool isBlockedByMovingObject() const;
  // A walker follows the floor where it stands: lifted onto it at once, falling towards it 64 a tick.
  void adjustGroundHeight();
  void adjustFlyingHeight(
    const gsl_lite::not_null<const world::Sector*>& sector, const core::BoundingBox& box, const Location& old);

  // the traits of m_traitsType, looked up again when the type changes; not saved
  mutable std::optional<ai::CreatureTraits> m_traits;
  mutable core::TypeId m_traitsType{uint16_t{0xFFFF}};
};

// Whether a creature with the path finder, standing in currentBox, may move its feet to the point in the room.
[[nodiscard]] bool isAllowedPosition(const gsl_lite::not_null<const world::Room*>& room, const ai::PathFinder& pathFinder,
  const world::Box& currentBox, core::Length currentFloor, core::Length nextFloor,
  const core::GenericVec<core::Length>& point);
} // namespace engine::objects
