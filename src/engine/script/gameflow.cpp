/*
 * Holds the description that a game flow's script builds and answers the engine's queries on it:
 * soundtrack lookups by id, the files that must exist under the asset folder, the level titles by
 * file name and the script's cheat flags. Items and tracks are held through shared pointers and
 * only read here. Each cheat query looks the flag up in the script's dictionary again, so it needs
 * the interpreter.
 */
#include "gameflow.h"

#include "cheats.h"
#include "level.h"
#include "levelsequenceitem.h"
#include "objectinfo.h"
#include "trackinfo.h"

#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>
#include <pybind11/pybind11.h>

namespace engine::script
{
namespace
{
void appendMissingFiles(
  std::vector<std::filesystem::path>& missing, const Gameflow::Items& items, const std::filesystem::path& assetDir)
{
  for(const auto& levelSequenceItem : items)
  {
    // Each item's missing files are appended in sequence order, so a file missing for two items
    // appears twice.
    gsl_Expects(levelSequenceItem != nullptr);
    auto itemMissing = levelSequenceItem->getMissingFiles(assetDir);
    missing.insert(missing.end(), itemMissing.begin(), itemMissing.end());
  }
}
} // namespace

bool Gameflow::Cheats::isSet(const char* key) const
{
  const pybind11::str pyKey{key};
  // A missing key counts as off, and checking first keeps an absent cheat from ever reaching the
  // cast.
  if(!m_dict.contains(pyKey))
    return false;
  return m_dict[pyKey].cast<bool>();
}

Gameflow::Gameflow(ObjectInfos objectInfos, Tracks tracks, Items levelSequence,
  std::shared_ptr<LevelSequenceItem> titleMenu, std::string titleMenuBackdrop, Items veskHome, Items earlyBoot,
  std::unique_ptr<Cheats> cheats, std::string assetRoot)
    : m_objectInfos{std::move(objectInfos)}, m_tracks{std::move(tracks)}, m_levelSequence{std::move(levelSequence)},
      m_titleMenu{std::move(titleMenu)}, m_titleMenuBackdrop{std::move(titleMenuBackdrop)}, m_veskHome{std::move(
                                                                                              veskHome)},
      m_earlyBoot{std::move(earlyBoot)}, m_cheats{std::move(cheats)}, m_assetRoot{std::move(assetRoot)}
{
  // Every cheat query dereferences m_cheats, so a null dictionary is refused at construction.
  gsl_Expects(m_cheats != nullptr);
}

Gameflow::~Gameflow() = default;

std::optional<SoundtrackList::Track> Gameflow::findTrack(QX1TrackId id) const
{
  const auto it = m_tracks.find(id);
  if(it == m_tracks.end())
    return std::nullopt;
  // Only the playback settings are copied out; the track's file alternatives are reached through
  // getFirstValidAlternative.
  return Track{it->second->slot, it->second->looping, it->second->fadeDurationSeconds};
}

std::filesystem::path Gameflow::getFirstValidAlternative(QX1TrackId id, const std::filesystem::path& root) const
{
  const auto it = m_tracks.find(id);
  // An id without a track throws here, whereas findTrack reports the same case as nullopt.
  if(it == m_tracks.end())
    BOOST_THROW_EXCEPTION(std::runtime_error{"no valid alternative found"});
  return it->second->getFirstValidAlternative(root);
}

std::vector<std::filesystem::path> Gameflow::getMissingFiles(const std::filesystem::path& assetDir) const
{
  std::vector<std::filesystem::path> missing;
  for(const auto& [trackId, track] : m_tracks)
  {
    gsl_Expects(track != nullptr);
    auto trackMissing = track->getMissingFiles(assetDir);
    missing.insert(missing.end(), trackMissing.begin(), trackMissing.end());
  }

  appendMissingFiles(missing, m_levelSequence, assetDir);

  gsl_Expects(m_titleMenu != nullptr);
  auto titleMissing = m_titleMenu->getMissingFiles(assetDir);
  missing.insert(missing.end(), titleMissing.begin(), titleMissing.end());

  appendMissingFiles(missing, m_veskHome, assetDir);
  appendMissingFiles(missing, m_earlyBoot, assetDir);

  if(!std::filesystem::is_regular_file(assetDir / m_titleMenuBackdrop))
    missing.emplace_back(m_titleMenuBackdrop);

  return missing;
}

std::map<std::filesystem::path, std::unordered_map<std::string, std::string>> Gameflow::getLevelTitles() const
{
  std::map<std::filesystem::path, std::unordered_map<std::string, std::string>> titles;
  for(const auto& item : m_levelSequence)
  {
    // Title menus derive from Level, so any in the sequence are included; other item kinds are
    // skipped, and emplace keeps the first entry when two items share a file name.
    if(const auto level = std::dynamic_pointer_cast<const Level>(item))
      titles.emplace(level->getName(), level->getTitles());
  }
  return titles;
}

bool Gameflow::isGodMode() const
{
  return m_cheats->isSet("godMode");
}

bool Gameflow::hasAllAmmoCheat() const
{
  return m_cheats->isSet("allAmmoCheat");
}
} // namespace engine::script
