// Game-flow stand-ins for engine tests: no soundtracks, and a script with given missing files.
#pragma once

#include "engine/audioengine.h"
#include "engine/engine.h"
#include "engine/objects/object.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace enginetest
{
class NoSoundtracks final : public engine::SoundtrackList
{
public:
  [[nodiscard]] std::optional<Track> findTrack(engine::QX1TrackId /*id*/) const override
  {
    return std::nullopt;
  }
  [[nodiscard]] std::filesystem::path getFirstValidAlternative(
    engine::QX1TrackId /*id*/, const std::filesystem::path& /*root*/) const override
  {
    throw std::runtime_error{"no valid alternative found"};
  }
};

// A game-flow script whose asset root and missing files are given.
class FixedScript final : public engine::GameflowScript
{
public:
  explicit FixedScript(std::vector<std::filesystem::path> missing) : m_missing{std::move(missing)}
  {
  }

  [[nodiscard]] std::string getAssetRoot() const override
  {
    return "game";
  }

  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(
    const std::filesystem::path& /*assetDir*/) const override
  {
    return m_missing;
  }

  [[nodiscard]] std::vector<std::optional<std::unordered_map<std::string, std::string>>> getLevelSequenceTitles()
    const override
  {
    return {};
  }
  [[nodiscard]] std::map<std::filesystem::path, std::unordered_map<std::string, std::string>> getLevelTitles()
    const override
  {
    return {};
  }
  [[nodiscard]] const engine::SoundtrackList& getSoundtracks() const override
  {
    return m_soundtracks;
  }

  [[nodiscard]] core::Health getObjectHitPoints(core::TypeId /*type*/) const override
  {
    throw std::out_of_range{"invalid map<K, T> key"};
  }
  void customizeObject(
    core::TypeId /*type*/, const std::shared_ptr<engine::objects::Object>& /*object*/) const override
  {
    throw std::out_of_range{"invalid map<K, T> key"};
  }

private:
  std::vector<std::filesystem::path> m_missing;
  NoSoundtracks m_soundtracks;
};
} // namespace enginetest
