#include "engine/engineconfig.h"

#include "serialization/yamldocument.h"

namespace engine
{
EngineConfig::EngineConfig() : inputMappings{getDefaultModernInputMappings()}
{
}

void EngineConfig::resetInputMappings(bool modern)
{
  inputMappings = modern ? getDefaultModernInputMappings() : getDefaultClassicInputMappings();
}

std::optional<std::string> loadEngineConfig(const std::filesystem::path& file, EngineConfig& config)
{
  std::optional<std::string> failure;
  try
  {
    const serialization::YAMLDocument<true> document{file};
    try
    {
      document.deserialize("config", gsl_lite::not_null<EngineConfig*>{&config}, config);
    }
    catch(const serialization::Exception& e)
    {
      failure = serialization::describeFailure(file, e);
    }
  }
  catch(const serialization::Exception& e)
  {
    // reading and parsing name the file themselves
    failure = e.what();
  }
  if(failure.has_value())
    config = EngineConfig{};
  return failure;
}
} // namespace engine
