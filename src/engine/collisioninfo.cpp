/*
 * Probes the floor and ceiling around the player before a move and turns them into a collision
 * type and a corrective shift. probeHeights is the entry point. It resets the result, reads the
 * floor slant and the mid probe, then probes the front point and its two front corners, where the
 * policy flags can turn steep slopes or death floors into walls or pits. It then tests static
 * meshes in nearby rooms and finally classifies the terrain. probePushedPosition runs the same
 * probe along the direction of a push and, when nothing collides, makes the pushed position the
 * new initialPosition. Heights are distances from the player's feet and head, with y growing
 * downwards.
 */
#include "collisioninfo.h"

#include "engine/floordata/floordata.h"
#include "engine/world/room.h"
#include "engine/world/sector.h"
#include "engine/world/worldgeometry.h"
#include "util/helpers.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace engine
{
namespace
{
using Vec = core::GenericVec<core::Length>;
using CollisionType = CollisionInfo::CollisionType;
using PolicyFlags = CollisionInfo::PolicyFlags;

// The rooms around the player as an ordered set (by room identity), built without allocating.
class NearbyRooms
{
public:
  // Holds at most nine rooms: the player's own room plus the rooms reached by four corner probes
  // at foot level and four at head level (dy of -height), so the fixed array cannot overflow. Each
  // probe starts in the player's room, and its room is read after resolveSector has run.
  NearbyRooms(const Vec& position, core::Length reach, core::Length height, const CollisionWorld& world)
  {
    const auto veskLocation = world.getVeskLocation();
    add(veskLocation.room);
    for(const auto dy : {core::Length{0}, -height})
      for(const auto& [dz, dx] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}})
      {
        Location probe{veskLocation.room, Vec{position.x + reach * dx, position.y + dy, position.z + reach * dz}};
        static_cast<void>(probe.resolveSector());
        add(probe.room);
      }
  }

  [[nodiscard]] auto begin() const noexcept
  {
    return m_rooms.begin();
  }
  [[nodiscard]] auto end() const noexcept
  {
    return m_rooms.begin() + m_count;
  }

private:
  // Insertion into the sorted prefix: lower_bound finds the slot, a room already present returns
  // early, and copy_backward shifts the tail up one place before writing. Example: adding B to {A,
  // C} with A<B<C gives {A, B, C}.
  void add(const world::Room* room)
  {
    const auto last = m_rooms.begin() + m_count;
    const auto it = std::lower_bound(m_rooms.begin(), last, room);
    if(it != last && *it == room)
      return;
    std::copy_backward(it, last, last + 1);
    *it = room;
    ++m_count;
  }

  std::array<const world::Room*, 9> m_rooms{};
  std::size_t m_count = 0;
};

[[nodiscard]] bool isSteep(const world::HeightResult& height) noexcept
{
  return height.slope == world::SlopeKind::Steep;
}

// Death means the floor data at the height's trigger starts with a Death chunk; a height without a
// trigger is never death.
[[nodiscard]] bool isDeath(const world::HeightResult& height) noexcept
{
  return height.trigger != nullptr &&
         floordata::FloorDataChunk{*height.trigger}.is(floordata::FloorDataChunkType::Death);
}

// The heights at the location turned into distances relative to a player of the height at y.
[[nodiscard]] VerticalDistances probeDistances(
  Location location, core::Length y, core::Length height, const CollisionWorld& world)
{
  // The floor becomes the floor minus the feet's y and the ceiling becomes the ceiling minus the
  // head's y (y - height); NoHeight passes through unchanged. Example: y 1000, height 762, floor
  // 1000 and ceiling 0 give floor 0 and ceiling -238, so a negative ceiling means headroom and a
  // positive one means a ceiling below the head.
  const auto sector = location.resolveSector();
  VerticalDistances result{
    world.getFloorHeight(sector, location.position), world.getCeilingHeight(sector, location.position)};
  if(result.floor.height != NoHeight)
    result.floor.height -= y;
  if(result.ceiling.height != NoHeight)
    result.ceiling.height = result.ceiling.height - y + height;
  return result;
}

