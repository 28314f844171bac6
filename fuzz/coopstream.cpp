// The co-op server's stream and the remote ghosts it poses: a server on the loopback interface accepts the real
// client's connection, takes its login, sends the input as everything the server says and closes its side. Once the
// client has read it all and hung up, frame passes hand the client's states to updateRemoteGhosts and end their frame
// as the level loop does, against a level whose meshes (built with the test-world kit and read by the real loader,
// see cooplevel.h) let a record reach the 65,535 vertices of one ghost mesh: the states as they are, the same again
// (nothing read again), each id given the next id's record (ghosts posed anew, merged anew or not), the states again,
// the records under other ids, half the first ids again, and none, after which no ghost may be left in a room.
//
// Ghost models need a GL context: with an X display (run under xvfb-run with software GL, as scripts/fuzz.sh and CI
// do) a small window gives one; without, each kept record is only parsed and checked against the level's meshes.
#include "cooplevel.h"
#include "engine/ghosting/ghostframe.h"
#include "engine/ghostlevel.h"
#include "engine/ghosting/ghostmodel.h"
#include "engine/ghosting/ghosttesting.h"
#include "engine/ghostmanager.h"
#include "engine/remoteghosts.h"
#include "engine/world/rendermeshdata.h"
#include "engine/world/room.h"
#include "engine/world/worldgeometry.h"
#include "fuzzsupport.h"
#include "loader/file/level/level.h"
#include "network/networkconfig.h"
#include "network/protocol.h"
#include "network/testserver.h"
#include "network/wispencoopclient.h"
#include "render/scene/node.h"
#include "render/texture/atlastile.h"
#include "support/testworld/headless.h"
#include "support/testworld/levelbuilder.h"
#include "zemgl/gl/font.h"
#include "zemgl/gl/window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace std::chrono_literals;
using networktest::Bytes;
using networktest::TestServer;
using States = network::WispenCoopClient::States;

network::NetworkConfig settings(const std::string& socket)
{
  network::NetworkConfig config;
  config.socket = socket;
  config.username = "fuzz";
  config.authToken = "0123456789abcdef0123456789abcdef";
  config.sessionId = "fedcba9876543210fedcba9876543210";
  config.color = {1, 2, 3};
  config.online = true;
  return config;
}

// A mesh of the size: every face over the same four corners, textured with object texture 0.
testsupport::levelfile::MeshData meshOf(const fuzz::coop::MeshSize& size)
{
  testsupport::levelfile::MeshData mesh;
  mesh.vertices = {{0, 0, 0}, {64, 0, 0}, {64, -64, 0}, {0, -64, 0}};
  mesh.normals.assign(4, {0, 0, -16384});
  mesh.texturedRectangles.assign(size.quads, {{0, 1, 2, 3}, 0});
  mesh.texturedTriangles.assign(size.triangles, {{0, 1, 2}, 0});
  return mesh;
}

// The level's meshes as the world geometry makes them of the level file's meshes.
std::vector<engine::world::Mesh> levelMeshes()
{
  testsupport::testworld::LevelBuilder builder;
  (void)builder.addRoom(0, 0, 3, 3);
  // the loader reads the meshes that mesh pointers name: each is a static mesh's
  for(std::size_t i = 0; i < fuzz::coop::Meshes.size(); ++i)
    (void)builder.addStaticMesh(static_cast<std::uint32_t>(i), builder.addMesh(meshOf(fuzz::coop::Meshes[i])));
  const auto level = testsupport::testworld::loadLevel(
    builder.build(testsupport::levelfile::Generation::Qx1), testsupport::levelfile::Generation::Qx1);
  std::vector<engine::world::AtlasTile> tiles;
  for(const auto& texture : level->m_textureTiles)
    tiles.emplace_back(engine::world::AtlasTile::fromLevel(texture));
  std::vector<engine::world::Mesh> meshes;
  for(const auto& mesh : level->m_meshes)
    meshes.emplace_back(engine::world::Mesh{mesh.center, core::Length{mesh.collisionSize},
      gsl_lite::make_not_null(std::make_shared<engine::world::RenderMeshData>(
        mesh, std::span<const engine::world::AtlasTile>{tiles}, *level->m_palette))});
  if(meshes.size() != fuzz::coop::Meshes.size())
    throw std::logic_error{"the co-op level has " + std::to_string(meshes.size()) + " meshes"};
  for(std::size_t i = 0; i < meshes.size(); ++i)
    if(meshes[i].meshData->getVertices().size() != fuzz::coop::Meshes[i].vertices())
      throw std::logic_error{"co-op level mesh " + std::to_string(i) + " has another vertex count"};
  return meshes;
}

