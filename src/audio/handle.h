// Owners of OpenAL objects: generated in the constructor, deleted in the
// destructor.
#pragma once

#include <cstdint>

namespace audio
{
// One OpenAL object name with the function that deletes it. Not copyable.
class Handle
{
public:
  using Generator = void (*)(int count, unsigned int* names);
  using Tester = char (*)(unsigned int name);
  using Deleter = void (*)(int count, const unsigned int* names);

  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  virtual ~Handle();

  [[nodiscard]] uint32_t get() const noexcept
  {
    return m_handle;
  }

protected:
  // Generates one name and requires the tester to accept it.
  Handle(Generator generate, Tester test, Deleter deleter);

private:
  uint32_t m_handle = 0;
  Deleter m_deleter;
};

// An EFX filter; its parameters are set by the device. Needs the EFX entry
// points, so it can only be made once a device exists.
class FilterHandle final : public Handle
{
public:
  FilterHandle();
};
} // namespace audio
