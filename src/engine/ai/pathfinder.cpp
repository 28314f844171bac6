#include "pathfinder.h"

#include "util/helpers.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <sstream>
#include <stdexcept>

namespace engine::ai
{
using namespace core::literals;

namespace
{
using Vec = core::GenericVec<core::Length>;
using Interval = core::Interval<core::Length>;

// The search's own maps hold an entry for every queued box; a missing one
// means inconsistent loaded data.
template <typename TMap> auto& checkedAt(TMap& map, BoxPtr box)
{
  const auto it = map.find(box);
  if(it == map.end())
    BOOST_THROW_EXCEPTION(std::out_of_range{"invalid unordered_map<K, T> key"});
  return it->second;
}

// The open directions of a walk, one bit each.
enum Direction : uint8_t
{
  NegX = 1,
  PosX = 2,
  NegZ = 4,
  PosZ = 8,
  AllDirections = NegX | PosX | NegZ | PosZ,
};

// A random coordinate of the interval, EdgeMargin inside its bounds for
// intervals at least twice that wide.
core::Length randomInside(const Interval& interval)
{
  return interval.min + PathFinder::EdgeMargin + util::rand15(interval.max - interval.min - 2 * PathFinder::EdgeMargin);
}

// The value moved EdgeMargin inside the interval's bounds when nearer to them.
core::Length clampInside(core::Length value, const Interval& interval)
{
  if(value < interval.min + PathFinder::EdgeMargin)
    return interval.min + PathFinder::EdgeMargin;
  if(value > interval.max - PathFinder::EdgeMargin)
    return interval.max - PathFinder::EdgeMargin;
  return value;
}

// One horizontal axis of the walk and the other one across it: coordinates,
// box intervals, corridor slots (0 x, 1 z) and direction bits.
struct Axis
{
  core::Length Vec::*along;
  core::Length Vec::*across;
  Interval world::Box::*alongInterval;
  Interval world::Box::*acrossInterval;
  std::size_t alongCorridor;
  std::size_t acrossCorridor;
  uint8_t negative;
  uint8_t positive;
};
constexpr Axis ZAxis{&Vec::z, &Vec::x, &world::Box::zInterval, &world::Box::xInterval, 1, 0, NegZ, PosZ};
constexpr Axis XAxis{&Vec::x, &Vec::z, &world::Box::xInterval, &world::Box::zInterval, 0, 1, NegX, PosX};

// The walk along the recorded edges from the creature's box (see
// calculateTarget). Nothing of it outlives one call.
class Walk
{
public:
  Walk(const PathFinder& pathFinder, const Vec& start) noexcept
      : m_pathFinder{pathFinder}, m_start{start}, m_target{start}
  {
  }

  // Follows the edges from the start box; true when the target lies on a
  // known route.
  bool run(BoxPtr startBox)
  {
    const world::Box* box = startBox.get();
    while(true)
    {
      const auto floor = m_pathFinder.m_fly != 0_len ? box->floor - PathFinder::FlyingRouteHeight : box->floor;
      m_target.y = std::min(m_target.y, floor);

      if(box->contains(m_start))
      {
        m_corridor[0] = box->xInterval;
        m_corridor[1] = box->zInterval;
      }
      else if(!followAxis(*box, ZAxis) || !followAxis(*box, XAxis))
      {
        // the route bends here
        return true;
      }

      if(box == m_pathFinder.m_targetBox)
      {
        finishAtTarget(*box);
        return true;
      }

      const auto next = m_pathFinder.getNextBox(BoxPtr{box});
      if(next == nullptr || !m_pathFinder.canVisit(*next))
      {
        finishInLastBox(*box);
        return false;
      }
      box = next;
    }
  }

  [[nodiscard]] const Vec& target() const noexcept
  {
    return m_target;
  }

private:
  [[nodiscard]] bool holdsAxis(const Axis& axis) const noexcept
  {
    return (m_directions & (axis.negative | axis.positive)) != 0;
  }

  // Steps the walk into the box along one axis when the start lies outside
  // the box on that axis. False when the box does not lie straight ahead in
  // an open direction: the target then goes to the corridor's edge, and the
  // walk stops.
  bool followAxis(const world::Box& box, const Axis& axis)
  {
    const auto& alongInterval = box.*axis.alongInterval;
    const auto& acrossInterval = box.*axis.acrossInterval;
    const auto start = m_start.*axis.along;
    if(alongInterval.contains(start))
      return true;

    const bool positive = start < alongInterval.min;
    const auto direction = positive ? axis.positive : axis.negative;
    auto& targetAlong = m_target.*axis.along;
    if((m_directions & direction) != 0 && acrossInterval.contains(m_start.*axis.across))
    {
      // straight ahead: go on along this direction and narrow the corridor
      targetAlong = positive ? std::max(targetAlong, alongInterval.max - PathFinder::EdgeMargin)
                             : std::min(targetAlong, alongInterval.min + PathFinder::EdgeMargin);
      auto& across = m_corridor[axis.acrossCorridor];
      across.min = std::max(across.min, acrossInterval.min);
      across.max = std::min(across.max, acrossInterval.max);
      m_directions = direction;
      return true;
    }
    if(m_directions == direction)
      return true;

    const auto& alongCorridor = m_corridor[axis.alongCorridor];
    targetAlong = positive ? alongCorridor.max - PathFinder::EdgeMargin : alongCorridor.min + PathFinder::EdgeMargin;
    if(m_directions == AllDirections)
    {
      // the box lies diagonally (only the z axis, taken first, can get
      // here with no direction chosen): head for the corridor's corner on
      // its side
      const auto& acrossCorridor = m_corridor[axis.acrossCorridor];
      const auto startAcross = m_start.*axis.across;
      auto& targetAcross = m_target.*axis.across;
      if(startAcross < acrossInterval.min)
        targetAcross = acrossCorridor.max - PathFinder::EdgeMargin;
      else if(startAcross > acrossInterval.max)
        targetAcross = acrossCorridor.min + PathFinder::EdgeMargin;
    }
    return false;
  }

