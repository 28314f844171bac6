// What particles need of the world they fly in: its sound, geometry and particles, the floor, ceiling and
// water at a point, and the player character they burn, hit and send stumbling.
#pragma once

#include "core/boundingbox.h"
#include "core/id.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/lighting.h"
#include "engine/soundeffects_qx1.h"

#include <bitset>
#include <cstddef>
#include <glm/mat4x4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <span>

namespace audio
{
class Emitter;
class SoundEngine;
class Voice;
} // namespace audio

namespace render::material
{
class MaterialManager;
}

namespace engine::world
{
class WorldGeometry;
struct Sector;
} // namespace engine::world

namespace engine
{
class ParticleCollection;

// Implemented by the world. Every operation on the player character requires the player object (a contract
// failure without it). Main thread only.
class ParticleWorld
{
public:
  virtual ~ParticleWorld() = default;

  // what particle nodes bind as the player's dynamic lights
  [[nodiscard]] virtual const DynamicLightsSource& getDynamicLights() const = 0;
  // the presenter's sound engine, with which every particle registers as an emitter
  [[nodiscard]] virtual gsl_lite::not_null<audio::SoundEngine*> getSoundEngine() const = 0;
  virtual std::shared_ptr<audio::Voice> playSoundEffect(QX1SoundEffect id, audio::Emitter* emitter) = 0;
  virtual void stopSoundEffect(QX1SoundEffect id, const audio::Emitter* emitter) = 0;

  [[nodiscard]] virtual const world::WorldGeometry& getWorldGeometry() const = 0;
  // builds the meshes of particles that show a model
  [[nodiscard]] virtual render::material::MaterialManager& getMaterialManager() const = 0;
  // read when a model particle's mesh is drawn: the engine configuration's animation smoothing, and the
  // lighting mode (0 unless lighting modes are active)
  [[nodiscard]] virtual bool getAnimSmoothing() const = 0;
  [[nodiscard]] virtual int32_t getLightingMode() const = 0;

  // the object manager's world particles
  [[nodiscard]] virtual ParticleCollection& getParticles() = 0;

  // The heights at position from sector, the sector that resolving the position's location gave, with the
  // adjustments of the world's objects; y grows downwards.
  [[nodiscard]] virtual core::Length computeFloorHeight(
    const gsl_lite::not_null<const world::Sector*>& sector, const core::GenericVec<core::Length>& position) const = 0;
  [[nodiscard]] virtual core::Length computeCeilingHeight(
    const gsl_lite::not_null<const world::Sector*>& sector, const core::GenericVec<core::Length>& position) const = 0;

  // the player character
  [[nodiscard]] virtual core::GenericVec<core::Length> getVeskPosition() const = 0;
  // The player object's near test: its bounding spheres against a sphere of the radius around position.
  [[nodiscard]] virtual bool isVeskNear(const core::GenericVec<core::Length>& position, core::Length radius) const = 0;
  [[nodiscard]] virtual core::Health getVeskHealth() const = 0;
  // the player object's speed and heading
  [[nodiscard]] virtual core::Length getVeskSpeed() const = 0;
  [[nodiscard]] virtual core::Angle getVeskHeading() const = 0;
  // the player skeleton's current bounding box, interpolated between keyframes
  [[nodiscard]] virtual core::BoundingBox getVeskBoundingBox() const = 0;
  [[nodiscard]] virtual std::size_t getVeskMeshPartCount() const = 0;
  // the matrices of the player skeleton's per-bone collision spheres, render space, one per bone
  [[nodiscard]] virtual std::span<const glm::mat4> getVeskBoneSphereMatrices() const = 0;
  // hurts the player character; returns the damage
  virtual core::Health hitVesk(core::Health damage) = 0;
  // sets the hit flag of the player's object state
  virtual void setVeskHit() = 0;
  // the player stumbles for 5 ticks away from a copy of source, which need not outlive the call
  virtual void startVeskStumbling(const core::GenericVec<core::Length>& source) = 0;
  // the player object plays the effect on itself
  virtual void playVeskSoundEffect(QX1SoundEffect id) = 0;

  // Whether a particle of the type is the first in this world to find neither a model nor a sprite sequence of it
  // in the level: the warning about that is written once per level and type, not for every particle spawned.
  // Allocation-free.
  [[nodiscard]] bool isFirstMissingParticleGraphics(core::TypeId type) noexcept
  {
    if(m_missingParticleGraphics.test(type.get()))
      return false;
    m_missingParticleGraphics.set(type.get());
    return true;
  }

private:
  // by type id
  std::bitset<std::size_t{1} << 16> m_missingParticleGraphics;
};
} // namespace engine
