/*
 * Tests that settings read from a YAML file into nested records keep every value that reads,
 * report each value that does not with its key path, and fill the rest from defaults.
 * `readSettings` returns a `readError` for a file it cannot read at all, and a list of faults,
 * each prefixed with the quoted path. `SettingsFile` builds on this: `read` returns notices, logs
 * them, keeps the damaged file as a backup and mends it in place, and later `write` calls succeed
 * only when `mayReplace` allows. The records `Audio`, `Settings`, `Entry` and `Entries` load their
 * keys through `Default` or `Optional` wrappers, or bare. The last test checks that long outside
 * values are cut short in messages.
 */
#include "core/quoted.h"
#include "documents.h"
#include "serialization/bitset.h"
#include "serialization/map.h"
#include "serialization/scalars.h"
#include "serialization/settingsfile.h"
#include "serialization/string.h"
#include "serialization/vector.h"
#include "support/asplayer.h"
#include "support/logcapture.h"

#include <algorithm>
#include <bitset>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using serializationtest::TempDir;

namespace
{
// Nested record of two values. Each key falls back to its default when absent or unreadable, and a
// volume outside 0 to 1 is refused after both keys load.
struct Audio
{
  float volume = 1.0f;
  int channels = 2;

  bool operator==(const Audio&) const = default;

  // Writes both keys in one call, with names and values alternating.
  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("volume", volume, "channels", channels);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    // A node that is not a map fails here, and the whole record falls back as in the "a record of
    // the wrong kind" case.
    ser.ensureIsMap();
    // The cases expect a value that fails to read to end at the value given here: volume -1
    // becomes 1.0 while channels 6 is kept.
    ser("volume", serialization::Default{volume, 1.0f}, "channels", serialization::Default{channels, 2});
    // The fault this raises is named config.audio.volume, the key of the value checked.
    serialization::requireInRange("volume", volume, 0.0f, 1.0f);
  }
};

// Top-level record, read from under the key "config" in each test.
struct Settings
{
  Audio audio;
  std::vector<int> keys{1, 2};
  bool fast = false;
  int required = 7;

  bool operator==(const Settings&) const = default;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("audio", audio, "keys", keys, "fast", fast, "required", required);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    // `fast` uses `Optional` with no default value, so a bad fast leaves it at false, as the "two
    // bad values" case expects. `required` is bare, so its failure resets the whole record, as the
    // "a required value" case shows.
    ser("audio", serialization::Default{audio, Audio{}}, "keys", serialization::Default{keys, std::vector<int>{1, 2}},
      "fast", serialization::Optional{fast}, "required", required);
  }
};

// Every key here reads, and "fast: 1" reads as true.
const std::string Good = "config:\n  audio: {volume: 0.5, channels: 6}\n  keys: [4, 5, 6]\n  fast: 1\n  required: 9\n";

