// The player's mirror image, which copies the player's moves about a centre point.
#pragma once

#include "core/units.h"
#include "modelobject.h"

namespace engine::objects
{
// While not killed, each tick places the doppelganger at (centerX - player x, player y, centerZ - player z),
// turned half a turn from the player, in the player's pose. Any damage done to it goes ten times over to the
// player. Led over a pit a sector or more deeper than the player's floor, it falls, running the floor triggers it
// passes as an object does, and dies on landing. Not an enemy: no AI and no collision with the player.
class Doppelganger : public ModelObject
{
public:
  // Starts in the first animation of the player's model.
  Doppelganger(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Doppelganger(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Doppelganger() override;

  // The player object must exist; while mirroring, the skeleton must have the player's bone count.
  void update() override;
  // The model object's keys, then "killed", "centerX" and "centerZ" (the centre is optional when loading).
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  // Moves the mirror centre; the doppelganger follows at its next update.
  void setCenter(const core::Length& x, const core::Length& z) noexcept
  {
    m_centerX = x;
    m_centerZ = z;
  }

  [[nodiscard]] const core::Length& getCenterX() const noexcept
  {
    return m_centerX;
  }

  [[nodiscard]] const core::Length& getCenterZ() const noexcept
  {
    return m_centerZ;
  }

  [[nodiscard]] bool isKilled() const noexcept
  {
    return m_killed;
  }

  // the health it is held at; damage below it goes to the player
  static constexpr core::Health FullHealth{1000};
  static constexpr int DamageFactor = 10;
  static constexpr core::Length DefaultCenterX{73728};
  static constexpr core::Length DefaultCenterZ{122880};

private:
  // The fall from the tick it began: the animation with its movement, then the triggers under it, and on landing
  // the death state.
  void fall();

  // the fall has begun; the mirroring has stopped
  bool m_killed = false;
  // twice the mirror point's coordinates
  core::Length m_centerX = DefaultCenterX;
  core::Length m_centerZ = DefaultCenterZ;
};
} // namespace engine::objects
