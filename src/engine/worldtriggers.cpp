// The trigger runner: what the floor-data command sequences under the player and heavy objects do.
#include "core/elementat.h"
#include "engine/objects/aiagent.h"
#include "engine/objects/object.h"
#include "engine/objects/veskobject.h"
#include "engine/player.h"
#include "engine/vesk/veskupdate.h"
#include "render/scene/node.h"
#include "world.h"

#include <algorithm>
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
  // For example, with current 00110 and trigger 01100: Switch gives 01010, a clearing AntiPad
  // gives 00010, and any other type gives 01110.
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

// Returns whether the rooms must be swapped now. This is true when the map is fully active but the
// rooms are not swapped, or when the map is not fully active but the rooms are swapped. mayClear
// is false here, so AntiPad sets flip map bits like a plain trigger.
bool applyFlipMapCommand(
  ActivationState& flipState, const ActivationState& trigger, TriggerType triggerType, bool roomsSwapped)
{
  // A flip map locked by an earlier oneshot trigger never changes and never asks for a swap.
  if(flipState.oneshot)
    return false;

  flipState.activationSet = changedSet(flipState.activationSet, trigger, triggerType, false);
  BOOST_LOG_TRIVIAL(trace) << "Flip map activation state changed to " << flipState.activationSetText();
  if(flipState.isFullyActivated())
  {
    // Only a oneshot trigger that completes the activation locks the map; later commands for it
    // return false at the check above.
    if(trigger.oneshot)
      flipState.oneshot = true;
    return !roomsSwapped;
  }
  // When the map is not fully active, swapped rooms ask to swap back and unswapped rooms stay as
  // they are.
  return roomsSwapped;
}

// Returns true only when all activation bits are set afterwards; activateObject starts the object
// only then. A locked (oneshot) state returns false untouched.
bool applyActivation(ActivationState& objectState, core::Frame& timer, const ActivationState& trigger,
  TriggerType triggerType, const std::string& objectName)
{
  if(objectState.oneshot)
    return false;

  // The timer is reset even when this trigger leaves the activation incomplete.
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
    // a deadly floor burns the player who stands on it, not one in the air above it
    if(!isHeavy && isPlayerOnFloor())
      if(auto* vesk = findVesk(); vesk != nullptr)
        vesk::burnIfAlive(*vesk);
    // A death chunk is one word long, so when it is not the last chunk, the next chunk starts in
    // the following word.
    if(chunk.isLast)
      return;
    ++floorData;
    chunk = floordata::FloorDataChunk{*floorData};
  }
  // Only a command sequence has a setup word and commands; anything else would be read as one.
  if(!chunk.is(floordata::FloorDataChunkType::CommandSequence))
    return;

  const auto triggerType = toTriggerType(chunk.triggerType);
  // The setup word follows the chunk header directly; commands start two words in.
  const auto trigger = ActivationState::fromSetupWord(floorData[1]);
  const floordata::FloorDataValue* command = floorData + 2;

  // The camera controller sees the command list from its first word, before namedObject moves the
  // pointer past an object word.
  m_cameraController->processTriggerCommands(command);

  bool switchIsOn = false;
  // A heavy object fires only Heavy triggers, while the player never fires Heavy or Dummy ones.
  if(isHeavy)
  {
    if(triggerType != TriggerType::Heavy)
      return;
  }
  else
  {
    // the object a Switch, Key or Pickup trigger names in its first command word
    const auto namedObject = [this, &command]
    { return m_objectManager.getObject(floordata::Command{*command++}.parameter); };
    switch(triggerType)
    {
    case TriggerType::Trigger:
      break;
    case TriggerType::Pad:
    case TriggerType::AntiPad:
      // Pads and anti-pads need the player standing exactly at floor height; see isPlayerOnFloor.
      if(!isPlayerOnFloor())
        return;
      break;
    case TriggerType::Switch:
    {
      const auto swtch = namedObject();
      gsl_Expects(swtch != nullptr);
      // When the switch refuses, the whole sequence ends and none of its commands run; the same
      // holds for Key and Pickup below.
      if(!swtch->triggerSwitch(trigger.timeout))
        return;
      // switchIsOn is used only by the SwitchCamera command below.
      switchIsOn = swtch->m_state.currentAnimState == core::AnimStateId{uint16_t{1}};
      break;
    }
    case TriggerType::Key:
    {
      const auto key = namedObject();
      gsl_Expects(key != nullptr);
      if(!key->acceptKeyTrigger())
        return;
      break;
    }
    case TriggerType::Pickup:
    {
      const auto item = namedObject();
      gsl_Expects(item != nullptr);
      if(!item->acceptPickupTrigger())
        return;
      break;
    }
    case TriggerType::Combat:
      if(const auto* vesk = findVesk(); vesk == nullptr || vesk->handStatus != objects::HandStatus::Combat)
        return;
      break;
    case TriggerType::Heavy:
    case TriggerType::Dummy:
      return;
    }
  }

  // A later FlipMap command replaces swapRooms, even with false, while FlipOn and FlipOff can only
  // raise it.
  bool swapRooms = false;
  std::optional<std::size_t> effect;
  std::shared_ptr<objects::Object> lookAt;
  bool last = false;
  while(!last)
  {
    const floordata::Command cmd{*command++};
    last = cmd.isLast;
    switch(cmd.opcode)
    {
    case floordata::CommandOpcode::Activate:
      if(const auto object = m_objectManager.getObject(cmd.parameter); object != nullptr)
        activateObject(*object, trigger, triggerType);
      break;
    case floordata::CommandOpcode::SwitchCamera:
    {
      // SwitchCamera consumes a second word, whose own last flag can end the sequence.
      const floordata::CameraParameters parameters{*command++};
      last = parameters.isLast;
      m_cameraController->setFixedCamera(
        parameters, cmd.parameter, static_cast<uint8_t>(triggerType), isHeavy, trigger.timeout, switchIsOn);
      break;
    }
    case floordata::CommandOpcode::UnderwaterCurrent:
      setUnderwaterCurrent(core::elementAt(m_cameraSinks, cmd.parameter));
      break;
    case floordata::CommandOpcode::FlipMap:
      // at throws std::out_of_range for an unknown flip map, whereas FlipOn and FlipOff only log a
      // warning.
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
      // For example, FlipOff with the rooms swapped and its map fully active asks for a swap back;
      // if the rooms are already in the wanted state, nothing happens.
      if(m_roomsAreSwapped != wantSwapped && m_mapFlipActivationStates[cmd.parameter].isFullyActivated())
        swapRooms = true;
      break;
    }
    case floordata::CommandOpcode::LookAt:
      // When a sequence holds several LookAt commands, the last one wins; it is applied only after
      // the loop.
      lookAt = m_objectManager.getObject(cmd.parameter);
      break;
    case floordata::CommandOpcode::EndLevel:
      m_levelFinished = true;
      break;
    case floordata::CommandOpcode::PlayTrack:
      m_audioEngine->triggerCdTrack(m_engine->getSoundtracks(), static_cast<QX1TrackId>(cmd.parameter), trigger,
        static_cast<uint8_t>(triggerType));
      break;
    case floordata::CommandOpcode::FlipEffect:
      // The effect takes hold only if the rooms are swapped at the end of this sequence.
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

  // This is checked after the loop, so a SwitchCamera in this same sequence has already set the
  // camera mode.
  if(lookAt != nullptr
     && (m_cameraController->getMode() == CameraMode::Fixed || m_cameraController->getMode() == CameraMode::Heavy))
    m_cameraController->setTargetObject(gsl_lite::make_not_null(lookAt));

  if(swapRooms)
  {
    swapAllRooms();
    // The effect is set only after the rooms are swapped.
    if(effect.has_value())
      setActiveEffect(effect);
  }
}

