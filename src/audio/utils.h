// Checks of the OpenAL error state, for diagnosing a call.
#pragma once

#include <AL/alc.h>

namespace audio
{
// Reads alGetError; an error is logged at warning with the call and thrown
// as std::runtime_error "OpenAL error: <name>".
void checkALError(const char* code, const char* func, int line);

// The same for alcGetError of the device.
void checkALCError(ALCdevice* device, const char* code, const char* func, int line);
} // namespace audio

#define AL_ASSERT(code)                                                                                                \
  do                                                                                                                   \
  {                                                                                                                    \
    code;                                                                                                              \
    ::audio::checkALError(#code, __func__, __LINE__);                                                                  \
  } while(false)

#define ALC_ASSERT(device, code)                                                                                       \
  do                                                                                                                   \
  {                                                                                                                    \
    code;                                                                                                              \
    ::audio::checkALCError(device, #code, __func__, __LINE__);                                                         \
  } while(false)
