/*
 * Checks WriteOnlyXzArchive by writing packages and reading them back with ReadOnlyArchive and
 * tar. Each added file is stored under the last part of its given name, in call order, duplicates
 * kept, and the package starts with the xz header. The package file changes only once the writer
 * is destroyed, and no temporary file is left. A link at the package path is replaced, not written
 * through, while adding a linked source file throws. capture saves a command's output in the
 * folder; filesIn lists a folder's names one level deep.
 */
#include "archive/readonlyarchive.h"
#include "archive/writeonlyxzarchive.h"
#include "fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace archivetest;
using archive::EntryType;
namespace fs = std::filesystem;

// Output of a shell command.
std::string capture(const std::string& command, const fs::path& folder)
{
  // The output file lands in folder, so capture runs only after any filesIn check of that folder.
  const auto out = folder / "command-output.txt";
  run(command + " > " + shellQuoted(out));
  return readTextFile(out);
}

// The names in a folder, sorted.
std::vector<std::string> filesIn(const fs::path& folder)
{
  std::vector<std::string> names;
  for(const auto& entry : fs::directory_iterator{folder})
    names.emplace_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
} // namespace

TEST(WriteOnlyXzArchive, PackagesFilesUnderTheirFileNames)
{
  TemporaryFolder folder;
  // 50000 bytes cycling through 0 to 252, zeros included.
  std::string big(50000, '\0');
  for(std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>(i % 253);
  writeTextFile(folder.path() / "ghosts" / "level1.bin", big);
  writeTextFile(folder.path() / "ghosts" / "level1.yml", "ghost:\n  level: LEVEL1.PHD\n");
  writeTextFile(folder.path() / "empty.bin", "");
  writeTextFile(folder.path() / "other" / "level1.yml", "second\n");
  const auto package = folder.path() / "level1.tar.xz";
  {
    archive::WriteOnlyXzArchive writer{package};
    // Only the last part, level1.bin, is stored, as the expected listing shows.
    writer.addFile(folder.path() / "ghosts" / "level1.bin", fs::path{"some"} / "folders" / "level1.bin");
    writer.addFile(folder.path() / "ghosts" / "level1.yml", "level1.yml");
    writer.addFile(folder.path() / "empty.bin", "empty.bin");
    // A second entry named level1.yml is kept after the first, not merged with it.
    writer.addFile(folder.path() / "other" / "level1.yml", "level1.yml");
  }

  EXPECT_EQ(readTextFile(package).substr(0, 6), std::string("\xFD"
                                                            "7zXZ\0",
                                                  6))
    << "an xz stream";
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"empty.bin", "ghosts", "level1.tar.xz", "other"}))
    << "no temporary file is left";

  const std::vector<Entry> expected{
    {"level1.bin", EntryType::File},
    {"level1.yml", EntryType::File},
    {"empty.bin", EntryType::File},
    {"level1.yml", EntryType::File},
  };
  EXPECT_EQ(listEntries(package), expected);

  const std::vector<std::string> contents{big, "ghost:\n  level: LEVEL1.PHD\n", "", "second\n"};
  archive::ReadOnlyArchive reader{package};
  ASSERT_FALSE(reader.failed());
  // Every entry is extracted over the same path, and each extraction replaces the previous content
  // whole.
  for(const auto& content : contents)
  {
    ASSERT_TRUE(reader.next());
    const auto out = folder.path() / "extracted";
    reader.extractTo(out);
    EXPECT_EQ(readTextFile(out), content);
  }
  EXPECT_FALSE(reader.next());

  // The standard tool agrees on format, sizes and permissions.
  const auto listing = capture("tar tvJf " + shellQuoted(package) + " | awk '{print $1, $3, $6}'", folder.path());
  EXPECT_EQ(listing, "-rw-r--r-- 50000 level1.bin\n-rw-r--r-- 27 level1.yml\n-rw-r--r-- 0 empty.bin\n"
                     "-rw-r--r-- 7 level1.yml\n");
}

TEST(WriteOnlyXzArchive, ExistingPackageSurvivesUntilTheNewOneIsComplete)
{
  TemporaryFolder folder;
  writeTextFile(folder.path() / "old.txt", "old");
  writeTextFile(folder.path() / "new.txt", "new");
  const auto package = folder.path() / "ghost.tar.xz";
  {
    archive::WriteOnlyXzArchive writer{package};
    writer.addFile(folder.path() / "old.txt", "old.txt");
  }
  {
    archive::WriteOnlyXzArchive writer{package};
    writer.addFile(folder.path() / "new.txt", "new.txt");
    // While the second writer lives, the package on disk still holds only the first writer's
    // entry.
    EXPECT_EQ(listEntries(package), (std::vector<Entry>{{"old.txt", EntryType::File}}));
  }
  EXPECT_EQ(listEntries(package), (std::vector<Entry>{{"new.txt", EntryType::File}}));
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"ghost.tar.xz", "new.txt", "old.txt"}))
    << "no temporary file is left";
}

// The package is a file of the program's own: a link in its place is replaced, and the player's file it points to
// stays as it was; the files it packs are never read through a link or waited on.
TEST(WriteOnlyXzArchive, NeverWritesOrReadsThroughEntriesOfOthers)
{
  TemporaryFolder folder;
  writeTextFile(folder.path() / "players.file", "mine");
  writeTextFile(folder.path() / "ghost.bin", "frames");
  fs::create_symlink("players.file", folder.path() / "ghost.tar.xz");
  fs::create_symlink("players.file", folder.path() / "linked.bin");
  {
    archive::WriteOnlyXzArchive writer{folder.path() / "ghost.tar.xz"};
    writer.addFile(folder.path() / "ghost.bin", "ghost.bin");
    // Adding the linked source throws, yet the writer still completes the package with ghost.bin.
    EXPECT_THROW(writer.addFile(folder.path() / "linked.bin", "linked.bin"), std::runtime_error);
  }
  EXPECT_EQ(readTextFile(folder.path() / "players.file"), "mine");
  // symlink_status does not follow links, so this shows the link itself was replaced by a regular
  // file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.path() / "ghost.tar.xz")));
  EXPECT_EQ(listEntries(folder.path() / "ghost.tar.xz"), (std::vector<Entry>{{"ghost.bin", EntryType::File}}));
}
