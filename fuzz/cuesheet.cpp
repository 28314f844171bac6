// Cue sheets: parsed, then opened as a CD image (the files they name are looked for beside the sheet; a fuzzed sheet
// names none that exist, bar the empty track file laid there).
#include "dosbox-cdrom/cueparser.h"
#include "dosbox-cdrom/discfs.h"
#include "fuzzsupport.h"

#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const auto folder = fuzz::freshFolder("cuesheet");
  fuzz::writeFile(folder / "GAME.BIN", {});
  const auto path = folder / "GAME.CUE";
  fuzz::writeFile(path, fuzz::bytesOf(data, size));
  try
  {
    (void)image::parseCueSheet(path);
    image::DiscImage image{path};
    (void)image::getFiles(image);
  }
  catch(const std::exception&)
  {
  }
  return 0;
}
