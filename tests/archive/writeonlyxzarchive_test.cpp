#include "archive/readonlyarchive.h"
#include "archive/writeonlyxzarchive.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace
{
using namespace archivetest;
using archive::EntryType;
namespace fs = std::filesystem;

// Output of a shell command.
std::string capture(const std::string& command, const fs::path& folder)
{
  const auto out = folder / "command-output.txt";
  run(command + " > " + shellQuoted(out));
  return readTextFile(out);
}
} // namespace

TEST(WriteOnlyXzArchive, PackagesFilesUnderTheirFileNames)
{
  TemporaryFolder folder;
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
    writer.addFile(folder.path() / "ghosts" / "level1.bin", fs::path{"some"} / "folders" / "level1.bin");
    writer.addFile(folder.path() / "ghosts" / "level1.yml", "level1.yml");
    writer.addFile(folder.path() / "empty.bin", "empty.bin");
    writer.addFile(folder.path() / "other" / "level1.yml", "level1.yml");
  }

  EXPECT_EQ(readTextFile(package).substr(0, 6), std::string("\xFD"
                                                            "7zXZ\0",
                                                  6))
    << "an xz stream";
  EXPECT_FALSE(fs::exists(folder.path() / "level1.tar.xz.partial"));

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
    EXPECT_EQ(listEntries(package), (std::vector<Entry>{{"old.txt", EntryType::File}}));
  }
  EXPECT_EQ(listEntries(package), (std::vector<Entry>{{"new.txt", EntryType::File}}));
  EXPECT_FALSE(fs::exists(folder.path() / "ghost.tar.xz.partial"));
}
