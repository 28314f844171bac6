// Items that act on the sound engine's soundtrack slots between levels.
#pragma once

#include "engine/tracks_qx1.h"
#include "levelsequenceitem.h"

#include <cstddef>

namespace engine::script
{
// The base of the audio items: none is a level, none needs a file of its own
// (a track's files are checked through the game flow's tracks).
class AudioItem : public LevelSequenceItem
{
public:
  [[nodiscard]] bool isLevel(const std::filesystem::path& path) const final;
  // Always empty.
  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(const std::filesystem::path& assetDir) const final;
};

// Starts a track of the game flow in an audio slot (the item's slot, not the track's own).
class PlayAudioSlot final : public AudioItem
{
public:
  PlayAudioSlot(size_t slot, QX1TrackId track);

  LevelLoopResultWithIndex run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) override;

  [[nodiscard]] size_t getSlot() const noexcept
  {
    return m_slot;
  }
  // A key of the game flow's tracks.
  [[nodiscard]] QX1TrackId getTrack() const noexcept
  {
    return m_track;
  }

private:
  size_t m_slot;
  QX1TrackId m_track;
};

// Frees an audio slot.
class StopAudioSlot final : public AudioItem
{
public:
  explicit StopAudioSlot(size_t slot);

  LevelLoopResultWithIndex run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) override;

  [[nodiscard]] size_t getSlot() const noexcept
  {
    return m_slot;
  }

private:
  size_t m_slot;
};

// Drops every slot stream and voice of the sound engine.
class ResetSoundEngine final : public AudioItem
{
public:
  LevelLoopResultWithIndex run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) override;
};
} // namespace engine::script
