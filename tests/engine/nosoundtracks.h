// A game flow without soundtrack entries, for engine tests that need a soundtrack list.
#pragma once

#include "engine/audioengine.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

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
} // namespace enginetest
