#include "engine/ghosting/ghostmeta.h"

#include "core/logging.h"
#include "serialization/yamldocument.h"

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
  const auto base = ghostFolder / levelFile.stem();
  const auto withExtension = [&base](const char* extension)
  {
    return std::filesystem::path{base}.replace_extension(extension);
  };
  return {withExtension(".rec"), withExtension(".bin"), withExtension(".yml"), withExtension(".tar.xz")};
}

void writeMetaAndPackage(const std::filesystem::path& keptFile, const GhostMeta& meta)
{
  const auto metaFile = std::filesystem::path{keptFile}.replace_extension(".yml");
  serialization::YAMLDocument<false> document{metaFile};
  document.serialize(MetaRootKey, &meta, meta);
  document.write();
}

GhostMeta readMeta(const std::filesystem::path& metaFile)
{
  const serialization::YAMLDocument<true> document{metaFile};
  GhostMeta meta;
  document.deserialize(MetaRootKey, &meta, meta);
  return meta;
}
} // namespace engine::ghosting
