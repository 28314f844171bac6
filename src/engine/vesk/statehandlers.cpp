// The handler factory and the input of the Stop state, which hands on to the walking and running states.
#include "abstractstatehandler.h"
#include "statehandlertable.h"
#include "core/logging.h"
#include "statehandler_0.h"
#include "statehandler_1.h"
#include "statehandler_10.h"
#include "statehandler_11.h"
#include "statehandler_12.h"
#include "statehandler_14.h"
#include "statehandler_15.h"
#include "statehandler_16.h"
#include "statehandler_19.h"
#include "statehandler_2.h"
#include "statehandler_20.h"
#include "statehandler_21.h"
#include "statehandler_22.h"
#include "statehandler_23.h"
#include "statehandler_24.h"
#include "statehandler_25.h"
#include "statehandler_26.h"
#include "statehandler_27.h"
#include "statehandler_28.h"
#include "statehandler_29.h"
#include "statehandler_3.h"
#include "statehandler_30.h"
#include "statehandler_31.h"
#include "statehandler_32.h"
#include "statehandler_4.h"
#include "statehandler_45.h"
#include "statehandler_5.h"
#include "statehandler_52.h"
#include "statehandler_53.h"
#include "statehandler_54.h"
#include "statehandler_6.h"
#include "statehandler_7.h"
#include "statehandler_9.h"
#include "statehandler_death.h"
#include "statehandler_interaction.h"
#include "statehandler_midas.h"
#include "statehandler_onwater.h"
#include "statehandler_pushable.h"
#include "statehandler_underwater.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>