void World::setUnderwaterCurrent(const CameraSink& sink)
{
  // the sink's flags word names the box the current flows to
  const auto& box = core::elementAt(m_boxes, sink.flags);
  // The box is looked up, and bounds-checked by elementAt, before the player is checked.
  auto* vesk = findVesk();
  if(vesk == nullptr)
    return;
  // the max wins over a min above it
  const auto clamp = [](core::Length value, const core::Interval<core::Length>& range)
  { return std::min(std::max(value, range.min), range.max); };
  vesk->underwaterRoute.setTargetBox(*this, gsl_lite::make_not_null(&box));
  // For example, x 5000 in a box x-interval of [1024, 4096] becomes 4096; y is taken as it is.
  vesk->underwaterRoute.m_target = {clamp(sink.position.x, box.xInterval), sink.position.y,
    clamp(sink.position.z, box.zInterval)};
  // The room field sets the strength: for example, room 4 gives 24.
  vesk->underwaterCurrentStrength = core::Length{static_cast<int32_t>(sink.room) * 6};
}

bool World::isPlayerOnFloor() const
{
  if(!m_objectManager.hasVesk())
    return false;
  const auto& state = m_objectManager.getVesk().m_state;
  // Exact equality: a player even one unit above the floor counts as in the air.
  return state.location.position.y == state.floor;
}

void World::activateObject(objects::Object& object, const ActivationState& trigger, TriggerType triggerType)
{
  const auto node = object.getNode();
  const char* typeName = EnumUtil<QX1ItemId>::toString(static_cast<QX1ItemId>(object.m_state.type.get()));
  // The name is used only for the trace log: the node's name, else the type's enum text, else a
  // fixed fallback.
  const auto name = node != nullptr ? node->getName() : std::string{typeName != nullptr ? typeName : "unnamed type"};
  if(!applyActivation(object.m_state.activationState, object.m_state.timer, trigger, triggerType, name))
    return;
  // An object that is already active keeps running; only its activation bits and timer changed
  // above.
  if(object.isActive)
    return;
  // a creature that was triggered before (or is dead) is not restarted
  if(const auto state = object.m_state.triggerState;
     state != objects::TriggerState::Inactive && state != objects::TriggerState::Invisible
     && dynamic_cast<const objects::AIAgent*>(&object) != nullptr)
    return;
  object.m_state.triggerState = objects::TriggerState::Active;
  // Touch bits are cleared each time the object is started.
  object.m_state.touchBits.reset();
  object.activate();
}

void World::awardSecret(std::size_t secret)
{
  if(secret >= m_secretsFound.size())
    BOOST_THROW_EXCEPTION(std::out_of_range{"invalid bitset position"});
  // A secret counts once: a repeated award returns before the music plays and before the player's
  // counter grows.
  if(m_secretsFound.test(secret))
    return;
  m_secretsFound.set(secret);
  m_audioEngine->playStopCdTrack(m_engine->getSoundtracks(), QX1TrackId::Secret, false);
  ++getPlayer().secrets;
}
} // namespace engine::world
