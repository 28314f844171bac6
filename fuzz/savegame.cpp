// Savegames: the input is the savegame file of slot 0, loaded with World::load into a fresh world of the savegame
// kit level (savegameworld.h) built for loading, as the level run loads a game the player chose; a loaded world
// plays two ticks. A savegame that cannot be loaded must end in SavegameLoadError (a failed contract aborts). The
// world needs GL: run under xvfb-run with software GL, as scripts/fuzz.sh and CI do; without a display the target
// says so and fails in CI, and runs nothing elsewhere.
#include "engine/savegame.h"
#include "engine/world.h"
#include "fuzzsupport.h"
#include "savegameworld.h"
#include "support/testworld/headless.h"
#include "support/testworld/scriptedinput.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace
{
// Made once and never destroyed: at exit the log and the GL driver may be gone before a static would be, and the
// driver's worker threads may still run while a static's destructor tears the world down.
fuzz::SavegameWorld*& world()
{
  static fuzz::SavegameWorld* instance = nullptr;
  return instance;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  if(!testsupport::testworld::hasDisplay())
  {
    std::fprintf(stderr, "no display (DISPLAY is not set): the savegame target needs GL, e.g. under xvfb-run\n");
    if(std::getenv("CI") != nullptr)
      std::exit(1);
    return 0;
  }
  world() = new fuzz::SavegameWorld{};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if(world() == nullptr)
    return 0;
  auto& w = world()->build(true);
  fuzz::writeFile(world()->savegamePath(), fuzz::bytesOf(data, size));
  try
  {
    w.load(std::size_t{0});
  }
  catch(const engine::SavegameLoadError&)
  {
    return 0;
  }
  for(int tick = 0; tick < 2; ++tick)
  {
    world()->standIn().input.apply(testsupport::testworld::InputTick{});
    w.gameTick(false);
  }
  return 0;
}
