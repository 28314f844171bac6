/*
 * Exercises the box-graph path finder against a small in-memory world made of sector-sized boxes.
 * TestWorld supplies the box list and room-swap flag the finder reads, and Info supplies a
 * creature type's step, drop and fly limits and its visiting flags. Most tests set a finder up
 * through initialised, step searchPath until the expansion queue drains (searchAll), then compare
 * the reachable, distance and edge tables and the next-box answers with hand-worked routes. Other
 * tests cover the queue and box-keyed table containers, calculateTarget, random targets, limit
 * changes, and YAML savegame round trips and load errors. failedContract and failureOf turn
 * contract failures and thrown errors into strings by reading the fatal log lines captured during
 * the call. Boxes link to each other through raw pointers into TestWorld::boxes, so all boxes are
 * added before any linking or finder set-up.
 */
#include "engine/ai/pathfinder.h"
#include "engine/script/objectinfo.h"
#include "serialization/yamldocument.h"
#include "support/allocationcount.h"
#include "support/logcapture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace engine::ai;
using engine::world::Box;
using namespace core::literals;

namespace
{
using Vec = core::GenericVec<core::Length>;
using Zone = std::pair<uint32_t, uint32_t>;

// A stand-in for the world: its box list and room state.
struct TestWorld
{
  // The list the finder indexes; overlaps, box() results and the finder's tables all point into
  // it, so adding a box after they are taken can leave them dangling when the vector reallocates.
  std::vector<Box> boxes;
  // Returned by roomsAreSwapped; per SearchComparesBaseOrAlternateZonesByRoomState, the search
  // then compares the second number of each zone pair instead of the first.
  bool swapped = false;

  [[nodiscard]] const std::vector<Box>& getBoxes() const
  {
    return boxes;
  }
  [[nodiscard]] bool roomsAreSwapped() const
  {
    return swapped;
  }

  [[nodiscard]] BoxPtr box(std::size_t index) const
  {
    // at() throws std::out_of_range for an index past the end instead of forming a pointer outside
    // the vector.
    return &boxes.at(index);
  }

  // Appends a box of whole sectors: sector column x0, row z0, xs by zs sectors.
  std::size_t add(int x0, int z0, int xs, int zs, int32_t floor = 0, Zone zone = {1, 1})
  {
    Box b;
    // Sectors are 1024 units wide and intervals are inclusive, so x0 = 2, xs = 4 gives [2048,
    // 6143].
    b.xInterval = {core::Length{x0 * 1024}, core::Length{(x0 + xs) * 1024 - 1}};
    b.zInterval = {core::Length{z0 * 1024}, core::Length{(z0 + zs) * 1024 - 1}};
    b.floor = core::Length{floor};
    // All three zone kinds get the same pair, so by default every box shares each zone with the
    // others; tests then override just the kind they vary.
    b.flyZone = b.groundZone1 = b.groundZone2 = zone;
    boxes.emplace_back(b);
    return boxes.size() - 1;
  }

