// Level files of all five generations, read as the engine reads them when it starts a level: the first input byte
// chooses the file's extension (and so, with the first four file bytes, the generation), the rest is the file. A
// damaged or cut-short file must be refused with an exception; a failed contract or a memory fault is a finding.
// Reading alone is cheap, so that a short run gets far past the seeds; the target levelworld builds what the reader
// accepts into a world.
#include "fuzzsupport.h"
#include "levelinput.h"
#include "loader/file/level/level.h"

#include <exception>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  try
  {
    (void)fuzz::readLevel(data, size);
  }
  catch(const std::exception&)
  {
    // the engine refuses the file as damaged or cut short
  }
  return 0;
}