[[nodiscard]] bool isBadFloor(const VerticalDistances& probe, const CollisionInfo& info) noexcept
{
  // A floor distance outside [badNegativeDistance, badPositiveDistance] is either a step up that
  // is too high or a drop that is too deep.
  return probe.floor.height < info.badNegativeDistance || probe.floor.height > info.badPositiveDistance;
}

[[nodiscard]] bool isZAxis(core::Axis axis) noexcept
{
  return axis == core::Axis::PosZ || axis == core::Axis::NegZ;
}
} // namespace

// Returns the offset that moves c just across the sector line towards ref's sector, or 0 when both
// lie in the same sector. m is c modulo 1024, counted upwards for negatives as well (c -100 gives
// 924). Example: c 2100 gives m 52; a ref in a lower sector yields -53, putting c at 2047, and a
// ref in a higher sector yields 973, putting c at 3073.
core::Length shiftToSectorBoundary(core::Length c, core::Length ref) noexcept
{
  const auto sectorOf = [](core::Length v)
  {
    return v.get() / core::SectorSize.get();
  };
  if(sectorOf(c) == sectorOf(ref))
    return core::Length{0};
  const auto m = c.get() >= 0 ? c.get() % 1024 : 1024 - (-c.get()) % 1024;
  if(sectorOf(ref) < sectorOf(c))
    return core::Length{-(m + 1)};
  return core::Length{1025 - m};
}

// Turns the mesh's collision box to the axis that axisFromAngle gives for its rotation, then moves
// it to the mesh's position. PosZ keeps the box unchanged. For PosX, the box's z range becomes x,
// and its x range, negated and swapped so that min stays below max, becomes z.
core::BoundingBox getStaticMeshCollisionBox(const world::RoomStaticMesh& mesh)
{
  const auto& b = mesh.staticMesh->collisionBox;
  core::BoundingBox result{b};
  switch(core::axisFromAngle(mesh.rotation))
  {
  case core::Axis::PosZ:
    break;
  case core::Axis::PosX:
    result.x = {b.z.min, b.z.max};
    result.z = {-b.x.max, -b.x.min};
    break;
  case core::Axis::NegZ:
    result.x = {-b.x.max, -b.x.min};
    result.z = {-b.z.max, -b.z.min};
    break;
  case core::Axis::NegX:
    result.x = {-b.z.max, -b.z.min};
    result.z = {b.x.min, b.x.max};
    break;
  }
  result.x = {result.x.min + mesh.position.x, result.x.max + mesh.position.x};
  result.y = {result.y.min + mesh.position.y, result.y.max + mesh.position.y};
  result.z = {result.z.min + mesh.position.z, result.z.max + mesh.position.z};
  return result;
}

// Returns (0, 0) when the position is more than 512 above the bottom sector's floor, when that
// sector has no floor data, or when its first chunk is not a floor slant. Otherwise the word after
// the chunk header holds the x slant in its low byte and the z slant in its high byte, each read
// as signed.
std::pair<int8_t, int8_t> getFloorSlant(gsl_lite::not_null<const world::Sector*> sector, const Vec& position)
{
  const auto bottom = world::detail::bottomSector(sector, position);
  if(position.y + core::Length{512} < bottom->floorHeight || bottom->floorData == nullptr)
    return {0, 0};
  if(!floordata::FloorDataChunk{bottom->floorData[0]}.is(floordata::FloorDataChunkType::FloorSlant))
    return {0, 0};
  const auto word = bottom->floorData[1];
  return {static_cast<int8_t>(word & 0xffu), static_cast<int8_t>(word >> 8u)};
}

// Builds the three probe points from the collision radius r and its sine and cosine parts at the
// facing angle, with the signs chosen by the facing axis.
CollisionInfo::ProbeOffsets CollisionInfo::getProbeOffsets() const
{
  const auto r = collisionRadius;
  const auto f = util::sin(r, facingAngle);
  const auto g = util::cos(r, facingAngle);
  switch(facingAxis)
  {
  case core::Axis::PosZ:
    return {f, r, -r, r, r, r};
  case core::Axis::PosX:
    return {r, g, r, r, r, -r};
  case core::Axis::NegZ:
    return {f, -r, r, -r, -r, -r};
  case core::Axis::NegX:
    return {-r, g, -r, -r, -r, r};
  }
  return {};
}