// Each case writes a file, reads it into a fresh `Settings`, and compares the values kept and the
// faults reported in file order.
TEST(ReadSettings, EveryValueThatReadsIsKept)
{
  struct Case
  {
    const char* name;
    std::string text;
    Settings expected;
    std::vector<std::string> faults; // after the quoted file name
  };
  // In "two bad values", channels x falls back to 2 and fast [1] to false, and both faults are
  // listed in file order.
  const Case cases[] = {
    {"whole", Good, {{0.5f, 6}, {4, 5, 6}, true, 9}, {}},
    {"one bad volume", "config:\n  audio: {volume: -1, channels: 6}\n  keys: [4]\n  fast: 1\n  required: 9\n",
      {{1.0f, 6}, {4}, true, 9}, {", key config.audio.volume: -1 is not in the range 0 to 1"}},
    {"two bad values", "config:\n  audio: {volume: 0.25, channels: x}\n  keys: [4]\n  fast: [1]\n  required: 9\n",
      {{0.25f, 2}, {4}, false, 9},
      {", key config.audio.channels: expected a whole number from -2147483648 to 2147483647",
        ", key config.fast: expected on or off (1 or 0), but got a sequence"}},
    {"a bad element", "config:\n  keys: [4, x, 6]\n  fast: 1\n  required: 9\n", {{}, {4, 6}, true, 9},
      {", key config.keys[1]: expected a whole number from -2147483648 to 2147483647"}},
    // named by their places in the file, not in the list left
    {"bad elements", "config:\n  keys: [x, 4, [y], 6, z]\n  fast: 1\n  required: 9\n", {{}, {4, 6}, true, 9},
      {", key config.keys[0]: expected a whole number from -2147483648 to 2147483647",
        ", key config.keys[2]: expected a whole number from -2147483648 to 2147483647, but got a sequence",
        ", key config.keys[4]: expected a whole number from -2147483648 to 2147483647"}},
    {"bad elements and a bad value after them", "config:\n  keys: [x, 4, y]\n  fast: [1]\n  required: 9\n",
      {{}, {4}, false, 9},
      {", key config.keys[0]: expected a whole number from -2147483648 to 2147483647",
        ", key config.keys[2]: expected a whole number from -2147483648 to 2147483647",
        ", key config.fast: expected on or off (1 or 0), but got a sequence"}},
    {"a record of the wrong kind", "config:\n  audio: [1]\n  fast: 1\n  required: 9\n", {{}, {1, 2}, true, 9},
      {", key config.audio: expected a map, but got a sequence"}},
    // a value that has no default costs the record holding it
    {"a required value", "config:\n  fast: 1\n  required: x\n", {},
      {", key config.required: expected a whole number from -2147483648 to 2147483647"}},
    {"no map", "config: [1]\n", {}, {", key config: expected a map, but got a sequence"}},
    {"no entry", "settings: {}\n", {}, {": Node config not defined"}},
  };
  const TempDir dir;
  const auto file = dir / "settings.yaml";
  // Every expected fault starts with this quoted path.
  const auto where = core::quoted(file);
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The same file is rewritten for each case.
    serializationtest::writeText(file, c.text);
    Settings settings;
    // Constructed before the read so it collects whatever the read logs.
    const testsupport::LogCapture log;
    // The last argument gives the values taken when nothing can be used. The "no map" and "no
    // entry" cases end equal to it.
    const auto reading = serialization::readSettings(file, "config", settings, Settings{});
    // Each case's file exists and is readable, so problems show up only as faults, never as a
    // `readError`.
    EXPECT_EQ(reading.readError, std::nullopt);
    std::vector<std::string> expected;
    for(const auto& fault : c.faults)
      expected.push_back(where + fault);
    EXPECT_EQ(reading.faults, expected);
    EXPECT_EQ(settings, c.expected);
    EXPECT_TRUE(log.messages(boost::log::trivial::fatal).empty());
    // `readSettings` logs no error of its own. The text after `<<` states that reporting is left
    // to the caller.
    EXPECT_TRUE(log.messages(boost::log::trivial::error).empty()) << "the caller reports what was found";
  }

  // An unclosed flow sequence makes the text fail to parse.
  serializationtest::writeText(file, "config: {audio: [1\n");
  Settings settings;
  // Set away from its default to show that a parse failure resets the record to the given
  // `Settings{}`.
  settings.fast = true;
  const auto reading = serialization::readSettings(file, "config", settings, Settings{});
  ASSERT_EQ(reading.faults.size(), 1u);
  // `rfind` with position 0 matches only at the start, so this tests that the fault begins with
  // the path and ", line ".
  EXPECT_EQ(reading.faults[0].rfind(where + ", line ", 0), 0u) << reading.faults[0];
  EXPECT_EQ(settings, Settings{});
}

// An element of a long list, counting how often one is read.
std::size_t entryReads = 0;

// List element that counts each `deserialize` call in `entryReads`. `name` is bare and `level`
// defaults to 1.
struct Entry
{
  std::string name;
  int level = 1;

  bool operator==(const Entry&) const = default;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("name", name, "level", level);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    // Counted before `ensureIsMap`, so a scalar element such as 7 counts too.
    ++entryReads;
    ser.ensureIsMap();
    ser("name", name, "level", serialization::Default{level, 1});
  }
};

// Both members fall back to empty when absent.
struct Entries
{
  std::vector<Entry> entries;
  // Written as a sequence of {key, value} maps, the form the test text uses.
  std::map<int, int> levels;

