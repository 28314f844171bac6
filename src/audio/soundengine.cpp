/*
 * Owns the device and a block pool for voices, and keeps a registry of started voices as weak
 * pointers tagged with the emitter they follow and the caller's buffer id, the entries of each
 * emitter kept adjacent. update() lets the device retire voices, drops expired entries and copies
 * each emitter's position onto its voices; the lookup and stop functions match entries by emitter
 * and buffer id. Numbered slots map to weak stream pointers with their file paths, which the
 * savegame code reads through pruneSlots and rebuilds through createStream and setStream.
 */
#include "soundengine.h"

#include "blockpool.h"
#include "bufferhandle.h"
#include "core/logging.h"
#include "ffmpeg/ffmpegstreamsource.h"
#include "util/helpers.h"
#include "voice.h"

#include <algorithm>
#include <tuple>

namespace audio
{
namespace
{
// A voice with the control block of its shared pointer fits one block of the voice pool.
constexpr size_t VoiceBlockSize = sizeof(BufferVoice) + 64;
} // namespace

SoundEngine::SoundEngine()
    : m_device{std::make_unique<Device>()}, m_voicePool{std::make_shared<BlockPool>(VoiceBlockSize, VoicePoolSize)}
{
  m_voices.reserve(VoicePoolSize);
}

SoundEngine::~SoundEngine()
{
  for(auto* emitter : std::unordered_set<Emitter*>{m_emitters})
  {
    dropEmitter(emitter);
    // With its engine nulled, the emitter's own destructor later returns early instead of touching
    // the destroyed engine.
    emitter->m_engine = nullptr;
  }
  for(auto* listener : m_listeners)
    listener->m_engine = nullptr;
  m_emitters.clear();
  m_listeners.clear();
  reset();
}

void SoundEngine::update()
{
  // First, so that voices the device has just dropped can have expired by the erase below.
  m_device->updateVoices();

  if(m_listener != nullptr)
    m_device->setListenerTransform(m_listener->getPosition(), m_listener->getFrontVector(), m_listener->getUpVector());

  std::erase_if(m_voices, [](const VoiceEntry& entry) { return entry.voice.expired(); });
  // The entries of an emitter lie together: its position is read once.
  const Emitter* emitter = nullptr;
  glm::vec3 position{};
  for(const auto& entry : m_voices)
  {
    if(entry.emitter == nullptr)
      continue;
    // For entries [A, A, B, null] getPosition runs twice, once for A and once for B; the null
    // entry keeps its fixed position.
    if(entry.emitter != emitter)
    {
      emitter = entry.emitter;
      position = emitter->getPosition();
    }
    if(const auto voice = entry.voice.lock())
      voice->setPosition(position);
  }
}

void SoundEngine::setListenerGain(float gain)
{
  m_device->setListenerGain(gain);
}

gsl_lite::not_null<std::shared_ptr<BufferVoice>> SoundEngine::playBuffer(
  const std::shared_ptr<BufferHandle>& buffer, uint64_t bufferId, float pitch, float volume, Emitter* emitter)
{
  // The voice and its shared-pointer control block share one pool block.
  auto voice = gsl_lite::not_null<std::shared_ptr<BufferVoice>>{std::allocate_shared<BufferVoice>(
    PoolAllocator<BufferVoice>{m_voicePool}, gsl_lite::not_null<std::shared_ptr<BufferHandle>>{buffer})};
  voice->setPitch(pitch);
  voice->setLocalGain(volume);
  if(emitter != nullptr)
    voice->setPosition(emitter->getPosition());
  voice->play();
  // after the emitter's last entry, so that its entries stay together
  const auto last = std::find_if(
    m_voices.rbegin(), m_voices.rend(), [emitter](const VoiceEntry& entry) { return entry.emitter == emitter; });
  m_voices.insert(last.base(), VoiceEntry{emitter, bufferId, voice.get()});
  m_device->registerVoice(voice);
  return voice;
}

gsl_lite::not_null<std::shared_ptr<BufferVoice>> SoundEngine::playBuffer(
  const std::shared_ptr<BufferHandle>& buffer, uint64_t bufferId, float pitch, float volume, const glm::vec3& position)
{
  // Its entry has no emitter, so update never overwrites this position.
  auto voice = playBuffer(buffer, bufferId, pitch, volume, nullptr);
  voice->setPosition(position);
  return voice;
}

SoundEngine::BufferVoices SoundEngine::getVoicesForBuffer(const Emitter* emitter, uint64_t bufferId) const
{
  BufferVoices result;
  for(const auto& entry : m_voices)
    if(entry.emitter == emitter && entry.bufferId == bufferId)
      if(auto voice = entry.voice.lock())
        result.emplace_back(std::move(voice));
  return result;
}

template <typename Match> bool SoundEngine::stopAndErase(const Match& match)
{
  bool stopped = false;
  std::erase_if(m_voices,
    [&match, &stopped](const VoiceEntry& entry)
    {
      // Entries whose voice has expired are erased too, but only a live voice sets the result.
      if(!match(entry))
        return false;
      if(const auto voice = entry.voice.lock())
      {
        voice->stop();
        stopped = true;
      }
      return true;
    });
  return stopped;
}

bool SoundEngine::stopBuffer(uint64_t bufferId, const Emitter* emitter)
{
  return stopAndErase([emitter, bufferId](const VoiceEntry& entry)
    { return entry.emitter == emitter && entry.bufferId == bufferId; });
}

void SoundEngine::dropEmitter(const Emitter* emitter)
{
  stopAndErase([emitter](const VoiceEntry& entry) { return entry.emitter == emitter; });
}

void SoundEngine::forgetEmitter(const Emitter* emitter)
{
  std::erase_if(m_voices, [emitter](const VoiceEntry& entry) { return entry.emitter == emitter; });
}

void SoundEngine::moveEmitterVoices(const Emitter* from, const Emitter* to)
{
  // When from has no entries, to's voices are left playing; otherwise to's own entries are stopped
  // and erased first, so after renaming its entries still lie together.
  if(std::none_of(m_voices.begin(), m_voices.end(), [from](const VoiceEntry& entry) { return entry.emitter == from; }))
    return;
  dropEmitter(to);
  for(auto& entry : m_voices)
    if(entry.emitter == from)
      entry.emitter = to;
}

gsl_lite::not_null<std::shared_ptr<StreamVoice>> SoundEngine::createStream(
  const std::filesystem::path& path, const std::chrono::milliseconds& initialPosition)
{
  auto source = std::make_unique<FfmpegStreamSource>(util::ensureFileExists(path));
  return m_device->createStream(std::move(source), StreamBufferSize, initialPosition);
}

void SoundEngine::setStream(
  uint64_t slot, const gsl_lite::not_null<std::shared_ptr<StreamVoice>>& stream, const std::filesystem::path& path)
{
  // emplace does not replace an existing key, so the old entry is erased first.
  m_slots.erase(slot);
  m_slots.emplace(slot, Slot{stream.get(), path});
}

std::shared_ptr<StreamVoice> SoundEngine::tryGetStream(uint64_t slot) const
{
  const auto it = m_slots.find(slot);
  return it != m_slots.end() ? it->second.stream.lock() : nullptr;
}

void SoundEngine::freeSlot(uint64_t slot)
{
  m_slots.erase(slot);
}

void SoundEngine::loopSlotStreams()
{
  for(const auto& [slot, entry] : m_slots)
    if(const auto stream = entry.stream.lock(); stream != nullptr)
      stream->setLooping(true);
}

void SoundEngine::requireStreamFile(const std::filesystem::path& path)
{
  // Only the throw matters; the returned path is discarded.
  std::ignore = util::ensureFileExists(path);
}

void SoundEngine::removeSlotStreams()
{
  for(const auto& [slot, entry] : m_slots)
    m_device->removeStream(entry.stream);
  m_slots.clear();
}

std::vector<std::pair<uint64_t, std::shared_ptr<StreamVoice>>> SoundEngine::pruneSlots()
{
  std::vector<std::pair<uint64_t, std::shared_ptr<StreamVoice>>> live;
  std::erase_if(m_slots,
    [&live](const auto& entry)
    {
      auto stream = entry.second.stream.lock();
      // Stopped streams lose their slot as well; the live ones are returned with strong pointers
      // so the caller can read them while they are held.
      if(stream == nullptr || stream->isStopped())
        return true;
      live.emplace_back(entry.first, std::move(stream));
      return false;
    });
  return live;
}

void SoundEngine::reset()
{
  BOOST_LOG_TRIVIAL(debug) << "Resetting sound engine";
  removeSlotStreams();
  m_device->reset();
  m_voices.clear();
  m_listener = nullptr;
  m_emitters.clear();
  m_listeners.clear();
}
} // namespace audio