void CollisionInfo::probeHeights(const Vec& position, const CollisionWorld& world, core::Length height)
{
  // Resets the result before any probe, so a call that finds no collision leaves None and a zero
  // shift.
  collisionType = CollisionType::None;
  shift = {};
  facingAxis = core::axisFromAngle(facingAngle);

  const auto veskLocation = world.getVeskLocation();
  // The probe location starts 160 above the head, so the sector is resolved from above the player;
  // the distances are still measured against position.y.
  Location location{veskLocation.room, Vec{position.x, position.y - height - core::Length{160}, position.z}};
  const auto sector = location.resolveSector();
  // The slant is read at the new x and z but at the player's stored y, which getFloorSlant
  // compares with the floor.
  std::tie(floorSlantX, floorSlantZ) = getFloorSlant(sector, Vec{position.x, veskLocation.position.y, position.z});

  const auto offsets = getProbeOffsets();
  mid = probeDistances(location, position.y, height, world);

  // Applies the policy flags to the ahead probes only: a steep rise (negative floor) becomes
  // WallDistance under SlopesAreWalls, and a drop becomes PitDistance when it is steep under
  // SlopesArePits, or otherwise a death floor under LavaIsPit.
  const auto probeAhead = [&](core::Length dx, core::Length dz)
  {
    auto result = probeDistances(
      Location{location.room, Vec{location.position.x + dx, location.position.y, location.position.z + dz}}, position.y,
      height, world);
    auto& floor = result.floor;
    if(hasPolicy(PolicyFlags::SlopesAreWalls) && isSteep(floor) && floor.height < core::Length{0})
      floor.height = WallDistance;
    else if(floor.height > core::Length{0})
    {
      if(hasPolicy(PolicyFlags::SlopesArePits) && isSteep(floor))
        floor.height = PitDistance;
      else if(hasPolicy(PolicyFlags::LavaIsPit) && isDeath(floor))
        floor.height = PitDistance;
    }
    return result;
  };
  front = probeAhead(offsets.frontX, offsets.frontZ);
  frontLeft = probeAhead(offsets.frontLeftX, offsets.frontLeftZ);
  frontRight = probeAhead(offsets.frontRightX, offsets.frontRightZ);

  // Static meshes are tested before classify, so every field that classify writes replaces the
  // mesh result.
  checkStaticMeshCollisions(position, height, world);
  classify(position, offsets);
}

// Probes the move from initialPosition to position with fixed limits: a rise of more than 384 or a
// ceiling below the head (distance above 0) blocks, and the drop limit is AnyDrop. The facing
// follows the move only during the probe and is restored afterwards. Returns true on collision and
// keeps initialPosition; otherwise the position becomes the new initialPosition.
bool CollisionInfo::probePushedPosition(const Vec& position, const CollisionWorld& world)
{
  badNegativeDistance = core::Length{-384};
  badPositiveDistance = AnyDrop;
  badCeilingDistance = core::Length{0};
  const auto keptFacing = facingAngle;
  facingAngle = core::angleFromAtan(position.x - initialPosition.x, position.z - initialPosition.z);
  probeHeights(position, world, core::Length{762});
  facingAngle = keptFacing;
  if(collisionType != CollisionType::None)
    return true;
  initialPosition = position;
  return false;
}

