// A creature's way through the level's path-finding boxes.
#pragma once

#include "boxcontainers.h"
#include "core/elementat.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/world/box.h"
#include "serialization/quantity.h"
#include "serialization/scalars.h"
#include "serialization/sequence.h"
#include "serialization/serialization.h"
#include "serialization/vec.h"
#include "serialization/vector_element.h"

#include <boost/throw_exception.hpp>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::ai
{
// What the path finder reads of the world: the box list (which it points
// into, and which resolves box indices in savegames) and whether the
// alternate rooms are in place.
template <typename T>
concept PathFinderWorld =
  std::same_as<std::remove_cvref_t<decltype(std::declval<const T&>().getBoxes())>, std::vector<world::Box>> &&
  std::convertible_to<decltype(std::declval<const T&>().roomsAreSwapped()), bool>;

// What the path finder copies of a creature type's object information (the
// limits in length units, as plain numbers).
template <typename T>
concept PathFinderInfo =
  std::convertible_to<decltype(T::stepLimit), int32_t> && std::convertible_to<decltype(T::dropLimit), int32_t> &&
  std::convertible_to<decltype(T::flyLimit), int32_t> && std::convertible_to<decltype(T::cannotVisitBlocked), bool> &&
  std::convertible_to<decltype(T::cannotVisitBlockable), bool>;

// Leads a creature through the boxes towards a target box.
//
// A breadth-first search grows outwards from the target box over the boxes a
// creature of this kind can move between and records for every reached box
// the next box towards the target. The search is spread over ticks: each
// calculateTarget expands at most MaxExpansionsPerStep boxes, and the whole
// search state is kept between calls and in savegames. The boxes belong to
// the world; the path finder only points into the world's box list, which
// never changes size during a level run.
struct PathFinder
{
  // Boxes expanded by one search step.
  static constexpr std::size_t MaxExpansionsPerStep = 50;
  // Distance of random and steering points from a box's edges.
  static constexpr core::Length EdgeMargin{512};
  // Height of a flying creature's target points above the box floor.
  static constexpr core::Length FlyingTargetHeight{384};
  // Height above the floors walked that a flying creature keeps while steering.
  static constexpr core::Length FlyingRouteHeight{1024};

  // set-up

  // Takes the visiting flags and the limits of the creature type and makes
  // the start box the target box, with a random target point in it.
  template <PathFinderWorld TWorld, PathFinderInfo TInfo> void init(const TWorld& world, BoxPtr box, const TInfo& info)
  {
    init(world.getBoxes(), box, info.cannotVisitBlocked, info.cannotVisitBlockable, core::Length{info.stepLimit},
      core::Length{info.dropLimit}, core::Length{info.flyLimit});
  }
  void init(const std::vector<world::Box>& boxes, BoxPtr box, bool cannotVisitBlocked, bool cannotVisitBlockable,
    core::Length step, core::Length drop, core::Length fly);

  // Changes the limits (step >= 0: largest climb; drop <= 0: largest
  // descent; fly > 0: flying) and makes the box the target box. Boxes of the
  // zone are collected again when a limit changed; the search restarts only
  // when the target box changes. A null box changes nothing at all.
  template <PathFinderWorld TWorld>
  void setLimits(const TWorld& world, const world::Box* box, core::Length step, core::Length drop, core::Length fly)
  {
    setLimits(world.getBoxes(), box, step, drop, fly);
  }
  void setLimits(const std::vector<world::Box>& boxes, const world::Box* box, core::Length step, core::Length drop,
    core::Length fly);
  // The same with the current target box, which must be set.
  template <PathFinderWorld TWorld>
  void setLimits(const TWorld& world, core::Length step, core::Length drop, core::Length fly)
  {
    setLimits(world.getBoxes(), BoxPtr{m_targetBox}, step, drop, fly);
  }

  // target

  // Nothing when the box is already the target box; otherwise it becomes
  // the target box with a random target point, and the search restarts.
  // The path finder's containers must be bound to the box list (init,
  // setLimits and loading do that).
  void setTargetBox(BoxPtr box);
  // The same for a path finder that may not be set up yet (the player's
  // underwater route when the player started outside any box).
  template <PathFinderWorld TWorld> void setTargetBox(const TWorld& world, BoxPtr box)
  {
    useBoxList(world.getBoxes());
    setTargetBox(box);
  }
  // Null before the first target box is set.
  [[nodiscard]] const world::Box* getTargetBox() const noexcept
  {
    return m_targetBox;
  }
  // m_target becomes a random point of the box, EdgeMargin inside its edges
  // (for boxes at least twice that wide), on its floor (FlyingTargetHeight
  // above it when flying). The target box stays as it is.
  void setRandomSearchTarget(BoxPtr box);

  // queries

  // A random box of the creature's zone.
  [[nodiscard]] const BoxPtr& getRandomBox() const;
  // Whether the creature may enter the box; a box it may not enter for being
  // blocked (or blockable) is accepted anyway when ignoreBlocked
  // (ignoreBlockable) is set.
  [[nodiscard]] bool canVisit(const world::Box& box) const noexcept
  {
    return canVisit(box, false, false);
  }
  [[nodiscard]] bool canVisit(const world::Box& box, bool ignoreBlocked, bool ignoreBlockable) const noexcept;
  // The next box towards the target box; null for the target box itself and
  // for boxes the search has not reached.
  [[nodiscard]] const world::Box* getNextBox(BoxPtr box) const;
  // True only for boxes examined and not found to lead to the target box.
  [[nodiscard]] bool isUnreachable(BoxPtr box) const;

  // search and steering

  // One search step and the point the creature at startPos, standing in
  // startBox, steers for in this tick (written to moveTarget). True when the
  // point lies on a known route; false when the route breaks off and the
  // point is a random one in the last box walked. A target box must be set.
  template <PathFinderWorld TWorld>
  bool calculateTarget(const TWorld& world, core::GenericVec<core::Length>& moveTarget,
    const core::GenericVec<core::Length>& startPos, BoxPtr startBox)
  {
    return calculateTarget(static_cast<bool>(world.roomsAreSwapped()), moveTarget, startPos, startBox);
  }
  bool calculateTarget(bool roomsAreSwapped, core::GenericVec<core::Length>& moveTarget,
    const core::GenericVec<core::Length>& startPos, BoxPtr startBox);

  // One step of the search: at most MaxExpansionsPerStep boxes taken off
  // the queue and their neighbours examined. Zone numbers are the alternate
  // ones while the rooms are swapped.
  template <PathFinderWorld TWorld> void searchPath(const TWorld& world)
  {
    searchPath(static_cast<bool>(world.roomsAreSwapped()));
  }
  void searchPath(bool roomsAreSwapped);

  // m_boxes becomes every box of the list whose base zone number equals the
  // box's base one, or whose alternate number equals its alternate one.
  void collectBoxes(const std::vector<world::Box>& boxes, BoxPtr box);
  // The box's reachable entry becomes (old entry or flag); a box newly
  // found reachable is queued for expansion.
  void markReachable(BoxPtr box, bool flag);

  // The zone numbers (base, alternate) the current limits compare: the fly
  // zone when flying, ground zone 1 for a step of exactly a quarter sector,
  // else ground zone 2.
  [[nodiscard]] std::pair<uint32_t, uint32_t> world::Box::*zoneKind() const noexcept;

  // serialization; the context's box list resolves box references

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const;
  // Also rejects a loaded state that steering would fail or hang on: limits
  // of the wrong sign, a target point outside the target box, or a route
  // step that does not lead nearer the target box (routes could loop).
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser);
  // Throws serialization::Exception naming the first broken rule.
  void checkLoadedState() const;

  // Binds the search's containers to the box list; when they were bound to
  // another one, they are emptied and the target box is unset.
  void useBoxList(const std::vector<world::Box>& boxes);

  // the boxes of the creature's zone, the pool of getRandomBox
  std::vector<BoxPtr> m_boxes;
  // reached boxes whose neighbours are still to be examined, first in first out
  BoxQueue m_expansions;
  // true: leads to the target box; false: examined, not (yet) found to; none: not examined
  BoxTable<bool> m_reachable;
  // box-to-box steps to the target box
  BoxTable<uint64_t> m_distances;
  // the next box towards the target box, for every reached box but the target box
  BoxTable<BoxPtr> m_edges;
  // where the search starts; may be null
  const world::Box* m_targetBox = nullptr;
  // the target point, inside m_targetBox
  core::GenericVec<core::Length> m_target{};
  bool m_cannotVisitBlocked = true;
  bool m_cannotVisitBlockable = false;
  // largest climb from one box to the next, never negative
  core::Length m_step = core::QuarterSectorSize;
  // largest descent from one box to the next, never positive
  core::Length m_drop = -core::QuarterSectorSize;
  // not 0 for a flying creature
  core::Length m_fly{0};
};