  // Call once every box is added: the overlaps point into the final vector.
  void link(std::size_t from, std::initializer_list<std::size_t> to)
  {
    // One-way: only the overlap list of from grows; linkBoth adds both directions.
    for(const auto i : to)
      boxes.at(from).overlaps.emplace_back(&boxes.at(i));
  }
  void linkBoth(std::size_t a, std::size_t b)
  {
    link(a, {b});
    link(b, {a});
  }
};

// A creature type's path-finding fields.
struct Info
{
  // These defaults equal a default-constructed PathFinder's limits and flags, as DefaultState
  // checks.
  int32_t stepLimit = 256;
  int32_t dropLimit = -256;
  int32_t flyLimit = 0;
  bool cannotVisitBlocked = true;
  bool cannotVisitBlockable = false;
};

// the game flow's object information is what creatures are set up from
static_assert(PathFinderInfo<engine::script::ObjectInfo>);
// Checked at compile time, so a change to either concept or to these test types shows up as a
// build error here.
static_assert(PathFinderInfo<Info>);
static_assert(PathFinderWorld<TestWorld>);

// n single-sector boxes in a row along +z, each overlapping its neighbours.
TestWorld row(int n)
{
  TestWorld world;
  for(int i = 0; i < n; ++i)
    world.add(0, i, 1, 1);
  // Linking starts only after the last add, because linkBoth stores pointers into the vector.
  for(int i = 1; i < n; ++i)
    world.linkBoth(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(i));
  return world;
}

// The queued boxes, front first.
std::vector<BoxPtr> queued(const PathFinder& pf)
{
  // Copies the finder's queue front to back so it can be compared with a vector.
  return {pf.m_expansions.begin(), pf.m_expansions.end()};
}

// The entries of a search table by box.
template <typename T> std::map<const Box*, T> entries(const BoxTable<T>& table)
{
  // An ordered map keyed by raw pointer gives EXPECT_EQ a fixed order and printable values.
  std::map<const Box*, T> result;
  for(const auto& [box, value] : table)
    result.emplace(box.get(), value);
  return result;
}

// Runs the search until its queue is empty.
void searchAll(PathFinder& pf, const TestWorld& world)
{
  // The cap of 1000 calls keeps a search that never drains from hanging the test; at 50 expansions
  // per call it is far above the 120 boxes of the largest world here, and the assertion then
  // reports the stuck queue.
  for(int i = 0; i < 1000 && !pf.m_expansions.empty(); ++i)
    pf.searchPath(world);
  ASSERT_TRUE(pf.m_expansions.empty());
}

// The expression of the contract that the call fails, or "<no failure>".
template <typename F> std::string failedContract(F&& call)
{
  // The capture exists before the call so the fatal lines logged alongside the failure are
  // recorded.
  const testsupport::LogCapture log;
  try
  {
    call();
  }
  catch(const gsl_lite::fail_fast&)
  {
    for(const auto& message : log.messages(boost::log::trivial::fatal))
    {
      // Only a message that starts with the marker counts (pos == 0); substr(15) drops the 15
      // characters of "  - expression " and leaves the expression text.
      if(const auto pos = message.find("  - expression "); pos == 0)
        return message.substr(15);
    }
    // A fail_fast with no expression line is still told apart from a call that succeeded.
    return "<no expression logged>";
  }
  return "<no failure>";
}

// Catches any std::exception and returns its what() followed by every fatal log line, one per
// line, so callers can search either the thrown text or logged details; "<no error>" when nothing
// throws.
template <typename F> std::string failureOf(F&& call)
{
  const testsupport::LogCapture log;
  try
  {
    call();
  }
  catch(const std::exception& e)
  {
    // what() comes first so prefix checks such as substr(0, 31) see the exception text.
    std::string text = e.what();
    for(const auto& message : log.messages(boost::log::trivial::fatal))
      text += "\n" + message;
    return text;
  }
  return "<no error>";
}

std::filesystem::path tempFile()
{
  // Each test gets its own folder named by suite and test, created on demand; the file itself is
  // left for the writer.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // the process id too: several runs of the suite may share the temporary folder
  const auto dir = std::filesystem::temp_directory_path() / "qe-ai" / info->test_suite_name() /
                   (std::string{info->name()} + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / "doc.yaml";
}

// Writes the finder through the serialization document with the world as context, then reads the
// file back as raw bytes so tests can inspect and edit the exact saved text, where boxes appear as
// tagged indices.
std::string saveYaml(TestWorld& world, const PathFinder& pf)
{
  const auto path = tempFile();
  serialization::YAMLDocument<false> doc{path};
  doc.serialize("doc", &world, pf);
  doc.write();
  std::ifstream in{path, std::ios::binary};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void loadYaml(TestWorld& world, const std::string& yaml, PathFinder& pf)
{
  // Parses from text, with no file, and deserializes into the given finder with the same world as
  // context; errors escape as exceptions for failureOf to catch.
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  doc.deserialize("doc", &world, pf);
}

// Replaces the first occurrence only; a missing pattern records a non-fatal failure naming it and
// leaves the text unchanged, so a case whose pattern no longer matches still fails visibly.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  const auto pos = text.find(from);
  EXPECT_NE(pos, std::string::npos) << from;
  if(pos != std::string::npos)
    text.replace(pos, from.size(), to);
  return text;
}

// A path finder at rest in box 0 of the world, as a creature's set-up leaves it.
PathFinder initialised(const TestWorld& world, const Info& info = {}, std::size_t box = 0)
{
  // Returned by value; its tables point at boxes of world, so world has to outlive it and must not
  // grow.
  PathFinder pf;
  pf.init(world, world.box(box), info);
  return pf;
}
} // namespace

TEST(PathFinder, DefaultState)
{
  const PathFinder pf;
  // A fresh finder has no target box, empty tables and Info's default limits and flags.
  EXPECT_EQ(pf.getTargetBox(), nullptr);
  EXPECT_TRUE(pf.m_cannotVisitBlocked);
  EXPECT_FALSE(pf.m_cannotVisitBlockable);
  EXPECT_EQ(pf.m_step, 256_len);
  EXPECT_EQ(pf.m_drop, -256_len);
  EXPECT_EQ(pf.m_fly, 0_len);
  EXPECT_EQ(pf.m_target, Vec{});
  EXPECT_TRUE(pf.m_boxes.empty() && pf.m_expansions.empty() && pf.m_reachable.empty() && pf.m_distances.empty() &&
              pf.m_edges.empty());
}

TEST(PathFinder, InitTakesTheTypeInfoAndStartsTheSearchAtTheStartBox)
{
  TestWorld world;
  // Box 1 sits in zone {2, 2}, so collecting for box 0 keeps boxes 0 and 2 only; box 0 spans three
  // by three sectors with floor 100.
  world.add(0, 0, 3, 3, 100, {1, 1});
  world.add(3, 0, 1, 1, 0, {2, 2});
  world.add(4, 0, 1, 1, 0, {1, 1});

  // Step 512, drop -1024, no flying, blocked boxes allowed, blockable ones refused.
  const auto pf = initialised(world, Info{512, -1024, 0, false, true});
  EXPECT_FALSE(pf.m_cannotVisitBlocked);
  EXPECT_TRUE(pf.m_cannotVisitBlockable);
  EXPECT_EQ(pf.m_step, 512_len);
  EXPECT_EQ(pf.m_drop, -1024_len);
  EXPECT_EQ(pf.getTargetBox(), &world.boxes[0]);
  EXPECT_EQ(pf.m_boxes, (std::vector<BoxPtr>{world.box(0), world.box(2)}));
  // Init makes the start box the search root: queued, reachable at distance 0, and with no edge of
  // its own.
  EXPECT_EQ(queued(pf), std::vector<BoxPtr>{world.box(0)});
  EXPECT_EQ(entries(pf.m_reachable), (std::map<const Box*, bool>{{&world.boxes[0], true}}));
  EXPECT_EQ(entries(pf.m_distances), (std::map<const Box*, uint64_t>{{&world.boxes[0], 0}}));
  EXPECT_TRUE(pf.m_edges.empty());
  // The target point is placed inside box 0 at its floor height of 100.
  EXPECT_TRUE(world.boxes[0].contains(pf.m_target));
  EXPECT_EQ(pf.m_target.y, 100_len);
}

TEST(PathFinder, ZoneKindFollowsTheLimits)
{
  struct Case
  {
    int32_t step;
    int32_t fly;
    Zone Box::*expected;
  };
  // Per these cases, any non-zero fly selects flyZone; with fly 0 a step of exactly 256 selects
  // groundZone1, and every other step, 0 and 512 included, selects groundZone2.
  const Case cases[] = {
    {256, 0, &Box::groundZone1},
    {255, 0, &Box::groundZone2},
    {512, 0, &Box::groundZone2},
    {0, 0, &Box::groundZone2},
    {256, 1, &Box::flyZone},
    {512, 16, &Box::flyZone},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " fly " << c.fly);
    // box 1 shares box 0's zone only in the expected kind; the search
    // reaches it exactly then
    auto world = row(2);
    for(auto kind : {&Box::flyZone, &Box::groundZone1, &Box::groundZone2})
      world.boxes[1].*kind = kind == c.expected ? Zone{1, 1} : Zone{2, 2};

    auto pf = initialised(world, Info{c.step, -256, c.fly});
    EXPECT_EQ(pf.zoneKind(), c.expected);
    // One search step is enough here, as a two-box world is far below the 50 expansions of a step.
    pf.searchPath(world);
    // The next box from box 1 is box 0, the target itself.
    EXPECT_EQ(pf.getNextBox(world.box(1)), &world.boxes[0]);
    EXPECT_FALSE(pf.isUnreachable(world.box(1)));
  }
}

