// The trigger runner: what the floor-data command sequences under the player and heavy objects do.
#include "engine/player.h"
#include "world.h"

#include <boost/log/trivial.hpp>
#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace engine::world
{
namespace
{
using floordata::ActivationState;
using floordata::TriggerType;

// Switch toggles the trigger's bits, AntiPad clears them (when clearing is allowed), all others set them.
ActivationState::ActivationSet changedSet(
  const ActivationState::ActivationSet& current, const ActivationState& trigger, TriggerType type, bool mayClear)
{
  if(type == TriggerType::Switch)
    return current ^ trigger.activationSet;
  if(mayClear && type == TriggerType::AntiPad)
    return current & ~trigger.activationSet;
  return current | trigger.activationSet;
}

TriggerType toTriggerType(uint8_t value)
{
  // types past Dummy run as plain triggers
  return value > static_cast<uint8_t>(TriggerType::Dummy) ? TriggerType::Trigger : static_cast<TriggerType>(value);
}
} // namespace

bool applyFlipMapCommand(
  ActivationState& flipState, const ActivationState& trigger, TriggerType triggerType, bool roomsSwapped)
{
  if(flipState.oneshot)
    return false;

  flipState.activationSet = changedSet(flipState.activationSet, trigger, triggerType, false);
  BOOST_LOG_TRIVIAL(trace) << "Flip map activation state changed to " << flipState.activationSetText();
  if(flipState.isFullyActivated())
  {
    if(trigger.oneshot)
      flipState.oneshot = true;
    return !roomsSwapped;
  }
  return roomsSwapped;
}

bool applyActivation(ActivationState& objectState, core::Frame& timer, const ActivationState& trigger,
  TriggerType triggerType, const std::string& objectName)
{
  if(objectState.oneshot)
    return false;

  timer = trigger.timeout;
  objectState.activationSet = changedSet(objectState.activationSet, trigger, triggerType, true);
  BOOST_LOG_TRIVIAL(trace) << "Object " << objectName << " activation changed to " << objectState.activationSetText();
  if(!objectState.isFullyActivated())
    return false;
  if(trigger.oneshot)
    objectState.oneshot = true;
  return true;
}

void World::handleCommandSequence(const floordata::FloorDataValue* floorData, bool isHeavy)
{
  if(floorData == nullptr)
    return;

  floordata::FloorDataChunk chunk{*floorData};
  if(chunk.is(floordata::FloorDataChunkType::Death))
  {
    if(chunk.isLast)
      return;
    ++floorData;
    chunk = floordata::FloorDataChunk{*floorData};
  }
  // Only a command sequence has a setup word and commands; anything else would be read as one.
  if(!chunk.is(floordata::FloorDataChunkType::CommandSequence))
    return;

  const auto triggerType = toTriggerType(chunk.triggerType);
  const auto trigger = ActivationState::fromSetupWord(floorData[1]);
  const floordata::FloorDataValue* command = floorData + 2;

  m_cameraController->processTriggerCommands(command);

  if(isHeavy)
  {
    if(triggerType != TriggerType::Heavy)
      return;
  }
  else
  {
    switch(triggerType)
    {
    case TriggerType::Trigger:
      break;
    case TriggerType::Pad:
    case TriggerType::AntiPad:
    case TriggerType::Switch:
    case TriggerType::Key:
    case TriggerType::Pickup:
    case TriggerType::Combat:
      // these ask objects, which the world does not hold yet
      return;
    case TriggerType::Heavy:
    case TriggerType::Dummy:
      return;
    }
  }

  bool swapRooms = false;
  std::optional<std::size_t> effect;
  bool last = false;
  while(!last)
  {
    const floordata::Command cmd{*command++};
    last = cmd.isLast;
    switch(cmd.opcode)
    {
    case floordata::CommandOpcode::Activate:
      break;
    case floordata::CommandOpcode::SwitchCamera:
    {
      const floordata::CameraParameters parameters{*command++};
      last = parameters.isLast;
      m_cameraController->setFixedCamera(
        parameters, cmd.parameter, static_cast<uint8_t>(triggerType), isHeavy, trigger.timeout, false);
      break;
    }
    case floordata::CommandOpcode::UnderwaterCurrent:
      break;
    case floordata::CommandOpcode::FlipMap:
      swapRooms = applyFlipMapCommand(
        m_mapFlipActivationStates.at(cmd.parameter), trigger, triggerType, m_roomsAreSwapped);
      break;
    case floordata::CommandOpcode::FlipOn:
    case floordata::CommandOpcode::FlipOff:
    {
      if(cmd.parameter >= m_mapFlipActivationStates.size())
      {
        BOOST_LOG_TRIVIAL(warning) << "Flip map " << cmd.parameter << " does not exist; command ignored";
        break;
      }
      const bool wantSwapped = cmd.opcode == floordata::CommandOpcode::FlipOn;
      if(m_roomsAreSwapped != wantSwapped && m_mapFlipActivationStates[cmd.parameter].isFullyActivated())
        swapRooms = true;
      break;
    }
    case floordata::CommandOpcode::LookAt:
      break;
    case floordata::CommandOpcode::EndLevel:
      m_levelFinished = true;
      break;
    case floordata::CommandOpcode::PlayTrack:
      m_audioEngine->triggerCdTrack(m_engine->getSoundtracks(), static_cast<QX1TrackId>(cmd.parameter), trigger,
        static_cast<uint8_t>(triggerType));
      break;
    case floordata::CommandOpcode::FlipEffect:
      effect = cmd.parameter;
      break;
    case floordata::CommandOpcode::Secret:
      awardSecret(cmd.parameter);
      break;
    default:
      // opcodes 11 to 15 do nothing
      break;
    }
  }

  if(swapRooms)
  {
    swapAllRooms();
    if(effect.has_value())
      setActiveEffect(effect);
  }
}

void World::awardSecret(std::size_t secret)
{
  if(secret >= m_secretsFound.size())
    BOOST_THROW_EXCEPTION(std::out_of_range{"invalid bitset position"});
  if(m_secretsFound.test(secret))
    return;
  m_secretsFound.set(secret);
  m_audioEngine->playStopCdTrack(m_engine->getSoundtracks(), QX1TrackId::Secret, false);
  ++getPlayer().secrets;
}
} // namespace engine::world
