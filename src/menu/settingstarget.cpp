#include "settingstarget.h"

#include "core/logging.h"
#include "engine/engine.h"
#include "engine/presenter.h"
#include "network/networkconfig.h"
#include "serialization/exception.h"
#include "zemgl/gl/glstartup.h"

namespace menu
{
SettingsTarget makeSettingsTarget(engine::Engine& engine)
{
  SettingsTarget target{engine.getEngineConfigPtr(), [&engine]() { engine.applySettings(); }, std::nullopt, false,
    [&engine]()
    {
      return engine.getPresenter()->getDisplayViewport();
    }};
  if(gl::hasAnisotropicFilteringExtension())
    target.maxAnisotropy = gl::getMaxAnisotropyLevel();

  // The launcher writes the co-op settings before every run; one removed or broken since only hides the co-op row.
  try
  {
    target.coopSettingsValid
      = network::NetworkConfig::load(engine.getUserDataPath() / network::NetworkConfigFileName).isValid();
  }
  catch(const serialization::Exception& e)
  {
    BOOST_LOG_TRIVIAL(warning) << "Co-op settings not available: " << e.what();
  }
  return target;
}
} // namespace menu
