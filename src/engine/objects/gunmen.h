// The human gunmen: the cowboy with two guns, Sarn with one heavy gun, and Dravik, who idles when bored.
#pragma once

#include "aiagent.h"
#include "engine/items_qx1.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace engine::objects
{
// The animation states the gunmen's updates drive (Dravik shoots in state 7, the others in state 6).
enum class GunmanState : uint16_t
{
  None = 0,
  Stand = 1,
  Walk = 2,
  Run = 3,
  Aim = 4,
  Death = 5,
  Shoot = 6,
  DravikShoot = 7,
};

// Shoots twice per aim: from its first gun when the shooting state is entered and from its second six ticks later,
// aimed or not. Leaves magnums.
class Cowboy final : public AIAgent
{
public:
  Cowboy(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Cowboy(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Cowboy() override;

  void update() override;
  // The model object's and AI keys, then "aimTime".
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  static constexpr core::Health ShotDamage{70};

  // ticks spent in the shooting state
  core::Frame m_aimTime{0};
};

// Shoots once per aim, with a better chance of a hit. Leaves a shotgun.
class Sarn final : public AIAgent
{
public:
  Sarn(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Sarn(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Sarn() override;

  void update() override;
  // The model object's and AI keys, then "shotAtVesk".
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  static constexpr core::Health ShotDamage{150};

  // the shot of this aim has been fired
  bool m_shotAtVesk = false;
};

// Shoots once per pass through the shooting state and idles now and then when bored. Leaves nothing.
class Dravik final : public AIAgent
{
public:
  Dravik(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  Dravik(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~Dravik() override;

  void update() override;

  static constexpr core::Health ShotDamage{50};
};

// Dravik's rules for the states other than shooting and death, shared with Tolvan: sets the goal and required
// states, the turn speed and (while running) the tilt. canShoot is this tick's canShootAtVesk.
void chooseDravikStates(AIAgent& agent, const ai::AiInfo& info, bool canShoot, core::Angle turn, core::Angle& tilt);

// The start of a gunman's death: unless already in the death state, the model's death animation from its first
// frame, the death state, and the pickups at the gunman's place.
void startGunmanDeath(AIAgent& agent, std::size_t deathAnimation, std::initializer_list<QX1ItemId> pickups);
} // namespace engine::objects