namespace detail
{
// A box as its index in the context's box list: an unsigned 32-bit scalar
// tagged "box". Loading requires a box (the null value is a
// serialization::Exception) and an index inside the list (std::out_of_range
// "invalid vector subscript").
struct BoxReference
{
  BoxPtr box;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    const auto& boxes = ser.context->getBoxes();
    const auto index = core::indexOf(boxes, box.get());
    ser.tag("box");
    serialization::serialize(gsl_lite::narrow<uint32_t>(index), ser);
  }

  template <typename TContext> static BoxReference create(const serialization::Deserializer<TContext>& ser)
  {
    if(ser.isNull())
      BOOST_THROW_EXCEPTION(serialization::Exception{"expected a box, but got the null value"});
    ser.tag("box");
    uint32_t index = 0;
    serialization::deserialize(index, ser);
    return BoxReference{&core::elementAt(ser.context->getBoxes(), index)};
  }
};

template <typename T> [[nodiscard]] auto savedForm(const T& value)
{
  if constexpr(std::is_same_v<T, BoxPtr>)
    return BoxReference{value};
  else
    return value;
}

template <typename T, typename TContext> [[nodiscard]] T loadedForm(const serialization::Deserializer<TContext>& ser)
{
  if constexpr(std::is_same_v<T, BoxPtr>)
    return serialization::createValue<BoxReference>(ser).box;
  else
    return serialization::createValue<T>(ser);
}

