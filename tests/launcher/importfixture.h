// Folders, ZIP archives and file listings for the data import tests.
#pragma once

#include "shared/scopedenvironment.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace launchertest
{
// A user-data folder ("work", holding "data", also the working directory)
// and a private per-user folder, for one test.
class ImportFolders
{
public:
  ImportFolders()
      : m_work{makeWork(m_root.path())}, m_cwd{m_work}, m_localAppData{
                                                          "LOCALAPPDATA", (m_root.path() / "appdata").string()}
  {
  }

  [[nodiscard]] const std::filesystem::path& root() const
  {
    return m_root.path();
  }
  [[nodiscard]] const std::filesystem::path& userData() const
  {
    return m_work;
  }
  [[nodiscard]] std::filesystem::path data(const std::string& gameflowId) const
  {
    return m_work / "data" / gameflowId;
  }

private:
  static std::filesystem::path makeWork(const std::filesystem::path& root)
  {
    std::filesystem::create_directories(root / "work" / "data");
    return root / "work";
  }

  testsupport::TemporaryFolder m_root;
  std::filesystem::path m_work;
  testsupport::ScopedWorkingDirectory m_cwd;
  testsupport::ScopedEnvironmentVariable m_localAppData;
};

// A path as the standard path output writes it, in double quotes.
inline std::string quoted(const std::filesystem::path& path)
{
  std::ostringstream out;
  out << path;
  return out.str();
}

inline std::string jsonString(const std::string& text)
{
  std::string json = "\"";
  for(const char c : text)
  {
    if(static_cast<unsigned char>(c) < 0x20)
    {
      // control characters only as escapes
      constexpr const char* Hex = "0123456789abcdef";
      json += std::string{"\\u00"} + Hex[(c >> 4) & 0xf] + Hex[c & 0xf];
      continue;
    }
    if(c == '"' || c == '\\')
      json += '\\';
    json += c;
  }
  return json + "\"";
}

// One entry of a ZIP fixture: its stored name (verbatim: "../", "\" and a
// trailing "/" for folders are kept) and its content.
using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Writes a ZIP archive with Python's zipfile, names exactly as given (a name
// that is not ASCII is stored as UTF-8, flagged so); after the entries, one
// symbolic link for each of links (its name and its target).
inline void makeZip(const std::filesystem::path& zip, const ZipEntries& entries, const ZipEntries& links = {})
{
  std::string json = "[";
  for(const auto& [name, content] : entries)
    json += (json.size() > 1 ? "," : "") + std::string{"["} + jsonString(name) + "," + jsonString(content) + ",false]";
  for(const auto& [name, target] : links)
    json += (json.size() > 1 ? "," : "") + std::string{"["} + jsonString(name) + "," + jsonString(target) + ",true]";
  const auto folder = zip.parent_path();
  std::filesystem::create_directories(folder);
  testsupport::writeTextFile(folder / "entries.json", json + "]");
  testsupport::writeTextFile(folder / "makezip.py", "import json, sys, zipfile\n"
                                                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                    "    for name, content, link in json.load(open('entries.json', "
                                                    "encoding='utf-8')):\n"
                                                    "        info = zipfile.ZipInfo(name)\n"
                                                    "        if link:\n"
                                                    "            info.create_system = 3\n"
                                                    "            info.external_attr = 0o120777 << 16\n"
                                                    "        z.writestr(info, content)\n");
  const auto command =
    "cd '" + folder.string() + "' && /usr/bin/python3 makezip.py '" + zip.string() + "' && rm entries.json makezip.py";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Every file below folder by its relative path ("/" separators), with its
// content; folders are listed with a trailing "/".
inline std::map<std::string, std::string> listFiles(const std::filesystem::path& folder)
{
  std::map<std::string, std::string> files;
  if(!std::filesystem::is_directory(folder))
    return files;
  for(const auto& entry : std::filesystem::recursive_directory_iterator{folder})
  {
    const auto relative = entry.path().lexically_relative(folder).generic_string();
    if(entry.is_directory())
      files.emplace(relative + "/", "");
    else
      files.emplace(relative, testsupport::readTextFile(entry.path()));
  }
  return files;
}
} // namespace launchertest