// The level run the remote ghosts are posed in, with its materials and font: room 1 hidden while its alternate,
// room 2, is shown. Needs the GL context.
class CoopLevel
{
public:
  explicit CoopLevel(std::vector<engine::world::Mesh> meshes)
      : m_materials{testsupport::testworld::shippedShaderFolder()},
        m_level{m_materials.manager(), std::move(meshes), fuzz::coop::RoomCount,
          m_dataFolder.path() / "Roboto-Regular.ttf"}
  {
    m_level.levelFilename = "data/LEVEL1.PHD";
    auto& rooms = m_level.rooms();
    rooms[1].alternateRoom = &rooms[2];
    rooms[1].node->setVisible(false);
  }

  [[nodiscard]] ghostleveltest::StandInLevel& level() noexcept
  {
    return m_level;
  }

private:
  testsupport::testworld::EngineDataFolder m_dataFolder;
  ghosttest::Materials m_materials;
  ghostleveltest::StandInLevel m_level;
};

struct Process
{
  std::vector<engine::world::Mesh> meshes;
  // with a display only
  std::shared_ptr<gl::Window> window;
  std::unique_ptr<CoopLevel> level;
};

// Its level goes at exit before the font library that its font opened (see LLVMFuzzerInitialize).
Process& process()
{
  static auto* instance = new Process;
  return *instance;
}

// Each id given the record of the next id, the last the first's.
States rotated(const States& states)
{
  States result;
  if(states.empty())
    return result;
  auto next = std::next(states.begin());
  for(const auto& [id, record] : states)
  {
    result.emplace(id, next == states.end() ? states.begin()->second : next->second);
    if(next != states.end())
      ++next;
  }
  return result;
}

// The records under other ids: every ghost leaves and new ones come in one pass.
States renumbered(const States& states)
{
  States result;
  for(const auto& [id, record] : states)
    result.emplace(id + 1000, record);
  return result;
}

// Every other id, from the first.
States halved(const States& states)
{
  States result;
  bool keep = true;
  for(const auto& entry : states)
  {
    if(keep)
      result.insert(entry);
    keep = !keep;
  }
  return result;
}

[[noreturn]] void fail(const std::string& what)
{
  std::fprintf(stderr, "coopstream: %s\n", what.c_str());
  std::abort();
}

void poseRemoteGhosts(engine::GhostLevel& level, const gl::Window& window, const network::WispenCoopClient& client)
{
  engine::GhostManager ghosts{fuzz::scratchFolder() / "LEVEL1.rec", level, true};
  // a pass ends with its frame, as in the level loop: the GL driver releases what the pass dropped (the bindless
  // handles of name labels) only once a frame is done
  const auto endFrame = [&]()
  {
    ghosts.setRemoteNamesVisible(true);
    window.swapBuffers();
  };
  engine::updateRemoteGhosts(level, ghosts, client);
  endFrame();
  const auto states = client.getStates();
  for(const auto& passStates : {states, rotated(states), states, renumbered(states), halved(states), States{}})
  {
    engine::updateRemoteGhosts(level, ghosts, passStates);
    endFrame();
  }

  if(!ghosts.m_remoteGhosts.empty() || !ghosts.m_remoteRecords.empty())
    fail("remote ghosts are left after the last id left");
  for(const auto& room : level.getRooms())
    if(!room.node->getChildren().empty())
      fail("a remote ghost is left in " + room.getName());
}

void checkRecords(const std::vector<engine::world::Mesh>& meshes, const States& states)
{
  for(const auto& [id, record] : states)
  {
    try
    {
      const auto state = engine::parseRemoteGhostState(record, meshes.size());
      engine::ghosting::checkGhostFrame(meshes, state.frame);
    }
    catch(const std::runtime_error&)
    {
    }
    catch(const std::out_of_range&)
    {
    }
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  auto& p = process();
  p.meshes = levelMeshes();
  if(testsupport::testworld::hasDisplay())
  {
    p.window = std::make_shared<gl::Window>(std::vector<std::filesystem::path>{}, glm::ivec2{64, 64}, true);
    p.level = std::make_unique<CoopLevel>(p.meshes);
    // registered after the font library's own exit handler, so run before it
    std::atexit(
      []
      {
        process().level.reset();
        process().window.reset();
      });
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  TestServer server;
  const auto config = settings(server.address());
  network::ByteBuffer login;
  network::writeLoginMessage(login, config.username, config.authToken, config.joinPath("qx1", "LEVEL1"));

  network::WispenCoopClient client{config, "qx1", "LEVEL1"};
  client.start();
  try
  {
    if(!server.accept(5s))
      return 0;
    (void)server.read(login.size());
    server.send(Bytes{data, data + size});
    server.finishSending();
    // the client hangs up once it has read everything: the end of the stream, or a message it refuses
    (void)server.readsEndOfStream();
  }
  catch(const std::exception&)
  {
    // the client hung up early, while the server still sent
  }

  auto& p = process();
  if(p.level != nullptr)
    poseRemoteGhosts(p.level->level(), *p.window, client);
  else
    checkRecords(p.meshes, client.getStates());
  return 0;
}
