// Objects drawn with an animated skeletal model: animation stepping with its commands, movement, proximity and
// bone-sphere tests, and the skeleton in savegames.
#pragma once

#include "core/boundingbox.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/lighting.h"
#include "engine/particle.h"
#include "object.h"

#include <gsl/gsl-lite.hpp>
#include <memory>
#include <span>
#include <string>

namespace engine
{
struct CollisionInfo;
class SkeletalModelNode;
} // namespace engine

namespace engine::world
{
struct SkeletalModelType;
}

namespace engine::objects
{
// A skeleton as a member of a saved object, written and read through the world's geometry.
struct SavedSkeleton
{
  std::shared_ptr<SkeletalModelNode>& skeleton;

  void serialize(const serialization::Serializer<ObjectWorld>& ser) const;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) const;
};

// The skeleton is the object's scene node. update stays for the concrete classes, which as a rule call
// stepAnimation once per tick.
class ModelObject : public Object
{
public:
  ModelObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item, bool hasUpdateFunction,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model, bool shadowCaster);
  // The skeleton arrives with deserialize.
  ModelObject(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~ModelObject() override;

  [[nodiscard]] std::shared_ptr<render::scene::Node> getNode() const override;
  // A deactivated object switches on for the timeout when it stands in state 0, otherwise it is deactivated.
  bool triggerSwitch(core::Frame timeout) override;
  void updateLighting() override;
  // Interpolated between the keyframes around the current frame.
  [[nodiscard]] core::BoundingBox getBoundingBox() const override;
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  [[nodiscard]] const std::shared_ptr<SkeletalModelNode>& getSkeleton() const noexcept
  {
    return m_skeleton;
  }

  // One tick of animation: the next frame (and state change), the end-of-animation commands and the follow-up
  // animation when the animation ran out, the current animation's sound and effect commands of this frame, then
  // movement.
  void stepAnimation();
  // Speed from the animation (or gravity while falling), the position, the room (not for the player, which
  // follows its room itself) and the pose.
  void integrateMovement(bool isPlayer);
  // Whether the other object's origin lies within this object's box widened by radius, and the two boxes overlap
  // vertically.
  [[nodiscard]] bool isNear(const ModelObject& other, const core::Length& radius) const;
  // Whether the position lies within radius horizontally and from the box's top to 100 below its bottom.
  [[nodiscard]] bool isNear(const core::GenericVec<core::Length>& position, const core::Length& radius) const;
  // Sets touchBits to this object's bones whose spheres touch any of the other's; true when one does. Bones from
  // the 33rd on have no touch bit and are skipped with a warning.
  bool collideBoneSpheres(const ModelObject& other);

  // Pushes the player out of this object's nearest-keyframe box (in x and z, widened by the record's collision
  // radius when asked) through the nearest face; undone horizontally when the pushed player runs into the level.
  // With hitReaction the push also counts as a hit from the side the player was pushed from.
  void pushVeskOut(CollisionInfo& collisionInfo, bool hitReaction, bool widenByRadius);
  // The collide body of solid objects: when the player is near and a bone touches it, pushes the player out if
  // push is set and the record allows object pushes.
  void collideWithVesk(CollisionInfo& collisionInfo, bool push);
  // collideWithVesk of traps: an active trap does not push, an invisible one does nothing.
  void trapCollideWithVesk(CollisionInfo& collisionInfo);

  // Where the offset (in the bone's frame, game axes) from the bone's pose lies, in this object's room. The
  // skeleton's bone spheres are computed; std::out_of_range "invalid vector subscript" past the bones.
  [[nodiscard]] Location getBoneLocation(const core::GenericVec<core::Length>& localOffset, std::size_t boneIndex);
  // A particle of the factory at the offset (in the bone's frame) from the bone's pose, in this object's room with
  // its speed and heading, added to the world particles. std::out_of_range "invalid vector subscript" past the
  // bones; null when the factory makes nothing.
  std::shared_ptr<Particle> spawnParticleAtBone(
    const core::GenericVec<core::Length>& localOffset, std::size_t boneIndex, ParticleFactory factory);

protected:
  // Lights a further node of the object (such as a part it carries) as the object is lit.
  void bindLighting(render::scene::Node& node) const;
  // The box of the keyframe nearest to the current frame.
  [[nodiscard]] core::BoundingBox getNearestKeyframeBox() const;
  void setSkeleton(std::shared_ptr<SkeletalModelNode> skeleton);
  // The mesh parts of the skeleton for the current state, and the lighting bound to it (after setSkeleton).
  void bindSkeleton();

private:
  // The level's command words, which every command list must lie in.
  [[nodiscard]] std::span<const int16_t> getAnimCommandTable() const;
  void runEndCommands();
  void runFrameCommands();

  std::shared_ptr<SkeletalModelNode> m_skeleton;
  Lighting m_lighting;
};

// A model object whose skeleton draws nothing: it keeps it for animation, boxes and savegames. Its skeleton has
// no mesh parts, so bone spheres are not used on it.
class NullRenderModelObject : public ModelObject
{
public:
  NullRenderModelObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item, bool hasUpdateFunction,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  NullRenderModelObject(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);

  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

private:
  void stripSkeleton();
};
} // namespace engine::objects