TEST(PathFinder, SearchComparesBaseOrAlternateZonesByRoomState)
{
  struct Case
  {
    Zone neighbourZone;
    bool swapped;
    bool reached;
  };
  // Box 0 holds {1, 1}; unswapped rooms compare first numbers and swapped rooms second numbers, so
  // {1, 7} matches only unswapped and {7, 1} only swapped.
  const Case cases[] = {
    {{1, 7}, false, true},
    {{1, 7}, true, false},
    {{7, 1}, false, false},
    {{7, 1}, true, true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "zone " << c.neighbourZone.first << "/" << c.neighbourZone.second << " swapped "
                                    << c.swapped);
    auto world = row(3);
    world.boxes[1].groundZone1 = c.neighbourZone;
    world.swapped = c.swapped;
    auto pf = initialised(world);
    searchAll(pf, world);
    EXPECT_EQ(pf.isUnreachable(world.box(1)), !c.reached);
    // The next-box answer and the reachable table agree: an unreached box has neither.
    EXPECT_EQ(pf.getNextBox(world.box(1)) != nullptr, c.reached);
    // box 2 lies behind box 1
    EXPECT_EQ(pf.getNextBox(world.box(2)) != nullptr, c.reached);
    EXPECT_EQ(pf.m_reachable.contains(world.box(2)), c.reached);
  }
}

TEST(PathFinder, CollectBoxesTakesBaseOrAlternateMatches)
{
  TestWorld world;
  world.add(0, 0, 1, 1, 0, {1, 5});
  world.add(1, 0, 1, 1, 0, {1, 6});
  world.add(2, 0, 1, 1, 0, {2, 5});
  world.add(3, 0, 1, 1, 0, {2, 6});
  world.add(4, 0, 1, 1, 0, {5, 1});
  // Collecting reads only the boxes, not the room state: a box sharing either number may be reached in one of the
  // two states, and the search (above) picks the state's number.
  PathFinder pf;
  pf.collectBoxes(world.boxes, world.box(0));
  EXPECT_EQ(pf.m_boxes, (std::vector<BoxPtr>{world.box(0), world.box(1), world.box(2)}));
  // Box 3 {2, 6} matches box 1 by the second number and box 2 by the first; the list is replaced,
  // not appended to, and keeps world order.
  pf.collectBoxes(world.boxes, world.box(3));
  EXPECT_EQ(pf.m_boxes, (std::vector<BoxPtr>{world.box(1), world.box(2), world.box(3)}));
  // box 4 matches neither number of box 0 (1 and 5), though its alternate equals box 0's base
  pf.collectBoxes(world.boxes, world.box(4));
  EXPECT_EQ(pf.m_boxes, (std::vector<BoxPtr>{world.box(4)}));
}

TEST(PathFinder, SearchHonoursClimbAndDescentLimits)
{
  struct Case
  {
    Info info;
    // floor of the neighbour; the target box's floor is 0, and y grows downwards
    int32_t neighbourFloor;
    bool reached;
  };
  // In these cases box 1 is reached just when its floor minus the target's floor lies within
  // [drop, step]: defaults accept 256 and -256 but not 257 or -257, step 0 with drop -2048 refuses
  // a floor of 1, and a fly limit of 1 still refuses 300.
  const Case cases[] = {
    {{}, 0, true},
    {{}, 256, true}, // climbs exactly the step
    {{}, 257, false},
    {{}, -256, true}, // descends exactly the drop
    {{}, -257, false},
    {{1024, -256}, 1024, true},
    {{1024, -256}, -512, false},
    {{0, -2048}, 1, false},
    {{0, -2048}, -2048, true},
    {{0, 0}, 0, true},
    {{256, -256, 1}, 256, true},
    {{256, -256, 1}, 300, false},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "step " << c.info.stepLimit << " drop " << c.info.dropLimit << " fly "
                                    << c.info.flyLimit << " floor " << c.neighbourFloor);
    auto world = row(2);
    world.boxes[1].floor = core::Length{c.neighbourFloor};
    auto pf = initialised(world, c.info);
    pf.searchPath(world);
    EXPECT_EQ(pf.isUnreachable(world.box(1)), !c.reached);
    EXPECT_EQ(pf.getNextBox(world.box(1)), c.reached ? &world.boxes[0] : nullptr);
    // An unreached box has no distance entry at all, rather than a large one.
    EXPECT_EQ(pf.m_distances.contains(world.box(1)), c.reached);
  }
}

TEST(PathFinder, CanVisitByFlagsAndIgnores)
{
  struct Case
  {
    bool cannotVisitBlocked;
    bool cannotVisitBlockable;
    bool blocked;
    bool blockable;
    bool ignoreBlocked;
    bool ignoreBlockable;
    bool expected;
  };
  // The cases fit this rule: a blocked box is refused only when cannotVisitBlocked is set and
  // ignoreBlocked is not, and its blockable flag is then not consulted; an unblocked blockable box
  // is refused only when cannotVisitBlockable is set and ignoreBlockable is not. So in the last
  // case, ignoring blocked admits the box even though blockable boxes are refused.
  const Case cases[] = {
    {true, false, false, false, false, false, true},
    {true, false, true, true, false, false, false},
    {true, false, true, true, true, false, true},
    {false, false, true, true, false, false, true},
    {false, true, false, true, false, false, false},
    {false, true, false, true, false, true, true},
    {true, true, false, true, true, false, false},
    // a blocked box answers for its blocked flag first
    {true, true, true, true, false, true, false},
    {true, true, true, true, true, false, true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.cannotVisitBlocked << c.cannotVisitBlockable << c.blocked << c.blockable
                                    << c.ignoreBlocked << c.ignoreBlockable);
    PathFinder pf;
    pf.m_cannotVisitBlocked = c.cannotVisitBlocked;
    pf.m_cannotVisitBlockable = c.cannotVisitBlockable;
    Box box;
    box.blocked = c.blocked;
    box.blockable = c.blockable;
    EXPECT_EQ(pf.canVisit(box, c.ignoreBlocked, c.ignoreBlockable), c.expected);
    // The short overload is compared only where both ignores are off, showing its defaults act as
    // false, false.
    if(!c.ignoreBlocked && !c.ignoreBlockable)
    {
      EXPECT_EQ(pf.canVisit(box), c.expected);
    }
  }
}

TEST(PathFinder, SearchLeavesOutBoxesItMayNotVisit)
{
  struct Case
  {
    bool cannotVisitBlocked;
    bool cannotVisitBlockable;
    bool blocked;
    bool blockable;
    bool reached;
  };
  // The last case is blockable but not blocked, and only blockable boxes are refused, so box 1 is
  // still reached.
  const Case cases[] = {
    {true, false, true, true, false},
    {false, false, true, true, true},
    {false, true, false, true, false},
    {true, false, false, true, true},
  };
  for(const auto& c : cases)
  {
    auto world = row(3);
    world.boxes[1].blocked = c.blocked;
    world.boxes[1].blockable = c.blockable;
    auto pf = initialised(world, Info{256, -256, 0, c.cannotVisitBlocked, c.cannotVisitBlockable});
    searchAll(pf, world);
    EXPECT_EQ(pf.isUnreachable(world.box(1)), !c.reached);
    // Box 2 is reachable only through box 1, so refusing box 1 cuts off everything behind it.
    EXPECT_EQ(pf.getNextBox(world.box(2)) != nullptr, c.reached);
  }
}

