#include "cutscene.h"

#include "filelookup.h"
#include "notplayable.h"

namespace engine::script
{
Cutscene::Cutscene(std::string name, QX1TrackId track, bool flipRooms, bool weaponSwap, const core::Angle& cameraRot,
  const std::optional<core::Length>& cameraPosX, const std::optional<core::Length>& cameraPosZ,
  loader::file::level::Game game)
    : m_name{std::move(name)}, m_track{track}, m_flipRooms{flipRooms}, m_weaponSwap{weaponSwap}, m_cameraRot{cameraRot},
      m_cameraPosX{cameraPosX}, m_cameraPosZ{cameraPosZ}, m_game{game}
{
}

LevelLoopResultWithIndex Cutscene::run(gsl_lite::not_null<Engine*> /*engine*/,
  const std::shared_ptr<Player>& /*player*/, const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  throwNotPlayable("Cutscene");
}

bool Cutscene::isLevel(const std::filesystem::path& /*path*/) const
{
  return false;
}

std::vector<std::filesystem::path> Cutscene::getMissingFiles(const std::filesystem::path& assetDir) const
{
  return missingUnlessFound(assetDir, m_name);
}
} // namespace engine::script
