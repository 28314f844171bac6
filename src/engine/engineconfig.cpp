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
} // namespace engine
