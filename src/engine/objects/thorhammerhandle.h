// The handle of the hammer trap: swings down when triggered, kills the player under its head and leaves the head
// on the floor as a raised block.
#pragma once

#include "modelobject.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace engine::objects
{
class ThorHammerBlock;

// Animation states 0 resting, 1 raised, 2 striking, 3 struck. Owns its head, which it builds and registers as a
// new object and keeps in step with its own animation.
class ThorHammerHandle final : public ModelObject
{
public:
  // The level's model of the head type must exist; registering the head fails with std::runtime_error "Artificial
  // object counter exceeded" when no id is left.
  ThorHammerHandle(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  ThorHammerHandle(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~ThorHammerHandle() override;

  // A struck handle not facing along an axis throws std::domain_error "invalid rotation".
  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
  // The model-object keys, then "block": the head by object id.
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  [[nodiscard]] const std::shared_ptr<ThorHammerBlock>& getBlock() const noexcept
  {
    return m_block;
  }

private:
  void strike();
  void land();
  // The head shows the animation of the same index of its own model at the same frame, in the same state.
  void keepBlockInStep();

  std::shared_ptr<ThorHammerBlock> m_block;
  // the block model's own animations, counted in the level's animation table once, at the first tick
  std::optional<std::size_t> m_blockAnimationCount;
  // a head model with fewer animations than the handle uses was reported once
  bool m_warnedMissingBlockAnimation = false;
};
} // namespace engine::objects
