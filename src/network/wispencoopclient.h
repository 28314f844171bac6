// The co-op client: connects one level run to a co-op ghost server, sends the player's ghost state every logic tick
// and keeps the latest state of every remote ghost.
//
// Use per level run, on the main thread:
//
//   network::WispenCoopClient client{gameflowId, levelName};  // reads "network.yaml"
//   client.start();
//   ... every frame pass:  const auto states = client.getStates();
//   ... every logic tick:  client.sendState(frameBytes);
//   // destruction stops the network thread and closes the connection
//
// Name resolution, connecting, logging in, reading and writing all run on the client's one network thread; the main
// thread never waits for the network: sendState only queues the message. Every failure (settings that cannot be
// used, an unreachable server, a refused login, a malformed or unexpected message, a lost connection, a server that
// stops taking data) is logged at error severity and ends the conversation for the rest of the level run; there is
// no reconnect, the last received states stay, and later states are dropped. Nothing is ever thrown at the caller.
#pragma once

#include "network/networkconfig.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace network
{
class WispenCoopClient
{
public:
  // Remote ghost id to the latest state record (empty when the server sent an empty one).
  using States = std::map<std::uint64_t, std::vector<std::uint8_t>>;

  // At most this many remote ghosts are kept; states of further ids are ignored.
  static constexpr std::size_t MaxRemoteGhosts = 255;
  // Messages the server has not taken yet, in bytes beyond the write in progress; more ends the conversation.
  static constexpr std::size_t MaxQueuedSendBytes = 256 * 1024;

  // Reads "network.yaml" from the user-data folder; settings that cannot be read are logged and leave the client
  // offline. levelName is the level file's name without folder and extension.
  WispenCoopClient(std::string gameflowId, std::string levelName);
  // Uses the given settings; an empty optional is offline.
  WispenCoopClient(std::optional<NetworkConfig> config, std::string gameflowId, std::string levelName);
  ~WispenCoopClient();
  WispenCoopClient(const WispenCoopClient&) = delete;
  WispenCoopClient& operator=(const WispenCoopClient&) = delete;

  // Starts the network thread; it ends by itself once the conversation is over. Call once.
  void start();

  // Sends one state: frame is one ghost frame in its byte encoding; the client completes the state record with the
  // colour and user name of the settings. Dropped unless the server accepted the login and the conversation is going.
  void sendState(const std::vector<std::uint8_t>& frame);

  // A copy of the latest remote states.
  [[nodiscard]] States getStates() const;

  class ClientImpl;

private:
  mutable std::mutex m_mutex;
  std::unique_ptr<ClientImpl> m_impl;
  std::thread m_thread;
};
} // namespace network
