// Level files of all five generations, read through the loader's public entry: the first input byte chooses the
// file's extension (and so, with the first four file bytes, the generation), the rest is the file.
#include "fuzzsupport.h"
#include "loader/file/level/level.h"

#include <array>
#include <exception>

namespace
{
constexpr std::array<const char*, 5> Extensions{".PHD", ".QXS", ".QX2", ".QX4", ".QXC"};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if(size == 0)
    return 0;
  const auto folder = fuzz::freshFolder("level");
  const auto path = folder / (std::string{"LEVEL"} + Extensions[data[0] % Extensions.size()]);
  fuzz::writeFile(path, fuzz::bytesOf(data + 1, size - 1));
  try
  {
    const auto level = loader::file::level::Level::createLoader(path, loader::file::level::Game::Unknown);
    if(level != nullptr)
      level->loadFileData();
  }
  catch(const std::exception&)
  {
    // a clear error is what a damaged file should give
  }
  return 0;
}
