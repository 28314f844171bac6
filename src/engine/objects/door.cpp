#include "door.h"

#include "engine/collisioninfo.h"
#include "engine/objectmanager.h"
#include "engine/skeletalmodelnode.h"
#include "engine/world.h"
#include "engine/world/box.h"
#include "engine/world/room.h"
#include "levelobjecthelpers.h"
#include "renderflags.h"
#include "serialization/vec.h"
#include "serialization/vector_element.h"

#include <algorithm>
#include <vector>

namespace engine::objects
{
namespace
{
constexpr core::AnimStateId Shut{uint16_t{0}};
constexpr core::AnimStateId Open{uint16_t{1}};
constexpr core::Length WallHeight{-0x7F00};

// The room's sector under the position, or null.
const world::Sector* findSector(const world::Room& room, const core::GenericVec<core::Length>& position)
{
  return room.getSectorByIndex(
    (position.x - room.position.x) / core::SectorSize, (position.z - room.position.z) / core::SectorSize);
}

// The live sector (the world's own record) of the room under the position, or null.
world::Sector* findLiveSector(
  world::LevelRecords& records, const world::Room& room, const core::GenericVec<core::Length>& position)
{
  const auto* sector = findSector(room, position);
  return sector != nullptr ? &records.getMutableSector(*sector) : nullptr;
}

// One sector against the door's facing.
core::GenericVec<core::Length> wingsPositionOf(const ObjectState& state)
{
  auto position = state.location.position;
  switch(core::axisFromAngle(state.rotation.y))
  {
  case core::Axis::PosZ:
    position.z -= core::SectorSize;
    break;
  case core::Axis::PosX:
    position.x -= core::SectorSize;
    break;
  case core::Axis::NegZ:
    position.z += core::SectorSize;
    break;
  case core::Axis::NegX:
    position.x += core::SectorSize;
    break;
  }
  return position;
}

// The room record built at the place in the room vector. Swapping rooms exchanges whole records, and a savegame
// taken while they were swapped is loaded with them exchanged, so the record built at a place may now stand at its
// alternate's place; it keeps its physical id, which is the index of the place it was built at.
const world::Room& roomBuiltAt(const std::vector<world::Room>& rooms, const world::Room& place)
{
  const auto index = static_cast<std::size_t>(&place - rooms.data());
  const auto built = std::ranges::find(rooms, index, &world::Room::physicalId);
  gsl_Assert(built != rooms.end());
  return *built;
}

void setBlocked(world::LevelRecords& records, const world::Box* box, bool blocked)
{
  if(box != nullptr)
    records.getMutableBox(*box).blocked = blocked;
}
} // namespace

world::Sector Door::Info::makeWallSector()
{
  world::Sector sector;
  sector.floorHeight = WallHeight;
  sector.ceilingHeight = WallHeight;
  return sector;
}

void Door::Info::init(
  world::LevelRecords& records, const world::Room& room, const core::GenericVec<core::Length>& position)
{
  wingsSector = findLiveSector(records, room, position);
  gsl_Assert(wingsSector != nullptr);
  originalSector = *wingsSector;

  const world::Sector* boxSector = wingsSector;
  if(wingsSector->boundaryRoom != nullptr)
  {
    // the box of the sector beyond the portal; levels always have that sector, else the wings sector's box serves
    if(const auto* beyond = findSector(*wingsSector->boundaryRoom, position); beyond != nullptr)
      boxSector = beyond;
  }
  box = boxSector->box != nullptr && boxSector->box->blockable ? boxSector->box : nullptr;
}

void Door::Info::close(world::LevelRecords& records)
{
  if(wingsSector == nullptr)
    return;
  *wingsSector = makeWallSector();
  setBlocked(records, box, true);
}

void Door::Info::open(world::LevelRecords& records)
{
  if(wingsSector == nullptr)
    return;
  *wingsSector = originalSector;
  setBlocked(records, box, false);
}

void Door::Info::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ser("originalSector", originalSector, "box", serialization::VectorElement{ser.context->getBoxes(), box});
}

void Door::Info::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  wingsSector = nullptr;
  ser("originalSector", originalSector, "box", serialization::VectorElement{ser.context->getBoxes(), box});
}

