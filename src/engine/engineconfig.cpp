#include "engine/engineconfig.h"


namespace engine
{
EngineConfig::EngineConfig() : inputMappings{getDefaultModernInputMappings()}
{
}

void EngineConfig::resetInputMappings(bool modern)
{
  inputMappings = modern ? getDefaultModernInputMappings() : getDefaultClassicInputMappings();
}

serialization::SettingsReading loadEngineConfig(const std::filesystem::path& file, EngineConfig& config)
{
  auto reading = serialization::readSettings(file, "config", config, EngineConfig{});
  // dropping damaged mapping sets must not leave the player without controls
  if(!reading.faults.empty() && config.inputMappings.empty())
    config.inputMappings = getDefaultModernInputMappings();
  return reading;
}
} // namespace engine
