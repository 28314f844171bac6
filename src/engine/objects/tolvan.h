// Tolvan: a gunman of whom one lives in a world at a time, who fights like Dravik with two guns and, unless his
// activation is one-shot, cannot be killed but flees and vanishes.
#pragma once

#include "aiagent.h"

namespace engine::objects
{
class Tolvan final : public AIAgent
{
public:
  Tolvan(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Tolvan(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Tolvan() override;

  // First claims the world's Tolvan reference: a free one is taken; a one-shot Tolvan kills the holder and takes
  // it next tick, any other Tolvan kills itself.
  void update() override;
  // The model object's and AI keys, then "fleeTime" (required when loading).
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  static constexpr core::Health ShotDamage{25};
  // the health a Tolvan that is not one-shot is held at while it flees
  static constexpr core::Health FleeHealth{40};
  // a fleeing Tolvan unseen by the camera for more ticks than this vanishes
  static constexpr core::Frame UnseenLimit{10};

  // 0 while fighting; counts the ticks of flight, back to 1 whenever the camera sees Tolvan
  core::Frame m_fleeTime{0};

private:
  void claimWorldSlot();
  // Gone without a trace: no death animation, no pickups, and the world's reference is free again.
  void vanish();
};
} // namespace engine::objects