TEST(PathFinder, SearchFindsShortestRoutesAndLateReachability)
{
  // target T (0) overlaps itself, the high box H (floor 512, too high to
  // reach from T directly) and the step A (floor 256); H is reached via A
  TestWorld world;
  const auto t = world.add(0, 0, 1, 1, 0);
  const auto h = world.add(1, 0, 1, 1, 512);
  const auto a = world.add(0, 1, 1, 1, 256);
  // T's overlap with itself must not give it an edge: its next box stays null below.
  world.link(t, {t, h, a});
  world.link(a, {t, h});
  world.link(h, {t, a});

  auto pf = initialised(world);
  searchAll(pf, world);
  EXPECT_FALSE(pf.isUnreachable(world.box(h)));
  EXPECT_EQ(pf.getNextBox(world.box(h)), &world.boxes[a]);
  EXPECT_EQ(pf.getNextBox(world.box(a)), &world.boxes[t]);
  EXPECT_EQ(pf.getNextBox(world.box(t)), nullptr);
  // Distances count box steps, not height: H is two steps out, via A.
  EXPECT_EQ(entries(pf.m_distances),
    (std::map<const Box*, uint64_t>{{&world.boxes[t], 0}, {&world.boxes[a], 1}, {&world.boxes[h], 2}}));

  // a 5 x 5 grid with four-way overlaps: every edge leads one step closer
  TestWorld grid;
  for(int x = 0; x < 5; ++x)
    for(int z = 0; z < 5; ++z)
      grid.add(x, z, 1, 1);
  const auto at = [](int x, int z)
  {
    return static_cast<std::size_t>(x * 5 + z);
  };
  for(int x = 0; x < 5; ++x)
    for(int z = 0; z < 5; ++z)
    {
      if(x < 4)
        grid.linkBoth(at(x, z), at(x + 1, z));
      if(z < 4)
        grid.linkBoth(at(x, z), at(x, z + 1));
    }
  // The search starts at (2, 1), off-centre, so distances differ on each side.
  auto gridPf = initialised(grid, {}, at(2, 1));
  searchAll(gridPf, grid);
  for(int x = 0; x < 5; ++x)
    for(int z = 0; z < 5; ++z)
    {
      const auto box = grid.box(at(x, z));
      // Manhattan distance from (2, 1); for example, corner (4, 4) is 2 + 3 = 5 steps.
      const auto steps = static_cast<uint64_t>(std::abs(x - 2) + std::abs(z - 1));
      EXPECT_EQ(gridPf.m_distances.at(box), steps);
      if(steps > 0)
      {
        // Each next box is exactly one step nearer, so following getNextBox from any box reaches
        // the target in as many moves as its distance.
        EXPECT_EQ(gridPf.m_distances.at(BoxPtr{gridPf.getNextBox(box)}), steps - 1);
      }
    }
}

TEST(PathFinder, ShorterRouteReplacesARecordedEdge)
{
  auto world = row(3);
  auto pf = initialised(world);
  // box 1 recorded as reachable over a long way round through box 2
  pf.m_reachable.insert_or_assign(world.box(1), true);
  pf.m_distances.insert_or_assign(world.box(1), 7);
  pf.m_edges.insert_or_assign(world.box(1), world.box(2));

  // Expanding box 0 finds box 1 at distance 1, which beats the recorded 7, so both distance and
  // edge are overwritten although box 1 was already marked reachable.
  pf.searchPath(world);
  EXPECT_EQ(pf.m_distances.at(world.box(1)), 1u);
  EXPECT_EQ(pf.getNextBox(world.box(1)), &world.boxes[0]);
}

TEST(PathFinder, SearchOfAQueuedBoxWithoutEntryFails)
{
  auto world = row(2);
  auto pf = initialised(world);
  // The queue still holds box 0, but its reachable entry is gone, so the search's lookup throws.
  pf.m_reachable.clear();
  // Only the first 31 characters are compared, since failureOf appends logged lines after the
  // exception text.
  EXPECT_EQ(failureOf([&] { pf.searchPath(world); }).substr(0, 31), "invalid unordered_map<K, T> key");
}

TEST(PathFinder, SearchExpandsFiftyBoxesPerStep)
{
  auto world = row(120);
  auto pf = initialised(world);

  pf.searchPath(world);
  // boxes 0 to 49 expanded, 1 to 50 reached
  EXPECT_EQ(queued(pf), std::vector<BoxPtr>{world.box(50)});
  EXPECT_EQ(pf.m_reachable.size(), 51u);
  EXPECT_EQ(pf.getNextBox(world.box(50)), &world.boxes[49]);
  // Box 51 is not reached until the second call.
  EXPECT_EQ(pf.getNextBox(world.box(51)), nullptr);

  pf.searchPath(world);
  EXPECT_EQ(queued(pf), std::vector<BoxPtr>{world.box(100)});
  pf.searchPath(world);
  EXPECT_TRUE(pf.m_expansions.empty());
  // The end of the row lies 119 steps from the target box 0.
  EXPECT_EQ(pf.m_distances.at(world.box(119)), 119u);

  // an empty queue leaves everything as it is
  const auto reachable = pf.m_reachable;
  const auto edges = pf.m_edges;
  pf.searchPath(world);
  EXPECT_EQ(pf.m_reachable, reachable);
  EXPECT_EQ(pf.m_edges, edges);
}

TEST(PathFinder, SearchesStartingAgainAllocateNothingOnceGrown)
{
  // a creature chasing a player who runs to and fro along a corridor of boxes
  auto world = row(120);
  auto pf = initialised(world);
  const std::size_t targets[] = {119, 0, 60, 119, 7};
  for(const auto target : targets)
  {
    pf.setTargetBox(world.box(target));
    searchAll(pf, world);
  }

  // The first pass grows every table and the queue to its largest size; the second, with the same
  // targets in the same order, must then make no heap allocation at all.
  const auto allocations = testsupport::allocationCount();
  for(const auto target : targets)
  {
    pf.setTargetBox(world.box(target));
    searchAll(pf, world);
    EXPECT_EQ(pf.m_reachable.size(), 120u);
    // The far end is box 119 for target 0 and box 0 otherwise, whose distance equals the target's
    // index.
    EXPECT_EQ(pf.m_distances.at(world.box(target == 0 ? 119 : 0)), target == 0 ? 119u : target);
  }
  EXPECT_EQ(testsupport::allocationCount(), allocations);
}

