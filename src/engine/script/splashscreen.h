// A picture shown full-screen between levels: it fades in, stays and fades out.
#pragma once

#include "levelsequenceitem.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace engine::script
{
// The picture's opacity (0..1) at `elapsed` since the splash screen started: rising over the fade-in, 1 while it is
// shown, falling over the fade-out, counted in whole milliseconds; empty once all three have passed.
[[nodiscard]] std::optional<float> splashOpacity(std::chrono::steady_clock::duration elapsed,
  int32_t fadeInSeconds, int32_t durationSeconds, int32_t fadeOutSeconds);

class SplashScreen final : public LevelSequenceItem
{
public:
  // Durations in whole seconds; the display time must be positive and the
  // fades must not be negative (contract violations otherwise).
  SplashScreen(
    std::filesystem::path path, int32_t durationSeconds, int32_t fadeInDurationSeconds, int32_t fadeOutDurationSeconds);

  LevelLoopResultWithIndex run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) override;
  [[nodiscard]] bool isLevel(const std::filesystem::path& path) const override;
  // The picture when it cannot be found (ignoring case) under assetDir.
  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(
    const std::filesystem::path& assetDir) const override;

  // the description
  // The picture, relative to the asset folder.
  [[nodiscard]] const std::filesystem::path& getPath() const noexcept
  {
    return m_path;
  }
  [[nodiscard]] int32_t getDurationSeconds() const noexcept
  {
    return m_durationSeconds;
  }
  [[nodiscard]] int32_t getFadeInDurationSeconds() const noexcept
  {
    return m_fadeInDurationSeconds;
  }
  [[nodiscard]] int32_t getFadeOutDurationSeconds() const noexcept
  {
    return m_fadeOutDurationSeconds;
  }

private:
  std::filesystem::path m_path;
  int32_t m_durationSeconds;
  int32_t m_fadeInDurationSeconds;
  int32_t m_fadeOutDurationSeconds;
};
} // namespace engine::script
