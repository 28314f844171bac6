// The audio environment: an OpenAL device and a context on it open, with the
// EFX extension the engine's filters and reverb use.
#include "environment/skip.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// Because the context is declared after the device, the deleters run in reverse order: the context
// is destroyed before the device closes.
struct DeviceCloser
{
  void operator()(ALCdevice* device) const
  {
    alcCloseDevice(device);
  }
};

struct ContextDestroyer
{
  // The context is released as current before it is destroyed.
  void operator()(ALCcontext* context) const
  {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
  }
};

// alcGetError returns the pending error and clears it, so each call reports the error only once,
// as its code followed by its text.
std::string alcErrorText(ALCdevice* device)
{
  const ALCenum error = alcGetError(device);
  const ALCchar* text = alcGetString(device, error);
  return std::to_string(error) + " (" + (text != nullptr ? text : "?") + ")";
}
} // namespace

TEST(Environment, OpenAlDeviceAndContextOpen)
{
  const std::unique_ptr<ALCdevice, DeviceCloser> device{alcOpenDevice(nullptr)};
  if(device == nullptr)
    QE_SKIP_OUTSIDE_CI("no OpenAL device opens (without a sound card, set ALSOFT_DRIVERS=null)");
  const ALCchar* deviceName = alcGetString(device.get(), ALC_DEVICE_SPECIFIER);
  RecordProperty("openal_device", deviceName != nullptr ? deviceName : "(null)");

  const std::unique_ptr<ALCcontext, ContextDestroyer> context{alcCreateContext(device.get(), nullptr)};
  ASSERT_NE(context, nullptr) << "no OpenAL context: " << alcErrorText(device.get());
  ASSERT_EQ(alcMakeContextCurrent(context.get()), ALC_TRUE) << alcErrorText(device.get());
  EXPECT_EQ(alcIsExtensionPresent(device.get(), "ALC_EXT_EFX"), ALC_TRUE);

  // A source can be made and played on the context.
  ALuint source = 0;
  alGenSources(1, &source);
  ASSERT_EQ(alGetError(), AL_NO_ERROR);
  // The source has no buffer; the test expects playing it to move it out of AL_INITIAL anyway,
  // which shows that the context carries out source commands.
  alSourcePlay(source);
  ALint state = AL_INITIAL;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  EXPECT_NE(state, AL_INITIAL);
  alDeleteSources(1, &source);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}
