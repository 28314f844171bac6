// The one object through which the engine plays sound: sample voices that
// follow emitters, the current listener, and soundtrack streams in numbered
// audio slots.
#pragma once

#include "device.h"
#include "emitter.h"
#include "serialization/map.h"
#include "serialization/ratio.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"
#include "serialization/string.h"
#include "streamvoice.h"
#include "voicegroup.h"

#include <boost/container/small_vector.hpp>
#include <boost/throw_exception.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace audio
{
class BlockPool;
class BufferHandle;
class BufferVoice;

// Holds voices and streams only weakly: the device owns them while they play.
// Positions are audio space (render space: x, -y, -z of a world position).
// Main thread only; always held by shared pointer.
//
// Starting, stopping and finishing sample voices allocates nothing while no
// more than VoicePoolSize of them are alive at once: the voices take their
// memory from a pool made with the engine, and the registry of voices is a
// list reserved as large. Beyond that the heap serves, and nothing is refused.
class SoundEngine
{
public:
  // Frames per buffer of soundtrack streams.
  static constexpr size_t StreamBufferSize = 8192;
  // Sample voices alive at once (with those that only a weak pointer still names) that need no heap.
  static constexpr size_t VoicePoolSize = ReservedVoiceCount;

  // Opens the device; its failure propagates.
  SoundEngine();
  // Detaches every bound emitter (stopping its voices) and listener, resets,
  // then closes the device.
  ~SoundEngine();
  SoundEngine(const SoundEngine&) = delete;
  SoundEngine& operator=(const SoundEngine&) = delete;

  [[nodiscard]] Device& getDevice() const noexcept
  {
    return *m_device;
  }

  // Once per frame: the device's voice update, the listener's transform (when
  // there is a current listener), and every emitter's position onto its voices.
  void update();

  // listener
  // May be null.
  void setListener(Listener* listener)
  {
    m_listener = listener;
  }
  [[nodiscard]] Listener* getListener() const noexcept
  {
    return m_listener;
  }
  // Master gain, linear; must not be negative.
  void setListenerGain(float gain);

  // sample voices
  // Starts a new voice of the buffer with the pitch and the linear volume; it
  // follows the emitter (null: none). bufferId is the caller's name for the
  // buffer.
  gsl_lite::not_null<std::shared_ptr<BufferVoice>> playBuffer(
    const std::shared_ptr<BufferHandle>& buffer, uint64_t bufferId, float pitch, float volume, Emitter* emitter);
  // The same at a fixed position.
  gsl_lite::not_null<std::shared_ptr<BufferVoice>> playBuffer(const std::shared_ptr<BufferHandle>& buffer,
    uint64_t bufferId, float pitch, float volume, const glm::vec3& position);
  // Voices of one emitter and buffer, held in place: a sound effect asks for them whenever it is played.
  using BufferVoices = boost::container::small_vector<std::shared_ptr<BufferVoice>, 4>;
  // The live voices started for the emitter and buffer id, in start order.
  [[nodiscard]] BufferVoices getVoicesForBuffer(
    const Emitter* emitter, uint64_t bufferId) const;
  // Stops them and forgets the buffer id; true when a live voice was stopped.
  bool stopBuffer(uint64_t bufferId, const Emitter* emitter);
  // Stops and forgets every voice of the emitter.
  void dropEmitter(const Emitter* emitter);
  // Forgets every voice of the emitter without stopping it: each plays out where it is and follows the emitter no
  // more, and what the emitter plays from now on is told apart from it.
  void forgetEmitter(const Emitter* emitter);

  // streams and slots
  // A stream over the file at the position, not playing yet. A missing file
  // throws std::runtime_error "required file not found".
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<StreamVoice>> createStream(
    const std::filesystem::path& path, const std::chrono::milliseconds& initialPosition);
  // Replaces the slot's entry; the stream it held is not stopped.
  void setStream(
    uint64_t slot, const gsl_lite::not_null<std::shared_ptr<StreamVoice>>& stream, const std::filesystem::path& path);
  // Null when the slot is empty or its stream is gone.
  [[nodiscard]] std::shared_ptr<StreamVoice> tryGetStream(uint64_t slot) const;
  // Forgets the slot; its stream is not stopped.
  void freeSlot(uint64_t slot);
  // Switches every live slot stream to looping (the title screen keeps its music playing).
  void loopSlotStreams();

  // Stops every slot stream and forgets every slot, voice, emitter and
  // listener; the device drops its streams, voices, callbacks and filter.
  void reset();

  // savegames
  // Writes the live, not stopped slot streams as "streamNames" (paths
  // relative to assetDataPath), "streamPositions" and "streamLooping", and
  // forgets every other slot.
  template <typename TContext>
  void serialize(const serialization::Serializer<TContext>& ser, const std::filesystem::path& assetDataPath);
  // Replaces the slot streams by the saved ones, each created under rootPath,
  // playing from its saved position and added to the voice group.
  template <typename TContext>
  void deserialize(
    const serialization::Deserializer<TContext>& ser, const std::filesystem::path& rootPath, VoiceGroup& voiceGroup);

private:
  friend class Emitter;
  friend class Listener;

  // A started voice under the emitter it follows (null: none) and the caller's buffer id. The registry keeps the
  // entries of one emitter together, each emitter's in start order.
  struct VoiceEntry
  {
    const Emitter* emitter = nullptr;
    uint64_t bufferId = 0;
    std::weak_ptr<BufferVoice> voice;
  };
  struct Slot
  {
    std::weak_ptr<StreamVoice> stream;
    std::filesystem::path path;
  };

  // The voices of one emitter now follow another (an emitter was moved).
  void moveEmitterVoices(const Emitter* from, const Emitter* to);
  // Slot streams that play on, and the empty slots forgotten.
  [[nodiscard]] std::vector<std::pair<uint64_t, std::shared_ptr<StreamVoice>>> pruneSlots();
  void removeSlotStreams();
  // The check createStream makes of its file: throws as util::ensureFileExists does.
  static void requireStreamFile(const std::filesystem::path& path);

  // Erases the entries that match, keeping the order of the rest; true when one of them had a live voice, which
  // was stopped first.
  template <typename Match> bool stopAndErase(const Match& match);

  gsl_lite::not_null<std::unique_ptr<Device>> m_device;
  std::shared_ptr<BlockPool> m_voicePool;
  std::vector<VoiceEntry> m_voices;
  Listener* m_listener = nullptr;
  std::unordered_set<Emitter*> m_emitters;
  std::unordered_set<Listener*> m_listeners;
  std::map<uint64_t, Slot> m_slots;
};

template <typename TContext>
void SoundEngine::serialize(const serialization::Serializer<TContext>& ser, const std::filesystem::path& assetDataPath)
{
  std::map<uint64_t, std::filesystem::path> names;
  std::map<uint64_t, std::chrono::milliseconds> positions;
  std::map<uint64_t, bool> looping;
  for(const auto& [slot, stream] : pruneSlots())
  {
    names.emplace(slot, std::filesystem::relative(m_slots.at(slot).path, assetDataPath));
    positions.emplace(slot, stream->getPosition());
    looping.emplace(slot, stream->isLooping());
  }
  ser("streamNames", names, "streamPositions", positions, "streamLooping", looping);
}

template <typename TContext>
void SoundEngine::deserialize(
  const serialization::Deserializer<TContext>& ser, const std::filesystem::path& rootPath, VoiceGroup& voiceGroup)
{
  std::map<uint64_t, std::filesystem::path> names;
  std::map<uint64_t, std::chrono::milliseconds> positions;
  std::map<uint64_t, bool> looping;
  ser("streamNames", names, "streamPositions", positions, "streamLooping", looping);

  // All three maps and the files are checked before the old streams stop, so a
  // broken savegame leaves the slots playing as they were and no stream playing
  // outside a slot.
  for(const auto& [slot, name] : names)
  {
    for(const auto& [key, has] :
      {std::pair{"streamPositions", positions.contains(slot)}, std::pair{"streamLooping", looping.contains(slot)}})
    {
      if(!has)
        BOOST_THROW_EXCEPTION(serialization::Exception{
          "Slot " + std::to_string(slot) + " of streamNames has no entry in " + std::string{key}});
    }
    requireStreamFile(rootPath / name);
  }

  removeSlotStreams();
  for(const auto& [slot, name] : names)
  {
    const auto path = rootPath / name;
    const auto stream = createStream(path, positions.at(slot));
    stream->setLooping(looping.at(slot));
    stream->play();
    setStream(slot, stream, path);
    voiceGroup.add(stream);
  }
}
} // namespace audio