void CollisionInfo::classify(const Vec& position, const ProbeOffsets& offsets)
{
  // restore is the shift that puts the player back at initialPosition.
  const auto restore = initialPosition - position;
  if(mid.floor.height == NoHeight)
  {
    collisionType = CollisionType::Front;
    shift = restore;
    return;
  }
  // Floor distance minus ceiling distance of at most 0 means the gap is no taller than the player;
  // for example floor 0 and ceiling 10 give -10.
  if(mid.floor.height - mid.ceiling.height <= core::Length{0})
  {
    collisionType = CollisionType::Clamp;
    shift = restore;
    return;
  }
  // A ceiling at or below the head pushes down by its distance but does not return, so the front
  // and side tests below can still override the type.
  if(mid.ceiling.height >= core::Length{0})
  {
    collisionType = CollisionType::Top;
    shift.y = mid.ceiling.height;
  }

  const bool alongZ = isZAxis(facingAxis);
  // Moves the axis along the facing back across the sector line from the front probe and restores
  // the other axis.
  if(isBadFloor(front, *this) || front.ceiling.height > badCeilingDistance)
  {
    collisionType = CollisionType::Front;
    if(alongZ)
    {
      shift.x = restore.x;
      shift.z = shiftToSectorBoundary(position.z + offsets.frontZ, position.z);
    }
    else
    {
      shift.x = shiftToSectorBoundary(position.x + offsets.frontX, position.x);
      shift.z = restore.z;
    }
    return;
  }
  if(front.ceiling.height == badCeilingDistance)
  {
    collisionType = CollisionType::TopFront;
    shift = restore;
    return;
  }

  // The side cases change only the cross axis, moving it to the sector line between the side probe
  // and the front probe.
  const auto sideShift = [&](core::Length sideX, core::Length sideZ)
  {
    if(alongZ)
      shift.x = shiftToSectorBoundary(position.x + sideX, position.x + offsets.frontX);
    else
      shift.z = shiftToSectorBoundary(position.z + sideZ, position.z + offsets.frontZ);
  };
  if(isBadFloor(frontLeft, *this))
  {
    collisionType = CollisionType::Left;
    sideShift(offsets.frontLeftX, offsets.frontLeftZ);
    return;
  }
  if(isBadFloor(frontRight, *this))
  {
    collisionType = CollisionType::Right;
    sideShift(offsets.frontRightX, offsets.frontRightZ);
  }
}

bool CollisionInfo::checkStaticMeshCollisions(const Vec& position, core::Length height, const CollisionWorld& world)
{
  // Rooms are gathered 50 beyond the radius and the height. The player's box spans plus or minus
  // the radius in x and z and runs from position.y - height to position.y; strict comparisons mean
  // touching faces do not collide, and the first overlapping mesh ends the search.
  const NearbyRooms rooms{position, collisionRadius + core::Length{50}, height + core::Length{50}, world};
  hasStaticMeshCollision = false;
  const auto r = collisionRadius;
  for(const auto* room : rooms)
  {
    for(const auto& mesh : room->staticMeshes)
    {
      if(mesh.staticMesh->doNotCollide)
        continue;
      const auto box = getStaticMeshCollisionBox(mesh);
      if(box.x.min < position.x + r && position.x - r < box.x.max && box.y.min < position.y &&
         position.y - height < box.y.max && box.z.min < position.z + r && position.z - r < box.z.max)
      {
        pushOutOfBox(position, box);
        return true;
      }
    }
  }
  return false;
}

// If the push across the facing exceeds the radius, the hit counts as Front: the cross axis
// returns to initialPosition and the push along the facing stays. Otherwise it is a side hit: the
// push along the facing is dropped, and the sign of the cross push selects Left or Right for each
// axis.
void CollisionInfo::pushOutOfBox(const Vec& position, const core::BoundingBox& box)
{
  const auto r = collisionRadius;
  shift.x = selectPushDistance(position.x + r - box.x.min, box.x.max - (position.x - r));
  shift.z = selectPushDistance(position.z + r - box.z.min, box.z.max - (position.z - r));

  const auto across = isZAxis(facingAxis) ? shift.x : shift.z;
  if(qs::abs(across) > r)
  {
    collisionType = CollisionType::Front;
    if(isZAxis(facingAxis))
      shift.x = initialPosition.x - position.x;
    else
      shift.z = initialPosition.z - position.z;
  }
  else
  {
    const bool positive = across > core::Length{0};
    switch(facingAxis)
    {
    case core::Axis::PosZ:
      shift.z = core::Length{0};
      collisionType = positive ? CollisionType::Left : CollisionType::Right;
      break;
    case core::Axis::PosX:
      shift.x = core::Length{0};
      collisionType = positive ? CollisionType::Right : CollisionType::Left;
      break;
    case core::Axis::NegZ:
      shift.z = core::Length{0};
      collisionType = positive ? CollisionType::Right : CollisionType::Left;
      break;
    case core::Axis::NegX:
      shift.x = core::Length{0};
      collisionType = across <= core::Length{0} ? CollisionType::Right : CollisionType::Left;
      break;
    }
  }
  hasStaticMeshCollision = true;
}
} // namespace engine
