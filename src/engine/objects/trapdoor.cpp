/*
 * Two trapdoor kinds that move with their trigger and, in one state, act as floor and ceiling for
 * a few grid columns. Each snaps its facing to an axis, turns it into a column step, and checks
 * whether a queried position lies in its footprint. The adjust methods then overwrite the height
 * they are given. The lifting door patches two columns behind it while up; the floor door patches
 * its own column and the one ahead while down.
 */
#include "trapdoor.h"

#include "engine/skeletalmodelnode.h"
#include "renderflags.h"
#include "sectorcolumn.h"

#include <optional>

namespace engine::objects
{
namespace
{
constexpr core::AnimStateId Down{uint16_t{0}};
constexpr core::AnimStateId Up{uint16_t{1}};
constexpr core::Length Thickness{256};
// Level data aligns trapdoors with the grid; one turned further off an axis patches nothing.
constexpr core::Angle AxisMargin{0x00010000};

// The column steps from the object's column to the nearest and the farthest patched column, by its facing axis.
struct Footprint
{
  // Unit column step along the facing axis, one of dx or dz being zero.
  int32_t dx;
  int32_t dz;
  int32_t nearStep;
  int32_t farStep;
};

// Whether the position's column lies steps along (dx, dz) from the object's, for a step in [nearStep, farStep].
bool inFootprint(const ObjectState& state, const core::GenericVec<core::Length>& position, const Footprint& footprint)
{
  // Example: an object in column (10, 5) with footprint {0, -1, 1, 2} matches columns (10, 4) and
  // (10, 3) only.
  const auto here = SectorColumn::of(state.location.position);
  const auto there = SectorColumn::of(position);
  for(auto step = footprint.nearStep; step <= footprint.farStep; ++step)
  {
    if(there == SectorColumn{here.x + footprint.dx * step, here.z + footprint.dz * step})
      return true;
  }
  return false;
}

// The direction along which a column lies ahead of the object's facing.
std::optional<std::pair<int32_t, int32_t>> facingStep(core::Angle rotation)
{
  // A facing off the four axes by more than the margin yields nothing, and the door then patches
  // no column.
  const auto axis = core::axisFromAngle(rotation, AxisMargin);
  if(!axis.has_value())
    return std::nullopt;
  switch(*axis)
  {
  case core::Axis::PosZ:
    return std::pair{0, 1};
  case core::Axis::PosX:
    return std::pair{1, 0};
  case core::Axis::NegZ:
    return std::pair{0, -1};
  case core::Axis::NegX:
    return std::pair{-1, 0};
  }
  // Reached only for an axis value outside the four cases.
  return std::nullopt;
}
} // namespace

TrapDoorUp::TrapDoorUp(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
  drawOverFlushFaces(*getSkeleton());
}

TrapDoorUp::TrapDoorUp(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

TrapDoorUp::~TrapDoorUp() = default;

void TrapDoorUp::update()
{
  // The goal follows the trigger on every tick, even mid-movement.
  m_state.goalAnimState = m_state.updateActivationTimer() ? Up : Down;
  stepAnimation();
  (void)m_state.location.resolveSector();
  // The sector is resolved before the object is put in its location's room, so the door's room
  // stays in step with its moved position.
  setCurrentRoom(m_state.location.room);
}

bool TrapDoorUp::patches(const core::GenericVec<core::Length>& position) const
{
  if(m_state.currentAnimState != Up)
    return false;
  // the two columns behind it
  const auto step = facingStep(m_state.rotation.y);
  // The step is negated to reach the columns behind: facing +Z from column (10, 5), the door
  // covers (10, 4) and (10, 3).
  return step.has_value() && inFootprint(m_state, position, {-step->first, -step->second, 1, 2});
}

void TrapDoorUp::adjustFloorHeight(const core::GenericVec<core::Length>& position, core::Length& height)
{
  const auto y = m_state.location.position.y;
  // A larger y lies lower: a door at 768 and a point at 700 give a floor of 768, the door's top.
  if(y >= position.y && patches(position))
    height = y;
}

void TrapDoorUp::adjustCeilingHeight(const core::GenericVec<core::Length>& position, core::Length& height)
{
  const auto y = m_state.location.position.y;
  // The ceiling becomes the door's underside, 256 below its top.
  if(y < position.y && patches(position))
    height = y + Thickness;
}

void TrapDoorUp::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  // The render flag is applied again after loading, as after construction.
  drawOverFlushFaces(*getSkeleton());
}

TrapDoorDown::TrapDoorDown(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
  drawOverFlushFaces(*getSkeleton());
}

TrapDoorDown::TrapDoorDown(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

TrapDoorDown::~TrapDoorDown() = default;

void TrapDoorDown::update()
{
  const bool activated = m_state.updateActivationTimer();
  // The goal changes only from a settled state, so a door midway through its movement finishes it
  // before following the trigger again.
  if(activated && m_state.currentAnimState == Down)
    m_state.goalAnimState = Up;
  else if(!activated && m_state.currentAnimState == Up)
    m_state.goalAnimState = Down;
  stepAnimation();
}

bool TrapDoorDown::patches(const core::GenericVec<core::Length>& position) const
{
  if(m_state.currentAnimState != Down)
    return false;
  // its own column and the one it faces
  const auto step = facingStep(m_state.rotation.y);
  // Facing +Z from column (10, 5), the door covers (10, 5) and (10, 6).
  return step.has_value() && inFootprint(m_state, position, {step->first, step->second, 0, 1});
}

void TrapDoorDown::adjustFloorHeight(const core::GenericVec<core::Length>& position, core::Length& height)
{
  // it only ever raises the floor
  const auto y = m_state.location.position.y;
  // Example: floor at 1024, door at 768 and point at 700 give a floor of 768; with the floor
  // already at 640 it stays 640.
  if(y >= position.y && y < height && patches(position))
    height = y;
}

void TrapDoorDown::adjustCeilingHeight(const core::GenericVec<core::Length>& position, core::Length& height)
{
  // it only ever lowers the ceiling
  const auto y = m_state.location.position.y;
  // The ceiling is changed only when the current ceiling is at or above the door's height, and it
  // is then set 256 below the door.
  if(y < position.y && y >= height && patches(position))
    height = y + Thickness;
}

void TrapDoorDown::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  drawOverFlushFaces(*getSkeleton());
}
} // namespace engine::objects
