/*
 * Keeps a group's voices as weak references, so the group never keeps a voice alive. add and
 * setBaseGain push the logarithmic base gain onto voices, cleanup drops expired or stopped
 * entries, and getVoices returns strong references to the live ones.
 */
#include "voicegroup.h"

#include "voice.h"

#include <algorithm>

namespace audio
{
VoiceGroup::VoiceGroup(float baseGain) : m_baseGain{baseGain}
{
  m_voices.reserve(ReservedVoiceCount);
}

void VoiceGroup::add(const gsl_lite::not_null<std::shared_ptr<Voice>>& voice)
{
  // The gain is applied even when the voice is already listed, so adding it again refreshes its
  // gain.
  voice->setGroupGainLogarithmic(m_baseGain);
  // Expired entries lock to null and never match this non-null voice; they stay until cleanup.
  const bool present = std::any_of(m_voices.begin(), m_voices.end(),
    [&voice](const std::weak_ptr<Voice>& entry) { return entry.lock() == voice.get(); });
  if(!present)
    m_voices.emplace_back(voice.get());
}

void VoiceGroup::setBaseGain(float baseGain)
{
  // Stored first, so that voices added later also take the new gain.
  m_baseGain = baseGain;
  for(const auto& entry : m_voices)
    if(const auto voice = entry.lock())
      voice->setGroupGainLogarithmic(baseGain);
}

void VoiceGroup::cleanup()
{
  std::erase_if(m_voices,
    [](const std::weak_ptr<Voice>& entry)
    {
      const auto voice = entry.lock();
      return voice == nullptr || voice->isStopped();
    });
}

std::vector<std::shared_ptr<Voice>> VoiceGroup::getVoices() const
{
  std::vector<std::shared_ptr<Voice>> voices;
  for(const auto& entry : m_voices)
    if(auto voice = entry.lock())
      voices.emplace_back(std::move(voice));
  return voices;
}
} // namespace audio