  bool operator==(const Entries&) const = default;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("entries", entries, "levels", levels);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    ser("entries", serialization::Default{entries, std::vector<Entry>{}}, "levels",
      serialization::Default{levels, std::map<int, int>{}});
  }
};

// Builds a 3000-element list whose faults are interleaved with good entries, then checks the fault
// indices and how many element reads are made.
TEST(ReadSettings, DamagedElementsCostOneReadEachAndAreNamedByTheirPlaceInTheFile)
{
  const TempDir dir;
  const auto file = dir / "settings.yaml";
  const auto where = core::quoted(file);
  // 1000 rounds make 3000 list entries.
  constexpr std::size_t Rounds = 1000;
  // each round: a good entry, a damaged one, and one with a damaged value
  std::string text = "config:\n  entries:\n";
  Entries expected;
  std::vector<std::string> faults;
  for(std::size_t i = 0; i < Rounds; ++i)
  {
    const auto n = std::to_string(i);
    // Round i's entries sit at indices 3i, 3i+1 and 3i+2. In round 2 these are 6, 7 and 8, and the
    // faults name 7 and 8.
    text += "    - {name: a" + n + ", level: 5}\n    - 7\n    - {name: b" + n + ", level: high}\n";
    expected.entries.push_back({"a" + n, 5});
    expected.entries.push_back({"b" + n, 1});
    const auto at = where + ", key config.entries[";
    // A scalar element is dropped from the list, so only a and b entries are expected.
    faults.push_back(at + std::to_string(3 * i + 1) + "]: expected a map, but got a scalar");
    faults.push_back(
      at + std::to_string(3 * i + 2) + "].level: expected a whole number from -2147483648 to 2147483647");
  }
  // a map's damaged entries likewise
  text += "  levels:\n    - {key: 1, value: 2}\n    - {key: x, value: 3}\n    - {key: 4}\n    - {key: 5, value: 6}\n";
  // The {key: x} entry fails on its key and {key: 4} lacks a value. Both are dropped, leaving the
  // first and last pairs.
  expected.levels = {{1, 2}, {5, 6}};
  faults.push_back(where + ", key config.levels[1].key: expected a whole number from -2147483648 to 2147483647");
  faults.push_back(where + ", key config.levels[2]: expected a map of the two keys key and value");
  serializationtest::writeText(file, text);

  Entries entries;
  // Reset because the counter is global and would keep counts from earlier runs.
  entryReads = 0;
  const auto reading = serialization::readSettings(file, "config", entries, Entries{});
  EXPECT_EQ(reading.faults, faults);
  EXPECT_EQ(entries, expected);
  // one pass: each entry read once, and once more without the value of it that failed
  EXPECT_EQ(entryReads, 4 * Rounds);
}

// `readError` is for a file that exists but cannot be read. No faults are reported, and the record
// is left untouched rather than reset to the given defaults.
TEST(ReadSettings, AFileThatCannotBeReadIsNoFault)
{
  // reading this regular file fails with an I/O error, whoever runs the test
  const std::filesystem::path file{"/proc/self/mem"};
  Settings settings;
  settings.required = 3;
  const auto reading = serialization::readSettings(file, "config", settings, Settings{});
  // Built from "Cannot read", the quoted path and the system's error text.
  EXPECT_EQ(reading.readError, "Cannot read \"/proc/self/mem\": Input/output error");
  EXPECT_TRUE(reading.faults.empty());
  EXPECT_EQ(settings.required, 3) << "left as it was";
}

