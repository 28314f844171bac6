#include "shared/pendingnotices.h"

#include "core/logging.h"
#include "serialization/exception.h"
#include "serialization/serialization.h"
#include "serialization/settingsfile.h"
#include "serialization/string.h"
#include "serialization/vector.h"
#include "serialization/yamldocument.h"

#include <system_error>

namespace shared
{
namespace
{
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
    document.write(serialization::FileAccess::OwnerOnly);
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Cannot keep the notices until they are told: " << e.what();
  }
}

std::vector<std::string> readPendingNotices(const std::filesystem::path& userDataDir) noexcept
{
  const auto file = userDataDir / PendingNoticesFileName;
  std::error_code ec;
  if(serialization::settingsFilesLeftAsTheyAre() ||
     std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found)
    return {};
  try
  {
    const serialization::YAMLDocument<true> document{file};
    PendingNotices pending;
    document.deserialize(RootKey, &pending, pending);
    return std::move(pending.notices);
  }
  catch(const std::exception& e)
  {
    // a damaged file is not read again at every start
    BOOST_LOG_TRIVIAL(error) << "Cannot read the notices of an earlier run: " << e.what();
    dropPendingNotices(userDataDir);
    return {};
  }
}

void dropPendingNotices(const std::filesystem::path& userDataDir) noexcept
{
  if(serialization::settingsFilesLeftAsTheyAre())
    return;
  const auto file = userDataDir / PendingNoticesFileName;
  std::error_code ec;
  // only the file this program keeps there
  if(!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec)))
    return;
  std::filesystem::remove(file, ec);
  if(ec)
    BOOST_LOG_TRIVIAL(error) << "Cannot remove " << file << ": " << ec.message();
}
} // namespace shared
