// Level files of all five generations, read and built into a world as the engine does when it starts a level: the
// input is that of the target level (levelinput.h). The loader reads it, and the world is built from it with the
// engine's own object classes, on the test-world kit's headless engine and its stand-in for the engine run (both made
// once). Building needs
// GL: with an X display (run under xvfb-run with software GL, as scripts/fuzz.sh and CI do) a small window gives it;
// without, only the loader runs.
//
// A damaged file must be refused as the engine refuses it: an error "The level file "<path>" cannot be played: ..."
// from the world (the engine says the same of an error of the loader); any other error of the world ends the
// process, so that the fuzzer reports it. A level the world accepts plays its first ticks, where an error ends the
// run as the engine ends it. A failed contract ends the process anywhere.
#include "core/quoted.h"
#include "engine/player.h"
#include "engine/world.h"
#include "fuzzsupport.h"
#include "levelinput.h"
#include "loader/file/level/level.h"
#include "support/testworld/headless.h"
#include "support/testworld/worldengine.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace
{
// The ticks an accepted level plays.
constexpr int Ticks = 8;

// The headless engine and the stand-in engine run the worlds are built on, when there is a display.
struct Worlds
{
  testsupport::testworld::HeadlessEngine headless;
  testsupport::testworld::StandInEngine standIn{headless};

  Worlds()
  {
    standIn.factory.realObjects = true;
    // the smallest atlas page that holds any region of a level's texture page with its borders, as the engine's do
    standIn.atlasPageSize = 288;
  }
};

// Made once and never destroyed: at exit the log and the GL driver may be gone before a static would be.
Worlds* worlds = nullptr;

[[noreturn]] void unexpected(const std::exception& e)
{
  std::fprintf(stderr, "the world failed without refusing the level as damaged: %s\n", e.what());
  std::abort();
}

void buildWorld(Worlds& w, std::unique_ptr<loader::file::level::Level> level)
{
  const auto expected = "The level file " + core::quoted(level->m_filename) + " cannot be played: ";
  // a fresh texture cache: each input is another level file of the same name
  std::error_code ignored;
  std::filesystem::remove_all(w.standIn.getUserData() / "texturecache", ignored);
  std::unique_ptr<engine::world::World> world;
  try
  {
    world = std::make_unique<engine::world::World>(w.standIn, std::move(level), "Fuzz", std::nullopt, false,
      engine::world::World::ItemTitles{}, std::make_shared<engine::Player>(), std::make_shared<engine::Player>(),
      false, nullptr, "LEVEL");
  }
  catch(const std::exception& e)
  {
    if(std::string_view{e.what()}.rfind(expected, 0) != 0)
      unexpected(e);
  }
  // a level the world accepted plays: its first ticks, without input
  if(world != nullptr)
  {
    try
    {
      for(int tick = 0; tick < Ticks; ++tick)
        world->gameTick(false);
    }
    catch(const std::exception&)
    {
      // the engine ends the run with the error; only a failed contract or a memory fault is a finding here
    }
  }
  world.reset();
  w.standIn.cachedGeometry.reset();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  if(testsupport::testworld::hasDisplay())
    worlds = new Worlds{};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  std::unique_ptr<loader::file::level::Level> level;
  try
  {
    level = fuzz::readLevel(data, size);
  }
  catch(const std::exception&)
  {
    // the engine refuses the file as damaged or cut short
    return 0;
  }
  if(level != nullptr && worlds != nullptr)
    buildWorld(*worlds, std::move(level));
  return 0;
}
