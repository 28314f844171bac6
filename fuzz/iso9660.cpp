// ISO 9660 file systems: the input is the data track of a CD image of 2048-byte sectors, named by a fixed cue sheet;
// every file found is read through (and dropped), as the data import does.
#include "dosbox-cdrom/discfs.h"
#include "fuzzsupport.h"

#include <exception>
#include <string_view>

namespace
{
constexpr std::string_view CueSheet = "FILE \"GAME.BIN\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n";
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const auto folder = fuzz::freshFolder("iso9660");
  fuzz::writeFile(folder / "GAME.BIN", fuzz::bytesOf(data, size));
  const auto cue = folder / "GAME.CUE";
  fuzz::writeFile(cue, {reinterpret_cast<const std::uint8_t*>(CueSheet.data()), CueSheet.size()});
  try
  {
    image::DiscImage image{cue};
    const auto files = image::getFiles(image);
    for(const auto& [name, entry] : files)
    {
      try
      {
        image::readFile(image, entry, [](std::span<const std::uint8_t>) {});
      }
      catch(const std::exception&)
      {
      }
    }
  }
  catch(const std::exception&)
  {
  }
  return 0;
}
