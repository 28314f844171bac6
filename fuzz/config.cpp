// The YAML configuration files: the document read as "config.yaml" into the engine's configuration, as the engine
// does at start-up, and as "network.yaml" into the co-op settings, whose validity is then checked.
#include "engine/engineconfig.h"
#include "fuzzsupport.h"
#include "network/networkconfig.h"
#include "serialization/yamldocument.h"

#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const auto folder = fuzz::freshFolder("config");
  const auto path = folder / "config.yaml";
  fuzz::writeFile(path, fuzz::bytesOf(data, size));
  try
  {
    const serialization::YAMLDocument<true> document{path};
    engine::EngineConfig config;
    document.deserialize("config", gsl_lite::not_null<engine::EngineConfig*>{&config}, config);
  }
  catch(const std::exception&)
  {
  }
  try
  {
    const auto network = network::NetworkConfig::load(path);
    (void)network.isValidFor("qx1", "LEVEL1");
  }
  catch(const std::exception&)
  {
  }
  return 0;
}
