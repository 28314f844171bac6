// Particles: the short-lived sprite and mesh effects of a level (blood, splashes, bubbles, flames, shrapnel,
// ammunition ...), each a scene node with a sound emitter and a per-tick update, held in particle
// collections; never saved.
#pragma once

#include "audio/emitter.h"
#include "core/angle.h"
#include "core/id.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/lighting.h"
#include "engine/soundeffects_qx1.h"
#include "engine/world/location.h"
#include "render/scene/node.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace render::material
{
enum class SpriteMaterialMode : uint8_t;
}

namespace render::scene
{
class Mesh;
}

namespace gl
{
template <typename T> class VertexBuffer;
}

namespace engine
{
class ParticleWorld;

// A particle's position, movement and frames. A particle that is not detached is a child of its room's scene
// node and its matrix is relative to the room; a detached one (drawn by its room's instanced collection) has
// an absolute matrix. Held by shared pointers. Creating one needs the GL context. Main thread only.
class Particle : public render::scene::Node, public audio::Emitter
{
public:
  // One frame: the instance-matrix buffer of an instanced sprite (else null) and the mesh shown.
  using Renderable
    = std::pair<std::shared_ptr<gl::VertexBuffer<glm::mat4>>, gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>>>;

  // At (0, 0, 0) of room.
  Particle(const std::string& name,
    core::TypeId type,
    const gsl_lite::not_null<const world::Room*>& room,
    ParticleWorld& world,
    render::material::SpriteMaterialMode mode,
    bool detached,
    const std::shared_ptr<render::scene::Mesh>& mesh = nullptr);
  // Without a mesh the frames are the meshes of the type's model bones, else its sprites in the mode; a type
  // with neither logs a warning and draws nothing.
  Particle(const std::string& name,
    core::TypeId type,
    const Location& location,
    ParticleWorld& world,
    render::material::SpriteMaterialMode mode,
    bool detached,
    const std::shared_ptr<render::scene::Mesh>& mesh = nullptr);
  ~Particle() override;

  // One logic tick; false when the particle is to be removed.
  [[nodiscard]] virtual bool update(ParticleWorld& world) = 0;

  // audio space: (x, -y, -z)
  [[nodiscard]] glm::vec3 getPosition() const override;

  // frame - 1 and the next renderable in turn (the first follows the last).
  void nextFrame();
  // Closes a living tick: the room follows the position, the interpolation end point is the position plus one
  // tick of movement, and the node shows the tick's pose.
  void updateTransforms();
  // The node's matrix between this tick's pose (bias 0) and the end point (bias 1), with the lighting updated.
  void applyTransform(float bias);
  // the front frame, or empty without frames
  [[nodiscard]] std::optional<Renderable> getCurrentRenderable() const;
  // Stops every voice started on the particle: its end, which a particle that a keep holds for a restart outlives.
  void stopSounds();
  // -frame as a count; a positive frame is a contract failure
  [[nodiscard]] std::size_t getFrameIndex() const;

  Location location;
  core::GenericVec<core::Length> nextPosition{};
  core::QXRotation rotation{};
  core::QXRotation nextRotation{};
  core::TypeId type;
  // horizontal, along rotation.y, per tick
  core::Length speed{0};
  // positive downwards, per tick
  core::Length fallSpeed{0};
  // 0 for the first frame, one less per frame step
  int16_t frame = 0;
  // per-kind pacing, lifetime or cooldown
  int16_t counter = 0;
  float scale = 1.0f;
  // in the order they are shown, the first at a new particle
  std::vector<Renderable> renderables;
  Lighting lighting;
  // a fixed shade (no room lights) when set
  std::optional<int16_t> shade;
  bool detached;

protected:
  // Back to the state of a new particle at the location, for a maker that spawns its spent particles again
  // instead of making new ones: the first frame and no movement, the lighting as before its first update, no
  // voices of its own. A sound of an earlier life that still plays (one that left its collection by erase, not by
  // its end) plays out where it is, following it no more. The particle must have left the scene graph (contract);
  // its type, mode and meshes stay.
  void restart(const Location& newLocation);

private:
  void initRenderables(ParticleWorld& world, render::material::SpriteMaterialMode mode);