Door::Door(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}, m_wingsPosition{wingsPositionOf(m_state)}
{
  auto& records = getLevel(*world);
  m_info.init(records, *room, m_wingsPosition);
  if(room->alternateRoom != nullptr)
    m_alternateInfo.init(records, *room->alternateRoom, m_wingsPosition);
  // read before the sector becomes a wall
  const auto* boundaryRoom = m_info.wingsSector->boundaryRoom;
  m_info.close(records);
  m_alternateInfo.close(records);

  if(boundaryRoom != nullptr)
  {
    const auto& position = m_state.location.position;
    m_target.init(records, *boundaryRoom, position);
    gsl_Assert(m_target.wingsSector != nullptr);
    if(boundaryRoom->alternateRoom != nullptr)
      m_alternateTarget.init(records, *boundaryRoom->alternateRoom, position);
    m_target.close(records);
    m_alternateTarget.close(records);
  }

  drawOverFlushFaces(*getSkeleton());
}

Door::Door(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location) : ModelObject{world, location}
{
}

Door::~Door() = default;

void Door::openAll()
{
  auto& records = getLevel(getWorld());
  m_info.open(records);
  m_target.open(records);
  m_alternateInfo.open(records);
  m_alternateTarget.open(records);
}

void Door::closeAll()
{
  auto& records = getLevel(getWorld());
  m_info.close(records);
  m_target.close(records);
  m_alternateInfo.close(records);
  m_alternateTarget.close(records);
}

void Door::update()
{
  if(m_state.updateActivationTimer())
  {
    if(m_state.currentAnimState == Shut)
      m_state.goalAnimState = Open;
    else
      openAll();
  }
  else
  {
    if(m_state.currentAnimState == Open)
      m_state.goalAnimState = Shut;
    else
      closeAll();
  }

  // animation commands never move a door
  const auto location = m_state.location;
  stepAnimation();
  m_state.location = location;
  setCurrentRoom(location.room);
}

void Door::collide(CollisionInfo& collisionInfo)
{
  const auto& vesk = dynamic_cast<const ModelObject&>(getWorld().getObjectManager().getVesk());
  if(!isNear(vesk, collisionInfo.collisionRadius) || !collideBoneSpheres(vesk))
    return;
  if(!collisionInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableObjectPush))
    return;
  const bool moving = m_state.goalAnimState != m_state.currentAnimState;
  pushVeskOut(collisionInfo, moving && collisionInfo.hasPolicy(CollisionInfo::PolicyFlags::EnableHitReaction), true);
}

void Door::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ModelObject::serialize(ser);
  ser("info", m_info, "alternateInfo", m_alternateInfo, "target", m_target, "alternateTarget", m_alternateTarget,
    "wingsPosition", m_wingsPosition);
}

void Door::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  ser("info", m_info, "alternateInfo", m_alternateInfo, "target", m_target, "alternateTarget", m_alternateTarget,
    "wingsPosition", m_wingsPosition);
  drawOverFlushFaces(*getSkeleton());

  ser.lazy(
    [this](const serialization::Deserializer<ObjectWorld>&)
    {
      // Each info finds the sector it was made from: the one in the room record built at its place, wherever the
      // rooms' swaps have taken that record since.
      auto& records = getLevel(getWorld());
      const auto& rooms = getWorld().getRooms();
      const auto bind = [&records, &rooms](
                          Info& info, const world::Room& place, const core::GenericVec<core::Length>& position)
      {
        info.wingsSector = findLiveSector(records, roomBuiltAt(rooms, place), position);
      };
      const auto& room = *m_state.location.room;
      bind(m_info, room, m_wingsPosition);
      if(room.alternateRoom != nullptr)
        bind(m_alternateInfo, *room.alternateRoom, m_wingsPosition);
      // the live sector is a wall while the door is shut: the saved copy knows the room beyond
      if(const auto* beyond = m_info.originalSector.boundaryRoom; beyond != nullptr)
      {
        const auto& position = m_state.location.position;
        bind(m_target, *beyond, position);
        if(beyond->alternateRoom != nullptr)
          bind(m_alternateTarget, *beyond->alternateRoom, position);
      }
    });
}
} // namespace engine::objects
