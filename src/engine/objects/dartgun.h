// A wall emitter that fires a dart with a puff of smoke at the start of each cycle of its firing animation.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Animation states 0 idle, 1 firing. Fires at frame 0 of every cycle of state 1, also on the tick its trigger goes
// off. In a level without a dart model it only animates (reported once).
class DartGun final : public ModelObject
{
public:
  DartGun(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  DartGun(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~DartGun() override;

  void update() override;

private:
  void fire();

  bool m_warnedNoDartModel = false;
};
} // namespace engine::objects
