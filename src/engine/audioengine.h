// The game's side of the sound system for one level run: sound effects from the level's samples and the soundtrack
// that the level's triggers start.
#pragma once

#include "audio/soundengine.h"
#include "audio/voicegroup.h"
#include "engine/floordata/activationstate.h"
#include "engine/soundeffects_qx1.h"
#include "engine/tracks_qx1.h"
#include "engine/veskstateids.h"
#include "loader/file/definitions.h"
#include "serialization/map.h"
#include "serialization/named_enum.h"
#include "serialization/optional.h"
#include "serialization/serialization.h"

#include <cstdint>
#include <filesystem>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace audio
{
class BufferHandle;
class BufferVoice;
class Emitter;
class StreamVoice;
class Voice;
} // namespace audio

namespace engine
{
// What the audio engine needs of the world that owns it.
class AudioWorld
{
public:
  virtual ~AudioWorld() = default;

  // The player character's current animation state; nothing while the level has no player character.
  [[nodiscard]] virtual std::optional<VeskStateId> getPlayerAnimState() const = 0;
  // Sets the level-finished flag.
  virtual void finishLevel() = 0;
};

// The game flow's soundtrack list as the soundtrack triggers read it.
class SoundtrackList
{
public:
  struct Track
  {
    // Audio slot of the sound engine.
    uint64_t slot = 0;
    bool looping = false;
    // Fade-in time; 0 or less starts at full gain.
    int32_t fadeDurationSeconds = 0;
  };

  virtual ~SoundtrackList() = default;

  // Nothing when the game flow does not define the track.
  [[nodiscard]] virtual std::optional<Track> findTrack(QX1TrackId id) const = 0;
  // The first alternative file of a defined track that exists under root; throws std::runtime_error
  // "no valid alternative found" when none does.
  [[nodiscard]] virtual std::filesystem::path getFirstValidAlternative(
    QX1TrackId id, const std::filesystem::path& root) const = 0;
};

// Turns sound-effect ids into voices of the level's samples, as the level's sound-effect records say (chance,
// sample variants, random pitch and volume, play mode), keeps the underwater state, and plays the soundtrack: level
// triggers arm tracks, and a fully armed track replaces whatever plays in its audio slot, which fades out over 2 s.
//
// One per level run, owned by the world; main thread only. Set up in this order: the constructor, addWav for every
// sample of the level in order, then init.
class AudioEngine
{
public:
  // Fade-out time of a stream that leaves its slot.
  static constexpr std::chrono::nanoseconds SlotFadeOut{2'000'000'000};
  // Initial base gain of the music and sound-effect groups (logarithmic scale).
  static constexpr float InitialGroupGain = 0.8f;
  // Triggers of the armed track VeskTalk24 after which the level ends.
  static constexpr int32_t Track50Triggers = 120;

  // rootPath: the folder under which soundtrack files resolve.
  AudioEngine(AudioWorld& world, std::filesystem::path rootPath,
    gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> soundEngine);
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // level set-up
  // Appends one sample: the RIFF/WAVE file at the start of data (its length comes from its header). Throws
  // std::runtime_error when the bytes do not start a RIFF/WAVE file.
  void addWav(std::span<const uint8_t> data);
  // Installs the level's records and its sound map (one entry per sound-effect id, an index into the records, negative
  // for none), and forgets every track state, the current track, the underwater state and which missing effects were
  // warned of. An entry past the records
  // throws std::out_of_range "the sound map's entry I names sound details E of N".
  void init(const std::vector<loader::file::SoundEffectProperties>& soundEffectProperties,
    const std::vector<int16_t>& soundMap);

  // sound effects
  // The voice playing the effect on the emitter (null: the voices without one), or null when the level lacks the
  // effect (warned of once per effect until the next init), its chance fails or its gain is not above 0. A sample number past the level's samples throws
  // std::out_of_range "sound effect I uses sample S of N".
  std::shared_ptr<audio::Voice> playSoundEffect(QX1SoundEffect id, audio::Emitter* emitter);
  // As above without an emitter, the voice then placed at the audio-space position.
  std::shared_ptr<audio::Voice> playSoundEffect(QX1SoundEffect id, const glm::vec3& position);
  // Stops every voice of the effect's samples on the emitter (null: the voices without one); an effect without a
  // sample count has its first sample, as when it is played.
  void stopSoundEffect(QX1SoundEffect id, const audio::Emitter* emitter);
  // Once per tick with the water flag of the camera's room: the device's low-pass filter and the looping ambience.
  void setUnderwater(bool underwater);

  // soundtrack
  // The level's play-track trigger: the special rules of some tracks, then triggerNormalCdTrack. triggerType is the
  // floor-data trigger type (2 toggles the request's bits, 6 clears them, others set them); of the request only
  // oneshot and activationSet are read.
  void triggerCdTrack(
    const SoundtrackList& tracks, QX1TrackId id, const floordata::ActivationState& request, uint8_t triggerType);
  // Updates the track's activation state; a full set starts the track (unless it is the current one), anything less
  // stops its slot.
  void triggerNormalCdTrack(
    const SoundtrackList& tracks, QX1TrackId id, const floordata::ActivationState& request, uint8_t triggerType);
  // Fades out whatever plays in the track's slot and, unless stop, starts the track there. A track the game flow does
  // not define is only logged. No existing file of the track throws std::runtime_error "no valid alternative found"
  // after the slot was freed.
  void playStopCdTrack(const SoundtrackList& tracks, QX1TrackId id, bool stop);
  // A stream voice over the file in the music group, at its start and not playing yet.
  gsl_lite::not_null<std::shared_ptr<audio::StreamVoice>> playStream(const std::filesystem::path& path);

  // gains (logarithmic scale)
  void setMusicGain(float gain);
  void setSfxGain(float gain);
  [[nodiscard]] audio::VoiceGroup& getMusic() noexcept
  {
    return m_music;
  }
  [[nodiscard]] audio::VoiceGroup& getSfx() noexcept
  {
    return m_sfx;
  }

  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>>& getSoundEngine() const noexcept
  {
    return m_soundEngine;
  }
  // The track most recently started; nothing after any defined track was stopped.
  [[nodiscard]] const std::optional<QX1TrackId>& getCurrentTrack() const noexcept
  {
    return m_currentTrack;
  }
  // The track's state, or nothing when no trigger has looked at it since init.
  [[nodiscard]] std::optional<floordata::ActivationState> findCdTrackActivationState(QX1TrackId id) const;
  [[nodiscard]] bool isUnderwater() const noexcept
  {
    return m_underwater;
  }

  // serialization: "currentTrack", "cdTrackActivationStates", then the sound engine's slot streams
  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const;
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser);

private:
  using TrackName = serialization::NamedEnum<QX1TrackId, EnumUtil<QX1TrackId>>;

