// The handler factory and the input of the Stop state, which hands on to the walking and running states.
#include "abstractstatehandler.h"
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
using Factory = std::unique_ptr<AbstractStateHandler> (*)(VeskControl&);

template <typename T, VeskStateId Id> std::unique_ptr<AbstractStateHandler> make(VeskControl& vesk)
{
  if constexpr(std::is_constructible_v<T, VeskControl&, VeskStateId>)
    return std::make_unique<T>(vesk, Id);
  else
    return std::make_unique<T>(vesk);
}

// The states the state machine serves, 0 to 55, each with its handler.
constexpr std::size_t HandledStates = 56;
constexpr auto factories = []()
{
  std::array<Factory, HandledStates> table{};
  const auto set = [&table](VeskStateId id, Factory factory)
  {
    table[static_cast<std::size_t>(id)] = factory;
  };
  set(VeskStateId::WalkForward, &make<StateHandler_0, VeskStateId::WalkForward>);
  set(VeskStateId::RunForward, &make<StateHandler_1, VeskStateId::RunForward>);
  set(VeskStateId::Stop, &make<StateHandler_2, VeskStateId::Stop>);
  set(VeskStateId::Pose, &make<StateHandler_4, VeskStateId::Pose>);
  set(VeskStateId::RunBack, &make<StateHandler_5, VeskStateId::RunBack>);
  set(VeskStateId::TurnRightSlow, &make<StateHandler_6, VeskStateId::TurnRightSlow>);
  set(VeskStateId::TurnLeftSlow, &make<StateHandler_7, VeskStateId::TurnLeftSlow>);
  set(VeskStateId::WalkBackward, &make<StateHandler_16, VeskStateId::WalkBackward>);
  set(VeskStateId::TurnFast, &make<StateHandler_20, VeskStateId::TurnFast>);
  set(VeskStateId::StepRight, &make<StateHandler_21, VeskStateId::StepRight>);
  set(VeskStateId::StepLeft, &make<StateHandler_22, VeskStateId::StepLeft>);
  set(VeskStateId::RollBackward, &make<StateHandler_23, VeskStateId::RollBackward>);
  set(VeskStateId::RollForward, &make<StateHandler_45, VeskStateId::RollForward>);
  // jumping, falling and sliding
  set(VeskStateId::JumpForward, &make<StateHandler_3, VeskStateId::JumpForward>);
  set(VeskStateId::FreeFall, &make<StateHandler_9, VeskStateId::FreeFall>);
  set(VeskStateId::JumpPrepare, &make<StateHandler_15, VeskStateId::JumpPrepare>);
  set(VeskStateId::SlideForward, &make<StateHandler_24, VeskStateId::SlideForward>);
  set(VeskStateId::JumpBack, &make<StateHandler_25, VeskStateId::JumpBack>);
  set(VeskStateId::JumpLeft, &make<StateHandler_26, VeskStateId::JumpLeft>);
  set(VeskStateId::JumpRight, &make<StateHandler_27, VeskStateId::JumpRight>);
  set(VeskStateId::JumpUp, &make<StateHandler_28, VeskStateId::JumpUp>);
  set(VeskStateId::FallBackward, &make<StateHandler_29, VeskStateId::FallBackward>);
  set(VeskStateId::SlideBackward, &make<StateHandler_32, VeskStateId::SlideBackward>);
  set(VeskStateId::SwandiveBegin, &make<StateHandler_52, VeskStateId::SwandiveBegin>);
  set(VeskStateId::SwandiveEnd, &make<StateHandler_53, VeskStateId::SwandiveEnd>);
  // hanging and climbing
  set(VeskStateId::Hang, &make<StateHandler_10, VeskStateId::Hang>);
  set(VeskStateId::Reach, &make<StateHandler_11, VeskStateId::Reach>);
  set(VeskStateId::Unknown12, &make<StateHandler_12, VeskStateId::Unknown12>);
  set(VeskStateId::GrabToFall, &make<StateHandler_14, VeskStateId::GrabToFall>);
  set(VeskStateId::Climbing, &make<StateHandler_19, VeskStateId::Climbing>);
  set(VeskStateId::ShimmyLeft, &make<StateHandler_30, VeskStateId::ShimmyLeft>);
  set(VeskStateId::ShimmyRight, &make<StateHandler_31, VeskStateId::ShimmyRight>);
  set(VeskStateId::Handstand, &make<StateHandler_54, VeskStateId::Handstand>);
  // swimming
  set(VeskStateId::UnderwaterStop, &make<StateHandler_13, VeskStateId::UnderwaterStop>);
  set(VeskStateId::UnderwaterForward, &make<StateHandler_17, VeskStateId::UnderwaterForward>);
  set(VeskStateId::UnderwaterInertia, &make<StateHandler_18, VeskStateId::UnderwaterInertia>);
  set(VeskStateId::OnWaterStop, &make<StateHandler_33, VeskStateId::OnWaterStop>);
  set(VeskStateId::OnWaterForward, &make<StateHandler_34, VeskStateId::OnWaterForward>);
  set(VeskStateId::UnderwaterDiving, &make<StateHandler_35, VeskStateId::UnderwaterDiving>);
  set(VeskStateId::WaterDeath, &make<StateHandler_44, VeskStateId::WaterDeath>);
  set(VeskStateId::OnWaterBackward, &make<StateHandler_47, VeskStateId::OnWaterBackward>);
  set(VeskStateId::OnWaterLeft, &make<StateHandler_48, VeskStateId::OnWaterLeft>);
  set(VeskStateId::OnWaterRight, &make<StateHandler_49, VeskStateId::OnWaterRight>);
  set(VeskStateId::OnWaterExit, &make<StateHandler_55, VeskStateId::OnWaterExit>);
  // interaction and death
  set(VeskStateId::Death, &make<StateHandler_8, VeskStateId::Death>);
  set(VeskStateId::PushablePush, &make<StateHandler_36, VeskStateId::PushablePush>);
  set(VeskStateId::PushablePull, &make<StateHandler_37, VeskStateId::PushablePull>);
  set(VeskStateId::PushableGrab, &make<StateHandler_38, VeskStateId::PushableGrab>);
  set(VeskStateId::PickUp, &make<StateHandler_39, VeskStateId::PickUp>);
  set(VeskStateId::SwitchDown, &make<StateHandler_40, VeskStateId::SwitchDown>);
  set(VeskStateId::SwitchUp, &make<StateHandler_41, VeskStateId::SwitchUp>);
  set(VeskStateId::InsertKey, &make<StateHandler_42, VeskStateId::InsertKey>);
  set(VeskStateId::InsertPuzzle, &make<StateHandler_43, VeskStateId::InsertPuzzle>);
  set(VeskStateId::BoulderDeath, &make<StateHandler_46, VeskStateId::BoulderDeath>);
  set(VeskStateId::UseMidas, &make<StateHandler_50, VeskStateId::UseMidas>);
  set(VeskStateId::MidasDeath, &make<StateHandler_51, VeskStateId::MidasDeath>);
  return table;
}();
} // namespace

