// A cutscene of the game flow: a cutscene level file played through its cinematic frames.
#pragma once

#include "core/units.h"
#include "engine/tracks_qx1.h"
#include "levelsequenceitem.h"
#include "loader/file/level/game.h"

#include <optional>
#include <string>

namespace engine::world
{
class World;
}

namespace engine::script
{
// Every first cutscene actor of the world, in object-id order, holds the player's pistols: its mesh parts 1 and 4
// become meshes 1 and 4 of the pistol-animation model, which the world must have (contract violation otherwise).
// An actor that is no model object is a contract violation; one with fewer than five parts throws
// std::out_of_range.
void giveCutsceneActorsPistols(world::World& world);

class Cutscene final : public LevelSequenceItem
{
public:
  // Without a camera position the cinematic camera starts at its own location.
  Cutscene(std::string name, QX1TrackId track, bool flipRooms, bool weaponSwap, const core::Angle& cameraRot,
    const std::optional<core::Length>& cameraPosX, const std::optional<core::Length>& cameraPosZ,
    loader::file::level::Game game);

  LevelLoopResultWithIndex run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) override;
  [[nodiscard]] bool isLevel(const std::filesystem::path& path) const override;
  // The cutscene file when it cannot be found (ignoring case) under assetDir.
  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(
    const std::filesystem::path& assetDir) const override;

  // the description
  [[nodiscard]] const std::string& getName() const noexcept
  {
    return m_name;
  }
  // Played as the cutscene world's ambient track.
  [[nodiscard]] QX1TrackId getTrack() const noexcept
  {
    return m_track;
  }
  // Every room is swapped with its alternate room before playing.
  [[nodiscard]] bool isFlipRooms() const noexcept
  {
    return m_flipRooms;
  }
  // The cutscene actor gets the player's pistol meshes.
  [[nodiscard]] bool isWeaponSwap() const noexcept
  {
    return m_weaponSwap;
  }
  // Turn of the cinematic camera about the vertical axis.
  [[nodiscard]] const core::Angle& getCameraRot() const noexcept
  {
    return m_cameraRot;
  }
  [[nodiscard]] const std::optional<core::Length>& getCameraPosX() const noexcept
  {
    return m_cameraPosX;
  }
  [[nodiscard]] const std::optional<core::Length>& getCameraPosZ() const noexcept
  {
    return m_cameraPosZ;
  }
  [[nodiscard]] loader::file::level::Game getGame() const noexcept
  {
    return m_game;
  }

private:
  std::string m_name;
  QX1TrackId m_track;
  bool m_flipRooms;
  bool m_weaponSwap;
  core::Angle m_cameraRot;
  std::optional<core::Length> m_cameraPosX;
  std::optional<core::Length> m_cameraPosZ;
  loader::file::level::Game m_game;
};
} // namespace engine::script