// Two damaged files read in a row: the first backup takes the name `.bak`, and the second takes
// `.1.bak` because the first name is taken.
TEST(SettingsFile, TwoDamagedFilesInARowKeepBothBackups)
{
  const TempDir dir;
  const auto file = dir / "settings.yaml";
  const std::string first = "config:\n  audio: {volume: 2}\n  required: 1\n";
  const std::string second = "config:\n  fast: [1]\n  required: 2\n";
  // Each pair gives the damaged text to write and the backup name expected for it.
  for(const auto& [text, backup] : {std::pair{first, "settings.yaml.bak"}, std::pair{second, "settings.yaml.1.bak"}})
  {
    serializationtest::writeText(file, text);
    serialization::SettingsFile settingsFile{file, "config"};
    Settings settings;
    const testsupport::LogCapture log;
    // Two notices: the fault (volume 2, or fast as a sequence) and where the file is kept.
    const auto notices = settingsFile.read(settings);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1], "The file as it was is kept as " + core::quoted(dir / backup));
    // logged once each: the fault, then where the file is kept
    EXPECT_EQ(log.messages(boost::log::trivial::warning), notices);
    EXPECT_TRUE(log.messages(boost::log::trivial::fatal).empty());
    EXPECT_TRUE(log.messages(boost::log::trivial::error).empty());
    // Writes back the values that read, so the file is whole again before the next iteration
    // overwrites it.
    ASSERT_TRUE(settingsFile.write(settings));
  }
  // Each backup holds the damaged text byte for byte.
  EXPECT_EQ(serializationtest::readText(dir / "settings.yaml.bak"), first);
  EXPECT_EQ(serializationtest::readText(dir / "settings.yaml.1.bak"), second);

  Settings written;
  serialization::SettingsFile settingsFile{file, "config"};
  // The second write left a file that reads with no notices and carries required 2 from the second
  // text.
  EXPECT_TRUE(settingsFile.read(written).empty());
  EXPECT_EQ(written.required, 2) << "the values that read were written back";
}

// Shows that `read` alone mends the file: no `write` runs, yet later reads find a whole file.
TEST(SettingsFile, ADamagedFileIsMendedInPlaceAsItIsRead)
{
  const TempDir dir;
  const auto file = dir / "settings.yaml";
  // Two faults: volume 2 is out of range and x is not a number.
  const std::string damaged = "config:\n  audio: {volume: 2, channels: 6}\n  keys: [4, x]\n  fast: 1\n  required: 9\n";
  serializationtest::writeText(file, damaged);
  {
    serialization::SettingsFile settingsFile{file, "config"};
    Settings settings;
    const auto notices = settingsFile.read(settings);
    // Three notices: the two faults, then the backup.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[2], "The file as it was is kept as " + core::quoted(dir / "settings.yaml.bak"));
    // the run ends here, before anything else writes
  }
  // The backup holds the damaged text exactly.
  EXPECT_EQ(serializationtest::readText(dir / "settings.yaml.bak"), damaged);

  // the player's file is in place, with every value that read and the defaults for the rest, and reads whole
  for(int run = 0; run < 2; ++run)
  {
    serialization::SettingsFile settingsFile{file, "config"};
    Settings settings;
    const testsupport::LogCapture log;
    EXPECT_TRUE(settingsFile.read(settings).empty());
    // Volume takes its default 1.0, keys keeps only 4, and the rest are the values from the file.
    EXPECT_EQ(settings, (Settings{{1.0f, 6}, {4}, true, 9}));
    // Nothing is reported on either later run, so no further backup is made.
    EXPECT_TRUE(log.messages(boost::log::trivial::warning).empty());
  }
  std::vector<std::string> names;
  for(const auto& entry : std::filesystem::directory_iterator{dir.path()})
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only the mended file and one backup remain after three reads.
  EXPECT_EQ(names, (std::vector<std::string>{"settings.yaml", "settings.yaml.bak"})) << "no backup piles up";
}

