/*
 * Derives a level's ghost file names from its game flow's ghost folder and the level file's stem,
 * writes a kept recording's metadata as YAML beside it and packs both into an xz archive, and
 * reads that metadata back. writeMetaAndPackage needs the kept file to exist and writes the ".yml"
 * before building the archive, which includes it.
 */
#include "engine/ghosting/ghostmeta.h"

#include "archive/writeonlyxzarchive.h"
#include "core/logging.h"
#include "serialization/yamldocument.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace engine
{
void addArchiveFile(archive::WriteOnlyXzArchive& archive, const std::filesystem::path& file)
{
  BOOST_LOG_TRIVIAL(debug) << "Add archive file " << file << " as " << file.filename();
  // Only the bare name is stored, so the package holds no folders: "ghosts/x/LEVEL2.bin" is added
  // as "LEVEL2.bin".
  archive.addFile(file, file.filename());
}
} // namespace engine

namespace engine::ghosting
{
namespace
{
constexpr const char* GhostsFolderName = "ghosts";
constexpr const char* MetaRootKey = "ghost";
} // namespace

std::filesystem::path getGhostFolder(const std::filesystem::path& userDataDir, const std::string& gameflowId)
{
  return userDataDir / GhostsFolderName / gameflowId;
}

GhostFilePaths getGhostFilePaths(const std::filesystem::path& ghostFolder, const std::filesystem::path& levelFile)
{
  // stem() drops the folder and the last extension: "data/LEVEL2.PHD" gives ghostFolder /
  // "LEVEL2".
  const auto base = ghostFolder / levelFile.stem();
  const auto withExtension = [&base](const char* extension)
  {
    // Each extension is put on a fresh copy of base, so the four paths never build on each other.
    return std::filesystem::path{base}.replace_extension(extension);
  };
  return {withExtension(".rec"), withExtension(".bin"), withExtension(".yml"), withExtension(".tar.xz")};
}

void writeMetaAndPackage(const std::filesystem::path& keptFile, const GhostMeta& meta)
{
  // metadata without its recording would describe nothing
  if(!std::filesystem::is_regular_file(keptFile))
    BOOST_THROW_EXCEPTION(std::runtime_error{"Cannot pack the kept ghost: " + keptFile.string() + " is missing"});

  // "LEVEL2.bin" becomes "LEVEL2.yml", the same name meta gives.
  const auto metaFile = std::filesystem::path{keptFile}.replace_extension(".yml");
  serialization::YAMLDocument<false> document{metaFile};
  document.serialize(MetaRootKey, &meta, meta);
  // the program's own file: an entry of its name that it did not make (a link) is refused, never written through
  document.write(serialization::FileAccess::Default, serialization::FileLinks::Refuse);
  const auto packageFile = std::filesystem::path{keptFile}.replace_extension(".tar.xz");
  BOOST_LOG_TRIVIAL(debug) << "Create archive " << packageFile;
  archive::WriteOnlyXzArchive package{packageFile};
  addArchiveFile(package, keptFile);
  // The metadata file exists by now because document.write ran above; swapping the order would
  // pack a missing file.
  addArchiveFile(package, metaFile);
}

GhostMeta readMeta(const std::filesystem::path& metaFile)
{
  const serialization::YAMLDocument<true> document{metaFile};
  GhostMeta meta;
  document.deserialize(MetaRootKey, &meta, meta);
  return meta;
}
} // namespace engine::ghosting
