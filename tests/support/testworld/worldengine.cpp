#include "worldengine.h"

#include "support/buildpaths.h"
#include "support/tempdir.h"

namespace testsupport::testworld
{
StandInEngine::StandInEngine(HeadlessEngine& headless)
    : m_headless{headless}, m_userData{testsupport::freshTempDir("qe-world-run")}
{
}

gl::Font& StandInEngine::getGhostNameFont() const
{
  // The font is loaded on first request and reused after that.
  if(m_ghostNameFont == nullptr)
    m_ghostNameFont =
      std::make_unique<gl::Font>(testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR") / "Roboto-Regular.ttf");
  return *m_ghostNameFont;
}
} // namespace testsupport::testworld
