// Without a sound card the tests play into OpenAL Soft's null backend, unless
// the environment chose another one.
#include <cstdlib>

namespace
{
const bool nullBackendChosen = setenv("ALSOFT_DRIVERS", "null", 0) == 0;
} // namespace
