// The player's mirror image, which copies the player's moves about a centre point.
#pragma once

#include "core/units.h"
#include "object.h"
#include "serialization/quantity.h"

namespace engine::objects
{
// While not killed, each tick places the doppelganger at (centerX - player x,
// player y, centerZ - player z), turned half a turn from the player. Its
// skeleton, drawing and update come with the model objects it belongs to.
class Doppelganger : public Object
{
public:
  using Object::Object;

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

  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override
  {
    Object::serialize(ser);
    ser("killed", m_killed, "centerX", m_centerX, "centerZ", m_centerZ);
  }

  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override
  {
    Object::deserialize(ser);
    ser("killed", m_killed, "centerX", serialization::Default{m_centerX, DefaultCenterX}, "centerZ",
      serialization::Default{m_centerZ, DefaultCenterZ});
  }

private:
  static constexpr core::Length DefaultCenterX{73728};
  static constexpr core::Length DefaultCenterZ{122880};

  bool m_killed = false;
  core::Length m_centerX = DefaultCenterX;
  core::Length m_centerZ = DefaultCenterZ;
};
} // namespace engine::objects
