// Savegames: the input is read as a savegame's "objectManager" document into a kit object world of two rooms, whose
// objects' deferred steps place each object's scene node into its room once the whole document is read; a loaded
// world ticks twice. Scene nodes need a GL context: with an X display (run under xvfb-run with software GL, as
// scripts/fuzz.sh and CI do) a small window gives one; without, the world has no nodes, and the first deferred step
// refuses the missing node, so the later ones and the ticks are not reached.
#include "engine/objectmanager.h"
#include "fuzzsupport.h"
#include "loader/file/datatypes.h"
#include "support/testworld/objectworld.h"
#include "zemgl/gl/window.h"

#include <cstdlib>

#include <exception>
#include <memory>
#include <string>

namespace
{
loader::file::Room room()
{
  return testsupport::testworld::smallRoom();
}

// The GL context of the scene nodes, when there is a display.
std::shared_ptr<gl::Window>& window()
{
  static std::shared_ptr<gl::Window> instance;
  return instance;
}

testsupport::testworld::ObjectTestWorld& world()
{
  static testsupport::testworld::ObjectTestWorld instance{{room(), room()}, window() != nullptr};
  return instance;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  if(std::getenv("DISPLAY") != nullptr)
    window() = std::make_shared<gl::Window>(std::vector<std::filesystem::path>{}, glm::ivec2{64, 64}, true);
  (void)world();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  auto& w = world();
  w.calls.clear();
  try
  {
    w.load(std::string{reinterpret_cast<const char*>(data), size});
  }
  catch(const std::exception&)
  {
    return 0;
  }
  try
  {
    w.objectManager.update(false);
    w.objectManager.update(false);
  }
  catch(const std::exception&)
  {
  }
  return 0;
}
