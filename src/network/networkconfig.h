// The co-op settings: which ghost server to reach, who the player is, which session to join, the colour of the
// player's ghost and whether co-op is on. Kept in "network.yaml" in the user-data folder under the root key "config".
#pragma once

#include "serialization/scalars.h"
#include "serialization/serialization.h"
#include "serialization/string.h"
#include "serialization/vector.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace network
{
inline constexpr const char* NetworkConfigFileName = "network.yaml";

// A plain record. The access token is a secret: it is never logged, and the file that holds it is readable by its
// owner only.
struct NetworkConfig
{
  // Host name or numeric address, one ':', then a port number or service name.
  std::string socket;
  // Shown to other players beside the ghost (UTF-8).
  std::string username;
  // The player's access token: 32 lower-case hexadecimal digits.
  std::string authToken;
  // The session to join: 32 lower-case hexadecimal digits.
  std::string sessionId;
  // The ghost's colour as red, green, blue; the client needs exactly three values.
  std::vector<std::uint8_t> color;
  // Co-op switched on; false is offline mode.
  bool online = false;

  // Reads "network.yaml" in the user-data folder. Throws std::bad_optional_access without a user-data folder and
  // serialization::Exception for a file that is missing or malformed, its message naming the file, and for a damaged
  // record the key too: "<file>", key config.online: expected on or off (1 or 0)
  [[nodiscard]] static NetworkConfig load();
  [[nodiscard]] static NetworkConfig load(const std::filesystem::path& file);
  // Writes "network.yaml" in the user-data folder; the old file stays whole until the new one is complete. Throws
  // like load().
  void save() const;
  void save(const std::filesystem::path& file) const;

  // Whether the record can be used to log in: a socket with exactly one ':', a user name of 1 to 255 bytes (what the
  // login message carries), and a token and a session id of 32 lower-case hexadecimal digits each. The colour and
  // online play no part.
  [[nodiscard]] bool isValid() const;
  // isValid(), and the join path of the level fits the login message too (at most 255 bytes).
  [[nodiscard]] bool isValidFor(std::string_view gameflowId, std::string_view levelName) const;
  // The session to join on the server: sessionId + "/" + game-flow id + "/" + level name.
  [[nodiscard]] std::string joinPath(std::string_view gameflowId, std::string_view levelName) const;

  // Keys "socket", "username", "authToken", "sessionId", "color" and "online", in this order; "online" may be absent
  // or null on loading (false).
  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("socket", socket, "username", username, "authToken", authToken, "sessionId", sessionId, "color", color,
      "online", online);
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("socket", socket, "username", username, "authToken", authToken, "sessionId", sessionId, "color", color,
      "online", serialization::Optional{online});
  }

  bool operator==(const NetworkConfig&) const = default;
};

// The co-op settings as the launcher reads and writes them through serialization::SettingsFile: the same file as
// NetworkConfig, but every key may be absent or null (empty, false), so that a bad key dropped on reading costs that
// key only and the others (the token among them) are kept.
struct EditedNetworkConfig
{
  NetworkConfig config;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    config.serialize(ser);
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    // clang-format off
    ser("socket",    serialization::Optional{config.socket},
        "username",  serialization::Optional{config.username},
        "authToken", serialization::Optional{config.authToken},
        "sessionId", serialization::Optional{config.sessionId},
        "color",     serialization::Optional{config.color},
        "online",    serialization::Optional{config.online});
    // clang-format on
  }

  bool operator==(const EditedNetworkConfig&) const = default;
};

// The path of "network.yaml" in the user-data folder; throws std::bad_optional_access without one.
[[nodiscard]] std::filesystem::path getNetworkConfigPath();
} // namespace network
