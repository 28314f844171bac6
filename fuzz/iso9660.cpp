// CD images, imported with the launcher's own function as its "Import Data" button runs it for the full game: the
// player picks the image's cue sheet "GAME.DAT", whose one data track of 2048-byte sectors is the input, and the
// files of its folders "data" and "fmv" are written into a user-data folder of the scratch folder. The player's
// answers come from a scripted stand-in for the dialogs.
//
// Whatever the image holds, nothing may be written outside the game's data folder: a file elsewhere ends the
// process, so that the fuzzer reports it.
#include "fuzzimport.h"
#include "fuzzsupport.h"
#include "launcher/gamedataimport.h"

#include <array>
#include <string>
#include <string_view>

namespace
{
constexpr std::string_view CueSheet = "FILE \"GAME.BIN\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n";
constexpr std::array<const char*, 1> GameflowIds{"qx1"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  fuzz::prepareUserData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const auto input = fuzz::freshFolder("iso9660");
  fuzz::writeFile(input / "GAME.BIN", fuzz::bytesOf(data, size));
  const auto cue = input / "GAME.DAT";
  fuzz::writeFile(cue, {reinterpret_cast<const std::uint8_t*>(CueSheet.data()), CueSheet.size()});
  fuzz::clearUserData(GameflowIds);

  fuzz::PickingUi ui{cue};
  launcher::importGameData(ui, GameflowIds[0], [](const std::string&) {}, {});

  fuzz::requireOnlyGameData(GameflowIds, input);
  return 0;
}
