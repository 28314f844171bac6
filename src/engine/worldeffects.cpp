// The world's tick, its global effects and room swapping.
#include "engine/animationids.h"
#include "engine/engineconfig.h"
#include "engine/instancedparticles.h"
#include "engine/objects/block.h"
#include "engine/objects/modelobject.h"
#include "engine/objects/tallblock.h"
#include "engine/objects/object.h"
#include "engine/objects/veskobject.h"
#include "engine/player.h"
#include "engine/skeletalmodelnode.h"
#include "engine/spriteparticles.h"
#include "engine/world/sector.h"
#include "engine/world/skeletalmodeltype.h"
#include "util/helpers.h"
#include "render/material/materialmanager.h"
#include "render/scene/camera.h"
#include "render/scene/node.h"
#include "render/texture/textureanimator.h"
#include "world.h"
#include "engine/world/roomgeometry.h"
#include "audio/device.h"
#include "audio/soundengine.h"
#include "audio/voice.h"

#include <algorithm>
#include <boost/log/trivial.hpp>
#include <chrono>
#include <cmath>
#include <utility>

namespace engine::world
{
namespace
{
// Texture animation advances once every this many calls to update(), not on every tick.
constexpr int32_t TextureAnimationInterval = 10;

// Negates y and z so engine positions match the audio device's axes: an engine position (100, 200,
// 300) becomes (100, -200, -300).
glm::vec3 toAudioSpace(const core::GenericVec<core::Length>& position)
{
  return {static_cast<float>(position.x.get()), -static_cast<float>(position.y.get()),
    -static_cast<float>(position.z.get())};
}
} // namespace

// Objects move first, so the low-health fade, texture animation and widget countdown below all see
// this tick's state.
void World::update(bool godMode)
{
  m_objectManager.update(godMode, this, m_roomParticles);

  if(m_engine->getEngineConfig().lowHealthMonochrome && m_objectManager.hasVesk())
  {
    // starts below 200 health, full at 0
    const auto health = static_cast<float>(m_objectManager.getVesk().m_state.health.get());
    // Worked values: health 200 gives 0, health 100 gives 0.5, health 0 gives 1. Health above 200
    // goes negative and is held at 0 by the outer clamp.
    const float target = 1.0f - health / 1000.0f * 5.0f;
    // Strength moves at most 1/30 per tick toward the target, so a full fade from 0 to 1 takes 30
    // ticks.
    constexpr float MaxStep = 1.0f / 30.0f;
    m_lowHealthStrength = std::clamp(
      m_lowHealthStrength + std::clamp(target - m_lowHealthStrength, -MaxStep, MaxStep), 0.0f, 1.0f);
  }
  else
  {
    // Without the option or a player object, the effect drops to zero at once instead of fading.
    m_lowHealthStrength = 0;
  }
  // Set on every tick, so the material manager always holds this tick's strength.
  m_engine->getMaterialManager().setDeathStrength(m_lowHealthStrength);

  // The counter is subtracted rather than zeroed, so it cycles 1 to 10 and the tenth call resets
  // it to 0 and advances the UVs.
  if(++m_textureAnimationTicks >= TextureAnimationInterval)
  {
    m_textureAnimationTicks -= TextureAnimationInterval;
    for(const auto& room : m_rooms)
    {
      // Rooms without geometry have no UV buffer to animate.
      if(room.roomGeometry == nullptr)
        continue;
      room.roomGeometry->getTextureAnimator()->updateCoordinates(
        *room.roomGeometry->getUvBuffer(), m_worldGeometry->getAtlasTiles());
    }
  }

  // Widgets are removed before they are decremented. A widget added with N ticks is decremented to
  // 0 after N updates and removed on update N+1.
  std::erase_if(m_pickupWidgets, [](const PickupWidget& widget) { return widget.remainingTicks <= 0; });
  for(auto& widget : m_pickupWidgets)
    --widget.remainingTicks;

  // Both channels are cleaned once per tick.
  m_audioEngine->getMusic().cleanup();
  m_audioEngine->getSfx().cleanup();
}

void World::gameTick(bool godMode)
{
  update(godMode);
  // Copied after update(), so the player record holds health after this tick's damage.
  getPlayer().veskHealth = m_objectManager.getVesk().m_state.health;
  // Runs after the objects moved, so a particle that crossed a portal this tick is listed under
  // its new room before rendering.
  moveParticlesBetweenRooms();

  // exchange() both reads and clears the flag set by the fade callback, so the stop happens once
  // and on this thread.
  if(m_stopFlowingAir->exchange(false))
    m_audioEngine->stopSoundEffect(QX1SoundEffect::FlowingAir, nullptr);
  // Runs with no object, so effects that need one are skipped here.
  if(m_activeEffect.has_value())
    runEffect(*m_activeEffect, nullptr);
  m_audioEngine->setUnderwater(m_cameraController->getEye().room->isWaterRoom);

  if(m_engine->getEngineConfig().waterBedBubbles)
    for(std::size_t i = 0; i < m_rooms.size(); ++i)
      spawnWaterBedBubbles(i);

  // The camera updates last, so it follows the objects' final positions for this tick.
  m_cameraController->update();
}

bool World::cinematicTick()
{
  // When updateCinematic reports false, nothing else runs and the caller receives false. Objects
  // are not updated on cinematic ticks.
  if(!m_cameraController->updateCinematic(m_cinematicFrames, false))
    return false;
  if(m_stopFlowingAir->exchange(false))
    m_audioEngine->stopSoundEffect(QX1SoundEffect::FlowingAir, nullptr);
  if(m_activeEffect.has_value())
    runEffect(*m_activeEffect, nullptr);
  m_audioEngine->setUnderwater(m_cameraController->getEye().room->isWaterRoom);
  return true;
}

void World::renderCutscene()
{
  // The low-health tint is cleared for cutscenes, and every object and room node is made visible
  // before rendering.
  m_engine->getMaterialManager().setDeathStrength(0);
  for(const auto& [id, object] : m_objectManager.getObjects())
  {
    if(const auto node = object->getNode(); node != nullptr)
      node->setVisible(true);
  }
  for(const auto& room : m_rooms)
    room.node->setVisible(true);
  m_engine->renderWorldGeometryFramebuffers(
    m_rooms, m_roomParticles, *this, *m_cameraController, m_cameraController->traceVisiblePortals());
}

void World::playGlobalSoundEffect(QX1SoundEffect id)
{
  (void)m_audioEngine->playSoundEffect(id, nullptr);
}

void World::runEffect(std::size_t id, objects::Object* object)
{
  BOOST_LOG_TRIVIAL(trace) << "Global effect " << id;
  // Ids above Flicker are rejected, so every id that reaches the switch casts to a listed effect.
  if(id > static_cast<std::size_t>(GlobalEffect::Flicker))
  {
    BOOST_LOG_TRIVIAL(warning) << "Unhandled effect: " << id;
    return;
  }

  // Read before any case advances the timer, so the comparisons below see the value from before
  // this call.
  const auto t = m_effectTimer.get();
  // Clears only the active effect; the timer keeps its value.
  const auto endEffect = [this] { m_activeEffect.reset(); };
  const auto effect = static_cast<GlobalEffect>(id);
  const bool needsObject = effect == GlobalEffect::TurnObject || effect == GlobalEffect::ShakeCamera
                           || effect == GlobalEffect::BubblesFromHead || effect == GlobalEffect::PistolIntoHand;
  // std::exchange makes the warning appear at most once per world, however many ticks the effect
  // stays active.
  if(needsObject && object == nullptr)
  {
    // an active effect (a trigger's or a savegame's) has no object to act on
    if(!std::exchange(m_warnedObjectlessEffect, true))
      BOOST_LOG_TRIVIAL(warning) << "Global effect " << id << " needs an object and is ignored without one";
    return;
  }

  switch(effect)
  {
  case GlobalEffect::TurnObject:
    object->m_state.rotation.y += core::Angle{static_cast<int32_t>(0x80000000u)};
    break;
  case GlobalEffect::ShakeCamera:
    shakeCameraNear(object->m_state.location.position);
    break;
  case GlobalEffect::BubblesFromHead:
    // other objects than model objects have no head
    if(auto* model = dynamic_cast<objects::ModelObject*>(object); model != nullptr)
      blowBubblesFromHead(*model);
    break;
  case GlobalEffect::PistolIntoHand:
    if(auto* model = dynamic_cast<objects::ModelObject*>(object); model != nullptr)
      putPistolIntoHand(*model);
    break;
  case GlobalEffect::ResetVesk:
  {
    auto& vesk = m_objectManager.getVesk();
    vesk.m_state.currentAnimState = core::AnimStateId{uint16_t{2}};
    vesk.m_state.requiredAnimState = core::AnimStateId{uint16_t{12}};
    if(auto* player = findVesk(); player != nullptr)
      player->setAnimation(AnimationId::STAY_SOLID, std::nullopt);
    // Restores chase mode and the render camera's field of view along with Vesk's animation
    // states.
    m_cameraController->setMode(CameraMode::Chase);
    m_engine->getRenderCamera()->setFieldOfView(1.0471976f);
    break;
  }
  case GlobalEffect::FreeHands:
    std::ignore = m_objectManager.getVesk();
    if(auto* player = findVesk(); player != nullptr)
      player->handStatus = objects::HandStatus::None;
    break;
  case GlobalEffect::FinishLevel:
    m_levelFinished = true;
    break;
  case GlobalEffect::Rumble:
    // Timeline: t=0 explosion and shake, t=3 boulder, t=20/50/70 floor impacts, t=35 explosion.
    if(t == 0)
    {
      playGlobalSoundEffect(QX1SoundEffect::Explosion);
      m_cameraController->setShakeAmplitude(core::Length{-250});
    }
    else if(t == 3)
      playGlobalSoundEffect(QX1SoundEffect::Boulder);
    else if(t == 20 || t == 50 || t == 70)
      playGlobalSoundEffect(QX1SoundEffect::BigFloorImpact);
    else if(t == 35)
      playGlobalSoundEffect(QX1SoundEffect::Explosion);
    m_effectTimer += core::Frame{1};
    // The timer is compared after it is advanced, so the call with t=104 is the last one.
    if(m_effectTimer.get() == 105)
      endEffect();
    break;
  case GlobalEffect::FlowingWater:
    runFlowingWater();
    break;
  case GlobalEffect::GlassyFlow:
    playGlobalSoundEffect(QX1SoundEffect::GlassyFlow);
    endEffect();
    break;
  case GlobalEffect::Clank:
    // The timer is advanced before the check, but t holds the old value, so the sound plays on the
    // fifth call (t=4) and the effect ends there.
    m_effectTimer += core::Frame{1};
    if(t == 4)
    {
      playGlobalSoundEffect(QX1SoundEffect::Clank);
      endEffect();
    }
    break;
  case GlobalEffect::StairsToSlope:
    runStairsToSlope();
    break;
  case GlobalEffect::LowHum:
    // The hum plays for t from 0 to 120, that is 121 calls, and the effect ends on the call with
    // t=121.
    if(t > 120)
      endEffect();
    else
      playGlobalSoundEffect(QX1SoundEffect::LowHum);
    m_effectTimer += core::Frame{1};
    break;
  case GlobalEffect::Settling:
    playGlobalSoundEffect(QX1SoundEffect::LowPitchedSettling);
    // One-shot: the shake is set once and the effect ends at once.
    m_cameraController->setShakeAmplitude(core::Length{-75});
    endEffect();
    break;
  case GlobalEffect::SwapRooms:
    swapAllRooms();
    break;
  case GlobalEffect::SecretFound:
    if(t == 0)
      playGlobalSoundEffect(QX1SoundEffect::SecretFound);
    m_effectTimer += core::Frame{1};
    // The second sound plays on the 55th call (t=54), which also ends the effect.
    if(t == 54)
    {
      playGlobalSoundEffect(QX1SoundEffect::VeskFallIntoWater);
      endEffect();
    }
    break;
  case GlobalEffect::Flicker:
    runFlicker();
    break;
  }
}

// Plays for t from 0 to 120. On the call with t=121 it stops and releases the voice and clears the
// effect.
void World::runFlowingWater()
{
  const auto t = m_effectTimer.get();
  if(t > 120)
  {
    m_activeEffect.reset();
    if(m_globalSoundEffect != nullptr)
      m_globalSoundEffect->stop();
    m_globalSoundEffect.reset();
    return;
  }

  // the sound follows the player horizontally, at a height that falls and rises around the camera's look-at point
  auto position = m_cameraController->getLookAt().position;
  if(m_objectManager.hasVesk())
  {
    const auto& player = m_objectManager.getVesk().m_state.location.position;
    position.x = player.x;
    position.z = player.z;
  }
  // The height offset is |t-30|*100: 3000 at t=0, 0 at t=30 and 9000 at t=120.
  position.y += core::Length{std::abs(t - 30) * 100};
  // The first call starts the voice and later calls only move it. If no voice is returned, the
  // next tick tries again.
  if(m_globalSoundEffect == nullptr)
    m_globalSoundEffect = m_audioEngine->playSoundEffect(QX1SoundEffect::WaterFlow3, toAudioSpace(position));
  else
    m_globalSoundEffect->setPosition(toAudioSpace(position));
  m_effectTimer += core::Frame{1};
}

void World::blowBubblesFromHead(objects::ModelObject& object)
{
  constexpr std::size_t Head = 14;
  // A draw of zero or less spawns nothing, and no gurgle plays either.
  const auto count = util::rand15(12);
  // a model without the head's bone blows none
  if(count <= 0 || Head >= object.getSkeleton()->getBoneCount())
    return;
  std::ignore = object.playSoundEffect(QX1SoundEffect::VeskUnderwaterGurgle);
  // 50 in front of the head's bone
  const auto location = object.getBoneLocation({core::Length{0}, core::Length{0}, core::Length{50}}, Head);
  for(int i = 0; i < count; ++i)
    spawnParticle(*this, gsl_lite::make_shared<BubbleParticle>(location, *this, true, false), false);
}

void World::putPistolIntoHand(objects::ModelObject& object)
{
  constexpr std::size_t RightHand = 10;
  const auto* pistols = findAnimatedModelForType(core::TypeId{QX1ItemId::VeskPistolsAnim});
  auto& skeleton = *object.getSkeleton();
  // without the pistols' model, or a hand bone in both models, the hand stays as it is
  if(pistols == nullptr || RightHand >= pistols->bones.size() || RightHand >= skeleton.getBoneCount())
    return;
  // Only the hand part's mesh is taken from the pistols model. rebuildMesh() is needed for the
  // change to show.
  skeleton.getMeshPart(RightHand).mesh = pistols->bones[RightHand].mesh;
  skeleton.rebuildMesh();
}

void World::spawnWaterBedBubbles(std::size_t roomIndex)
{
  const auto& room = m_rooms[roomIndex];
  // Only visible water rooms get bed bubbles; hidden alternate rooms and dry rooms are skipped.
  if(!room.isWaterRoom || room.node == nullptr || !room.node->isVisible())
    return;
  auto& particles = m_roomParticles[roomIndex];
  for(int x = 0; x < room.sectorCountX; ++x)
  {
    for(int z = 0; z < room.sectorCountZ; ++z)
    {
      const auto* sector = room.getSectorByIndex(x, z);
      // Sectors with a room below are skipped, since their floor is open to that room.
      if(sector == nullptr || sector->roomBelow != nullptr)
        continue;
      for(int attempt = 0; attempt < 3; ++attempt)
      {
        // Each sector gets three independent tries, and a try spawns only when the draw is at most
        // 0.01.
        if(util::rand15(1.0f) > 0.01f)
          continue;
        const auto dx = util::rand15(core::Length{1024});
        const auto dz = util::rand15(core::Length{1024});
        // Position inside the sector: sector x=2 with dx=300 lies 2*1024+300 = 2348 from the
        // room's x origin, at the sector's floor height.
        const Location location{gsl_lite::make_not_null(&room),
          {room.position.x + core::Length{x * 1024} + dx, sector->floorHeight,
            room.position.z + core::Length{z * 1024} + dz}};
        const auto bubble = gsl_lite::make_shared<BubbleParticle>(location, *this, true, true);
        bubble->scale = 0.5f;
        bubble->wobbleRadius = core::Length{1};
        // Added straight to this room's list rather than through spawnParticle().
        particles.emplace_back(bubble);
      }
    }
  }
}

void World::runStairsToSlope()
{
  const auto t = m_effectTimer.get();
  if(t > 120)
  {
    m_activeEffect.reset();
    return;
  }
  // Only on the first call: the door slam plays, and the flowing air starts at the look-at point
  // and fades to silence over 4 seconds.
  if(t == 0)
  {
    playGlobalSoundEffect(QX1SoundEffect::HeavyDoorSlam);
    if(const auto voice = m_audioEngine->playSoundEffect(
         QX1SoundEffect::FlowingAir, toAudioSpace(m_cameraController->getLookAt().position));
       voice != nullptr)
    {
      // The fade ends on the audio device's thread: it only flags the stop, which the next tick performs, so that
      // the audio engine is touched on the main thread alone and never after the world is gone.
      std::weak_ptr<std::atomic<bool>> stop = m_stopFlowingAir;
      m_audioEngine->getSoundEngine()->getDevice().addTimedCallback(audio::FadeVolumeCallback{0.0f,
        std::chrono::nanoseconds{4'000'000'000}, gsl_lite::make_not_null(voice),
        [stop]
        {
          // If the world is gone by the time the fade ends, lock() yields null and nothing is
          // stored.
          if(const auto flag = stop.lock())
            flag->store(true);
        }});
    }
  }
  m_effectTimer += core::Frame{1};
}

void World::runFlicker()
{
  const auto t = m_effectTimer.get();
  // Swaps happen at t=90, 92, 105, 107 and once more at t=126. That makes five swaps in all, so
  // the rooms end up exchanged compared with the start.
  if(t == 90 || t == 92 || t == 105 || t == 107)
    swapAllRooms();
  else if(t > 125)
  {
    swapAllRooms();
    m_activeEffect.reset();
  }
  m_effectTimer += core::Frame{1};
}

void World::swapAllRooms()
{
  BOOST_LOG_TRIVIAL(info) << "Swapping rooms";
  for(auto& room : m_rooms)
  {
    // After a swap, only the slot that started the pair keeps the link, so each pair is swapped
    // once per call.
    if(room.alternateRoom == nullptr)
      continue;
    // The index comes from pointer distance; at() throws if the pointer lies outside m_rooms.
    auto& alternate = m_rooms.at(static_cast<std::size_t>(room.alternateRoom - m_rooms.data()));
    swapWithAlternate(room, alternate);
  }
  m_roomsAreSwapped = !m_roomsAreSwapped;
  // Sector links are rebuilt after all pairs are exchanged, since they point between the swapped
  // contents.
  connectSectors();
  updateStaticSoundEffects();
}

// Particle lists are indexed by slot and exchanged with the rooms, so each list follows its room
// contents.
void World::exchangeRooms(Room& a, Room& b)
{
  std::swap(a, b);
  std::swap(m_roomParticles.at(static_cast<std::size_t>(&a - m_rooms.data())),
    m_roomParticles.at(static_cast<std::size_t>(&b - m_rooms.data())));
}

// Moves each particle to the list of the room its location names.
void World::moveParticlesBetweenRooms()
{
  for(std::size_t i = 0; i < m_rooms.size(); ++i)
  {
    auto& particles = m_roomParticles[i];
    // Particles are collected first and erased after the loop, so the list is not changed while it
    // is iterated.
    m_movingParticles.clear();
    for(const auto& particle : particles)
    {
      const auto* room = particle->location.room.get();
      if(room == &m_rooms[i])
        continue;
      // A particle moved to a later room's list is already in its own room when that list's turn
      // comes, so it is not moved again.
      m_roomParticles.at(static_cast<std::size_t>(room - m_rooms.data())).emplace_back(particle);
      m_movingParticles.emplace_back(particle);
    }
    for(const auto& particle : m_movingParticles)
      particles.erase(particle);
  }
  m_movingParticles.clear();
}

// Adjusts the floor heights under each block in the room: 1024 for a Block and 2048 for a
// TallBlock, times sign. Other objects are left alone.
void World::patchBlockFloors(const Room& room, int sign)
{
  for(const auto& [id, object] : m_objectManager.getObjects())
  {
    if(object->m_state.location.room != &room)
      continue;
    core::Length height{0};
    if(dynamic_cast<const objects::Block*>(object.get().get()) != nullptr)
      height = core::Length{1024};
    else if(dynamic_cast<const objects::TallBlock*>(object.get().get()) != nullptr)
      height = core::Length{2048};
    else
      continue;
    patchHeightsForBlock(*this, object->m_state.location, height * sign);
    dynamic_cast<objects::ModelObject&>(*object).getSkeleton()->resetSmoothing();
  }
}

void World::swapWithAlternate(Room& room, Room& alternate)
{
  // a block's floor patch lies in the sectors shown at its place: off the outgoing contents, onto the incoming
  patchBlockFloors(room, 1);
  exchangeRooms(room, alternate);
  // Reparents an object's node to whichever of the two slots its room pointer names, so the node
  // follows the geometry now in that slot.
  const auto attach = [&room, &alternate](const objects::Object& object)
  {
    const auto node = object.getNode();
    if(node == nullptr)
      return;
    if(object.m_state.location.room == &room)
      render::scene::setParent(gsl_lite::make_not_null(node), room.node);
    else if(object.m_state.location.room == &alternate)
      render::scene::setParent(gsl_lite::make_not_null(node), alternate.node);
  };
  // the node shown at the room's place stays visible, the one at the alternate's place hidden
  if(room.node != nullptr && alternate.node != nullptr)
  {
    const bool roomVisible = room.node->isVisible();
    room.node->setVisible(alternate.node->isVisible());
    alternate.node->setVisible(roomVisible);
  }
  // the alternate link stays with the positions
  room.alternateRoom = &alternate;
  // Cleared so the loop in swapAllRooms() skips this slot when it reaches it.
  alternate.alternateRoom = nullptr;

  // objects keep their room pointers, so they now stand in the other geometry
  for(const auto& [id, object] : m_objectManager.getObjects())
    attach(*object);
  // The incoming contents are patched after the objects are reattached.
  patchBlockFloors(room, -1);
  // Dynamic objects are reattached too, but patchBlockFloors() covers only the objects in
  // getObjects().
  for(const auto& object : m_objectManager.getDynamicObjects())
    attach(*object);
}
} // namespace engine::world
