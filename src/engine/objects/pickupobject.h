// Items lying in the level that the player picks up: weapons, ammunition, medi packs, keys, puzzle pieces.
#pragma once

#include "spriteobject.h"

namespace engine::objects
{
class VeskObject;

// A sprite object that the player takes on land (standing still, hands free, Action held) or under water (floating
// still, Action held): the player is brought into the pick-up animation, at whose pick-up frame the item goes into
// the inventory, is counted and announced, and the pickup hides for good. Lives in an engine::world::World.
class PickupObject final : public SpriteObject
{
public:
  PickupObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::Sprite*>& sprite);
  PickupObject(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);

  void collide(CollisionInfo& collisionInfo) override;
  // A pickup taken before saving shows nothing after loading.
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

private:
  void collideUnderwater(VeskObject& vesk);
  void collideOnLand(VeskObject& vesk);
  // Drives the player's animation on until the pick-up state is reached; false (with a warning, the goal state
  // given back) when the animation does not get there within its chain of animations.
  bool enterPickUpState(VeskObject& vesk, core::AnimStateId fallback) const;
  // Into the inventory, counted and announced; the pickup hides and is no longer collidable.
  void take();
  void hideDisplay();
};
} // namespace engine::objects
