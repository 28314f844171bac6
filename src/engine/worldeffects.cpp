// The world's tick, its global effects and room swapping.
#include "engine/engineconfig.h"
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
constexpr int32_t TextureAnimationInterval = 10;

glm::vec3 toAudioSpace(const core::GenericVec<core::Length>& position)
{
  return {static_cast<float>(position.x.get()), -static_cast<float>(position.y.get()),
    -static_cast<float>(position.z.get())};
}
} // namespace

void World::update(bool /*godMode*/)
{
  const auto& config = m_engine->getEngineConfig();
  // the low-health picture needs the player object's health
  (void)config.lowHealthMonochrome;
  m_lowHealthStrength = 0;
  m_engine->getMaterialManager().setDeathStrength(m_lowHealthStrength);

  if(++m_textureAnimationTicks >= TextureAnimationInterval)
  {
    m_textureAnimationTicks -= TextureAnimationInterval;
    for(const auto& room : m_rooms)
    {
      if(room.roomGeometry == nullptr)
        continue;
      room.roomGeometry->getTextureAnimator()->updateCoordinates(
        *room.roomGeometry->getUvBuffer(), m_worldGeometry->getAtlasTiles());
    }
  }

  std::erase_if(m_pickupWidgets, [](const PickupWidget& widget) { return widget.remainingTicks <= 0; });
  for(auto& widget : m_pickupWidgets)
    --widget.remainingTicks;

  m_audioEngine->getMusic().cleanup();
  m_audioEngine->getSfx().cleanup();
}

void World::gameTick(bool godMode)
{
  update(godMode);

  if(m_stopFlowingAir->exchange(false))
    m_audioEngine->stopSoundEffect(QX1SoundEffect::FlowingAir, nullptr);
  if(m_activeEffect.has_value())
    runEffect(*m_activeEffect);
  m_audioEngine->setUnderwater(m_cameraController->getEye().room->isWaterRoom);

  m_cameraController->update();
}

bool World::cinematicTick()
{
  if(!m_cameraController->updateCinematic(m_cinematicFrames, false))
    return false;
  if(m_stopFlowingAir->exchange(false))
    m_audioEngine->stopSoundEffect(QX1SoundEffect::FlowingAir, nullptr);
  if(m_activeEffect.has_value())
    runEffect(*m_activeEffect);
  m_audioEngine->setUnderwater(m_cameraController->getEye().room->isWaterRoom);
  return true;
}

void World::playSoundEffect(QX1SoundEffect id)
{
  (void)m_audioEngine->playSoundEffect(id, nullptr);
}

void World::playSoundEffectAt(QX1SoundEffect id, const glm::vec3& position)
{
  (void)m_audioEngine->playSoundEffect(id, position);
}

void World::runEffect(std::size_t id)
{
  BOOST_LOG_TRIVIAL(trace) << "Global effect " << id;
  if(id > static_cast<std::size_t>(GlobalEffect::Flicker))
  {
    BOOST_LOG_TRIVIAL(warning) << "Unhandled effect: " << id;
    return;
  }

  const auto t = m_effectTimer.get();
  const auto endEffect = [this] { m_activeEffect.reset(); };
  switch(static_cast<GlobalEffect>(id))
  {
  case GlobalEffect::TurnObject:
  case GlobalEffect::ShakeCamera:
  case GlobalEffect::BubblesFromHead:
  case GlobalEffect::PistolIntoHand:
  case GlobalEffect::ResetVesk:
  case GlobalEffect::FreeHands:
    // these act on objects the world does not hold yet
    break;
  case GlobalEffect::FinishLevel:
    m_levelFinished = true;
    break;
  case GlobalEffect::Rumble:
    if(t == 0)
    {
      playSoundEffect(QX1SoundEffect::Explosion);
      m_cameraController->setShakeAmplitude(core::Length{-250});
    }
    else if(t == 3)
      playSoundEffect(QX1SoundEffect::Boulder);
    else if(t == 20 || t == 50 || t == 70)
      playSoundEffect(QX1SoundEffect::BigFloorImpact);
    else if(t == 35)
      playSoundEffect(QX1SoundEffect::Explosion);
    m_effectTimer += core::Frame{1};
    if(m_effectTimer.get() == 105)
      endEffect();
    break;
  case GlobalEffect::FlowingWater:
    runFlowingWater();
    break;
  case GlobalEffect::GlassyFlow:
    playSoundEffect(QX1SoundEffect::GlassyFlow);
    endEffect();
    break;
  case GlobalEffect::Clank:
    m_effectTimer += core::Frame{1};
    if(t == 4)
    {
      playSoundEffect(QX1SoundEffect::Clank);
      endEffect();
    }
    break;
  case GlobalEffect::StairsToSlope:
    runStairsToSlope();
    break;
  case GlobalEffect::LowHum:
    if(t > 120)
      endEffect();
    else
      playSoundEffect(QX1SoundEffect::LowHum);
    m_effectTimer += core::Frame{1};
    break;
  case GlobalEffect::Settling:
    playSoundEffect(QX1SoundEffect::LowPitchedSettling);
    m_cameraController->setShakeAmplitude(core::Length{-75});
    endEffect();
    break;
  case GlobalEffect::SwapRooms:
    swapAllRooms();
    break;
  case GlobalEffect::SecretFound:
    if(t == 0)
      playSoundEffect(QX1SoundEffect::SecretFound);
    m_effectTimer += core::Frame{1};
    if(t == 54)
    {
      playSoundEffect(QX1SoundEffect::VeskFallIntoWater);
      endEffect();
    }
    break;
  case GlobalEffect::Flicker:
    runFlicker();
    break;
  }
}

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

  // the sound follows the player horizontally; without a player object the camera's look-at point stands in
  auto position = m_cameraController->getLookAt().position;
  position.y += core::Length{std::abs(t - 30) * 100};
  if(m_globalSoundEffect == nullptr)
    m_globalSoundEffect = m_audioEngine->playSoundEffect(QX1SoundEffect::WaterFlow3, toAudioSpace(position));
  else
    m_globalSoundEffect->setPosition(toAudioSpace(position));
  m_effectTimer += core::Frame{1};
}

void World::runStairsToSlope()
{
  const auto t = m_effectTimer.get();
  if(t > 120)
  {
    m_activeEffect.reset();
    return;
  }
  if(t == 0)
  {
    playSoundEffect(QX1SoundEffect::HeavyDoorSlam);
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
    if(room.alternateRoom == nullptr)
      continue;
    auto& alternate = m_rooms.at(static_cast<std::size_t>(room.alternateRoom - m_rooms.data()));
    swapWithAlternate(room, alternate);
  }
  m_roomsAreSwapped = !m_roomsAreSwapped;
  connectSectors();
  updateStaticSoundEffects();
}

void World::swapWithAlternate(Room& room, Room& alternate)
{
  std::swap(room, alternate);
  // the node shown at the room's place stays visible, the one at the alternate's place hidden
  if(room.node != nullptr && alternate.node != nullptr)
  {
    const bool roomVisible = room.node->isVisible();
    room.node->setVisible(alternate.node->isVisible());
    alternate.node->setVisible(roomVisible);
  }
  // the alternate link stays with the positions
  room.alternateRoom = &alternate;
  alternate.alternateRoom = nullptr;
}
} // namespace engine::world
