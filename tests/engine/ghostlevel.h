// A stand-in level run for the ghost manager and remote-ghost tests and the co-op fuzz target: the level's meshes and
// rooms (each room with its own scene node), the ghost frame counter, the level's file, finish flag and the player's
// health, and the name label font (a TrueType file). Needs the GL context.
#pragma once

#include "engine/ghosting/ghostframe.h"
#include "engine/ghosting/ghosttesting.h"
#include "engine/ghostmanager.h"
#include "engine/world/room.h"
#include "render/scene/node.h"
#include "zemgl/gl/font.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ghostleveltest
{
class StandInLevel final : public engine::GhostLevel
{
public:
  StandInLevel(render::material::MaterialManager& manager, std::vector<engine::world::Mesh> meshes,
    std::size_t roomCount, const std::filesystem::path& fontFile)
      : m_manager{manager}, m_meshes{std::move(meshes)}, m_rooms(roomCount), m_font{fontFile}
  {
    for(std::size_t i = 0; i < m_rooms.size(); ++i)
    {
      m_rooms[i].physicalId = i;
      m_rooms[i].node = std::make_shared<render::scene::Node>(m_rooms[i].getName());
    }
  }

  [[nodiscard]] const std::vector<engine::world::Mesh>& getGhostMeshes() const override
  {
    return m_meshes;
  }
  [[nodiscard]] render::material::MaterialManager& getMaterialManager() const override
  {
    return m_manager;
  }
  [[nodiscard]] bool getAnimSmoothing() const override
  {
    return false;
  }
  [[nodiscard]] int getLightingMode() const override
  {
    return 0;
  }
  [[nodiscard]] const std::vector<engine::world::Room>& getRooms() const override
  {
    return m_rooms;
  }
  // for a test that links rooms as alternates or hides one
  [[nodiscard]] std::vector<engine::world::Room>& rooms()
  {
    return m_rooms;
  }
  [[nodiscard]] core::Frame getGhostFrame() const override
  {
    return ghostFrame;
  }
  void nextGhostFrame() override
  {
    ghostFrame += core::Frame{1};
  }
  [[nodiscard]] const std::filesystem::path& getLevelFilename() const override
  {
    return levelFilename;
  }
  [[nodiscard]] bool levelFinished() const override
  {
    return finished;
  }
  [[nodiscard]] core::Health getPlayerHealth() const override
  {
    return health;
  }
  [[nodiscard]] const std::string& getGameflowId() const override
  {
    return gameflowId;
  }
  [[nodiscard]] gl::Font& getGhostNameFont() const override
  {
    return m_font;
  }

  core::Frame ghostFrame{0};
  std::filesystem::path levelFilename{"data/LEVEL2.PHD"};
  bool finished = false;
  core::Health health{1000};
  std::string gameflowId{"qx1"};

private:
  render::material::MaterialManager& m_manager;
  std::vector<engine::world::Mesh> m_meshes;
  std::vector<engine::world::Room> m_rooms;
  mutable gl::Font m_font;
};

// A co-op state record: the frame's bytes, the colour and the name as a length-prefixed string.
inline std::vector<std::uint8_t> stateRecord(
  const engine::ghosting::GhostFrame& frame, std::array<std::uint8_t, 3> color, const std::string& name)
{
  std::ostringstream stream;
  frame.write(stream);
  const auto bytes = stream.str();
  std::vector<std::uint8_t> record{bytes.begin(), bytes.end()};
  record.insert(record.end(), color.begin(), color.end());
  record.emplace_back(static_cast<std::uint8_t>(name.size()));
  record.insert(record.end(), name.begin(), name.end());
  return record;
}

// A player frame at the position in the room: three bones showing meshes 0, 1 and 2.
inline engine::ghosting::GhostFrame playerFrame(const glm::vec3& position, std::uint16_t room)
{
  engine::ghosting::GhostFrame frame;
  frame.roomIndex = room;
  frame.modelMatrix[3] = glm::vec4{position, 1.0f};
  frame.bones.resize(3);
  for(std::uint16_t i = 0; i < 3; ++i)
  {
    frame.bones[i].meshIndex = i;
    frame.bones[i].visible = true;
    frame.bones[i].matrix[3] = glm::vec4{0, -128.0f * i, 0, 1};
  }
  return frame;
}
} // namespace ghostleveltest