namespace engine::vesk
{
namespace
{
// Which of a handler's two calls to run.
enum class Step
{
  // The state handler's handleInput.
  Input,
  // The state handler's handleCollision.
  Collision,
};

// What the table holds per state: the factory of a handler on the heap, and the run of one step with a handler
// made on the stack for it (what the per-tick update uses, so that a tick allocates no handler).
struct Entry
{
  // Null in every slot no set call fills; entryOf and hasStateHandler read a null make as a state
  // without a handler.
  std::unique_ptr<AbstractStateHandler> (*make)(VeskControl&) = nullptr;
  // Set together with make by entry(), so a non-null make comes with a non-null run.
  void (*run)(VeskControl&, CollisionInfo&, Step) = nullptr;
};

// Passes the state id only to handler types whose constructor takes one, so handlers of either
// form share the table. The handler is returned by value for use on the stack.
template <typename T, VeskStateId Id> T construct(VeskControl& vesk)
{
  if constexpr(std::is_constructible_v<T, VeskControl&, VeskStateId>)
    return T{vesk, Id};
  else
    return T{vesk};
}

// Both pointers come from captureless lambdas, which convert to plain function pointers and so let
// the whole table be built at compile time. The heap factory chooses the constructor the same way
// construct does.
template <typename T, VeskStateId Id> constexpr Entry entry()
{
  return Entry{[](VeskControl& vesk) -> std::unique_ptr<AbstractStateHandler>
    {
      if constexpr(std::is_constructible_v<T, VeskControl&, VeskStateId>)
        return std::make_unique<T>(vesk, Id);
      else
        return std::make_unique<T>(vesk);
    },
    [](VeskControl& vesk, CollisionInfo& collisionInfo, Step step)
    {
      // A new handler each call: its members do not survive between calls or ticks, so anything
      // that must last has to be kept through VeskControl.
      auto handler = construct<T, Id>(vesk);
      switch(step)
      {
      case Step::Input:
        handler.handleInput(collisionInfo);
        break;
      case Step::Collision:
        handler.handleCollision(collisionInfo);
        break;
      }
    }};
}

// The states the state machine serves, 0 to 55, each with its handler.
constexpr std::size_t HandledStates = 56;
// Built once at compile time. An id of HandledStates or more would index past the array and stop
// the constant evaluation. A state set twice keeps the later entry. Example: the Stop handler
// lands at index static_cast<std::size_t>(VeskStateId::Stop).
constexpr auto factories = []()
{
  // Value-initialised, so every slot starts with null make and run.
  std::array<Entry, HandledStates> table{};
  const auto set = [&table](VeskStateId id, Entry entry)
  {
    table[static_cast<std::size_t>(id)] = entry;
  };
  set(VeskStateId::WalkForward, entry<StateHandler_0, VeskStateId::WalkForward>());
  set(VeskStateId::RunForward, entry<StateHandler_1, VeskStateId::RunForward>());
  set(VeskStateId::Stop, entry<StateHandler_2, VeskStateId::Stop>());
  set(VeskStateId::Pose, entry<StateHandler_4, VeskStateId::Pose>());
  set(VeskStateId::RunBack, entry<StateHandler_5, VeskStateId::RunBack>());
  set(VeskStateId::TurnRightSlow, entry<StateHandler_6, VeskStateId::TurnRightSlow>());
  set(VeskStateId::TurnLeftSlow, entry<StateHandler_7, VeskStateId::TurnLeftSlow>());
  set(VeskStateId::WalkBackward, entry<StateHandler_16, VeskStateId::WalkBackward>());
  set(VeskStateId::TurnFast, entry<StateHandler_20, VeskStateId::TurnFast>());
  set(VeskStateId::StepRight, entry<StateHandler_21, VeskStateId::StepRight>());
  set(VeskStateId::StepLeft, entry<StateHandler_22, VeskStateId::StepLeft>());
  set(VeskStateId::RollBackward, entry<StateHandler_23, VeskStateId::RollBackward>());
  set(VeskStateId::RollForward, entry<StateHandler_45, VeskStateId::RollForward>());
  // jumping, falling and sliding
  set(VeskStateId::JumpForward, entry<StateHandler_3, VeskStateId::JumpForward>());
  set(VeskStateId::FreeFall, entry<StateHandler_9, VeskStateId::FreeFall>());
  set(VeskStateId::JumpPrepare, entry<StateHandler_15, VeskStateId::JumpPrepare>());
  set(VeskStateId::SlideForward, entry<StateHandler_24, VeskStateId::SlideForward>());
  set(VeskStateId::JumpBack, entry<StateHandler_25, VeskStateId::JumpBack>());
  set(VeskStateId::JumpLeft, entry<StateHandler_26, VeskStateId::JumpLeft>());
  set(VeskStateId::JumpRight, entry<StateHandler_27, VeskStateId::JumpRight>());
  set(VeskStateId::JumpUp, entry<StateHandler_28, VeskStateId::JumpUp>());
  set(VeskStateId::FallBackward, entry<StateHandler_29, VeskStateId::FallBackward>());
  set(VeskStateId::SlideBackward, entry<StateHandler_32, VeskStateId::SlideBackward>());
  set(VeskStateId::SwandiveBegin, entry<StateHandler_52, VeskStateId::SwandiveBegin>());
  set(VeskStateId::SwandiveEnd, entry<StateHandler_53, VeskStateId::SwandiveEnd>());
  // hanging and climbing
  set(VeskStateId::Hang, entry<StateHandler_10, VeskStateId::Hang>());
  set(VeskStateId::Reach, entry<StateHandler_11, VeskStateId::Reach>());
  set(VeskStateId::Unknown12, entry<StateHandler_12, VeskStateId::Unknown12>());
  set(VeskStateId::GrabToFall, entry<StateHandler_14, VeskStateId::GrabToFall>());
  set(VeskStateId::Climbing, entry<StateHandler_19, VeskStateId::Climbing>());
  set(VeskStateId::ShimmyLeft, entry<StateHandler_30, VeskStateId::ShimmyLeft>());
  set(VeskStateId::ShimmyRight, entry<StateHandler_31, VeskStateId::ShimmyRight>());
  set(VeskStateId::Handstand, entry<StateHandler_54, VeskStateId::Handstand>());
  // swimming
  set(VeskStateId::UnderwaterStop, entry<StateHandler_13, VeskStateId::UnderwaterStop>());
  set(VeskStateId::UnderwaterForward, entry<StateHandler_17, VeskStateId::UnderwaterForward>());
  set(VeskStateId::UnderwaterInertia, entry<StateHandler_18, VeskStateId::UnderwaterInertia>());
  set(VeskStateId::OnWaterStop, entry<StateHandler_33, VeskStateId::OnWaterStop>());
  set(VeskStateId::OnWaterForward, entry<StateHandler_34, VeskStateId::OnWaterForward>());
  set(VeskStateId::UnderwaterDiving, entry<StateHandler_35, VeskStateId::UnderwaterDiving>());
  set(VeskStateId::WaterDeath, entry<StateHandler_44, VeskStateId::WaterDeath>());
  set(VeskStateId::OnWaterBackward, entry<StateHandler_47, VeskStateId::OnWaterBackward>());
  set(VeskStateId::OnWaterLeft, entry<StateHandler_48, VeskStateId::OnWaterLeft>());
  set(VeskStateId::OnWaterRight, entry<StateHandler_49, VeskStateId::OnWaterRight>());
  set(VeskStateId::OnWaterExit, entry<StateHandler_55, VeskStateId::OnWaterExit>());
  // interaction and death
  set(VeskStateId::Death, entry<StateHandler_8, VeskStateId::Death>());
  set(VeskStateId::PushablePush, entry<StateHandler_36, VeskStateId::PushablePush>());
  set(VeskStateId::PushablePull, entry<StateHandler_37, VeskStateId::PushablePull>());
  set(VeskStateId::PushableGrab, entry<StateHandler_38, VeskStateId::PushableGrab>());
  set(VeskStateId::PickUp, entry<StateHandler_39, VeskStateId::PickUp>());
  set(VeskStateId::SwitchDown, entry<StateHandler_40, VeskStateId::SwitchDown>());
  set(VeskStateId::SwitchUp, entry<StateHandler_41, VeskStateId::SwitchUp>());
  set(VeskStateId::InsertKey, entry<StateHandler_42, VeskStateId::InsertKey>());
  set(VeskStateId::InsertPuzzle, entry<StateHandler_43, VeskStateId::InsertPuzzle>());
  set(VeskStateId::BoulderDeath, entry<StateHandler_46, VeskStateId::BoulderDeath>());
  set(VeskStateId::UseMidas, entry<StateHandler_50, VeskStateId::UseMidas>());
  set(VeskStateId::MidasDeath, entry<StateHandler_51, VeskStateId::MidasDeath>());
  return table;
}();
} // namespace

namespace
{
// Looks up a state's entry, logging and throwing std::runtime_error for an id past the table or
// without a set call. create, runInput and runCollision therefore never call through a null
// pointer.
const Entry& entryOf(VeskStateId id)
{
  const auto index = static_cast<std::size_t>(id);
  if(index < factories.size() && factories[index].make != nullptr)
    return factories[index];

  // The enum name is logged when one is found; otherwise the raw index is logged.
  const char* name = EnumUtil<VeskStateId>::toString(id);
  BOOST_LOG_TRIVIAL(error) << "No state handler for state "
                           << (name != nullptr ? std::string{name} : std::to_string(index));
  BOOST_THROW_EXCEPTION(std::runtime_error("Unhandled state"));
}
} // namespace

// The same test as entryOf, without logging or throwing, for callers that must ask before using
// create or the run functions.
bool hasStateHandler(VeskStateId id) noexcept
{
  const auto index = static_cast<std::size_t>(id);
  return index < factories.size() && factories[index].make != nullptr;
}

// The caller owns the returned heap handler.
std::unique_ptr<AbstractStateHandler> AbstractStateHandler::create(VeskStateId id, VeskControl& vesk)
{
  return entryOf(id).make(vesk);
}

// Runs a state's input step on a handler made on the stack, with no allocation. The Stop handler
// also calls it to hand its input to another state's handler within the same tick.
void AbstractStateHandler::runInput(VeskStateId id, VeskControl& vesk, CollisionInfo& collisionInfo)
{
  entryOf(id).run(vesk, collisionInfo, Step::Input);
}

// Runs a state's collision step the same way; the per-tick update calls it after the animation and
// object collisions.
void AbstractStateHandler::runCollision(VeskStateId id, VeskControl& vesk, CollisionInfo& collisionInfo)
{
  entryOf(id).run(vesk, collisionInfo, Step::Collision);
}

// Checks run in priority order: death, roll, free look, which returns before any movement, then
// stepping, turning, jump, and forward or backward movement.
void StateHandler_2::handleInput(CollisionInfo& collisionInfo)
{
  if(state().health <= core::Health{0})
  {
    setGoalAnimState(VeskStateId::Death);
    return;
  }
  if(hasAction(hid::Action::Roll))
  {
    startRoll();
    return;
  }

  // Stop is the default goal; each later input branch may request another state.
  setGoalAnimState(VeskStateId::Stop);
  const auto& in = input();
  // While free look is held the player stands still and the axes turn the head instead of the
  // body: x changes yaw and z changes pitch, each by Step per tick within its bounds.
  if(hasAction(hid::Action::FreeLook))
  {
    constexpr core::Angle Step{0x16C0000};
    auto& head = members().headRotation;
    m_vesk.setCameraMode(CameraMode::FreeLook);
    constexpr core::Angle MaxYaw{0x1F490000};
    constexpr core::Angle MinPitch{static_cast<int32_t>(0xE2230000u)};
    constexpr core::Angle MaxPitch{0xFA40000};
    // Positive x adds Step to the yaw and negative x subtracts it. The result is clamped to the
    // same limit on both sides of zero.
    if(in.xMovement.current != hid::AxisMovement::Null)
      head.y = std::clamp(
        in.xMovement.current == hid::AxisMovement::Positive ? head.y + Step : head.y - Step, -MaxYaw, MaxYaw);
    // Positive z lowers the pitch value, and the pitch limits differ on each side.
    if(in.zMovement.current != hid::AxisMovement::Null)
      head.x = std::clamp(
        in.zMovement.current == hid::AxisMovement::Positive ? head.x - Step : head.x + Step, MinPitch, MaxPitch);
    // The torso copies the head, so the whole upper body turns together.
    members().torsoRotation = head;
    return;
  }
  // Leaving free look returns the camera to Chase; other camera modes stay as they are.
  if(m_vesk.getCameraMode() == CameraMode::FreeLook)
    m_vesk.setCameraMode(CameraMode::Chase);

  if(in.stepMovement.current == hid::AxisMovement::Positive)
    setGoalAnimState(VeskStateId::StepRight);
  else if(in.stepMovement.current == hid::AxisMovement::Negative)
    setGoalAnimState(VeskStateId::StepLeft);

  // Turning is set after stepping, so when both axes are held the turn is the last goal requested.
  if(in.xMovement.current == hid::AxisMovement::Positive)
    setGoalAnimState(VeskStateId::TurnRightSlow);
  else if(in.xMovement.current == hid::AxisMovement::Negative)
    setGoalAnimState(VeskStateId::TurnLeftSlow);

  // Jump returns before the forward and backward checks, so it wins over movement input.
  if(hasAction(hid::Action::Jump))
  {
    setGoalAnimState(VeskStateId::JumpPrepare);
    return;
  }

  const bool walk = hasAction(hid::Action::Walk);
  // Forward input runs the walk or run handler's own input in place of Stop. That state's
  // decisions are therefore made this tick, with the same collision info.
  if(in.zMovement.current == hid::AxisMovement::Positive)
    runInput(walk ? VeskStateId::WalkForward : VeskStateId::RunForward, m_vesk, collisionInfo);
  else if(in.zMovement.current == hid::AxisMovement::Negative)
  {
    // Backward input delegates only when walking; running backward just requests RunBack.
    if(walk)
      runInput(VeskStateId::WalkBackward, m_vesk, collisionInfo);
    else
      setGoalAnimState(VeskStateId::RunBack);
  }
}
} // namespace engine::vesk
