#include "network/networkconfig.h"

#include "core/logging.h"
#include "serialization/yamldocument.h"
#include "shared/paths.h"

#include <algorithm>
#include <system_error>

namespace network
{
namespace
{
constexpr const char* RootKey = "config";
constexpr std::size_t HexIdLength = 32;

// The whole text is exactly 32 characters out of 0-9 and a-f.
[[nodiscard]] bool isLowerHexId(const std::string& text) noexcept
{
  return text.size() == HexIdLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
} // namespace

std::filesystem::path getNetworkConfigPath()
{
  return findUserDataDir().value() / NetworkConfigFileName;
}

NetworkConfig NetworkConfig::load()
{
  return load(getNetworkConfigPath());
}

NetworkConfig NetworkConfig::load(const std::filesystem::path& file)
{
  const serialization::YAMLDocument<true> document{file};
  NetworkConfig config;
  document.deserialize(RootKey, &config, config);
  return config;
}

void NetworkConfig::save() const
{
  save(getNetworkConfigPath());
}

void NetworkConfig::save(const std::filesystem::path& file) const
{
  serialization::YAMLDocument<false> document{file};
  document.serialize(RootKey, this, *this);
  document.write();

  // The file holds the access token: keep other users of the machine out.
  std::error_code error;
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
  if(error)
    BOOST_LOG_TRIVIAL(warning) << "Could not restrict the permissions of " << file << ": " << error.message();
}

bool NetworkConfig::isValid() const
{
  return std::count(socket.begin(), socket.end(), ':') == 1 && !username.empty() && isLowerHexId(authToken) &&
         isLowerHexId(sessionId);
}
} // namespace network
