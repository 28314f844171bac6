/*
 * Particles are scene nodes and sound emitters that show one of a list of renderables, taken from
 * the type's model bones, its sprite sequence or a given mesh, and nextFrame steps through that
 * list. Each particle moves from its location toward a next position worked out by
 * updateTransforms, and applyTransform draws it anywhere between the two. ParticleCollection runs
 * every particle's update each pass, keeping and re-parenting those that return true and detaching
 * and silencing the rest. spawnParticle and the create functions put new particles under their
 * room's scene node, and spawnParticle also adds them to the world's collection.
 */
#include "particle.h"

#include "audio/soundengine.h"
#include "core/logging.h"
#include "engine/items_qx1.h"
#include "engine/particleworld.h"
#include "engine/world/rendermeshdata.h"
#include "engine/world/skeletalmodeltype.h"
#include "engine/world/worldgeometry.h"
#include "mutantammo.h"
#include "render/material/materialmanager.h"
#include "render/scene/mesh.h"
#include "render/texture/sprite.h"
#include "spriteparticles.h"
#include "util/helpers.h"
#include "zemgl/gl/vertexbuffer.h"

#include <algorithm>
#include <type_traits>

namespace engine
{
namespace
{
using MeshPtr = gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>>;

std::string typeName(core::TypeId type)
{
  const char* name = EnumUtil<QX1ItemId>::toString(static_cast<QX1ItemId>(type.get()));
  // Falls back to the numeric id for a type the enum cannot name.
  return name != nullptr ? std::string{name} : std::to_string(type.get());
}

// a + (b - a) * bias with the difference wrapping in 32 bits
core::Angle mixAngle(core::Angle a, core::Angle b, float bias)
{
  // With a = 2147483000 and b = -2147483000 the difference is 1296, the short way across the wrap,
  // instead of nearly -4.3 billion.
  const auto difference
    = static_cast<int32_t>(static_cast<uint32_t>(b.get()) - static_cast<uint32_t>(a.get()));
  return core::Angle{static_cast<int32_t>(static_cast<float>(difference) * bias + a.get<float>())};
}

core::Length mixLength(core::Length a, core::Length b, float bias)
{
  // From 100 to 200 at bias 0.25 the result is 125.
  return core::Length{static_cast<int32_t>(a.get<float>() * (1.0f - bias) + b.get<float>() * bias)};
}
} // namespace

Particle::Particle(const std::string& name,
  const core::TypeId type,
  const gsl_lite::not_null<const world::Room*>& room,
  ParticleWorld& world,
  const render::material::SpriteMaterialMode mode,
  const bool detached,
  const std::shared_ptr<render::scene::Mesh>& mesh)
    : Particle{name, type, Location{room, core::GenericVec<core::Length>{}}, world, mode, detached, mesh}
{
}

Particle::Particle(const std::string& name,
  const core::TypeId type,
  const Location& location,
  ParticleWorld& world,
  const render::material::SpriteMaterialMode mode,
  const bool detached,
  const std::shared_ptr<render::scene::Mesh>& mesh)
    : Node{name}
    , Emitter{world.getSoundEngine()}
    , location{location}
    , type{type}
    , detached{detached}
{
  // Without a mesh the renderables come from the type's graphics. A given mesh becomes the only
  // renderable, with no instance matrices.
  if(mesh == nullptr)
  {
    initRenderables(world, mode);
    return;
  }
  renderables.emplace_back(nullptr, gsl_lite::not_null<std::shared_ptr<render::scene::Mesh>>{mesh});
  setRenderable(mesh);
  lighting.bind(*this, world.getDynamicLights());
}

Particle::~Particle() = default;

void Particle::initRenderables(ParticleWorld& world, const render::material::SpriteMaterialMode mode)
{
  const auto& geometry = world.getWorldGeometry();
  // A model takes priority over a sprite sequence. Each bone mesh becomes one renderable, so
  // nextFrame shows the bones one at a time.
  if(const auto& model = geometry.findAnimatedModelForType(type); model != nullptr)
  {
    for(const auto& bone : model->bones)
    {
      gsl_Assert(bone.mesh != nullptr);
      renderables.emplace_back(nullptr,
        bone.mesh->toMesh(
          world.getMaterialManager(), false, false, [&world] { return world.getAnimSmoothing(); },
          [&world] { return world.getLightingMode(); }, "particle"));
    }
  }
  else if(const auto& sequence = geometry.findSpriteSequenceForType(type); sequence != nullptr)
  {
    for(const auto& sprite : sequence->sprites)
    {
      // The mode picks which of each sprite's meshes is used; only the instanced billboard carries
      // instance matrices.
      switch(mode)
      {
      case render::material::SpriteMaterialMode::YAxisBound:
        renderables.emplace_back(nullptr, MeshPtr{sprite.yBoundMesh});
        break;
      case render::material::SpriteMaterialMode::Billboard:
        renderables.emplace_back(nullptr, MeshPtr{sprite.billboardMesh});
        break;
      case render::material::SpriteMaterialMode::InstancedBillboard:
        renderables.emplace_back(sprite.instancedBillboardMatrices, MeshPtr{sprite.instancedBillboardMesh});
        break;
      }
    }
  }
  else
  {
    // Warns once per type. The particle is left with no renderable and no lighting binding.
    if(world.isFirstMissingParticleGraphics(type))
      BOOST_LOG_TRIVIAL(warning) << "Missing sprite/model referenced by particle: " << typeName(type);
    return;
  }

  if(renderables.empty())
    return;
  setRenderable(renderables.front().second.get());
  lighting.bind(*this, world.getDynamicLights());
}

glm::vec3 Particle::getPosition() const
{
  return location.position.toRenderSystem();
}

void Particle::nextFrame()
{
  // frame counts down from 0, so getFrameIndex reads 3 after three calls. m_shown wraps, for
  // example from 3 back to 0 with four renderables.
  --frame;
  if(renderables.empty())
    return;
  m_shown = (m_shown + 1) % renderables.size();
  setRenderable(renderables[m_shown].second.get());
}

void Particle::restart(const Location& newLocation)
{
  // Only a particle outside the scene graph may restart. The sound engine forgets it, then every
  // field returns to its starting value, so a spent particle handed out again begins fresh.
  gsl_Expects(getParent() == nullptr);
  if(auto* const engine = getEngine(); engine != nullptr)
    engine->forgetEmitter(this);

  location = newLocation;
  nextPosition = {};
  rotation = {};
  nextRotation = {};
  speed = core::Length{0};
  fallSpeed = core::Length{0};
  frame = 0;
  counter = 0;
  scale = 1.0f;
  shade.reset();
  lighting.ambient = core::Brightness{-1.0f};
  lighting.buffer = getEmptyLightsBuffer();

  m_shown = 0;
  if(!renderables.empty())
    setRenderable(renderables.front().second.get());
  setVisible(true);
  setLocalMatrix(glm::mat4{1.0f});
}

// Resolves the sector first, then moves the next position horizontally by speed along the yaw and
// vertically by fallSpeed. Rotation does not change here, and the particle is drawn at bias 0, its
// current location.
void Particle::updateTransforms()
{
  location.resolveSector();
  nextPosition = location.position;
  if(speed != core::Length{0})
    nextPosition += util::yawVector(speed, rotation.y, core::Length{0});
  if(fallSpeed != core::Length{0})
    nextPosition.y += fallSpeed;
  nextRotation = rotation;
  applyTransform(0.0f);
}

void Particle::applyTransform(const float bias)
{
  lighting.update(shade.value_or(int16_t{-1}), *location.room);

  // At bias 0 the particle is drawn at its location and rotation, at 1 at their next values, and
  // in between at a blend.
  const core::QXRotation r{mixAngle(rotation.x, nextRotation.x, bias),
    mixAngle(rotation.y, nextRotation.y, bias),
    mixAngle(rotation.z, nextRotation.z, bias)};
  core::GenericVec<core::Length> p{mixLength(location.position.x, nextPosition.x, bias),
    mixLength(location.position.y, nextPosition.y, bias),
    mixLength(location.position.z, nextPosition.z, bias)};
  // A particle that is not detached is a child of its room's node, so its position is made
  // room-relative. A detached particle keeps its absolute position.
  if(!detached)
    p -= location.room->position;

  auto matrix = r.toMatrix();
  for(glm::length_t column = 0; column < 3; ++column)
    matrix[column] *= scale;
  matrix[3] = glm::vec4{p.toRenderSystem(), 1.0f};
  setLocalMatrix(matrix);
}

void Particle::stopSounds()
{
  if(auto* const engine = getEngine(); engine != nullptr)
    engine->dropEmitter(this);
}

std::optional<Particle::Renderable> Particle::getCurrentRenderable() const
{
  if(renderables.empty())
    return std::nullopt;
  return renderables[m_shown];
}

std::size_t Particle::getFrameIndex() const
{
  // frame is never positive here; 0, -1, -2 map to indices 0, 1, 2.
  gsl_Expects(frame <= 0);
  return static_cast<std::size_t>(-frame);
}

void ParticleCollection::erase(const std::shared_ptr<Particle>& particle)
{
  if(particle == nullptr)
    return;
  // Removes only the first entry holding this particle, but detaches it from the scene even when
  // no entry held it. A null particle is ignored.
  if(const auto it = std::find_if(
       m_particles.begin(), m_particles.end(), [&particle](const ParticlePtr& held) { return held.get() == particle; });
     it != m_particles.end())
  {
    m_particles.erase(it);
  }
  render::scene::setParent(gsl_lite::not_null<std::shared_ptr<render::scene::Node>>{particle}, nullptr);
}

void ParticleCollection::update(ParticleWorld& world)
{
  // A particle may append to this very collection during the pass, so the pass walks the old entries.
  gsl_Assert(m_updating.empty());
  // After the swap, particles added during the pass land in m_particles and stay unvisited until
  // the next update.
  std::swap(m_particles, m_updating);
  for(const auto& particle : m_updating)
  {
    if(particle->update(world))
    {
      // A survivor is re-parented so it follows the room its location now names.
      attachToRoom(particle);
      m_particles.emplace_back(particle);
    }
    else
    {
      render::scene::setParent(particle, nullptr);
      // as dropping it would, also when a keep holds on to it for a restart
      particle->stopSounds();
    }
  }
  m_updating.clear();
}

void attachToRoom(const ParticlePtr& particle)
{
  if(!particle->detached)
    render::scene::setParent(particle, particle->location.room->node);
}

void spawnParticle(
  ParticleWorld& world, const ParticlePtr& particle, const bool makerDetached, const std::optional<QX1SoundEffect> sound)
{
  // The maker's flag, not the particle's own detached field, decides this first parent. The sound,
  // when given, plays from the particle.
  if(!makerDetached)
    render::scene::setParent(particle, particle->location.room->node);
  world.getParticles().emplace_back(particle);
  if(sound.has_value())
    world.playSoundEffect(*sound, particle.get().get());
}

namespace
{
// The particle, a child of its room's scene node.
std::shared_ptr<Particle> inRoom(const std::shared_ptr<Particle>& particle)
{
  render::scene::setParent(gsl_lite::make_not_null(std::shared_ptr<render::scene::Node>{particle}),
    particle->location.room->node);
  return particle;
}
} // namespace

// Each create function sets the room's node as parent whatever detached says; the muzzle flash,
// bullet and grenade ignore speed.
std::shared_ptr<Particle> createMuzzleFlash(
  ParticleWorld& world, const Location& location, const core::Length& /*speed*/, const core::Angle& angle)
{
  return inRoom(makeMuzzleFlash(world, location, angle));
}

std::shared_ptr<Particle> createMutantBullet(
  ParticleWorld& world, const Location& location, const core::Length& /*speed*/, const core::Angle& angle)
{
  // reuse gets a factory for a new bullet and a restart for a spent one, both given the same
  // location and angle.
  return inRoom(world.getParticles().reuse<MutantBulletParticle>(
    [&]() { return std::make_shared<MutantBulletParticle>(location, world, angle); },
    [&](MutantBulletParticle& spent) { spent.restart(location, world, angle); }));
}

std::shared_ptr<Particle> createMutantGrenade(
  ParticleWorld& world, const Location& location, const core::Length& /*speed*/, const core::Angle& angle)
{
  return inRoom(world.getParticles().reuse<MutantGrenadeParticle>(
    [&]() { return std::make_shared<MutantGrenadeParticle>(location, world, angle); },
    [&](MutantGrenadeParticle& spent) { spent.restart(location, world, angle); }));
}

std::shared_ptr<Particle> createBloodSplat(
  ParticleWorld& world, const Location& location, const core::Length& speed, const core::Angle& angle)
{
  return inRoom(makeBloodSplatter(world, location, speed, angle));
}
} // namespace engine
