// The co-op server's stream: a server on the loopback interface accepts the real client's connection, takes its
// login, sends the input as everything the server says and closes its side; once the client has read it all and hung
// up, each ghost state it kept is parsed as the level does (against a level of four meshes).
#include "engine/remoteghosts.h"
#include "fuzzsupport.h"
#include "network/networkconfig.h"
#include "network/protocol.h"
#include "network/testserver.h"
#include "network/wispencoopclient.h"

#include <chrono>
#include <exception>

namespace
{
using namespace std::chrono_literals;
using networktest::Bytes;
using networktest::TestServer;

network::NetworkConfig settings(const std::string& socket)
{
  network::NetworkConfig config;
  config.socket = socket;
  config.username = "fuzz";
  config.authToken = "0123456789abcdef0123456789abcdef";
  config.sessionId = "fedcba9876543210fedcba9876543210";
  config.color = {1, 2, 3};
  config.online = true;
  return config;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  TestServer server;
  const auto config = settings(server.address());
  network::ByteBuffer login;
  network::writeLoginMessage(login, config.username, config.authToken, config.joinPath("qx1", "LEVEL1"));

  network::WispenCoopClient client{config, "qx1", "LEVEL1"};
  client.start();
  try
  {
    if(!server.accept(5s))
      return 0;
    (void)server.read(login.size());
    server.send(Bytes{data, data + size});
    server.finishSending();
    // the client hangs up once it has read everything: the end of the stream, or a message it refuses
    (void)server.readsEndOfStream();
  }
  catch(const std::exception&)
  {
    // the client hung up early, while the server still sent
  }
  for(const auto& [id, record] : client.getStates())
  {
    try
    {
      (void)engine::parseRemoteGhostState(record, 4);
    }
    catch(const std::runtime_error&)
    {
    }
  }
  return 0;
}