// The path is a link to a file in a folder where nothing new can be created. Mending fails each
// launch, yet only one backup ever exists.
TEST(SettingsFile, ADamagedFileThatCannotBeMendedIsLeftAsItIsWithOneBackup)
{
  namespace fs = std::filesystem;
  const TempDir dir;
  // a dotfile manager's layout: the name links to the file in a folder that takes no new file
  fs::create_directories(dir / "dotfiles");
  const auto target = dir / "dotfiles" / "settings.yaml";
  const std::string damaged = "config:\n  fast: [1]\n  required: 9\n";
  serializationtest::writeText(target, damaged);
  const auto file = dir / "settings.yaml";
  fs::create_symlink(target, file);
  // Read and search only, so no file can be created in the target's folder.
  fs::permissions(dir / "dotfiles", fs::perms::owner_read | fs::perms::owner_exec);

  // launch after launch
  for(int launch = 0; launch < 4; ++launch)
  {
    SCOPED_TRACE(launch);
    serialization::SettingsFile settingsFile{file, "config"};
    Settings settings;
    const testsupport::LogCapture log;
    std::vector<std::string> notices;
    {
      // Only the read runs inside the `AsPlayer` scope.
      const testsupport::AsPlayer asPlayer;
      notices = settingsFile.read(settings);
    }
    // Three notices: the fault, the backup, and the failed write.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[1], "The file as it was is kept as " + core::quoted(dir / "settings.yaml.bak"));
    // The failure names the link's target rather than the link.
    const auto failure = "Cannot write " + core::quoted(target) + ": Permission denied; the file is left as it is";
    EXPECT_EQ(notices[2], failure);
    // Only the write failure is logged as an error.
    EXPECT_EQ(log.messages(boost::log::trivial::error), std::vector<std::string>{failure});
    EXPECT_EQ(settings.required, 9) << "the values that read are used all the same";
    // After a failed mend the file may not be replaced, and `write` refuses.
    EXPECT_FALSE(settingsFile.mayReplace());
    EXPECT_FALSE(settingsFile.write(settings));
  }
  // Write access is restored before the checks and before the folder is removed.
  fs::permissions(dir / "dotfiles", fs::perms::owner_all);
  // The target still holds the damaged text.
  EXPECT_EQ(serializationtest::readText(target), damaged);
  // The backup sits beside the link, not in the target's folder.
  EXPECT_EQ(serializationtest::readText(dir / "settings.yaml.bak"), damaged);
  std::vector<std::string> names;
  for(const auto& entry : fs::directory_iterator{dir.path()})
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dotfiles", "settings.yaml", "settings.yaml.bak"}))
    << "one backup of one damaged file";
}

// Shows that mending keeps the file's permission bits for `Default` access, and narrows both the
// file and its backup to owner read/write for `OwnerOnly`.
TEST(SettingsFile, AMendedFileKeepsThePlayersAccessAndASecretIsKeptOwnerOnly)
{
  namespace fs = std::filesystem;
  const TempDir dir;
  // A fixed mask keeps the permissions of newly created files independent of the environment. It
  // is restored at the end.
  const auto previousMask = ::umask(022);
  const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  const auto allRead = ownerOnly | fs::perms::group_read | fs::perms::others_read;
  struct Case
  {
    const char* name;
    fs::perms before;
    serialization::FileAccess access;
    fs::perms mended;
    fs::perms backup;
  };
  // `OwnerOnly` gives owner read/write even to a file that was readable by all. `Default` keeps
  // what the file had.
  const Case cases[] = {
    {"config.yaml", ownerOnly, serialization::FileAccess::Default, ownerOnly, ownerOnly},
    {"config.yaml", allRead, serialization::FileAccess::Default, allRead, allRead},
    // the co-op settings hold the token
    {"network.yaml", allRead, serialization::FileAccess::OwnerOnly, ownerOnly, ownerOnly},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto file = dir / c.name;
    serializationtest::writeText(file, "config:\n  fast: [1]\n  required: 9\n");
    fs::permissions(file, c.before);
    serialization::SettingsFile settingsFile{file, "config", c.access};
    Settings settings;
    ASSERT_EQ(settingsFile.read(settings).size(), 2u);
    const auto backup = dir / (std::string{c.name} + ".bak");
    // Masking with `perms::all` keeps only the nine read/write/execute bits.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, c.mended);
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all, c.backup);
    ASSERT_TRUE(settingsFile.write(settings));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, c.mended) << "written at the end of the run";
    // Both are removed because the first two cases share a name.
    fs::remove(file);
    fs::remove(backup);
  }
  ::umask(previousMask);
}

