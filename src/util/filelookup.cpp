/*
 * Looks up files and directories whose names may differ from a requested spelling only in ASCII
 * letter case. The exact path is tried first. Failing that, a directory is listed and the first
 * entry that matches after folding A-Z is taken. findFileIgnoringCase applies this to each
 * component of a relative path in turn, so the result is spelled as on disk.
 */
#include "util/filelookup.h"

#include "core/filefailure.h"

#include <algorithm>
#include <string>

namespace util
{
namespace
{
[[nodiscard]] constexpr char toLowerAscii(char c) noexcept
{
  // Only A-Z are folded; every other byte, including bytes above ASCII, must match exactly.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

static_assert(toLowerAscii('Q') == 'q' && toLowerAscii('q') == 'q' && toLowerAscii('\xC4') == '\xC4');

[[nodiscard]] bool equalsIgnoringCase(const std::string& a, const std::string& b) noexcept
{
  // Names of different lengths never match.
  return std::ranges::equal(a, b, [](char x, char y) { return toLowerAscii(x) == toLowerAscii(y); });
}
} // namespace

std::filesystem::path findEntryIgnoringCase(const std::filesystem::path& directory, const std::filesystem::path& name)
{
  return core::doing(core::FileOperation::Read,
    [&directory, &name]() -> std::filesystem::path
    {
      auto exact = directory / name;
      if(std::filesystem::exists(exact))
        return exact;

      // The returned path is still built from directory, so an empty directory yields a bare entry
      // name rather than one under ".".
      const auto listed = directory.empty() ? std::filesystem::path{"."} : directory;
      if(!std::filesystem::is_directory(listed))
        return {};

      const auto wanted = name.string();
      // The iterator's order is unspecified, so when several entries match, which one is returned
      // depends on the file system.
      for(const auto& entry : std::filesystem::directory_iterator{listed})
      {
        auto entryName = entry.path().filename();
        if(equalsIgnoringCase(entryName.string(), wanted))
          return directory / entryName;
      }
      return {};
    });
}

std::filesystem::path findFileIgnoringCase(const std::filesystem::path& root, const std::filesystem::path& relative)
{
  auto exact = root / relative;
  // The exact spelling wins without any listing. Example: "DATA/LEVEL1.PHD" stored as
  // "data/level1.phd" fails here, then "DATA" matches "data" and "LEVEL1.PHD" matches
  // "level1.phd".
  if(core::doing(core::FileOperation::Read, [&exact] { return std::filesystem::exists(exact); }))
    return exact;

  auto current = root;
  for(const auto& component : relative)
  {
    // Each step is given the on-disk spelling found so far, so later components are looked up
    // inside the directory that really exists.
    current = findEntryIgnoringCase(current, component);
    if(current.empty())
      return {};
  }
  return current;
}
} // namespace util
