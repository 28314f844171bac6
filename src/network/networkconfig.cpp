#include "network/networkconfig.h"

#include "network/protocol.h"
#include "serialization/yamldocument.h"
#include "shared/paths.h"

#include <algorithm>
#include <boost/throw_exception.hpp>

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
  // reading and parsing name the file themselves; a damaged record is named by the file and the key
  const serialization::YAMLDocument<true> document{file};
  NetworkConfig config;
  try
  {
    document.deserialize(RootKey, &config, config);
  }
  catch(const serialization::Exception& e)
  {
    BOOST_THROW_EXCEPTION(serialization::Exception{serialization::describeFailure(file, e)});
  }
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
  // The file holds the access token: other users of the machine never see it, not even while it is written.
  document.write(serialization::FileAccess::OwnerOnly);
}

bool NetworkConfig::isValid() const
{
  return std::count(socket.begin(), socket.end(), ':') == 1 && !username.empty() && username.size() <= MaxStringSize &&
         isLowerHexId(authToken) && isLowerHexId(sessionId);
}

bool NetworkConfig::isValidFor(const std::string_view gameflowId, const std::string_view levelName) const
{
  return isValid() && joinPath(gameflowId, levelName).size() <= MaxStringSize;
}

std::string NetworkConfig::joinPath(const std::string_view gameflowId, const std::string_view levelName) const
{
  std::string path = sessionId;
  path += '/';
  path += gameflowId;
  path += '/';
  path += levelName;
  return path;
}
} // namespace network
