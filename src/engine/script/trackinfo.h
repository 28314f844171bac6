// A soundtrack entry of the game flow: alternative files, the audio slot it plays in, looping and fade-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::script
{
// Built by the game-flow script; read-only for the engine afterwards.
struct TrackInfo
{
  // Throws std::invalid_argument "paths is empty" when no alternative is given.
  TrackInfo(const std::vector<std::string>& paths, size_t slot, bool looping, int32_t fadeDurationSeconds);

  // Alternative files relative to the asset folder; the first that exists is played. Never empty.
  std::vector<std::filesystem::path> paths;
  size_t slot;
  bool looping;
  int32_t fadeDurationSeconds;

  // Nothing when one alternative exists under `assetDir`, else all paths as configured.
  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(const std::filesystem::path& assetDir) const;

  // The full path of the first alternative that exists under `assetDir`, spelled as on disk;
  // throws std::runtime_error "no valid alternative found" when none does.
  [[nodiscard]] std::filesystem::path getFirstValidAlternative(const std::filesystem::path& assetDir) const;
};
} // namespace engine::script