TEST(PathFinder, QueueKeepsItsOrderWhileReusingItsPlaces)
{
  const auto world = row(40);
  BoxQueue queue;
  queue.bind(world.boxes);
  std::size_t next = 0;
  std::size_t expected = 0;
  // two in, one out: the taken places at the front are reused once the storage is full
  for(int round = 0; round < 30; ++round)
  {
    // next reaches 60 over a 40-box list, so the modulo wraps and boxes 0 to 19 are queued again
    // after the first 30 pops took them.
    queue.emplace_back(world.box(next++ % 40));
    queue.emplace_back(world.box(next++ % 40));
    ASSERT_EQ(queue.front(), world.box(expected++ % 40));
    queue.pop_front();
    // Size tracks pushes minus pops even while the storage wraps.
    ASSERT_EQ(queue.size(), next - expected);
  }
  // boxes 30 to 39 and 0 to 19 are queued, box 20 to 29 are not
  const std::vector<BoxPtr> rest(queue.begin(), queue.end());
  ASSERT_EQ(rest.size(), 30u);
  for(std::size_t i = 0; i < rest.size(); ++i)
    EXPECT_EQ(rest[i], world.box((expected + i) % 40));
  for(std::size_t box = 0; box < 40; ++box)
    EXPECT_EQ(queue.contains(world.box(box)), box < 20 || box >= 30) << box;

  // a box queued twice is queued until both are taken
  queue.clear();
  EXPECT_FALSE(queue.contains(world.box(0)));
  queue.emplace_back(world.box(5));
  queue.emplace_back(world.box(5));
  queue.pop_front();
  EXPECT_TRUE(queue.contains(world.box(5)));
  queue.pop_front();
  EXPECT_FALSE(queue.contains(world.box(5)));
  // After the last pop the queue compares equal to a default-constructed one.
  EXPECT_EQ(queue, BoxQueue{});
}

TEST(PathFinder, ContainersTakeOnlyBoxesOfTheirList)
{
  const auto world = row(3);
  const auto other = row(3);
  BoxTable<bool> table;
  // before binding, nothing is found and nothing can be added
  EXPECT_FALSE(table.contains(world.box(0)));
  // Unbound, the table has no id for any box, so try_emplace fails its id contract.
  EXPECT_EQ(failedContract([&] { table.try_emplace(world.box(0), true); }), "id.has_value()");

  table.bind(world.boxes);
  table.try_emplace(world.box(2), true);
  EXPECT_TRUE(table.contains(world.box(2)));
  // A box at the same index of another list counts as a different box: not found, and adding it
  // fails the same contract.
  EXPECT_FALSE(table.contains(other.box(2)));
  EXPECT_EQ(table.find(other.box(2)), table.end());
  EXPECT_EQ(failedContract([&] { table.try_emplace(other.box(1), true); }), "id.has_value()");
  // binding again to the same list keeps the entries, to another one empties the table
  table.bind(world.boxes);
  EXPECT_EQ(table.size(), 1u);
  table.bind(other.boxes);
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.contains(world.box(2)));
}

TEST(PathFinder, TargetBoxOfARouteNotSetUpYet)
{
  // the player's underwater route, when the player started outside any box, is first set by a current
  auto world = row(3);
  PathFinder route;
  // The overload taking the world sets the target box on a finder that init never set up, and the
  // search then runs from it.
  route.setTargetBox(world, world.box(2));
  EXPECT_EQ(route.getTargetBox(), &world.boxes[2]);
  searchAll(route, world);
  EXPECT_EQ(route.getNextBox(world.box(0)), &world.boxes[1]);

  // set up again over another level's boxes: the search there starts afresh
  const auto other = row(2);
  // Init over another world rebinds the tables, so the earlier world's boxes have no route
  // afterwards.
  route.init(other, other.box(1), Info{});
  EXPECT_EQ(route.getTargetBox(), &other.boxes[1]);
  EXPECT_EQ(queued(route), std::vector<BoxPtr>{other.box(1)});
  EXPECT_EQ(entries(route.m_reachable), (std::map<const Box*, bool>{{&other.boxes[1], true}}));
  EXPECT_EQ(route.getNextBox(world.box(0)), nullptr);
}

TEST(PathFinder, CreatureWandersUntilTheSearchReachesItsBox)
{
  auto world = row(120);
  auto pf = initialised(world);
  const Vec start{500_len, 0_len, core::Length{119 * 1024 + 500}};
  Vec target;
  // Box 119 is 119 steps from the target, and the results false, false, then true fit one 50-box
  // search step per call: boxes up to 50, then 100, then all are reached.
  EXPECT_FALSE(pf.calculateTarget(world, target, start, world.box(119)));
  EXPECT_FALSE(pf.calculateTarget(world, target, start, world.box(119)));
  EXPECT_TRUE(pf.calculateTarget(world, target, start, world.box(119)));
  // straight down the row to the target point
  EXPECT_EQ(target, pf.m_target);
}

TEST(PathFinder, SetLimits)
{
  TestWorld world;
  world.add(0, 0, 1, 1, 0, {1, 1});
  world.add(1, 0, 1, 1, 0, {1, 1});
  world.add(2, 0, 1, 1, 0, {1, 1});
  world.boxes[2].groundZone2 = {2, 2};
  // Box 2 has no overlap, so it counts only in the collected zone list, never in the search.
  world.linkBoth(0, 1);

  // contracts come first, before the null-box check
  PathFinder fresh;
  // The negative step fails its contract even with a null box, so limits are checked first.
  EXPECT_EQ(failedContract([&] { fresh.setLimits(world, nullptr, -1_len, 0_len, 0_len); }), "step >= 0_len");
  EXPECT_EQ(failedContract([&] { fresh.setLimits(world, nullptr, 0_len, 1_len, 0_len); }), "drop <= 0_len");
  EXPECT_EQ(failedContract([&] { fresh.setLimits(world, nullptr, 0_len, 0_len, -1_len); }), "fly >= 0_len");
  // The overload without a box uses the current target box, which a fresh finder does not have.
  EXPECT_EQ(failedContract([&] { fresh.setLimits(world, 512_len, -512_len, 0_len); }), "ptr != nullptr");

  // a null box stores nothing, not even the limits
  fresh.setLimits(world, nullptr, 512_len, -512_len, 16_len);
  EXPECT_EQ(fresh.m_step, 256_len);
  EXPECT_EQ(fresh.m_fly, 0_len);
  EXPECT_EQ(fresh.getTargetBox(), nullptr);

  auto pf = initialised(world);
  pf.searchPath(world);
  const auto target = pf.m_target;
  const auto reachable = pf.m_reachable;
  // With step 256 the finder uses groundZone1, where all three boxes share {1, 1}.
  ASSERT_EQ(pf.m_boxes.size(), 3u);

  // same box, same limits: nothing changes
  pf.m_boxes.clear();
  pf.setLimits(world, 256_len, -256_len, 0_len);
  EXPECT_TRUE(pf.m_boxes.empty());

  // same box, new limits: boxes of the new zone kind, search state kept
  pf.setLimits(world, 512_len, -256_len, 0_len);
  EXPECT_EQ(pf.m_step, 512_len);
  // Step 512 switches to groundZone2, where box 2's {2, 2} leaves it out.
  EXPECT_EQ(pf.m_boxes, (std::vector<BoxPtr>{world.box(0), world.box(1)}));
  EXPECT_EQ(pf.m_target, target);
  EXPECT_EQ(pf.m_reachable, reachable);

  // another box restarts the search there
  pf.setLimits(world, world.box(1), 512_len, -256_len, 0_len);
  EXPECT_EQ(pf.getTargetBox(), &world.boxes[1]);
  EXPECT_TRUE(world.boxes[1].contains(pf.m_target));
  EXPECT_EQ(queued(pf), std::vector<BoxPtr>{world.box(1)});
  EXPECT_EQ(pf.m_reachable.size(), 1u);
  EXPECT_TRUE(pf.m_edges.empty());
}

