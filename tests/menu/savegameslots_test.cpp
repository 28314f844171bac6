/*
 * Tests the slot-file operations compactSlots, orderByDate, orderByLevelThenDate and the three
 * deletions on a real temporary folder. SlotFolder makes a fresh folder and writes each save and
 * its sidecar at engine::getMetaFilePath with a tag naming the source slot. Its contents() reads
 * back slot to tag, marking with "+" a sidecar that moved together with its save, and fails on any
 * file no slot accounts for. Each operation takes the folder's slot-path function and a
 * SavegameSlots map built with info(level, minute), and the test then compares the folder.
 */
#include "menu/savegameslots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
namespace fs = std::filesystem;
using menu::SavegameSlots;

// A temporary savegame folder; each save and sidecar holds a text naming where it was written.
class SlotFolder
{
public:
  // The process id plus a per-process counter keep the folders of one run, and of runs in
  // parallel, apart.
  SlotFolder() : m_root{fs::temp_directory_path() / ("qe-slots-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))}
  {
    fs::create_directories(m_root);
  }
  ~SlotFolder()
  {
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  // Copies would both remove the same folder.
  SlotFolder(const SlotFolder&) = delete;
  SlotFolder& operator=(const SlotFolder&) = delete;

  [[nodiscard]] menu::SavegameSlotPath path() const
  {
    // The lambda captures its own copy of the root path.
    return [root = m_root](std::size_t slot)
    {
      return root / ("save_" + std::to_string(slot) + ".yaml");
    };
  }
  void write(std::size_t slot, const std::string& tag, bool sidecar = true) const
  {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any operation reads it.
    std::ofstream{path()(slot)} << tag;
    if(sidecar)
      std::ofstream{engine::getMetaFilePath(path()(slot))} << tag << " meta";
  }
  // slot -> tag of the save, with "+" when its sidecar matches; every file in the folder must belong to a slot
  [[nodiscard]] std::map<std::size_t, std::string> contents() const
  {
    std::map<std::size_t, std::string> result;
    std::size_t files = 0;
    // Counts every entry, directories included, so strays are found as well.
    for(const auto& entry : fs::directory_iterator{m_root})
    {
      std::ignore = entry;
      ++files;
    }
    std::size_t seen = 0;
    for(std::size_t slot = 0; slot < engine::SavegameSlotCount; ++slot)
    {
      if(!fs::is_regular_file(path()(slot)))
        continue;
      ++seen;
      auto tag = read(path()(slot));
      const auto sidecar = engine::getMetaFilePath(path()(slot));
      if(fs::exists(sidecar))
      {
        ++seen;
        // The sidecar matches when it holds its save's tag followed by " meta", which means it
        // moved with that save.
        if(read(sidecar) == tag + " meta")
          tag += "+";
      }
      result[slot] = tag;
    }
    EXPECT_EQ(seen, files) << "files under names no slot shows";
    return result;
  }
  [[nodiscard]] const fs::path& root() const
  {
    return m_root;
  }

private:
  static int& counter()
  {
    static int value = 0;
    return value;
  }
  static std::string read(const fs::path& path)
  {
    std::ifstream stream{path};
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
  }
  fs::path m_root;
};

engine::SavegameInfo info(const std::string& level, int minute)
{
  // A save of the given level whose time is the given number of minutes after the file clock's
  // epoch.
  return engine::SavegameInfo{engine::SavegameMeta{level}, fs::file_time_type{} + std::chrono::minutes{minute}};
}
} // namespace

TEST(SavegameSlots, CompactionMovesSavesWithSidecarsToTheFrontAndFollowsOne)
{
  SlotFolder folder;
  const SavegameSlots slots{{2, info("a", 1)}, {5, info("a", 2)}, {9, info("a", 3)}};
  for(const auto& [slot, unused] : slots)
    folder.write(slot, "s" + std::to_string(slot));
  // Slots 2, 5 and 9 move to 0, 1 and 2, each with its sidecar. The result is one more than the
  // followed save's new slot: slot 5 moves to slot 1, giving 2.
  EXPECT_EQ(menu::compactSlots(folder.path(), slots, 5), 2u);
  EXPECT_EQ(folder.contents(), (std::map<std::size_t, std::string>{{0, "s2+"}, {1, "s5+"}, {2, "s9+"}}));

  // already compact: every save stays and the followed slot's list index is returned
  const SavegameSlots compact{{0, info("a", 1)}, {1, info("a", 2)}, {2, info("a", 3)}};
  // Slot 2 stays where it is, giving 3.
  EXPECT_EQ(menu::compactSlots(folder.path(), compact, 2), 3u);
  // An empty map moves nothing and returns 0; the folder still holds its three saves.
  EXPECT_EQ(menu::compactSlots(folder.path(), {}, 2), 0u);
  EXPECT_EQ(folder.contents().size(), 3u);
}

TEST(SavegameSlots, AFailedRenameKeepsTheSaveWithItsSidecarAndOverwritesNothing)
{
  SlotFolder folder;
  folder.write(3, "s3");
  folder.write(7, "s7");
  // a folder standing at the sidecar name of slot 0 and a file at slot 1's: neither may be replaced
  fs::create_directory(engine::getMetaFilePath(folder.path()(0)));
  std::ofstream{engine::getMetaFilePath(folder.path()(1))} << "stray";
  const SavegameSlots slots{{3, info("a", 1)}, {7, info("a", 2)}};
  // A followed save that could not move gives 0, and nothing that already stood in the way is
  // replaced.
  EXPECT_EQ(menu::compactSlots(folder.path(), slots, 3), 0u) << "the followed save could not move";
  EXPECT_TRUE(fs::is_regular_file(folder.path()(3))) << "slot 3 keeps its save";
  EXPECT_TRUE(fs::is_regular_file(engine::getMetaFilePath(folder.path()(3))));
  EXPECT_TRUE(fs::is_directory(engine::getMetaFilePath(folder.path()(0))));
}

TEST(SavegameSlots, OrderingsKeepTheOccupiedSlotsAndSortTheirSaves)
{
  struct Case
  {
    const char* name;
    void (*order)(const menu::SavegameSlotPath&, const SavegameSlots&);
    std::map<std::size_t, std::string> expected;
  };
  // slot: level, minute
  const SavegameSlots slots{{0, info("level2.phd", 30)}, {1, info("LEVEL1.PHD", 10)}, {4, info("level1.phd", 5)},
    {6, info("level2.phd", 2)}};
  for(const auto& c : {
        Case{"by date", &menu::orderByDate, {{0, "s6+"}, {1, "s4+"}, {4, "s1+"}, {6, "s0+"}}},
        Case{"by level then date", &menu::orderByLevelThenDate, {{0, "s4+"}, {1, "s1+"}, {4, "s6+"}, {6, "s0+"}}},
      })
  {
    SlotFolder folder;
    for(const auto& [slot, unused] : slots)
      folder.write(slot, "s" + std::to_string(slot));
    c.order(folder.path(), slots);
    EXPECT_EQ(folder.contents(), c.expected) << c.name;
  }

  // levels ordered ignoring case: "a" before "B" whatever the dates
  {
    SlotFolder folder;
    folder.write(0, "s0");
    folder.write(1, "s1");
    menu::orderByLevelThenDate(folder.path(), {{0, info("B.phd", 1)}, {1, info("a.phd", 2)}});
    EXPECT_EQ(folder.contents(), (std::map<std::size_t, std::string>{{0, "s1+"}, {1, "s0+"}}));
  }

  // Names that differ only in case are one level, placed where its lower-case name goes: grouping ignoring case
  // but ordering by bytes would make "LEVEL2.PHD" come before "level1.phd", which comes before "level2.phd", which
  // comes before "LEVEL2.PHD" by date.
  SlotFolder folder;
  // Level 0 takes slot 0. Level 1's three names make one group, ordered by date as slots 3, 4 and
  // 1, and level 2's group follows as slots 2 and 0.
  const SavegameSlots mixed{{0, info("LEVEL2.PHD", 10)}, {1, info("level1.phd", 20)}, {2, info("level2.phd", 5)},
    {3, info("Level1.phd", 1)}, {4, info("LEVEL1.PHD", 15)}, {5, info("level0.phd", 30)}};
  for(const auto& [slot, unused] : mixed)
    folder.write(slot, "s" + std::to_string(slot));
  menu::orderByLevelThenDate(folder.path(), mixed);
  EXPECT_EQ(folder.contents(), (std::map<std::size_t, std::string>{{0, "s5+"}, {1, "s3+"}, {2, "s4+"}, {3, "s1+"},
                                 {4, "s2+"}, {5, "s0+"}}));
}

TEST(SavegameSlots, DeletionsKeepTheNewestOfEachLevelAndIgnoreMissingSidecars)
{
  SlotFolder folder;
  // Level 1, in any case, has slots 0, 1 and 4, and only slot 1, the newest at minute 20, stays.
  // Slots 2 and 3 share the newest time of level 2, so both stay. Slot 0 is written without a
  // sidecar and is deleted all the same.
  const SavegameSlots slots{{0, info("LEVEL1.PHD", 10)}, {1, info("level1.phd", 20)}, {2, info("level2.phd", 5)},
    {3, info("level2.phd", 5)}, {4, info("level1.phd", 15)}};
  for(const auto& [slot, unused] : slots)
    folder.write(slot, "s" + std::to_string(slot), slot != 0);
  menu::deleteHistoricSlots(folder.path(), slots);
  EXPECT_EQ(folder.contents(), (std::map<std::size_t, std::string>{{1, "s1+"}, {2, "s2+"}, {3, "s3+"}}))
    << "the same level in any case, equal times both kept, a save without sidecar deleted";

  // Deletes the listed saves older than minute 6, which removes slot 2. Slot 3, not listed, is
  // left alone.
  menu::deleteSlotsBefore(folder.path(), {{1, info("level1.phd", 20)}, {2, info("level2.phd", 5)}}, info("", 6));
  EXPECT_EQ(folder.contents(), (std::map<std::size_t, std::string>{{1, "s1+"}, {3, "s3+"}}));
  // Deletes every listed slot but 3; the level and time given do not decide it.
  menu::deleteOtherSlots(folder.path(), {{1, info("x", 0)}, {3, info("x", 0)}}, 3);
  EXPECT_EQ(folder.contents(), (std::map<std::size_t, std::string>{{3, "s3+"}}));
}
