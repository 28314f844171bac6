// Glidos texture-pack folders: the input is laid out as a folder (see fuzz::writeFolder) and read as a pack; then the
// parts of a few keys are looked up.
#include "fuzzsupport.h"
#include "loader/qxx/qxx.h"

#include <exception>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const auto folder = fuzz::freshFolder("glidos");
  fuzz::writeFolder(folder, fuzz::bytesOf(data, size));
  try
  {
    loader::qxx::Glidos pack{folder, [](const std::string&) {}};
    for(const char c : {'A', 'B', 'C'})
    {
      const std::string key(32, c);
      (void)pack.getMappingsForTexture(key);
      pack.registerUnmappedPart(key, loader::qxx::Rectangle{0, 0, 8, 8});
    }
  }
  catch(const std::exception&)
  {
  }
  return 0;
}