  [[nodiscard]] floordata::ActivationState& getActivationState(QX1TrackId id);
  [[nodiscard]] bool isArmed(QX1TrackId id);

  AudioWorld& m_world;
  std::filesystem::path m_rootPath;
  gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> m_soundEngine;
  std::vector<loader::file::SoundEffectProperties> m_soundEffectProperties;
  // Sorted by id; the pointers point into m_soundEffectProperties.
  std::vector<std::pair<int32_t, const loader::file::SoundEffectProperties*>> m_soundEffects;
  // The effects asked for that the level lacks, sorted: each is warned of once.
  std::vector<QX1SoundEffect> m_missingSoundEffects;
  std::map<QX1TrackId, floordata::ActivationState> m_cdTrackActivationStates;
  int32_t m_cdTrack50time = 0;
  // Null while the ambience effect has no voice, even underwater.
  std::shared_ptr<audio::Voice> m_underwaterAmbience;
  bool m_underwater = false;
  std::optional<QX1TrackId> m_currentTrack;
  std::vector<std::shared_ptr<audio::BufferHandle>> m_samples;
  audio::VoiceGroup m_music{InitialGroupGain};
  audio::VoiceGroup m_sfx{InitialGroupGain};
};

template <typename TContext> void AudioEngine::serialize(const serialization::Serializer<TContext>& ser) const
{
  std::optional<TrackName> currentTrack;
  if(m_currentTrack.has_value())
    currentTrack = *m_currentTrack;
  std::map<TrackName, floordata::ActivationState> states;
  for(const auto& [id, state] : m_cdTrackActivationStates)
  {
    // A track without a name cannot be in the game flow, so its state changes nothing audible; written as an empty
    // name it would make the savegame unreadable.
    if(EnumUtil<QX1TrackId>::toString(id) != nullptr)
      states.emplace(id, state);
  }
  ser("currentTrack", currentTrack, "cdTrackActivationStates", states);
  m_soundEngine->serialize(ser, m_rootPath);
}

template <typename TContext> void AudioEngine::deserialize(const serialization::Deserializer<TContext>& ser)
{
  std::optional<TrackName> currentTrack;
  std::map<TrackName, floordata::ActivationState> states;
  ser("currentTrack", currentTrack, "cdTrackActivationStates", states);
  m_currentTrack.reset();
  if(currentTrack.has_value())
    m_currentTrack = currentTrack->get();
  m_cdTrackActivationStates.clear();
  for(const auto& [id, state] : states)
    m_cdTrackActivationStates.emplace(id.get(), state);
  m_soundEngine->deserialize(ser, m_rootPath, m_music);
}
} // namespace engine
