// Kept ghost recordings (".bin" streams): read frame by frame to the end, each frame's meshes merged as the replay
// ghost does (against three small level meshes), and the stream resumed the way a loaded savegame resumes it.
#include "engine/ghosting/ghostframe.h"
#include "engine/ghosting/ghostmodel.h"
#include "engine/ghosting/ghostrecorder.h"
#include "engine/world/rendermeshdata.h"
#include "engine/world/worldgeometry.h"
#include "fuzzsupport.h"
#include "loader/file/mesh.h"
#include "loader/file/texture.h"

#include <exception>
#include <istream>
#include <vector>

namespace
{
using NoTiles = std::span<const engine::world::AtlasTile>;

// Mesh k holds k + 1 coloured triangles.
std::vector<engine::world::Mesh> levelMeshes()
{
  std::vector<engine::world::Mesh> meshes;
  loader::file::Palette palette;
  for(std::size_t k = 0; k < 3; ++k)
  {
    loader::file::Mesh mesh;
    mesh.vertices = {{core::Length{0}, core::Length{0}, core::Length{0}},
      {core::Length{64}, core::Length{0}, core::Length{0}}, {core::Length{0}, core::Length{-64}, core::Length{0}}};
    mesh.lights.assign(3, 0);
    mesh.coloredTriangles.assign(k + 1, loader::file::Triangle{{0, 1, 2}, 1, 0});
    meshes.emplace_back(engine::world::Mesh{{}, core::Length{0},
      gsl_lite::make_not_null(std::make_shared<engine::world::RenderMeshData>(mesh, NoTiles{}, palette))});
  }
  return meshes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const auto meshes = levelMeshes();
  const auto folder = fuzz::freshFolder("ghoststream");
  const auto kept = folder / "LEVEL1.bin";
  fuzz::writeFile(kept, fuzz::bytesOf(data, size));

  // a frame takes at least 33 bytes, so this many reads reach the end of any stream
  const auto frames = size / engine::ghosting::BoneRecordSize + 1;
  if(const auto reader = engine::ghosting::openGhostReader(kept); reader != nullptr)
  {
    for(std::size_t i = 0; i < frames && reader->good(); ++i)
    {
      const auto frame = engine::ghosting::readFrame(reader);
      try
      {
        (void)engine::ghosting::mergeGhostMeshes(meshes, frame);
      }
      catch(const std::out_of_range&)
      {
        // a frame the level cannot show ends a replay
      }
    }
  }

  try
  {
    engine::ghosting::GhostRecorder recorder{folder / "LEVEL1.rec", core::Frame{static_cast<int32_t>(frames)}, true};
    while(recorder.hasReplay() && recorder.nextReplayFrame() != engine::ghosting::GhostFrame{})
    {
    }
  }
  catch(const std::exception&)
  {
  }
  return 0;
}