  // the index of the renderable shown: frame steps modulo their count (turning through them in place, so that a
  // particle that shows its frames over and over allocates nothing)
  std::size_t m_shown = 0;
};

using ParticlePtr = gsl_lite::not_null<std::shared_ptr<Particle>>;

// Particles in insertion order.
class ParticleCollection
{
public:
  virtual ~ParticleCollection() = default;

  void emplace_back(const ParticlePtr& particle)
  {
    m_particles.emplace_back(particle);
  }
  // Removes the first entry holding the particle and detaches its node (also when it is not held); null does
  // nothing.
  void erase(const std::shared_ptr<Particle>& particle);
  // Updates every particle in order; survivors stay in order and move under their current room's node,
  // the others end: they leave the scene graph and their sounds stop. Particles appended during the pass stand
  // before the survivors that come after them and get their first update in the next pass.
  void update(ParticleWorld& world);

  [[nodiscard]] bool empty() const noexcept
  {
    return m_particles.empty();
  }
  [[nodiscard]] std::size_t size() const noexcept
  {
    return m_particles.size();
  }
  [[nodiscard]] auto begin() const noexcept
  {
    return m_particles.begin();
  }
  [[nodiscard]] auto end() const noexcept
  {
    return m_particles.end();
  }

  // A spent particle of class T that an earlier call made, restarted (restart(T&)), else a new one (make()) kept
  // for later calls. The kinds a level makes again and again (gunfire, blood, ricochets, the mutants' ammunition,
  // explosions) are made through this, so that a running level makes none anew once its first ones flew. Spent
  // means held by nothing but this keep: out of every collection and the scene graph. To the ear each use is a
  // particle of its own: its end stops its sounds, and a new use stops none of an earlier one's.
  template <typename T, typename Make, typename Restart>
  [[nodiscard]] std::shared_ptr<T> reuse(const Make& make, const Restart& restart)
  {
    for(const auto& particle : m_kept)
    {
      if(particle.use_count() != 1)
        continue;
      if(auto* const spent = dynamic_cast<T*>(particle.get()); spent != nullptr)
      {
        restart(*spent);
        return std::shared_ptr<T>{particle, spent};
      }
    }
    std::shared_ptr<T> particle = make();
    m_kept.emplace_back(particle);
    return particle;
  }

private:
  std::vector<ParticlePtr> m_particles;
  // the storage of the previous pass, reused
  std::vector<ParticlePtr> m_updating;
  // every particle made through reuse, flying or spent
  std::vector<std::shared_ptr<Particle>> m_kept;
};

// The particle factories: each makes its particle a child of the location's room node; the caller adds it to
// a collection. Each restarts a spent particle of its kind that the world's particles keep (reuse) when there is one.
using ParticleFactory = std::shared_ptr<Particle> (*)(
  ParticleWorld& world, const Location& location, const core::Length& speed, const core::Angle& angle);

[[nodiscard]] std::shared_ptr<Particle> createMuzzleFlash(
  ParticleWorld& world, const Location& location, const core::Length& speed, const core::Angle& angle);
[[nodiscard]] std::shared_ptr<Particle> createMutantBullet(
  ParticleWorld& world, const Location& location, const core::Length& speed, const core::Angle& angle);
[[nodiscard]] std::shared_ptr<Particle> createMutantGrenade(
  ParticleWorld& world, const Location& location, const core::Length& speed, const core::Angle& angle);
[[nodiscard]] std::shared_ptr<Particle> createBloodSplat(
  ParticleWorld& world, const Location& location, const core::Length& speed, const core::Angle& angle);

// Makes the particle a child of its room's scene node unless it is detached.
void attachToRoom(const ParticlePtr& particle);
// What a particle does with one it makes: the new one becomes a child of its room's scene node unless the maker is
// detached, joins the world particles and plays the effect on its emitter, when one is given.
void spawnParticle(ParticleWorld& world,
  const ParticlePtr& particle,
  bool makerDetached,
  std::optional<QX1SoundEffect> sound = std::nullopt);
} // namespace engine
