// A kept ghost recording's metadata ("<level>.yml").
#include "engine/ghosting/ghostmeta.h"
#include "fuzzsupport.h"

#include <exception>

// Fuzzes the reader of a ghost recording's metadata: each input is written as LEVEL1.yml in an
// emptied folder and read, any std::exception counting as a refusal.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const auto path = fuzz::freshFolder("ghostmeta") / "LEVEL1.yml";
  fuzz::writeFile(path, fuzz::bytesOf(data, size));
  try
  {
    (void)engine::ghosting::readMeta(path);
  }
  catch(const std::exception&)
  {
  }
  return 0;
}
