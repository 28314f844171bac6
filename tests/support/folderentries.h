// What a folder holds, for tests that check a failure left it exactly as it was.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace testsupport
{
// Each entry of folder by name: a regular file's text followed by " @<inode> <modification time>", or
// "<entry of type N>" for anything else; two readings are equal only when every entry is the very same file, with
// the same bytes and untouched.
inline std::map<std::string, std::string> entriesOf(const std::filesystem::path& folder)
{
  std::map<std::string, std::string> entries;
  for(const auto& entry : std::filesystem::directory_iterator{folder})
  {
    struct ::stat status
    {
    };
    ::lstat(entry.path().c_str(), &status);
    std::string what;
    if(S_ISREG(status.st_mode))
    {
      std::ifstream file{entry.path(), std::ios::binary};
      std::stringstream text;
      text << file.rdbuf();
      what = text.str() + " @" + std::to_string(status.st_ino) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
             std::to_string(status.st_mtim.tv_nsec);
    }
    else
      what = "<entry of type " + std::to_string(status.st_mode & S_IFMT) + ">";
    entries.emplace(entry.path().filename().string(), what);
  }
  return entries;
}

// Each entry of folder by name: a regular file's text, or "<entry of type N>" for anything else; for tests of which
// names hold which texts, whatever files they are.
inline std::map<std::string, std::string> textsOf(const std::filesystem::path& folder)
{
  auto entries = entriesOf(folder);
  for(auto& [name, what] : entries)
    if(!what.starts_with("<entry of type "))
      what.erase(what.rfind(" @"));
  return entries;
}
} // namespace testsupport
