// A sword hanging from the ceiling that drops towards the player passing beneath it.
#pragma once

#include "core/units.h"
#include "modelobject.h"

namespace engine::objects
{
// Turns while hanging; drops once the player is below it within 1536 on each horizontal axis and less than three
// sectors down, drifting towards where the player stood, and hurts only while it falls. Never animates.
class SwordOfDamocles final : public ModelObject
{
public:
  // Draws a random heading offset (two draws) and then its turning speed.
  SwordOfDamocles(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  SwordOfDamocles(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~SwordOfDamocles() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;
  // The model-object keys, then "rotateSpeed", "dropSpeedX" and "dropSpeedZ".
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  [[nodiscard]] core::RotationSpeed getRotateSpeed() const noexcept
  {
    return m_rotateSpeed;
  }

private:
  core::RotationSpeed m_rotateSpeed{0};
  core::Speed m_dropSpeedX{0};
  core::Speed m_dropSpeedZ{0};
};
} // namespace engine::objects
