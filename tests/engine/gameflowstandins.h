// Game-flow stand-ins for engine tests: no soundtracks, a script with given missing files and object infos, and an
// engine started on such a script.
#pragma once

#include "engine/audioengine.h"
#include "engine/engine.h"
#include "engine/objects/object.h"
#include "shared/scopedenvironment.h"
#include "support/buildpaths.h"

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

// A game-flow script whose asset root and missing files are given. Without object hit points it has no object
// infos; with them every type has an info with those hit points and a customize that does nothing.
class FixedScript final : public engine::GameflowScript
{
public:
  explicit FixedScript(
    std::vector<std::filesystem::path> missing, std::optional<core::Health> objectHitPoints = std::nullopt)
      : m_missing{std::move(missing)}, m_objectHitPoints{objectHitPoints}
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

  // With object hit points given, every creature has them and the other traits' defaults.
  [[nodiscard]] engine::ai::CreatureTraits getCreatureTraits(core::TypeId /*type*/) const override
  {
    if(!m_objectHitPoints.has_value())
      throw std::out_of_range{"invalid map<K, T> key"};
    engine::ai::CreatureTraits traits;
    traits.hitPoints = *m_objectHitPoints;
    return traits;
  }
  [[nodiscard]] core::Health getObjectHitPoints(core::TypeId /*type*/) const override
  {
    if(!m_objectHitPoints.has_value())
      throw std::out_of_range{"invalid map<K, T> key"};
    return *m_objectHitPoints;
  }
  void customizeObject(
    core::TypeId /*type*/, const std::shared_ptr<engine::objects::Object>& /*object*/) const override
  {
    if(!m_objectHitPoints.has_value())
      throw std::out_of_range{"invalid map<K, T> key"};
  }

private:
  std::vector<std::filesystem::path> m_missing;
  std::optional<core::Health> m_objectHitPoints;
  NoSoundtracks m_soundtracks;
};
// The side of the shadow maps of an engine test not about the picture: software GL draws the four shadow maps of
// the game's smaller resolution, 1024, in several times the time of a whole small frame.
inline constexpr const char* SmallShadowMaps = "128";

// An engine on the shipped engine data (QE_ENGINE_DATA_BUILD_DIR) with an empty user-data folder under root, its
// window windowSize (320 x 200 unless given), running the script; its shadow maps are limited to shadowMapLimit
// texels (nullptr: the game's).
inline std::unique_ptr<engine::Engine> startEngine(const std::filesystem::path& root,
  const engine::GameflowScriptFactory& script, const glm::ivec2& windowSize = {320, 200},
  const char* shadowMapLimit = SmallShadowMaps)
{
  const auto engineData = root / "engine";
  std::filesystem::create_directories(engineData);
  std::filesystem::create_directories(root / "user");
  for(const auto& entry : std::filesystem::directory_iterator{testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR")})
    std::filesystem::create_symlink(entry.path(), engineData / entry.path().filename());
  const testsupport::ScopedEnvironmentVariable limit{"QE_SHADOW_MAP_RESOLUTION_LIMIT",
    shadowMapLimit != nullptr ? std::optional<std::string>{shadowMapLimit} : std::nullopt};
  return std::make_unique<engine::Engine>(
    root / "user", engineData, std::nullopt, "test", windowSize, false, script);
}
} // namespace enginetest
