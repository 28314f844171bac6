// Archive fixtures made at test time with the standard tools (zip, tar, Python's zipfile).
#pragma once

#include "archive/readonlyarchive.h"
#include "shared/scopedenvironment.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace archivetest
{
using testsupport::readTextFile;
using testsupport::TemporaryFolder;
using testsupport::writeTextFile;

// Runs a shell command; the test fails when it does not succeed.
inline void run(const std::string& command)
{
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

inline std::string shellQuoted(const std::filesystem::path& path)
{
  return "'" + path.string() + "'";
}

// Runs a Python script with Debian's interpreter, in folder.
inline void runPython(const std::filesystem::path& folder, const std::string& script)
{
  writeTextFile(folder / "fixture.py", script);
  run("cd " + shellQuoted(folder) + " && /usr/bin/python3 fixture.py");
}

struct Entry
{
  std::string name;
  archive::EntryType type;

  bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
  return out << entry.name << " (" << static_cast<int>(entry.type) << ")";
}

// Every entry's stored name and type, in archive order.
inline std::vector<Entry> listEntries(const std::filesystem::path& file)
{
  archive::ReadOnlyArchive reader{file};
  EXPECT_FALSE(reader.failed()) << file;
  std::vector<Entry> entries;
  if(reader.failed())
    return entries;
  while(reader.next())
    entries.push_back({reader.getPathname().string(), reader.getFileType()});
  return entries;
}
} // namespace archivetest
