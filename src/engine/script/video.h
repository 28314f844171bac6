// A video played full-screen between levels: the first of its alternative files that exists.
#pragma once

#include "levelsequenceitem.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine::script
{
class Video final : public LevelSequenceItem
{
public:
  // Throws std::invalid_argument "paths is empty" when no alternative is given.
  Video(const std::vector<std::string>& paths, bool optional);

  LevelLoopResultWithIndex run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) override;
  [[nodiscard]] bool isLevel(const std::filesystem::path& path) const override;
  // Nothing for an optional video or when one alternative exists; else all paths as configured.
  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(
    const std::filesystem::path& assetDir) const override;

  // the description
  // Alternatives relative to the asset folder, tried in order. Never empty.
  [[nodiscard]] const std::vector<std::filesystem::path>& getPaths() const noexcept
  {
    return m_paths;
  }
  // A missing optional video is skipped and not reported.
  [[nodiscard]] bool isOptional() const noexcept
  {
    return m_optional;
  }

private:
  std::vector<std::filesystem::path> m_paths;
  bool m_optional;
};
} // namespace engine::script