std::unique_ptr<AbstractStateHandler> AbstractStateHandler::create(VeskStateId id, VeskControl& vesk)
{
  const auto index = static_cast<std::size_t>(id);
  if(index < factories.size() && factories[index] != nullptr)
    return factories[index](vesk);

  const char* name = EnumUtil<VeskStateId>::toString(id);
  BOOST_LOG_TRIVIAL(error) << "No state handler for state "
                           << (name != nullptr ? std::string{name} : std::to_string(index));
  BOOST_THROW_EXCEPTION(std::runtime_error("Unhandled state"));
}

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

  setGoalAnimState(VeskStateId::Stop);
  const auto& in = input();
  if(hasAction(hid::Action::FreeLook))
  {
    constexpr core::Angle Step{0x16C0000};
    auto& head = members().headRotation;
    m_vesk.setCameraMode(CameraMode::FreeLook);
    constexpr core::Angle MaxYaw{0x1F490000};
    constexpr core::Angle MinPitch{static_cast<int32_t>(0xE2230000u)};
    constexpr core::Angle MaxPitch{0xFA40000};
    if(in.xMovement.current != hid::AxisMovement::Null)
      head.y = std::clamp(
        in.xMovement.current == hid::AxisMovement::Positive ? head.y + Step : head.y - Step, -MaxYaw, MaxYaw);
    if(in.zMovement.current != hid::AxisMovement::Null)
      head.x = std::clamp(
        in.zMovement.current == hid::AxisMovement::Positive ? head.x - Step : head.x + Step, MinPitch, MaxPitch);
    members().torsoRotation = head;
    return;
  }
  if(m_vesk.getCameraMode() == CameraMode::FreeLook)
    m_vesk.setCameraMode(CameraMode::Chase);

  if(in.stepMovement.current == hid::AxisMovement::Positive)
    setGoalAnimState(VeskStateId::StepRight);
  else if(in.stepMovement.current == hid::AxisMovement::Negative)
    setGoalAnimState(VeskStateId::StepLeft);

  if(in.xMovement.current == hid::AxisMovement::Positive)
    setGoalAnimState(VeskStateId::TurnRightSlow);
  else if(in.xMovement.current == hid::AxisMovement::Negative)
    setGoalAnimState(VeskStateId::TurnLeftSlow);

  if(hasAction(hid::Action::Jump))
  {
    setGoalAnimState(VeskStateId::JumpPrepare);
    return;
  }

  const bool walk = hasAction(hid::Action::Walk);
  if(in.zMovement.current == hid::AxisMovement::Positive)
    create(walk ? VeskStateId::WalkForward : VeskStateId::RunForward, m_vesk)->handleInput(collisionInfo);
  else if(in.zMovement.current == hid::AxisMovement::Negative)
  {
    if(walk)
      create(VeskStateId::WalkBackward, m_vesk)->handleInput(collisionInfo);
    else
      setGoalAnimState(VeskStateId::RunBack);
  }
}
} // namespace engine::vesk
