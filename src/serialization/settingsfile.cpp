#include "serialization/settingsfile.h"

#include "core/keepaside.h"
#include "core/logging.h"
#include "core/quoted.h"

#include <system_error>

namespace serialization
{
SettingsFile::SettingsFile(std::filesystem::path file, std::string rootKey)
    : m_file{std::move(file)}, m_rootKey{std::move(rootKey)}
{
}

std::optional<std::vector<std::string>> SettingsFile::checkStatus()
{
  std::error_code ec;
  const auto status = std::filesystem::status(m_file, ec);
  if(ec && status.type() != std::filesystem::file_type::not_found)
    return reportReadError("Cannot query " + core::quoted(m_file) + ": " + ec.message());
  if(!std::filesystem::is_regular_file(status))
    return std::vector<std::string>{};
  return std::nullopt;
}

std::vector<std::string> SettingsFile::reportReadError(const std::string& reason)
{
  m_mayReplace = false;
  auto notice = reason + "; the default settings are used, and the file is left as it is";
  BOOST_LOG_TRIVIAL(error) << notice;
  return {std::move(notice)};
}

std::vector<std::string> SettingsFile::reportUnusable(const std::vector<std::string>& faults)
{
  if(faults.empty())
    return {};

  std::vector<std::string> notices;
  for(const auto& fault : faults)
  {
    notices.emplace_back(fault + "; the default is used");
    BOOST_LOG_TRIVIAL(warning) << notices.back();
  }
  if(m_keptAside || !m_mayReplace)
    return notices;

  try
  {
    const auto backup = core::keepAside(m_file);
    m_keptAside = true;
    notices.emplace_back("The file as it was is kept as " + core::quoted(backup));
    BOOST_LOG_TRIVIAL(warning) << notices.back();
  }
  catch(const std::filesystem::filesystem_error& e)
  {
    m_mayReplace = false;
    notices.emplace_back("Cannot keep " + core::quoted(m_file) + " as a backup (" + e.code().message() +
                         "); the file is left as it is");
    BOOST_LOG_TRIVIAL(error) << notices.back();
  }
  return notices;
}
} // namespace serialization