// A map keyed by box (const when saving): a sequence tagged "map" of {key, value} maps;
// loading replaces the content, and of a repeated key the first value stays. Another form is a
// serialization::Exception.
template <typename TMap> struct BoxMap
{
  TMap* map;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser.node.set_kind(serialization::NodeKind::Seq);
    ser.tag("map");
    for(const auto& [key, value] : *map)
      ser.newChild()("key", BoxReference{key}, "value", savedForm(value));
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser) const
  {
    ser.tag("map");
    serialization::detail::requireSeq(ser.node);
    map->clear();
    serialization::detail::forEachChild(ser,
      [this](const serialization::Deserializer<TContext>& entry)
      {
        const auto& element = entry.node;
        serialization::detail::requireMap(element);
        if(element.num_children() != 2)
          BOOST_THROW_EXCEPTION(serialization::Exception{
            "expected the members key and value, but got " + std::to_string(element.num_children()) + " members"});
        const auto key = loadedForm<BoxPtr>(*entry.createMapMemberSerializer("key", true));
        map->try_emplace(key, loadedForm<typename TMap::mapped_type>(*entry.createMapMemberSerializer("value", true)));
      });
  }
};

// A vector or queue of boxes (const when saving): a sequence tagged with the container's name.
template <typename TContainer> struct BoxSequence
{
  TContainer* boxes;
  std::string_view tagName;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser.node.set_kind(serialization::NodeKind::Seq);
    ser.tag(tagName);
    for(const auto& box : *boxes)
      BoxReference{box}.serialize(ser.newChild());
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser) const
  {
    ser.tag(tagName);
    serialization::detail::requireSeq(ser.node);
    boxes->clear();
    serialization::detail::forEachChild(ser, [this](const serialization::Deserializer<TContext>& element)
      { boxes->emplace_back(loadedForm<BoxPtr>(element)); });
  }
};

// Both are aggregates; not every compiler deduces an aggregate's arguments by itself.
template <typename TMap> BoxMap(TMap*) -> BoxMap<TMap>;
template <typename TContainer> BoxSequence(TContainer*, std::string_view) -> BoxSequence<TContainer>;
} // namespace detail

template <typename TContext> void PathFinder::serialize(const serialization::Serializer<TContext>& ser) const
{
  ser("edges", detail::BoxMap{&m_edges}, "boxes", detail::BoxSequence{&m_boxes, "vector"}, "expansions",
    detail::BoxSequence{&m_expansions, "deque"}, "distances", detail::BoxMap{&m_distances}, "reachable",
    detail::BoxMap{&m_reachable}, "cannotVisitBlockable", m_cannotVisitBlockable, "cannotVisitBlocked",
    m_cannotVisitBlocked, "step", m_step, "drop", m_drop, "fly", m_fly, "targetBox",
    serialization::VectorElement{ser.context->getBoxes(), m_targetBox}, "target", m_target);
}

template <typename TContext> void PathFinder::deserialize(const serialization::Deserializer<TContext>& ser)
{
  useBoxList(ser.context->getBoxes());
  ser("edges", detail::BoxMap{&m_edges}, "boxes", detail::BoxSequence{&m_boxes, "vector"}, "expansions",
    detail::BoxSequence{&m_expansions, "deque"}, "distances", detail::BoxMap{&m_distances}, "reachable",
    detail::BoxMap{&m_reachable}, "cannotVisitBlockable", m_cannotVisitBlockable, "cannotVisitBlocked",
    m_cannotVisitBlocked, "step", m_step, "drop", m_drop, "fly", m_fly, "targetBox",
    serialization::VectorElement{ser.context->getBoxes(), m_targetBox}, "target", m_target);
  checkLoadedState();
}
} // namespace engine::ai
