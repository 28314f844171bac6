// Archives of every format the launcher's import opens: each entry is listed and, when its name stays inside the
// target folder, extracted there, as the import does.
#include "archive/readonlyarchive.h"
#include "fuzzsupport.h"

#include <exception>

namespace
{
// Entries looked at per input; a damaged archive can list very many.
constexpr int MaxEntries = 64;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const auto folder = fuzz::freshFolder("archive");
  const auto path = folder / "input.archive";
  fuzz::writeFile(path, fuzz::bytesOf(data, size));
  const auto target = folder / "out";
  try
  {
    archive::ReadOnlyArchive reader{path};
    for(int i = 0; i < MaxEntries && !reader.failed() && reader.next(); ++i)
    {
      const auto name = reader.getPathname();
      if(reader.getFileType() != archive::EntryType::File)
        continue;
      if(const auto destination = archive::safeExtractionPath(target, name); destination.has_value())
      {
        std::filesystem::create_directories(destination->parent_path());
        (void)reader.extractTo(*destination);
      }
    }
    (void)reader.errorString();
  }
  catch(const std::exception&)
  {
  }
  return 0;
}
