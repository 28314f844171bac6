// The game-flow description that a game flow's script builds: levels, title menu, soundtrack, object tuning, cheats.
#pragma once

#include "engine/audioengine.h"
#include "engine/items_qx1.h"
#include "engine/tracks_qx1.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::script
{
class LevelSequenceItem;
class ObjectInfo;
struct TrackInfo;

// One playable game. The script constructs it once while its "__init__.py"
// runs and keeps it in its global "gameflow"; the engine only reads it. All
// file names are relative to the asset folder <user-data>/"data"/assetRoot.
class Gameflow final : public SoundtrackList
{
public:
  // The script's cheat dictionary, held by reference so that later changes of
  // the script are seen. Defined beside the interpreter bindings.
  class Cheats;

  using ObjectInfos = std::map<QX1ItemId, std::shared_ptr<ObjectInfo>>;
  using Tracks = std::map<QX1TrackId, std::shared_ptr<TrackInfo>>;
  using Items = std::vector<std::shared_ptr<LevelSequenceItem>>;

  Gameflow(ObjectInfos objectInfos, Tracks tracks, Items levelSequence, std::shared_ptr<LevelSequenceItem> titleMenu,
    std::string titleMenuBackdrop, Items veskHome, Items earlyBoot, std::unique_ptr<Cheats> cheats,
    std::string assetRoot);
  ~Gameflow() override;
  Gameflow(const Gameflow&) = delete;
  Gameflow& operator=(const Gameflow&) = delete;

  // the description
  [[nodiscard]] const ObjectInfos& getObjectInfos() const noexcept
  {
    return m_objectInfos;
  }
  [[nodiscard]] const Tracks& getTracks() const noexcept
  {
    return m_tracks;
  }
  // the soundtracks as the level's audio engine reads them
  [[nodiscard]] std::optional<Track> findTrack(QX1TrackId id) const override;
  [[nodiscard]] std::filesystem::path getFirstValidAlternative(
    QX1TrackId id, const std::filesystem::path& root) const override;
  // The game in playing order; level indices refer to positions in it.
  [[nodiscard]] const Items& getLevelSequence() const noexcept
  {
    return m_levelSequence;
  }
  // Normally a title menu, but any item is accepted. May be null.
  [[nodiscard]] const std::shared_ptr<LevelSequenceItem>& getTitleMenu() const noexcept
  {
    return m_titleMenu;
  }
  [[nodiscard]] const std::string& getTitleMenuBackdrop() const noexcept
  {
    return m_titleMenuBackdrop;
  }
  // The player's home sequence, chosen from the title menu.
  [[nodiscard]] const Items& getVeskHome() const noexcept
  {
    return m_veskHome;
  }
  // Played once per engine run, before the title menu.
  [[nodiscard]] const Items& getEarlyBoot() const noexcept
  {
    return m_earlyBoot;
  }
  // The game data's folder name inside <user-data>/"data".
  [[nodiscard]] const std::string& getAssetRoot() const noexcept
  {
    return m_assetRoot;
  }

  // queries
  // Every required file that is not a regular file under assetDir, as
  // configured (not resolved), in this order: tracks by id, the level
  // sequence, the title menu, the home sequence, the early-boot sequence, the
  // title backdrop (checked with its exact spelling only). A null item is a
  // contract violation.
  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(const std::filesystem::path& assetDir) const;

  // The titles by language of every level file of the level sequence; the
  // first level (or title menu) with a file name wins.
  [[nodiscard]] std::map<std::filesystem::path, std::unordered_map<std::string, std::string>> getLevelTitles() const;

  // The cheat "godMode", false when absent. Requires the running interpreter.
  [[nodiscard]] bool isGodMode() const;
  // The cheat "allAmmoCheat", false when absent. Requires the running interpreter.
  [[nodiscard]] bool hasAllAmmoCheat() const;

private:
  ObjectInfos m_objectInfos;
  Tracks m_tracks;
  Items m_levelSequence;
  std::shared_ptr<LevelSequenceItem> m_titleMenu;
  std::string m_titleMenuBackdrop;
  Items m_veskHome;
  Items m_earlyBoot;
  std::unique_ptr<Cheats> m_cheats;
  std::string m_assetRoot;
};
} // namespace engine::script
