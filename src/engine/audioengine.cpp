/*
 * Implements the level's audio engine: addWav loads the samples, and init builds a table from
 * sound-effect id to record, sorted by id. playSoundEffect looks up the record, rolls its chance,
 * picks the sample variant, pitch and gain, then reuses or starts a voice according to the
 * record's play mode. The soundtrack runs through three steps: triggerCdTrack applies per-track
 * rules, triggerNormalCdTrack merges trigger bits into the stored activation state, and
 * playStopCdTrack fades out the slot's old stream and may start a new one. The shared state behind
 * these steps is the activation-state map, the current track and the music and effect voice
 * groups.
 */
#include "audioengine.h"

#include "audio/bufferhandle.h"
#include "audio/device.h"
#include "audio/emitter.h"
#include "audio/streamvoice.h"
#include "audio/voice.h"
#include "core/elementat.h"
#include "core/logging.h"
#include "util/helpers.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <iterator>
#include <stdexcept>
#include <string>

namespace engine
{
namespace
{
// Bits of the sound-effect record's flag words.
constexpr uint8_t PlayModeMask = 0x03;
// Bits of the record's flags word; the play mode instead comes from the low bits of
// characteristics.
constexpr uint8_t RandomPitchFlag = 0x20;
constexpr uint8_t RandomVolumeFlag = 0x40;
// A record volume of 32767 maps to gain 1.0; for example, 16384 gives about 0.5.
constexpr float FullVolume = 32767.0f;
// With the random-pitch flag, the pitch is 0.9 plus rand15(0.2) instead of 1.0.
constexpr float BasePitch = 0.9f;
constexpr float RandomPitchRange = 0.2f;
constexpr float RandomVolumeRange = 0.25f;
[[maybe_unused]] constexpr int RawMaxChance = 32767;

// The two bits under PlayModeMask; 0 and 3 behave the same.
enum class PlayMode : uint8_t
{
  KeepOrStart = 0,
  Restart = 1,
  Loop = 2,
  KeepOrStart2 = 3,
};

// Bit 4 first, as the trigger bits are usually written.
std::string activationBits(const floordata::ActivationState::ActivationSet& bits)
{
  return bits.to_string();
}

// Compared as int32 so that any id at or past Sentinel is rejected before a trigger creates map
// state for it.
[[nodiscard]] bool isPastLastTrack(QX1TrackId id)
{
  return static_cast<int32_t>(id) >= static_cast<int32_t>(QX1TrackId::Sentinel);
}
} // namespace

AudioEngine::AudioEngine(AudioWorld& world, std::filesystem::path rootPath,
  gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> soundEngine)
    : m_world{world}, m_rootPath{std::move(rootPath)}, m_soundEngine{std::move(soundEngine)}
{
}

void AudioEngine::addWav(std::span<const uint8_t> data)
{
  // Reads tag.size() bytes from offset; the size check runs first, so offsets 0 and 8 with 4-byte
  // tags stay inside 12 bytes.
  const auto hasTag = [&data](size_t offset, std::string_view tag)
  {
    return std::equal(tag.begin(), tag.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
  };
  // The sample number in the message is m_samples.size(), the index this sample would get.
  if(data.size() < 12 || !hasTag(0, "RIFF") || !hasTag(8, "WAVE"))
    BOOST_THROW_EXCEPTION(
      std::runtime_error{"Sample " + std::to_string(m_samples.size()) + " of the level is not a RIFF/WAVE file"});

  auto buffer = std::make_shared<audio::BufferHandle>();
  buffer->fillFromWav(data);
  m_samples.emplace_back(std::move(buffer));
}

void AudioEngine::init(
  const std::vector<loader::file::SoundEffectProperties>& soundEffectProperties, const std::vector<int16_t>& soundMap)
{
  // Copied before any address is taken, because m_soundEffects holds pointers into this vector and
  // a later reassignment would leave them dangling.
  m_soundEffectProperties = soundEffectProperties;
  m_soundEffects.clear();
  // The map index is the effect id, and ids ascend, so m_soundEffects comes out sorted, as the
  // lower_bound lookups need.
  for(size_t i = 0; i < soundMap.size(); ++i)
  {
    const auto entry = soundMap[i];
    if(entry < 0)
      continue;
    m_soundEffects.emplace_back(gsl_lite::narrow<int32_t>(i),
      &core::elementAt(m_soundEffectProperties, static_cast<size_t>(entry),
        [i] { return "the sound map's entry " + std::to_string(i) + " names sound details"; }));
  }

  m_missingSoundEffects.clear();
  // room for every named effect, so that warning of one in a running level allocates nothing of its own
  m_missingSoundEffects.reserve(std::size(detail::qx1SoundEffectNames));
  m_cdTrackActivationStates.clear();
  m_cdTrack50time = 0;
  m_underwaterAmbience.reset();
  m_underwater = false;
  m_currentTrack.reset();
}

std::shared_ptr<audio::Voice> AudioEngine::playSoundEffect(QX1SoundEffect id, audio::Emitter* emitter)
{
  // Binary search by id over the sorted pairs built in init.
  const auto it = std::lower_bound(m_soundEffects.begin(), m_soundEffects.end(), static_cast<int32_t>(id),
    [](const auto& entry, int32_t key) { return entry.first < key; });
  if(it == m_soundEffects.end() || it->first != static_cast<int32_t>(id))
  {
    // Once per effect: an object may ask for a sound the level lacks on every tick.
    const auto warned = std::lower_bound(m_missingSoundEffects.begin(), m_missingSoundEffects.end(), id);
    if(warned == m_missingSoundEffects.end() || *warned != id)
    {
      // Inserting at the lower_bound position keeps the list sorted for the next search.
      m_missingSoundEffects.insert(warned, id);
      BOOST_LOG_TRIVIAL(warning) << "Sound effect " << EnumUtil<QX1SoundEffect>::nameOf(id) << " not found";
    }
    return nullptr;
  }
  const auto& properties = *it->second;

  // A chance of 0 always plays; otherwise the effect plays only when rand15() does not exceed
  // chance.
  if(properties.chance != 0 && util::rand15() > properties.chance)
    return nullptr;

  size_t sample = properties.sample;
  // With two or more variants, a random offset below count is added to the base sample; counts 0
  // and 1 use the base sample.
  if(const auto count = properties.getSampleCount(); count >= 2)
    sample += util::rand15(count);

  float pitch = 1.0f;
  if((properties.flags & RandomPitchFlag) != 0)
    pitch = BasePitch + util::rand15(RandomPitchRange);

  // For example, volume 16384 gives 0.5, and the random-volume flag then subtracts rand15(0.25).
  float gain = std::clamp(static_cast<float>(properties.volume) / FullVolume, 0.0f, 1.0f);
  if((properties.flags & RandomVolumeFlag) != 0)
    gain -= util::rand15(RandomVolumeRange);
  // Random volume can push the gain to 0 or below; such a play is dropped rather than started
  // silent.
  if(gain <= 0)
    return nullptr;

  const auto& buffer = core::elementAt(m_samples, sample,
    [&] { return "sound effect " + std::to_string(static_cast<int32_t>(id)) + " uses sample"; });
  // Voices already playing this sample on this emitter; the play mode decides whether one of them
  // is reused.
  const auto voices = m_soundEngine->getVoicesForBuffer(emitter, sample);
  // New voices join the effect group so that setSfxGain applies to them.
  const auto startVoice = [&]()
  {
    auto voice = m_soundEngine->playBuffer(buffer, sample, pitch, gain, emitter);
    m_sfx.add(voice);
    return voice;
  };

  switch(static_cast<PlayMode>(properties.characteristics & PlayModeMask))
  {
  // Restart reuses the single existing voice: paused, given this call's pitch, gain and emitter
  // position, rewound and played from the start.
  case PlayMode::Restart:
  {
    if(voices.empty())
      return startVoice().get();
    gsl_Assert(voices.size() == 1);
    const auto& voice = voices.front();
    voice->pause();
    voice->setPitch(pitch);
    voice->setLocalGain(gain);
    if(emitter != nullptr)
      voice->setPosition(emitter->getPosition());
    voice->rewind();
    m_sfx.add(gsl_lite::not_null<std::shared_ptr<audio::Voice>>{voice});
    voice->play();
    return voice;
  }
  // An existing loop is returned unchanged; this call's pitch and gain are not applied to it.
  case PlayMode::Loop:
  {
    if(!voices.empty())
    {
      gsl_Assert(voices.size() == 1);
      return voices.front();
    }
    auto voice = startVoice();
    // Looping is set before play so that the first pass already repeats.
    voice->setLooping(true);
    voice->play();
    return voice.get();
  }
  // Returns the first existing voice untouched, or starts a new one.
  case PlayMode::KeepOrStart:
  case PlayMode::KeepOrStart2:
    if(!voices.empty())
      return voices.front();
    return startVoice().get();
  }
  // PlayModeMask limits the value to 0..3, and the cases above cover all four.
  gsl_Assert(false);
  return nullptr;
}

std::shared_ptr<audio::Voice> AudioEngine::playSoundEffect(QX1SoundEffect id, const glm::vec3& position)
{
  auto voice = playSoundEffect(id, nullptr);
  // The position is set after the lookup, so a reused voice is moved as well.
  if(voice != nullptr)
    voice->setPosition(position);
  return voice;
}

void AudioEngine::stopSoundEffect(QX1SoundEffect id, const audio::Emitter* emitter)
{
  const auto it = std::lower_bound(m_soundEffects.begin(), m_soundEffects.end(), static_cast<int32_t>(id),
    [](const auto& entry, int32_t key) { return entry.first < key; });
  if(it == m_soundEffects.end() || it->first != static_cast<int32_t>(id))
    return;

  // An effect without a sample count plays its first sample, so that one is stopped too.
  const auto first = uint64_t{it->second->sample};
  // The arithmetic is in uint64 so first + count cannot overflow; for example, sample 10 with
  // count 3 stops 10 to 12, and with count 0 stops 10 alone.
  const auto count = std::max(uint64_t{1}, uint64_t{it->second->getSampleCount()});
  bool anyStopped = false;
  for(uint64_t sample = first; sample < first + count; ++sample)
    anyStopped |= m_soundEngine->stopBuffer(sample, emitter);

  if(anyStopped)
    BOOST_LOG_TRIVIAL(debug) << "Stopped samples of sound effect " << EnumUtil<QX1SoundEffect>::nameOf(id);
  else
    BOOST_LOG_TRIVIAL(debug) << "Attempting to stop sound effect " << EnumUtil<QX1SoundEffect>::nameOf(id)
                             << " (samples " << first << ".." << first + count - 1 << ") didn't stop any sample";
}

void AudioEngine::setUnderwater(bool underwater)
{
  auto& device = m_soundEngine->getDevice();
  if(underwater)
  {
    // Retried on every call while the ambience has no voice.
    if(m_underwaterAmbience != nullptr)
      return;
    // The flag is set even if the ambience gets no voice, so that leaving the water still clears
    // the filter.
    m_underwater = true;
    device.setFilter(device.getUnderwaterFilter());
    // May return null (missing effect, failed chance or no gain); the guard above then lets the
    // next call try again.
    m_underwaterAmbience = playSoundEffect(QX1SoundEffect::UnderwaterAmbience, nullptr);
    if(m_underwaterAmbience != nullptr)
      m_underwaterAmbience->setLooping(true);
    return;
  }

  // The filter goes with the underwater state, whether or not the ambience got a voice.
  if(!m_underwater)
    return;
  m_underwater = false;
  device.setFilter(nullptr);
  stopSoundEffect(QX1SoundEffect::UnderwaterAmbience, nullptr);
  m_underwaterAmbience.reset();
}

floordata::ActivationState& AudioEngine::getActivationState(QX1TrackId id)
{
  // operator[] inserts a default state, so from then on findCdTrackActivationState reports the
  // track.
  return m_cdTrackActivationStates[id];
}

bool AudioEngine::isArmed(QX1TrackId id)
{
  // A track is armed once its stored state latched oneshot; the lookup creates the entry if there
  // is none.
  return getActivationState(id).oneshot;
}

std::optional<floordata::ActivationState> AudioEngine::findCdTrackActivationState(QX1TrackId id) const
{
  const auto it = m_cdTrackActivationStates.find(id);
  if(it == m_cdTrackActivationStates.end())
    return std::nullopt;
  return it->second;
}

void AudioEngine::triggerCdTrack(
  const SoundtrackList& tracks, QX1TrackId id, const floordata::ActivationState& request, uint8_t triggerType)
{
  if(isPastLastTrack(id))
    return;

  // An empty optional, when the level has no player character, makes every playerIs check false.
  const auto playerState = m_world.getPlayerAnimState();
  const auto playerIs = [&playerState](VeskStateId state)
  {
    return playerState == state;
  };
  const auto trigger = [&](QX1TrackId track)
  {
    triggerNormalCdTrack(tracks, track, request, triggerType);
  };

  switch(id)
  {
  case QX1TrackId::VeskTalk2:
    // Once VeskTalk2 is armed and the player is jumping up, VeskTalk3 is triggered in its place.
    trigger(
      isArmed(QX1TrackId::VeskTalk2) && playerIs(VeskStateId::JumpUp) ? QX1TrackId::VeskTalk3 : QX1TrackId::VeskTalk2);
    return;
  case QX1TrackId::VeskTalk11:
    // Triggers of VeskTalk11 are ignored entirely.
    return;
  case QX1TrackId::VeskTalk15:
    if(playerIs(VeskStateId::Hang))
      trigger(id);
    return;
  case QX1TrackId::VeskTalk16:
    trigger(playerIs(VeskStateId::Hang) ? QX1TrackId::VeskTalk17 : QX1TrackId::VeskTalk16);
    return;
  case QX1TrackId::VeskTalk23:
    if(playerIs(VeskStateId::OnWaterStop))
      trigger(id);
    return;
  case QX1TrackId::VeskTalk24:
    if(isArmed(id))
    {
      // Counts the triggers made while armed; the 120th ends the level and resets the count.
      if(++m_cdTrack50time < Track50Triggers)
        return;
      m_world.finishLevel();
      m_cdTrack50time = 0;
      trigger(id);
      return;
    }
    if(playerIs(VeskStateId::OnWaterExit))
      trigger(id);
    return;
  default:
    trigger(id);
    return;
  }
}

void AudioEngine::triggerNormalCdTrack(
  const SoundtrackList& tracks, QX1TrackId id, const floordata::ActivationState& request, uint8_t triggerType)
{
  if(isPastLastTrack(id))
    return;

  auto& state = getActivationState(id);
  // A latched oneshot freezes the track, so no later trigger changes its bits.
  if(state.oneshot)
    return;

  switch(triggerType)
  {
  case 2:
    // For example, bits 00011 toggled with request 00110 become 00101.
    state.activationSet ^= request.activationSet;
    break;
  case 6:
    state.activationSet &= ~request.activationSet;
    break;
  default:
    state.activationSet |= request.activationSet;
    break;
  }

  BOOST_LOG_TRIVIAL(trace) << "Track activation #" << static_cast<int32_t>(id) << " changed to "
                           << activationBits(state.activationSet);

  if(!state.isFullyActivated())
  {
    // Anything short of full activation frees the track's slot, even if the track was not playing,
    // and clears the current track.
    playStopCdTrack(tracks, id, true);
    return;
  }

  // oneshot is latched only once the bits are complete.
  if(request.oneshot)
    state.oneshot = true;
  // Keeps an already current track from being restarted by repeated triggers.
  if(m_currentTrack == id)
    return;
  playStopCdTrack(tracks, id, false);
}

void AudioEngine::playStopCdTrack(const SoundtrackList& tracks, QX1TrackId id, bool stop)
{
  const auto track = tracks.findTrack(id);
  if(!track.has_value())
  {
    // An undefined track leaves the slot and the current track as they were.
    BOOST_LOG_TRIVIAL(warning) << "Track " << EnumUtil<QX1TrackId>::nameOf(id) << " is not defined in the gameflow";
    return;
  }

  // Cleared first, so that both a stop and a throw from getFirstValidAlternative below leave no
  // current track.
  m_currentTrack.reset();

  auto& device = m_soundEngine->getDevice();
  const auto slot = track->slot;
  if(const auto old = m_soundEngine->tryGetStream(slot); old != nullptr)
  {
    BOOST_LOG_TRIVIAL(debug) << "playStopCdTrack - fade out slot " << slot;
    // The device owns its callbacks and runs them, so the completion may refer to it even when this engine and its
    // world are gone; it holds the stream so that the fade always runs to its end.
    device.addTimedCallback(
      audio::FadeVolumeCallback{0.0f, SlotFadeOut, gsl_lite::not_null<std::shared_ptr<audio::Voice>>{old},
        [&device, stream = gsl_lite::not_null<std::shared_ptr<audio::StreamVoice>>{old}, slot]()
        {
          BOOST_LOG_TRIVIAL(debug) << "playStopCdTrack - fade out slot " << slot << " done, removing stream";
          device.removeStream(stream);
        }});
  }
  // The slot is freed right away; only the fade callback still holds the old stream.
  m_soundEngine->freeSlot(slot);

  if(stop)
    return;

  BOOST_LOG_TRIVIAL(debug) << "playStopCdTrack - play " << EnumUtil<QX1TrackId>::nameOf(id) << ", slot " << slot
                           << ", looping " << (track->looping ? 1 : 0);

  const auto path = tracks.getFirstValidAlternative(id, m_rootPath);
  const auto stream = playStream(path);
  stream->setLooping(track->looping);
  m_soundEngine->setStream(slot, stream, path);
  m_currentTrack = id;

  // Fade-in: the stream starts at gain 0 and rises to 1 over fadeDurationSeconds.
  if(track->fadeDurationSeconds > 0)
  {
    stream->setLocalGain(0.0f);
    device.addTimedCallback(audio::FadeVolumeCallback{1.0f, std::chrono::seconds{track->fadeDurationSeconds}, stream});
  }

  // Play starts only after looping, slot and fade are set up.
  stream->play();
}

gsl_lite::not_null<std::shared_ptr<audio::StreamVoice>> AudioEngine::playStream(const std::filesystem::path& path)
{
  auto stream = m_soundEngine->createStream(path, std::chrono::milliseconds{0});
  // Joining the music group lets setMusicGain apply to every stream.
  m_music.add(stream);
  return stream;
}

void AudioEngine::setMusicGain(float gain)
{
  m_music.setBaseGain(gain);
}

void AudioEngine::setSfxGain(float gain)
{
  m_sfx.setBaseGain(gain);
}
} // namespace engine