  void finishAtTarget(const world::Box& box)
  {
    const auto& point = m_pathFinder.m_target;
    m_target.z = holdsAxis(ZAxis) ? point.z : clampInside(m_target.z, box.zInterval);
    gsl_Assert(box.zInterval.contains(m_target.z));
    m_target.x = holdsAxis(XAxis) ? point.x : clampInside(m_target.x, box.xInterval);
    gsl_Assert(box.xInterval.contains(m_target.x));
    m_target.y = point.y;
  }

  void finishInLastBox(const world::Box& box)
  {
    m_target.z = holdsAxis(ZAxis) ? randomInside(box.zInterval) : clampInside(m_target.z, box.zInterval);
    gsl_Assert(box.zInterval.contains(m_target.z));
    m_target.x = holdsAxis(XAxis) ? randomInside(box.xInterval) : clampInside(m_target.x, box.xInterval);
    gsl_Assert(box.xInterval.contains(m_target.x));
    m_target.y = m_pathFinder.m_fly != 0_len ? box.floor - PathFinder::FlyingTargetHeight : box.floor;
  }

  const PathFinder& m_pathFinder;
  const Vec m_start;
  Vec m_target;
  uint8_t m_directions = AllDirections;
  // x and z ranges the walk can move in without leaving the boxes walked
  Interval m_corridor[2]{};
};
} // namespace

void PathFinder::init(const std::vector<world::Box>& boxes, BoxPtr box, bool cannotVisitBlocked,
  bool cannotVisitBlockable, core::Length step, core::Length drop, core::Length fly)
{
  m_cannotVisitBlockable = cannotVisitBlockable;
  m_cannotVisitBlocked = cannotVisitBlocked;
  useBoxList(boxes);
  collectBoxes(boxes, box);
  setLimits(boxes, box.get(), step, drop, fly);
}

void PathFinder::setLimits(
  const std::vector<world::Box>& boxes, const world::Box* box, core::Length step, core::Length drop, core::Length fly)
{
  gsl_Expects(step >= 0_len);
  gsl_Expects(drop <= 0_len);
  gsl_Expects(fly >= 0_len);
  if(box == nullptr)
    return;

  useBoxList(boxes);
  const bool changed = step != m_step || drop != m_drop || fly != m_fly;
  m_step = step;
  m_drop = drop;
  m_fly = fly;
  if(changed)
    collectBoxes(boxes, BoxPtr{box});
  setTargetBox(BoxPtr{box});
}

void PathFinder::setTargetBox(BoxPtr box)
{
  if(box.get() == m_targetBox)
    return;

  m_targetBox = box.get();
  setRandomSearchTarget(box);
  m_expansions.clear();
  m_expansions.emplace_back(box);
  m_distances.clear();
  m_distances.try_emplace(box, 0);
  m_reachable.clear();
  m_reachable.try_emplace(box, true);
  m_edges.clear();
}

void PathFinder::useBoxList(const std::vector<world::Box>& boxes)
{
  if(m_reachable.isBoundTo(boxes))
    return;
  // a search over another list means nothing here
  m_targetBox = nullptr;
  m_expansions.bind(boxes);
  m_reachable.bind(boxes);
  m_distances.bind(boxes);
  m_edges.bind(boxes);
}

void PathFinder::setRandomSearchTarget(BoxPtr box)
{
  m_target.x = randomInside(box->xInterval);
  m_target.z = randomInside(box->zInterval);
  m_target.y = m_fly != 0_len ? box->floor - FlyingTargetHeight : box->floor;
}

const BoxPtr& PathFinder::getRandomBox() const
{
  gsl_Expects(!m_boxes.empty());
  return m_boxes[util::rand15(m_boxes.size())];
}

bool PathFinder::canVisit(const world::Box& box, bool ignoreBlocked, bool ignoreBlockable) const noexcept
{
  if(m_cannotVisitBlocked && box.blocked)
    return ignoreBlocked;
  if(m_cannotVisitBlockable && box.blockable)
    return ignoreBlockable;
  return true;
}

const world::Box* PathFinder::getNextBox(BoxPtr box) const
{
  const auto it = m_edges.find(box);
  return it == m_edges.end() ? nullptr : it->second.get();
}

bool PathFinder::isUnreachable(BoxPtr box) const
{
  const auto it = m_reachable.find(box);
  return it != m_reachable.end() && !it->second;
}

bool PathFinder::calculateTarget(bool roomsAreSwapped, core::GenericVec<core::Length>& moveTarget,
  const core::GenericVec<core::Length>& startPos, BoxPtr startBox)
{
  gsl_Expects(m_targetBox != nullptr);
  gsl_Expects(m_targetBox->xInterval.contains(m_target.x));
  gsl_Expects(m_targetBox->zInterval.contains(m_target.z));
  gsl_Expects(startBox->xInterval.contains(startPos.x));
  gsl_Expects(startBox->zInterval.contains(startPos.z));

  searchPath(roomsAreSwapped);

  Walk walk{*this, startPos};
  const bool onRoute = walk.run(startBox);
  moveTarget = walk.target();
  return onRoute;
}

void PathFinder::searchPath(bool roomsAreSwapped)
{
  const auto kind = zoneKind();
  const auto zoneOf = [kind, roomsAreSwapped](const world::Box& box)
  {
    return roomsAreSwapped ? (box.*kind).second : (box.*kind).first;
  };

  for(std::size_t i = 0; i < MaxExpansionsPerStep && !m_expansions.empty(); ++i)
  {
    const auto current = m_expansions.front();
    m_expansions.pop_front();
    static_cast<void>(checkedAt(m_reachable, current));
    const auto zone = zoneOf(*current);
    const auto nextDistance = checkedAt(m_distances, current) + 1;

    for(const auto& neighbour : current->overlaps)
    {
      if(neighbour == current)
        continue;
      if(zoneOf(*neighbour) != zone)
      {
        markReachable(neighbour, false);
        continue;
      }

      // moving from the neighbour to current climbs -heightDiff or descends heightDiff
      const auto heightDiff = current->floor - neighbour->floor;
      if(heightDiff < -m_step || heightDiff > -m_drop)
      {
        markReachable(neighbour, false);
        continue;
      }

      if(const auto it = m_reachable.find(neighbour); it != m_reachable.end() && it->second)
      {
        // already on a route: take this one when it is shorter
        auto& distance = checkedAt(m_distances, neighbour);
        if(nextDistance < distance)
        {
          distance = nextDistance;
          m_edges.insert_or_assign(neighbour, current);
          m_expansions.emplace_back(neighbour);
        }
        continue;
      }

      const bool ok = canVisit(*neighbour);
      if(ok)
      {
        m_edges.insert_or_assign(neighbour, current);
        m_distances.insert_or_assign(neighbour, nextDistance);
      }
      markReachable(neighbour, ok);
    }
  }
}

void PathFinder::collectBoxes(const std::vector<world::Box>& boxes, BoxPtr box)
{
  const auto kind = zoneKind();
  const auto [base, alternate] = box.get()->*kind;
  m_boxes.clear();
  for(const auto& candidate : boxes)
  {
    if((candidate.*kind).first == base || (candidate.*kind).second == alternate)
      m_boxes.emplace_back(&candidate);
  }
}

void PathFinder::markReachable(BoxPtr box, bool flag)
{
  auto& entry = m_reachable[box];
  entry = entry || flag;
  if(flag && !m_expansions.contains(box))
    m_expansions.emplace_back(box);
}

void PathFinder::checkLoadedState() const
{
  const auto fail = [](const auto&... parts)
  {
    std::ostringstream message;
    (message << ... << parts);
    BOOST_THROW_EXCEPTION(serialization::Exception{message.str()});
  };
  if(m_step < 0_len || m_drop > 0_len || m_fly < 0_len)
    fail("Path finder limits out of range: step ", m_step, ", drop ", m_drop, ", fly ", m_fly);
  // every edge leads to a box nearer the target box, so routes end
  for(const auto& [box, next] : m_edges)
  {
    const auto from = m_distances.find(box);
    const auto to = m_distances.find(next);
    if(from == m_distances.end() || to == m_distances.end())
      fail("Path finder route step without distance");
    if(from->second <= to->second)
      fail("Path finder route step from distance ", from->second, " to distance ", to->second,
        " does not lead nearer the target box");
  }
  if(m_targetBox != nullptr && !m_targetBox->contains(m_target))
    fail("Path finder target ", m_target, " lies outside its target box (x ", m_targetBox->xInterval, ", z ",
      m_targetBox->zInterval, ")");
}

std::pair<uint32_t, uint32_t> world::Box::*PathFinder::zoneKind() const noexcept
{
  if(m_fly != 0_len)
    return &world::Box::flyZone;
  return m_step == core::QuarterSectorSize ? &world::Box::groundZone1 : &world::Box::groundZone2;
}
} // namespace engine::ai
