/*
 * Holds the process-wide flag for whether settings files are left as they are, and the
 * SettingsFile steps that report what a read found. Each step that finds the file unsafe to
 * replace clears m_mayReplace before it logs its notice, so a later write() returns false without
 * touching the file. checkStatus decides whether reading happens at all, reportUnusable turns
 * faults into notices, and keepAside copies the file aside before the first mend.
 */
#include "serialization/settingsfile.h"

#include "core/keepaside.h"
#include "core/logging.h"
#include "core/quoted.h"

#include <atomic>
#include <system_error>

namespace serialization
{
namespace
{
// Atomic so that any thread may set or read it; it starts at No, so files are this process's until
// something sets it.
std::atomic<SettingsFilesLeft> leftAsTheyAre{SettingsFilesLeft::No};
} // namespace

bool settingsFilesLeftAsTheyAre() noexcept
{
  return leftAsTheyAre != SettingsFilesLeft::No;
}

SettingsFilesLeft whySettingsFilesLeftAsTheyAre() noexcept
{
  return leftAsTheyAre;
}

void setSettingsFilesLeftAsTheyAre(bool left) noexcept
{
  leftAsTheyAre = left ? SettingsFilesLeft::HeldByAnotherCopy : SettingsFilesLeft::No;
}

void setSettingsFilesLeftAsTheyAre(SettingsFilesLeft why) noexcept
{
  leftAsTheyAre = why;
}

// m_mayReplace is taken from the flag once, here, so setting the flag later does not change a
// SettingsFile already built.
SettingsFile::SettingsFile(std::filesystem::path file, std::string rootKey, FileAccess access)
    : m_file{std::move(file)}, m_rootKey{std::move(rootKey)}, m_access{access}, m_mayReplace{leftAsTheyAre ==
                                                                                             SettingsFilesLeft::No}
{
}

std::optional<std::vector<std::string>> SettingsFile::checkStatus()
{
  std::error_code ec;
  const auto status = std::filesystem::status(m_file, ec);
  // An error that comes with not_found means the file is absent, not that the query failed, so it
  // falls through to the empty-notices case.
  if(ec && status.type() != std::filesystem::file_type::not_found)
    return reportReadError("Cannot query " + core::quoted(m_file) + ": " + ec.message());
  if(std::filesystem::is_regular_file(status))
    return std::nullopt;
  if(status.type() == std::filesystem::file_type::not_found)
    return std::vector<std::string>{};
  // Nothing can be read from it, and the file written at the end could never take its place: the player is told now,
  // not after a run whose changes are lost.
  const char* const kind = std::filesystem::is_directory(status) ? "a folder" : "no regular file";
  // Cleared here, write() refuses for the rest of this object's life, even if the folder is moved
  // away during the run.
  m_mayReplace = false;
  auto notice = core::quoted(m_file) + " is " + kind +
                "; the default settings are used, and no settings can be kept until it is moved away";
  BOOST_LOG_TRIVIAL(error) << notice;
  return std::vector<std::string>{std::move(notice)};
}

std::vector<std::string> SettingsFile::reportReadError(const std::string& reason)
{
  m_mayReplace = false;
  auto notice = reason + "; the default settings are used, and the file is left as it is";
  BOOST_LOG_TRIVIAL(error) << notice;
  return {std::move(notice)};
}

std::vector<std::string> SettingsFile::reportUnusable(const SettingsReading& reading)
{
  std::vector<std::string> notices;
  for(const auto& fault : reading.faults)
  {
    // A fault "key a.b: -1 is out of range" becomes "key a.b: -1 is out of range; the default is
    // used" unless the whole file was unparsable.
    notices.emplace_back(
      fault + (reading.unparsable ? "; the file could not be read, so every setting has taken its default"
                                  : "; the default is used"));
    BOOST_LOG_TRIVIAL(warning) << notices.back();
  }
  return notices;
}

bool SettingsFile::keepAside(std::vector<std::string>& notices)
{
  try
  {
    const auto backup = core::keepCopyAside(
      m_file, m_access == FileAccess::OwnerOnly ? core::CopyAccess::OwnerOnly : core::CopyAccess::AsTheFile);
    // Set only on success, so a later mend does not copy the file again.
    m_keptAside = true;
    notices.emplace_back("The file as it was is kept as " + core::quoted(backup));
    BOOST_LOG_TRIVIAL(warning) << notices.back();
    return true;
  }
  catch(const std::filesystem::filesystem_error& e)
  {
    // Without a backup the file is not replaced, so what it held is never lost.
    m_mayReplace = false;
    notices.emplace_back(
      "Cannot keep " + core::quoted(m_file) + " as a backup (" + e.code().message() + "); the file is left as it is");
    BOOST_LOG_TRIVIAL(error) << notices.back();
    return false;
  }
}

std::string SettingsFile::reportMendFailed(const Exception& failure)
{
  m_mayReplace = false;
  auto notice = std::string{failure.what()} + "; the file is left as it is";
  BOOST_LOG_TRIVIAL(error) << notice;
  return notice;
}
} // namespace serialization
