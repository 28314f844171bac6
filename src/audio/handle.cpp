/*
 * Owns one OpenAL object name for its lifetime; FilterHandle passes plain-function wrappers around
 * the EFX filter entry points, which must already be loaded when one is constructed.
 */
#include "handle.h"

#include "loadefx.h"

#include <AL/al.h>
#include <gsl/gsl-lite.hpp>
#include <type_traits>

namespace audio
{
// The wrappers and Handle's function types spell OpenAL's types as plain ones, so these must
// match.
static_assert(std::is_same_v<ALuint, unsigned int> && std::is_same_v<ALsizei, int> && std::is_same_v<ALboolean, char>);

Handle::Handle(Generator generate, Tester test, Deleter deleter) : m_deleter{deleter}
{
  generate(1, &m_handle);
  gsl_Ensures(test(m_handle) == 1);
}

Handle::~Handle()
{
  m_deleter(1, &m_handle);
}

namespace
{
void genFilters(int count, unsigned int* names)
{
  alGenFilters(count, names);
}
char isFilter(unsigned int name)
{
  return alIsFilter(name);
}
void deleteFilters(int count, const unsigned int* names)
{
  alDeleteFilters(count, names);
}
} // namespace

FilterHandle::FilterHandle() : Handle{&genFilters, &isFilter, &deleteFilters}
{
}
} // namespace audio