TEST(PathFinder, RandomTargetsAndBoxes)
{
  TestWorld world;
  world.add(2, 3, 4, 2, 300);
  world.add(10, 10, 1, 1, -700);

  for(const int32_t fly : {0, 64})
  {
    auto pf = initialised(world, Info{256, -256, fly});
    for(int i = 0; i < 200; ++i)
    {
      pf.setRandomSearchTarget(world.box(0));
      // Points keep 512 from each edge: for this four-by-two-sector box, x runs 2560 to 5631 and z
      // 3584 to 4607.
      EXPECT_GE(pf.m_target.x, 2 * 1024_len + 512_len);
      EXPECT_LE(pf.m_target.x, 6 * 1024_len - 1_len - 512_len);
      EXPECT_GE(pf.m_target.z, 3 * 1024_len + 512_len);
      EXPECT_LE(pf.m_target.z, 5 * 1024_len - 1_len - 512_len);
      // When flying, the point lies 384 above the floor: 300 - 384 = -84.
      EXPECT_EQ(pf.m_target.y, fly == 0 ? 300_len : -84_len);
    }
    // the target box stays
    EXPECT_EQ(pf.getTargetBox(), &world.boxes[0]);

    // a new target box draws its point; the same box keeps it
    pf.setTargetBox(world.box(1));
    // For the one-sector box the point lands at 10 * 1024 + 512 on both axes, and when flying 384
    // above its floor of -700.
    EXPECT_EQ(pf.m_target,
      (Vec{core::Length{10 * 1024 + 512}, fly == 0 ? -700_len : -1084_len, core::Length{10 * 1024 + 512}}));
    // The nudge shows whether the second call redraws the point; for the same box it does not.
    pf.m_target.x += 1_len;
    pf.setTargetBox(world.box(1));
    EXPECT_EQ(pf.m_target.x, core::Length{10 * 1024 + 513});
  }

  auto pf = initialised(world);
  std::set<const Box*> drawn;
  for(int i = 0; i < 200; ++i)
    drawn.insert(pf.getRandomBox().get());
  EXPECT_EQ(drawn, (std::set<const Box*>{&world.boxes[0], &world.boxes[1]}));

  pf.m_boxes.clear();
  EXPECT_EQ(failedContract([&] { (void)pf.getRandomBox(); }), "!m_boxes.empty()");
}

TEST(PathFinder, CalculateTargetContracts)
{
  TestWorld world;
  world.add(0, 0, 1, 1);
  const Vec inside{500_len, 0_len, 500_len};
  Vec target;

  PathFinder fresh;
  EXPECT_EQ(
    failedContract([&] { fresh.calculateTarget(world, target, inside, world.box(0)); }), "m_targetBox != nullptr");

  auto pf = initialised(world);
  struct Case
  {
    Vec point;
    Vec start;
    const char* expression;
  };
  // Each case breaks one contract: 1024 and -1 lie outside the inclusive sector range [0, 1023] of
  // box 0, for the target point or for the start.
  const Case cases[] = {
    {{1024_len, 0_len, 500_len}, inside, "m_targetBox->xInterval.contains(m_target.x)"},
    {{500_len, 0_len, -1_len}, inside, "m_targetBox->zInterval.contains(m_target.z)"},
    {inside, {-1_len, 0_len, 500_len}, "startBox->xInterval.contains(startPos.x)"},
    {inside, {500_len, 0_len, 1024_len}, "startBox->zInterval.contains(startPos.z)"},
  };
  for(const auto& c : cases)
  {
    pf.m_target = c.point;
    EXPECT_EQ(failedContract([&] { pf.calculateTarget(world, target, c.start, world.box(0)); }), c.expression);
  }
}

