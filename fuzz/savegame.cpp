// Savegames: the input is read as a savegame's "objectManager" document into a kit object world of two rooms. The
// world has no scene nodes (they would need a GL context), so once the whole document is read the objects' deferred
// steps, which place each object's node into its room, refuse the missing node: they still run on every object made.
#include "engine/objectmanager.h"
#include "fuzzsupport.h"
#include "loader/file/datatypes.h"
#include "support/testworld/objectworld.h"

#include <exception>
#include <memory>
#include <string>

namespace
{
loader::file::Room room()
{
  loader::file::Room r;
  r.sectorCountX = 4;
  r.sectorCountZ = 4;
  loader::file::Sector s;
  s.floorHeight = core::Length{512};
  s.ceilingHeight = core::Length{-2048};
  r.sectors.assign(16, s);
  return r;
}

testsupport::testworld::ObjectTestWorld& world()
{
  static testsupport::testworld::ObjectTestWorld instance{{room(), room()}, false};
  return instance;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::silenceLog();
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
  }
  return 0;
}
