// Archives, imported with the launcher's own functions as its buttons run them: each input is the archive the player
// picks for a demo's data (its folder "data"), the archive picked for another game flow's data (the game's data
// folders), and the downloaded soundtrack archive, each imported into a user-data folder of the scratch folder. The
// player's answers come from a scripted stand-in for the dialogs.
//
// Whatever the archive holds, nothing may be written outside the game flows' data folders: a file elsewhere ends
// the process, so that the fuzzer reports it.
#include "fuzzimport.h"
#include "fuzzsupport.h"
#include "launcher/gamedataimport.h"
#include "launcher/soundtrack.h"

#include <array>
#include <string>

namespace
{
// A demo part (the folder "data"), a game flow of the game's data folders, and the full game, whose data folder
// receives the soundtrack.
constexpr std::array<const char*, 3> GameflowIds{"qx1demo-part1", "fuzzflow", "qx1"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  fuzz::prepareUserData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const auto input = fuzz::freshFolder("archive");
  const auto archive = input / "game.zip";
  fuzz::writeFile(archive, fuzz::bytesOf(data, size));
  fuzz::clearUserData(GameflowIds);

  for(const auto* id : {GameflowIds[0], GameflowIds[1]})
  {
    fuzz::PickingUi ui{archive};
    launcher::importGameData(ui, id, [](const std::string&) {}, {});
  }
  // a file that is no archive is deleted, so that it is downloaded again
  fuzz::PickingUi ui{archive};
  launcher::extractSoundtrackZip(ui, archive);

  fuzz::requireOnlyGameData(GameflowIds, input);
  return 0;
}
