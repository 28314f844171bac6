// Quessa: a boss who flies and throws grenades, stands to fire three at once, and once shot down rests for sixteen
// seconds before a second life on foot with single bullets.
#pragma once

#include "aiagent.h"

#include <cstdint>

namespace engine::objects
{
// The animation states of Quessa's model that her update drives.
enum class QuessaState : uint16_t
{
  Stand = 1,
  Fly = 2,
  Run = 3,
  Aim = 4,
  Down = 5,
  TripleShot = 6,
  Falling = 7,
  StandAndShoot = 8,
  Death = 9,
};

// Health above SecondLife runs the first (flying) phase, health from -16383 to 0 is the final death; during the rest
// between her lives the health is held at ObjectState::InstantDeath, outside the death range.
class Quessa final : public AIAgent
{
public:
  Quessa(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Quessa(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Quessa() override;

  void update() override;
  // The enemy base's keys, then "attemptToFly", "flyTime" and "pitchDelta".
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  [[nodiscard]] core::Frame getFlyTime() const noexcept
  {
    return m_flyTime;
  }

  static constexpr core::Health SecondLife{200};
  // ticks she lies down between her lives
  static constexpr core::Frame RestTime{480};

private:
  void firstPhase(core::Angle& turn, core::Angle& headTarget, core::Angle& headDecay);
  void secondPhase(core::Angle& turn, core::Angle& headTarget, core::Angle& tilt, core::Angle& headDecay);
  // One shot from her gun, with the shot sound when asked; null when nothing was made.
  std::shared_ptr<Particle> fire(ParticleFactory factory, bool withSound);
  // A single shot whose pitch the head takes.
  void fireSingle(ParticleFactory factory, core::Angle& headDecay);
  [[nodiscard]] bool canShoot(const ai::AiInfo& info) const;

  bool m_attemptToFly = false;
  core::Frame m_flyTime{0};
  core::Angle m_pitchDelta{0};
};
} // namespace engine::objects
