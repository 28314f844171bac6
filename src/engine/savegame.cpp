#include "savegame.h"

#include "serialization/yamldocument.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <locale>
#include <system_error>

namespace engine
{
namespace
{
[[nodiscard]] std::filesystem::file_status statusOf(const std::filesystem::path& path)
{
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if(ec && ec != std::errc::no_such_file_or_directory)
    BOOST_THROW_EXCEPTION(std::filesystem::filesystem_error("status", path, ec));
  return status;
}

[[nodiscard]] SavegameMeta readMeta(const std::filesystem::path& path)
{
  const serialization::YAMLDocument<true> doc{path};
  SavegameMeta meta;
  doc.deserialize("meta", &meta, meta);
  return meta;
}

[[nodiscard]] std::string lowerCaseC(const std::filesystem::path& path)
{
  auto text = path.string();
  const auto& classic = std::locale::classic();
  std::transform(text.begin(), text.end(), text.begin(), [&classic](char c) { return std::tolower(c, classic); });
  return text;
}
} // namespace

SavegameLoadError::SavegameLoadError(const std::filesystem::path& path, const std::string& reason)
    : std::runtime_error{"Cannot load savegame " + path.string() + ": " + reason}
{
}

std::string makeSavegameFileName(std::size_t slot)
{
  return "save_" + std::to_string(slot) + ".yaml";
}

std::filesystem::path getMetaFilePath(const std::filesystem::path& path)
{
  auto result = path;
  result.replace_extension(".meta.yaml");
  return result;
}

bool pathsEqualIgnoringCase(const std::filesystem::path& a, const std::filesystem::path& b)
{
  return lowerCaseC(a) == lowerCaseC(b);
}

bool isRegularSavegameFile(const std::filesystem::path& path)
{
  return std::filesystem::is_regular_file(statusOf(path));
}

std::optional<SavegameMeta> readSavegameMeta(const std::filesystem::path& path)
{
  if(!isRegularSavegameFile(path))
    return std::nullopt;
  return readMeta(path);
}

std::optional<SavegameInfo> readSavegameInfo(const std::filesystem::path& path)
{
  if(!isRegularSavegameFile(path))
    return std::nullopt;

  const auto metaPath = getMetaFilePath(path);
  SavegameMeta meta;
  if(isRegularSavegameFile(metaPath))
  {
    meta = readMeta(metaPath);
  }
  else
  {
    meta = readMeta(path);
    writeSavegameMeta(path, meta);
  }
  return SavegameInfo{std::move(meta), std::filesystem::last_write_time(path)};
}

void writeSavegameMeta(const std::filesystem::path& savegamePath, const SavegameMeta& meta)
{
  serialization::YAMLDocument<false> doc{getMetaFilePath(savegamePath)};
  doc.serialize("meta", &meta, meta);
  doc.write();
}
} // namespace engine