// An unclosed quote makes the file unparseable. The notice gives line and column and says every
// setting took its default.
TEST(SettingsFile, AFileThatCannotBeParsedIsToldAsSuch)
{
  const TempDir dir;
  const auto file = dir / "settings.yaml";
  const std::string broken = "config:\n  fast: 1\n  name: \"open\n  required: 9\n";
  serializationtest::writeText(file, broken);
  serialization::SettingsFile settingsFile{file, "config"};
  Settings settings;
  settings.required = 3;
  const auto notices = settingsFile.read(settings);
  const std::vector<std::string> expected{
    core::quoted(file) + ", line 3, column 9: quoted value without its closing quote; the file could not be read, so "
                         "every setting has taken its default",
    "The file as it was is kept as " + core::quoted(dir / "settings.yaml.bak")};
  EXPECT_EQ(notices, expected);
  // The record keeps the values it held before the read.
  EXPECT_EQ(settings.required, 3) << "the defaults given";
  EXPECT_EQ(serializationtest::readText(dir / "settings.yaml.bak"), broken);
}

// While the global flag is set, a damaged file is read, but no backup or rewrite follows.
TEST(SettingsFile, WhileAnotherCopyHoldsTheFilesADamagedFileIsReadButLeftAsItIs)
{
  const TempDir dir;
  const auto file = dir / "settings.yaml";
  const std::string damaged = "config:\n  fast: [1]\n  required: 9\n";
  serializationtest::writeText(file, damaged);
  serialization::setSettingsFilesLeftAsTheyAre(true);
  serialization::SettingsFile settingsFile{file, "config"};
  Settings settings;
  const auto notices = settingsFile.read(settings);
  // Cleared right after the read so later tests see the usual behaviour.
  serialization::setSettingsFilesLeftAsTheyAre(false);
  EXPECT_EQ(notices,
    std::vector<std::string>{
      core::quoted(file) + ", key config.fast: expected on or off (1 or 0), but got a sequence; the default is used"});
  EXPECT_EQ(settings.required, 9) << "the values that read are used";
  // `write` refuses while the file is damaged and left as it is.
  EXPECT_FALSE(settingsFile.write(settings));
  EXPECT_EQ(serializationtest::readText(file), damaged);
  // The folder holds only the original file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir.path()}, {}), 1) << "no backup";
}

// A missing file gives no notices and no logs, and it is created only by `write`.
TEST(SettingsFile, AnAbsentFileIsNoFindingAndIsWritten)
{
  const TempDir dir;
  const auto file = dir / "settings.yaml";
  serialization::SettingsFile settingsFile{file, "config"};
  Settings settings;
  settings.required = 3;
  const testsupport::LogCapture log;
  EXPECT_TRUE(settingsFile.read(settings).empty());
  EXPECT_EQ(settings.required, 3) << "the defaults given";
  EXPECT_TRUE(log.messages(boost::log::trivial::warning).empty());
  EXPECT_TRUE(log.messages(boost::log::trivial::error).empty());
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written before the settings are";
  EXPECT_TRUE(settingsFile.write(settings));
  Settings written;
  serialization::SettingsFile again{file, "config"};
  EXPECT_TRUE(again.read(written).empty());
  EXPECT_EQ(written.required, 3);
}

// A folder or a named pipe at the path is reported as an error. The defaults are used, `write`
// refuses, and the entry keeps its type.
TEST(SettingsFile, AnEntryThatIsNoFileIsToldAndNeverReplaced)
{
  const TempDir dir;
  const auto folder = dir / "folder.yaml";
  std::filesystem::create_directory(folder);
  const auto pipe = dir / "pipe.yaml";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case
  {
    std::filesystem::path entry;
    const char* kind;
  };
  // The notice names a folder as "a folder" and a pipe as "no regular file".
  for(const auto& c : {Case{folder, "a folder"}, Case{pipe, "no regular file"}})
  {
    SCOPED_TRACE(c.kind);
    // Taken before the read to check the entry's type afterwards.
    const auto type = std::filesystem::status(c.entry).type();
    serialization::SettingsFile settingsFile{c.entry, "config"};
    Settings settings;
    settings.required = 3;
    const testsupport::LogCapture log;
    const std::vector<std::string> expected{core::quoted(c.entry) + " is " + c.kind +
                                            "; the default settings are used, and no settings can be kept until it "
                                            "is moved away"};
    EXPECT_EQ(settingsFile.read(settings), expected);
    EXPECT_EQ(log.messages(boost::log::trivial::error), expected);
    EXPECT_EQ(settings.required, 3) << "the defaults given";
    EXPECT_FALSE(settingsFile.write(settings));
    EXPECT_EQ(std::filesystem::status(c.entry).type(), type) << "left as it is";
  }
}

