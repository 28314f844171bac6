/*
 * Finds the build's testpaths.txt by climbing from the running executable's folder towards the
 * root, parses its name=path lines into a map, and answers buildPath lookups from that map.
 * buildPath is the only entry point: findPathsFile and readPaths run on its first call, and again
 * on later calls only while reading keeps throwing, since a throwing static initialisation is
 * retried.
 */
#include "support/buildpaths.h"

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace testsupport
{
namespace
{
constexpr const char* PathsFileName = "testpaths.txt";

struct BuildPaths
{
  std::filesystem::path file;
  // std::less<> lets find take the string_view name directly, without building a std::string for
  // each lookup.
  std::map<std::string, std::filesystem::path, std::less<>> paths;
};

std::filesystem::path findPathsFile()
{
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if(error)
    throw std::runtime_error{
      std::string{"cannot tell where this test program lies (/proc/self/exe): "} + error.message()};
  for(auto folder = executable.parent_path(); !folder.empty(); folder = folder.parent_path())
  {
    if(auto candidate = folder / PathsFileName; std::filesystem::is_regular_file(candidate))
      return candidate;
    // The root's parent path is the root itself, so without this stop the loop would test the root
    // forever.
    if(folder == folder.root_path())
      break;
  }
  throw std::runtime_error{std::string{"no "} + PathsFileName + " in " + executable.parent_path().string() +
                           " or a folder above it: run the test program where the build made it"};
}

BuildPaths readPaths()
{
  BuildPaths result{findPathsFile(), {}};
  std::ifstream in{result.file};
  if(!in)
    throw std::runtime_error{"cannot read " + result.file.string()};
  std::string line;
  while(std::getline(in, line))
  {
    if(line.empty())
      continue;
    const auto equals = line.find('=');
    // A line starting with '=' has an empty name and is refused, but an empty path after '=' is
    // kept, e.g. "A=" maps A to an empty path.
    if(equals == std::string::npos || equals == 0)
      throw std::runtime_error{result.file.string() + ": a line is no <name>=<path>: " + line};
    // A repeated name keeps its first path, because emplace does not replace an existing key.
    result.paths.emplace(line.substr(0, equals), line.substr(equals + 1));
  }
  return result;
}
} // namespace

std::filesystem::path buildPath(const std::string_view name)
{
  // read once, on first use: every test of a binary shares the one file
  static const BuildPaths paths = readPaths();
  const auto it = paths.paths.find(name);
  if(it == paths.paths.end())
    throw std::runtime_error{paths.file.string() + " names no path " + std::string{name} + " (CMake: qe_test_path(" +
                             std::string{name} + " <path>))"};
  return it->second;
}
} // namespace testsupport
