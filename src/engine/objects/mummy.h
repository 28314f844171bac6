// The mummy: a standing figure that turns its head after the player and falls when shot down or touched.
#pragma once

#include "core/angle.h"
#include "modelobject.h"

namespace engine::objects
{
class Mummy final : public ModelObject
{
public:
  // Hides mesh parts 11 to 14.
  Mummy(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Mummy(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Mummy() override;

  // Watching (state 1), the head follows the player within +-90 degrees of the body by at most 5 degrees a tick;
  // shot down or touched, the mummy falls (state 2); when its animation sets the trigger state to deactivated it
  // stays deactivated.
  void update() override;
  // Pushes the player out.
  void collide(CollisionInfo& collisionInfo) override;

  [[nodiscard]] core::Angle getHeadRotation() const noexcept
  {
    return m_headRotation;
  }

  static constexpr std::size_t HeadBone = 3;

private:
  // not saved: a loaded mummy looks straight ahead
  core::Angle m_headRotation{0};
};
} // namespace engine::objects