// An unreadable file and a symlink loop each give a logged notice. The record keeps its values,
// and `write` refuses.
TEST(SettingsFile, AFileThatCannotBeReadIsNeverReplaced)
{
  const TempDir dir;
  const auto loop = dir / "settings.yaml";
  // A relative link whose target is its own name, so resolving it loops.
  std::filesystem::create_symlink(loop.filename(), loop);
  struct Case
  {
    std::filesystem::path file;
    std::string notice;
  };
  const Case cases[] = {
    {"/proc/self/mem", "Cannot read \"/proc/self/mem\": Input/output error"},
    {loop, "Cannot query " + core::quoted(loop) + ": Too many levels of symbolic links"},
  };
  for(const auto& c : cases)
  {
    serialization::SettingsFile settingsFile{c.file, "config"};
    Settings settings;
    settings.required = 3;
    const testsupport::LogCapture log;
    // Both cases add the same ending to their notice.
    const std::vector<std::string> expected{c.notice + "; the default settings are used, and the file is left as it is"};
    EXPECT_EQ(settingsFile.read(settings), expected);
    EXPECT_EQ(log.messages(boost::log::trivial::error), expected);
    EXPECT_EQ(settings.required, 3) << "the defaults given";
    EXPECT_FALSE(settingsFile.mayReplace());
    EXPECT_FALSE(settingsFile.write(settings));
  }
  // The link itself is left untouched.
  EXPECT_TRUE(std::filesystem::is_symlink(loop));
  EXPECT_EQ(std::filesystem::read_symlink(loop), loop.filename());
}

// The file reads but cannot be backed up, so `read` gives up on mending it. The second notice says
// so, and `write` refuses.
TEST(SettingsFile, ADamagedFileThatCannotBeKeptAsideIsNotReplaced)
{
  const TempDir dir;
  // the backup's name would exceed the longest file name the system takes
  const auto file = dir / std::string(253, 's');
  const std::string damaged = "config: [1]\n";
  serializationtest::writeText(file, damaged);
  serialization::SettingsFile settingsFile{file, "config"};
  Settings settings;
  const testsupport::LogCapture log;
  const auto notices = settingsFile.read(settings);
  ASSERT_EQ(notices.size(), 2u);
  // The system's error text appears in parentheses.
  EXPECT_EQ(notices[1], "Cannot keep " + core::quoted(file) + " as a backup (File name too long); the file is left as it is");
  EXPECT_EQ(log.messages(boost::log::trivial::error), std::vector<std::string>{notices[1]});
  EXPECT_FALSE(settingsFile.write(settings));
  EXPECT_EQ(serializationtest::readText(file), damaged);
}

// A 4,194,304-byte value appears in messages as its first 256 characters, followed by "... (N
// bytes)".
TEST(Serializer, OutsideValuesInMessagesAreBounded)
{
  const std::string huge(4 * 1024 * 1024, '1');
  const std::string shown = std::string(256, '1') + "... (4194304 bytes)";
  std::bitset<16> bits;
  std::uint8_t byte = 0;
  const testsupport::LogCapture log;
  // A "!<bitset>" value that is not 16 characters of 0 or 1 is refused.
  EXPECT_EQ(serializationtest::messageOf([&] { serializationtest::loadValue("!<bitset> " + huge, bits); }),
    "expected 16 characters 0 or 1, but got \"" + shown + "\"");
  // The range check in the message uses the same cut-down form of the value.
  EXPECT_EQ(serializationtest::messageOf([&] { serializationtest::loadValue(huge, byte); }),
    shown + " is not in the range 0 to 255");
  // The bad tag "!<...>" is 4,194,304 + 3 bytes. Its shown form keeps 256 characters: "!<" and 254
  // ones.
  EXPECT_EQ(serializationtest::messageOf([&] { serializationtest::loadValue("!<" + huge + "> 1", bits); }),
    "Expected tag \"!<bitset>\", but got \"!<" + std::string(254, '1') + "... (4194307 bytes)\"");
  // Every log record stays under 1024 bytes.
  for(const auto& record : log.records())
    EXPECT_LT(record.message.size(), 1024u);
}
} // namespace
