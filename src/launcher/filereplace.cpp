/*
 * Writes a file under its final name only once it is complete. Both entry points fill a sibling
 * path with ".partial" appended, then rename that over the target. On every failure path they
 * remove the partial file, so nothing half-written stays behind.
 */
#include "launcher/filereplace.h"

#include <fstream>
#include <ostream>
#include <system_error>

namespace launcher
{
namespace
{
namespace fs = std::filesystem;

fs::path partialName(const fs::path& target)
{
  auto partial = target;
  // += appends to the last element instead of adding one, so "data/x.bin" becomes
  // "data/x.bin.partial" in the same folder as the target.
  partial += ".partial";
  return partial;
}

// Gives the complete partial file the target's name, or removes it.
bool moveIntoPlace(const fs::path& partial, const fs::path& target)
{
  std::error_code ec;
  fs::rename(partial, target, ec);
  if(!ec)
    return true;
  // The rename failed, so the complete copy is discarded and the target keeps its old contents.
  fs::remove(partial, ec);
  return false;
}
} // namespace

bool replaceFileByCopy(const fs::path& source, const fs::path& destination)
{
  const auto partial = partialName(destination);
  std::error_code ec;
  if(!fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec) || ec)
  {
    fs::remove(partial, ec);
    return false;
  }
  return moveIntoPlace(partial, destination);
}

bool replaceFileByWriting(const fs::path& target, const std::function<void(std::ostream&)>& write)
{
  const auto partial = partialName(target);
  {
    std::ofstream out{partial, std::ios::binary | std::ios::trunc};
    if(!out.is_open())
      return false;
    try
    {
      write(out);
    }
    catch(...)
    {
      out.close();
      std::error_code ignored;
      fs::remove(partial, ignored);
      throw;
    }
    out.close();
    if(out.fail())
    {
      std::error_code ignored;
      fs::remove(partial, ignored);
      return false;
    }
  }
  return moveIntoPlace(partial, target);
}
} // namespace launcher
