/*
 * Keeps the notices of a run in a YAML file in the user-data folder, reads them back at a later
 * start and removes the file once they are told. keepPendingNotices writes the list under the key
 * "notices" as the field "told", and readPendingNotices reads it back the same way through
 * readNoticesFile, which refuses links and non-regular files and caps the size. A file that cannot
 * be read or parsed is removed through dropPendingNotices. A link or non-regular entry is only
 * logged and left in place.
 */
#include "shared/pendingnotices.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"
#include "serialization/exception.h"
#include "serialization/serialization.h"
#include "serialization/settingsfile.h"
#include "serialization/string.h"
#include "serialization/vector.h"
#include "serialization/yamldocument.h"

#include <optional>
#include <system_error>
#include <utility>

namespace shared
{
namespace
{
// The top-level key of the YAML document, which keepPendingNotices and readPendingNotices must
// both use.
constexpr const char* RootKey = "notices";

struct PendingNotices
{
  std::vector<std::string> notices;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("told", notices);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("told", notices);
  }
};

// What reading the notices file found.
struct NoticesFile
{
  // none: there is no such file, or it is none of the program's (left as it is)
  std::optional<std::string> text;
  // the file is the program's and cannot be used: why
  std::optional<std::string> damage;
};

// Reads the notices file without following a link or waiting on a named pipe, and no more than
// MaxPendingNoticesBytes of it.
NoticesFile readNoticesFile(const std::filesystem::path& file)
{
  // Held in an optional so that the descriptor can be opened inside the try below and still be
  // used after it.
  std::optional<core::FileDescriptor> fd;
  try
  {
    fd.emplace(core::openRegularFile(file, core::Links::Refused));
  }
  catch(const core::FileError& e)
  {
    // A missing file is the usual case when nothing was kept, so it is the one refusal that is not
    // logged.
    if(e.code() == std::errc::too_many_symbolic_link_levels)
      BOOST_LOG_TRIVIAL(error) << core::quoted(file)
                               << " is a link, none of this program's: it is left as it is, and not read";
    else if(e.code() == std::errc::invalid_argument)
      BOOST_LOG_TRIVIAL(error) << core::quoted(file)
                               << " is no regular file, none of this program's: it is left as it is, and not read";
    else if(e.code() != std::errc::no_such_file_or_directory)
      BOOST_LOG_TRIVIAL(error) << "Cannot read the notices of an earlier run from " << core::quoted(file) << ": "
                               << e.reason();
    // Neither text nor damage: the caller reads no notices and does not remove the entry, so a
    // link or a foreign entry stays untouched.
    return {};
  }
  try
  {
    // The size is checked before any byte is read, so an oversized file is rejected without
    // reading it. For example, a file of 300000 bytes is reported as damaged.
    if(const auto size = core::fileSize(*fd, file); size > MaxPendingNoticesBytes)
      return {std::nullopt, core::quoted(file) + " holds " + std::to_string(size) + " bytes, more than the " +
                              std::to_string(MaxPendingNoticesBytes) + " a notices file may hold"};
    auto text = core::readAtMost(*fd, file, MaxPendingNoticesBytes);
    if(text.size() > MaxPendingNoticesBytes)
      // grown while it was read
      return {std::nullopt, core::quoted(file) + " holds more than the " + std::to_string(MaxPendingNoticesBytes) +
                              " bytes a notices file may hold"};
    return {std::move(text), std::nullopt};
  }
  catch(const core::FileError& e)
  {
    return {std::nullopt, e.what()};
  }
}
} // namespace

void keepPendingNotices(const std::filesystem::path& userDataDir, const std::vector<std::string>& notices) noexcept
{
  if(serialization::settingsFilesLeftAsTheyAre())
    return;
  try
  {
    const PendingNotices pending{notices};
    serialization::YAMLDocument<false> document{userDataDir / PendingNoticesFileName};
    document.serialize(RootKey, &pending, pending);
    document.write(serialization::FileAccess::ProgramOwn);
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Cannot keep the notices until they are told: " << e.what();
  }
}

std::vector<std::string> readPendingNotices(const std::filesystem::path& userDataDir) noexcept
{
  if(serialization::settingsFilesLeftAsTheyAre())
    return {};
  const auto file = userDataDir / PendingNoticesFileName;
  try
  {
    const auto read = readNoticesFile(file);
    // Damage is thrown so that the handler below logs it and removes the file, just as it does for
    // a parse failure.
    if(read.damage.has_value())
      BOOST_THROW_EXCEPTION(serialization::FileError{*read.damage});
    if(!read.text.has_value())
      return {};
    const auto document = serialization::YAMLDocument<true>::fromText(*read.text);
    PendingNotices pending;
    document.deserialize(RootKey, &pending, pending);
    return std::move(pending.notices);
  }
  catch(const std::exception& e)
  {
    // a damaged file is not read again at every start
    BOOST_LOG_TRIVIAL(error) << "Cannot read the notices of an earlier run from " << core::quoted(file) << ": "
                             << core::printable(e.what(), MaxNoticeBytes);
    // dropPendingNotices removes only a regular file, so any other entry under the name survives
    // this.
    dropPendingNotices(userDataDir);
    return {};
  }
}

void dropPendingNotices(const std::filesystem::path& userDataDir) noexcept
{
  if(serialization::settingsFilesLeftAsTheyAre())
    return;
  const auto file = userDataDir / PendingNoticesFileName;
  // symlink_status does not follow a link, so a link under the name is left in place even when it
  // leads to a regular file. A failed status returns here as well.
  std::error_code ec;
  // only the file this program keeps there
  if(!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec)))
    return;
  std::filesystem::remove(file, ec);
  if(ec)
    BOOST_LOG_TRIVIAL(error) << "Cannot remove " << core::quoted(file) << ": " << ec.message();
}

std::string noticesText(const std::vector<std::string>& notices)
{
  std::string text;
  // For example, 25 notices give 20 lines, each cut by core::printable, then the line "... and 5
  // more notices not shown". An empty list gives an empty string.
  for(std::size_t i = 0; i < notices.size() && i < MaxNoticesTold; ++i)
    text += (i == 0 ? "" : "\n") + core::printable(notices[i], MaxNoticeBytes);
  if(notices.size() > MaxNoticesTold)
    text += "\n... and " + std::to_string(notices.size() - MaxNoticesTold) + " more notices not shown";
  return text;
}
} // namespace shared
