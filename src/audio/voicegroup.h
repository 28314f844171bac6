// A set of voices whose gain changes together (music, sound effects).
#pragma once

#include <gsl/gsl-lite.hpp>
#include <memory>
#include <vector>

namespace audio
{
class Voice;

// Holds its voices weakly; main thread only. Its list is reserved for
// ReservedVoiceCount voices, so that adding one allocates nothing.
class VoiceGroup
{
public:
  // baseGain is on the logarithmic scale (see logarithmicGain).
  explicit VoiceGroup(float baseGain);

  // Gives the voice the group's gain and adds it once.
  void add(const gsl_lite::not_null<std::shared_ptr<Voice>>& voice);
  // Applies the gain (logarithmic) to every live voice.
  void setBaseGain(float baseGain);
  [[nodiscard]] float getBaseGain() const noexcept
  {
    return m_baseGain;
  }
  // Forgets the dead and the stopped voices, keeping the order of the rest.
  void cleanup();

  // The live voices, in order of joining.
  [[nodiscard]] std::vector<std::shared_ptr<Voice>> getVoices() const;

private:
  float m_baseGain;
  std::vector<std::weak_ptr<Voice>> m_voices;
};
} // namespace audio
