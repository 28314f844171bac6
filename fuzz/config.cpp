// The YAML configuration files: the document read as "config.yaml" into the engine's configuration, as the engine
// does at start-up, and as "network.yaml" into the co-op settings, whose validity is then checked. A damaged file is
// a data error (serialization::Exception, or for "config.yaml" the reason the reader returns); a failed contract is a
// fault of the readers and ends the run.
#include "engine/engineconfig.h"
#include "fuzzsupport.h"
#include "network/networkconfig.h"

#include <exception>
#include <gsl/gsl-lite.hpp>
#include <tuple>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz::prepareProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const auto folder = fuzz::freshFolder("config");
  const auto path = folder / "config.yaml";
  fuzz::writeFile(path, fuzz::bytesOf(data, size));
  try
  {
    engine::EngineConfig config;
    std::ignore = engine::loadEngineConfig(path, config);
  }
  catch(const gsl_lite::fail_fast&)
  {
    throw;
  }
  catch(const std::exception&)
  {
  }
  try
  {
    const auto network = network::NetworkConfig::load(path);
    (void)network.isValidFor("qx1", "LEVEL1");
  }
  catch(const gsl_lite::fail_fast&)
  {
    throw;
  }
  catch(const std::exception&)
  {
  }
  return 0;
}
