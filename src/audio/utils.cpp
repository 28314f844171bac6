/*
 * Turns a pending OpenAL or ALC error into a warning log line and a std::runtime_error, naming the
 * code through a small lookup table. The header's macros run a statement and then call these
 * checks with its text, function and line.
 */
#include "utils.h"

#include "core/logging.h"

#include <AL/al.h>
#include <array>
#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace audio
{
namespace
{
using ErrorNames = std::array<std::pair<int, std::string_view>, 5>;

constexpr ErrorNames AlErrorNames{{
  {AL_INVALID_NAME, "INVALID_NAME"},
  {AL_INVALID_ENUM, "INVALID_ENUM"},
  {AL_INVALID_VALUE, "INVALID_VALUE"},
  {AL_INVALID_OPERATION, "INVALID_OPERATION"},
  {AL_OUT_OF_MEMORY, "OUT_OF_MEMORY"},
}};

constexpr ErrorNames AlcErrorNames{{
  {ALC_INVALID_DEVICE, "INVALID_DEVICE"},
  {ALC_INVALID_CONTEXT, "INVALID_CONTEXT"},
  {ALC_INVALID_ENUM, "INVALID_ENUM"},
  {ALC_INVALID_VALUE, "INVALID_VALUE"},
  {ALC_OUT_OF_MEMORY, "OUT_OF_MEMORY"},
}};

std::string_view errorName(const ErrorNames& names, int code)
{
  for(const auto& [value, name] : names)
    if(value == code)
      return name;
  // Codes missing from the table are still reported, under this name.
  return "<unknown>";
}

void report(const ErrorNames& names, int code, const char* statement, const char* func, int line)
{
  const auto name = errorName(names, code);
  std::ostringstream message;
  message << "OpenAL error 0x" << std::hex << code << std::dec << " (in " << func << ":" << line << ") in statement '"
          << statement << "': " << name;
  BOOST_LOG_TRIVIAL(warning) << message.str();
  // The exception carries only the name; the hex code, statement and place go to the log.
  BOOST_THROW_EXCEPTION(std::runtime_error{"OpenAL error: " + std::string{name}});
}
} // namespace

void checkALError(const char* code, const char* func, int line)
{
  gsl_Expects(code != nullptr);
  gsl_Expects(func != nullptr);
  // alGetError returns and clears the pending error, so the error reported may come from any call
  // made since the last check.
  const ALenum error = alGetError();
  if(error != AL_NO_ERROR)
    report(AlErrorNames, error, code, func, line);
}

void checkALCError(ALCdevice* device, const char* code, const char* func, int line)
{
  gsl_Expects(code != nullptr);
  gsl_Expects(func != nullptr);
  const ALCenum error = alcGetError(device);
  if(error != ALC_NO_ERROR)
    report(AlcErrorNames, error, code, func, line);
}
} // namespace audio