TEST(PathFinder, MoveTargetAlongRoutes)
{
  struct Case
  {
    const char* name;
    // boxes as (x0, z0, xs, zs, floor) in sectors, linked in a chain from the
    // first (the creature's box) to the last (the target box)
    std::vector<std::array<int, 5>> boxes;
    int32_t fly;
    Vec start;
    Vec point;
    Vec expected;
  };
  // Where the result differs from the point, a coordinate is held 512 inside a box edge along the
  // route: 1536 = 1024 + 512 in the +z case, and 511 = 1023 - 512 and 1535 = 2047 - 512 at the
  // bend into box 1, whose floor -256 gives y. Flying, y is 1024 above that floor (-1280), but a
  // start already higher keeps its -5000.
  const Case cases[] = {
    {"in the target box", {{0, 0, 2, 2, 0}}, 0, {500_len, 0_len, 500_len}, {1000_len, -50_len, 1200_len},
      {1000_len, -50_len, 1200_len}},
    {"straight along +z into the target box", {{0, 0, 2, 1, 0}, {1, 1, 1, 1, 0}, {1, 2, 2, 1, 0}}, 0,
      {1100_len, 0_len, 500_len}, {2500_len, -300_len, 2600_len}, {1536_len, -300_len, 2600_len}},
    {"straight along -x into the target box", {{2, 0, 1, 1, 0}, {1, 0, 1, 1, 0}, {0, 0, 1, 2, 0}}, 0,
      {2500_len, 0_len, 900_len}, {100_len, 10_len, 1500_len}, {100_len, 10_len, 900_len}},
    {"along +z, then a bend to +x", {{0, 0, 1, 1, 0}, {0, 1, 1, 1, -256}, {1, 1, 1, 1, 0}}, 0,
      {500_len, 0_len, 500_len}, {1500_len, 0_len, 1500_len}, {511_len, -256_len, 1535_len}},
    {"flying along +z, then a bend to +x", {{0, 0, 1, 1, 0}, {0, 1, 1, 1, -256}, {1, 1, 1, 1, 0}}, 16,
      {500_len, 0_len, 500_len}, {1500_len, 0_len, 1500_len}, {511_len, -1280_len, 1535_len}},
    {"flying high above the floors", {{0, 0, 1, 1, 0}, {0, 1, 1, 1, -256}, {1, 1, 1, 1, 0}}, 16,
      {500_len, -5000_len, 500_len}, {1500_len, 0_len, 1500_len}, {511_len, -5000_len, 1535_len}},
    {"diagonal box first", {{0, 0, 1, 1, 0}, {1, 1, 1, 1, 0}}, 0, {500_len, 0_len, 500_len},
      {1500_len, 0_len, 1500_len}, {511_len, 0_len, 511_len}},
    {"diagonal box towards -x, +z", {{1, 0, 1, 1, 0}, {0, 1, 1, 1, 0}}, 0, {1500_len, 0_len, 500_len},
      {500_len, 0_len, 1500_len}, {1536_len, 0_len, 511_len}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    TestWorld world;
    for(const auto& b : c.boxes)
      world.add(b[0], b[1], b[2], b[3], b[4]);
    for(std::size_t i = 1; i < world.boxes.size(); ++i)
      world.linkBoth(i - 1, i);
    // The finder is set up at the last box, the target; limits of 512 and -512 admit the 256 floor
    // changes of the bend.
    auto pf = initialised(world, Info{512, -512, c.fly}, world.boxes.size() - 1);
    pf.m_target = c.point;
    Vec target;
    // The chains are short enough for one search step, so each call already has its route and
    // returns true.
    EXPECT_TRUE(pf.calculateTarget(world, target, c.start, world.box(0)));
    EXPECT_EQ(target, c.expected);
  }
}

TEST(PathFinder, MoveTargetWhereTheRouteBreaksOff)
{
  struct Case
  {
    const char* name;
    int32_t fly;
    // the search has run before box 2 was blocked
    bool searched;
  };
  const Case cases[] = {
    {"box not reached yet", 0, false},
    {"box not reached yet, flying", 16, false},
    {"next box blocked", 0, true},
    {"next box blocked, flying", 16, true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // start S0, straight ahead S1 (two sectors deep), blocked M, target T
    TestWorld world;
    world.add(0, 0, 3, 1, 200);
    world.add(0, 1, 3, 2, 100);
    world.add(0, 3, 3, 1, 0);
    world.add(0, 4, 3, 1, 0);
    for(std::size_t i = 1; i < 4; ++i)
      world.linkBoth(i - 1, i);
    // Floors fall by 100 per box towards the target, within the 256 and -256 limits.
    auto pf = initialised(world, Info{256, -256, c.fly}, 3);
    if(c.searched)
      searchAll(pf, world);
    // Blocking after the search leaves the stored edges through box 2 in place; the expected
    // targets show calculateTarget stopping in S1 rather than going on to T.
    world.boxes[2].blocked = true;

    const Vec start{100_len, 0_len, 500_len};
    // Fifty calls, since the point is drawn at random and every draw has to stay in range.
    for(int i = 0; i < 50; ++i)
    {
      Vec target;
      EXPECT_FALSE(pf.calculateTarget(world, target, start, world.box(0)));
      if(c.searched)
      {
        // in S1, at random along +z only; x kept 512 inside
        EXPECT_GE(target.z, 1536_len);
        EXPECT_LE(target.z, 2559_len);
        EXPECT_EQ(target.x, 512_len);
        // Flying lifts the point 384 above the floor: 100 - 384 = -284.
        EXPECT_EQ(target.y, c.fly == 0 ? 100_len : -284_len);
      }
      else
      {
        // anywhere in S0, 512 inside
        EXPECT_GE(target.x, 512_len);
        EXPECT_LE(target.x, 2559_len);
        EXPECT_EQ(target.z, 512_len);
        // S0 is one sector deep, so with the 512 margin z is held at 512; y is 200, or 200 - 384 =
        // -184 when flying.
        EXPECT_EQ(target.y, c.fly == 0 ? 200_len : -184_len);
      }
    }
  }
}

TEST(PathFinder, SavegameRoundTrip)
{
  // a row of 120 boxes and, beside box 0, one of another zone
  TestWorld world;
  for(int i = 0; i < 120; ++i)
    world.add(0, i, 1, 1);
  // The extra box's zone {9, 9} differs from the row's, so it stays unreachable although linked to
  // box 0.
  const auto other = world.add(1, 0, 1, 1, 0, {9, 9});
  for(std::size_t i = 1; i < 120; ++i)
    world.linkBoth(i - 1, i);
  world.linkBoth(0, other);
  auto pf = initialised(world, Info{256, -512, 0, false, true});
  pf.searchPath(world);
  // Two steps leave the search mid-way with box 100 queued, so the saved state includes a live
  // queue.
  pf.searchPath(world);
  ASSERT_FALSE(pf.m_expansions.empty());
  ASSERT_TRUE(pf.isUnreachable(world.box(other)));

  const auto yaml = saveYaml(world, pf);
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  std::vector<std::string> keys;
  for(auto child = doc.root().find_child("doc").first_child(); child.valid(); child = child.next_sibling())
    keys.emplace_back(child.key());
  // The key order is checked too, fixing the saved layout.
  EXPECT_EQ(keys, (std::vector<std::string>{"edges", "boxes", "expansions", "distances", "reachable",
                    "cannotVisitBlockable", "cannotVisitBlocked", "step", "drop", "fly", "targetBox", "target"}));
  // The target box is written as an element index, queued boxes as box indices.
  EXPECT_NE(yaml.find("targetBox: !<element> 0"), std::string::npos) << yaml.substr(0, 2000);
  EXPECT_NE(yaml.find("expansions:\n    - !<box> 100\n"), std::string::npos) << yaml.substr(0, 2000);
  EXPECT_NE(yaml.find("step: !<u> 256"), std::string::npos);
  EXPECT_NE(yaml.find("drop: !<u> -512"), std::string::npos);

  // loading replaces whatever the path finder held
  PathFinder loaded = initialised(world, {}, 5);
  loaded.m_expansions.emplace_back(world.box(3));
  loadYaml(world, yaml, loaded);
  EXPECT_EQ(loaded.m_edges, pf.m_edges);
  EXPECT_EQ(loaded.m_boxes, pf.m_boxes);
  EXPECT_EQ(loaded.m_expansions, pf.m_expansions);
  EXPECT_EQ(loaded.m_distances, pf.m_distances);
  EXPECT_EQ(loaded.m_reachable, pf.m_reachable);
  EXPECT_EQ(loaded.m_cannotVisitBlockable, pf.m_cannotVisitBlockable);
  EXPECT_EQ(loaded.m_cannotVisitBlocked, pf.m_cannotVisitBlocked);
  EXPECT_EQ(loaded.m_step, pf.m_step);
  EXPECT_EQ(loaded.m_drop, pf.m_drop);
  EXPECT_EQ(loaded.m_fly, pf.m_fly);
  EXPECT_EQ(loaded.getTargetBox(), pf.getTargetBox());
  EXPECT_EQ(loaded.m_target, pf.m_target);

  // and the loaded search goes on as the saved one would have
  pf.searchPath(world);
  loaded.searchPath(world);
  EXPECT_EQ(loaded.m_edges, pf.m_edges);
  EXPECT_EQ(loaded.m_expansions, pf.m_expansions);

  // a path finder without a target box
  const PathFinder empty;
  const auto emptyYaml = saveYaml(world, empty);
  // A missing target box is saved as a YAML null; loading it clears the finder's tables.
  EXPECT_NE(emptyYaml.find("targetBox: !!null ~"), std::string::npos) << emptyYaml;
  loadYaml(world, emptyYaml, loaded);
  EXPECT_EQ(loaded.getTargetBox(), nullptr);
  EXPECT_TRUE(loaded.m_edges.empty() && loaded.m_boxes.empty() && loaded.m_reachable.empty());
}

TEST(PathFinder, SavegameLoadErrors)
{
  auto world = row(3);
  // the queue and the maps hold box 0
  const auto pf = initialised(world);
  const auto yaml = saveYaml(world, pf);

  struct Case
  {
    std::string from;
    std::string to;
    std::string error;
  };
  // Each case edits one spot of the saved text: index 3 lies past the three-box list, a wrong tag
  // or a value outside the range of an unsigned 32-bit index is refused, and limits or a target
  // point out of range are reported with their values.
  const Case cases[] = {
    {"targetBox: !<element> 0", "targetBox: !<element> 3", "invalid vector subscript"},
    {"targetBox: !<element> 0", "targetBox: !<box> 0", "Expected tag \"!<element>\", but got \"!<box>\""},
    {"expansions:\n    - !<box> 0", "expansions:\n    - !<box> 3", "invalid vector subscript"},
    {"expansions:\n    - !<box> 0", "expansions:\n    - !<element> 1",
      "Expected tag \"!<box>\", but got \"!<element>\""},
    {"expansions:\n    - !<box> 0", "expansions:\n    - !<box> -1", "-1 is not in the range 0 to 4294967295"},
    {"expansions:\n    - !<box> 0", "expansions:\n    - !!null ~", "expected a box, but got the null value"},
    {"expansions:\n    - !<box> 0", "expansions: {a: 1}", "expected a sequence, but got a map"},
    {"\n  fly: !<u> 0", "", "Node fly not defined"},
    {"step: !<u> 256", "step: !<u> -1", "Path finder limits out of range: step -1u, drop -256u, fly 0u"},
    {"drop: !<u> -256", "drop: !<u> 1", "Path finder limits out of range: step 256u, drop 1u, fly 0u"},
    {"fly: !<u> 0", "fly: !<u> -2", "Path finder limits out of range: step 256u, drop -256u, fly -2u"},
    {"x: !<u> 512", "x: !<u> 1024",
      "Path finder target (1024u, 0u, 512u) lies outside its target box (x [0u, 1023u], z [0u, 1023u])"},
    {"\n  reachable:\n", "\n  reachable:\n    - 1\n", "expected a map, but got a scalar"},
    {"\n  reachable:\n", "\n  reachable:\n    - {key: !<box> 1, value: 1, extra: 0}\n",
      "expected the members key and value, but got 3 members"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.to);
    const auto broken = replaced(yaml, c.from, c.to);
    PathFinder loaded;
    const auto failure = failureOf([&] { loadYaml(world, broken, loaded); });
    EXPECT_NE(failure.find(c.error), std::string::npos) << failure;
    // a damaged savegame is a data error, never a failed contract
    EXPECT_EQ(failure.find("gsl-lite"), std::string::npos) << failure;
  }

  // routes that would not end are rejected rather than walked for ever
  struct Route
  {
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    std::vector<std::pair<std::size_t, uint64_t>> distances;
    std::string error;
  };
  // Each route step has to go from a box with a distance to one with a strictly smaller distance;
  // an edge into a box without a distance, the loop between boxes 1 and 2 both at 3, and a step
  // from 2 up to 4 are each refused.
  const Route routes[] = {
    {{{1, 0}}, {{0, 0}}, "Path finder route step without distance"},
    {{{1, 2}, {2, 1}}, {{0, 0}, {1, 3}, {2, 3}},
      "Path finder route step from distance 3 to distance 3 does not lead nearer the target box"},
    {{{2, 1}, {1, 0}}, {{0, 0}, {1, 4}, {2, 2}},
      "Path finder route step from distance 2 to distance 4 does not lead nearer the target box"},
  };
  for(const auto& route : routes)
  {
    SCOPED_TRACE(route.error);
    // A copy of the saved finder with edited tables, saved and loaded again, so the check runs on
    // load.
    auto broken = pf;
    for(const auto& [from, to] : route.edges)
      broken.m_edges.insert_or_assign(world.box(from), world.box(to));
    for(const auto& [box, distance] : route.distances)
      broken.m_distances.insert_or_assign(world.box(box), distance);
    PathFinder loaded;
    const auto failure = failureOf([&] { loadYaml(world, saveYaml(world, broken), loaded); });
    EXPECT_NE(failure.find(route.error), std::string::npos) << failure;
  }

  // a repeated key keeps its first value
  const auto repeated = replaced(
    yaml, "\n  reachable:\n", "\n  reachable:\n    - {key: !<box> 2, value: 1}\n    - {key: !<box> 2, value: 0}\n");
  PathFinder loaded;
  loadYaml(world, repeated, loaded);
  // The first entry's value 1 is kept, so box 2 reads as reachable.
  EXPECT_TRUE(loaded.m_reachable.at(world.box(2)));
}
