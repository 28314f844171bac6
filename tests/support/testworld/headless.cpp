#include "headless.h"

#include "audio/soundengine.h"
#include "environment/skip.h"
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/scene/camera.h"
#include "support/buildpaths.h"
#include "zemgl/gl/renderstate.h"
#include "zemgl/gl/window.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testsupport::testworld
{
namespace
{
// The shared window's one owner: empty before the first call and after the
// end of the test program.
std::optional<gsl_lite::not_null<std::shared_ptr<gl::Window>>>& windowSlot()
{
  static std::optional<gsl_lite::not_null<std::shared_ptr<gl::Window>>> window;
  return window;
}

// Closes the shared window, and with it GLFW and the GL driver, once the test
// program is done (after its last repetition, too), before main returns: at
// static destruction it is too late, as the driver's worker threads may then
// still be compiling while their compiler's static objects are gone.
class WindowCloser final : public ::testing::EmptyTestEventListener
{
public:
  void OnTestProgramEnd(const ::testing::UnitTest&) override
  {
    windowSlot().reset();
  }
};
} // namespace

bool hasDisplay()
{
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

const gsl_lite::not_null<std::shared_ptr<gl::Window>>& sharedWindow()
{
  auto& window = windowSlot();
  if(!window.has_value())
  {
    if(!hasDisplay())
      throw std::runtime_error{"no display (DISPLAY is not set): GL needs X, e.g. under xvfb-run"};
    window.emplace(gsl_lite::make_shared<gl::Window>(std::vector<std::filesystem::path>{}, glm::ivec2{64, 64}, true));
    static bool closerAdded = false;
    if(!std::exchange(closerAdded, true))
      ::testing::UnitTest::GetInstance()->listeners().Append(new WindowCloser);
  }
  else
  {
    // A test may have opened and closed a window of its own (an engine's) since: take the context back.
    (*window)->makeContextCurrent();
  }
  return *window;
}

std::filesystem::path shippedShaderFolder()
{
  return testsupport::buildPath("QE_SHADER_DIR");
}

EngineDataFolder::EngineDataFolder()
{
  const std::filesystem::path assembled{testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR")};
  if(!std::filesystem::is_directory(assembled))
    throw std::runtime_error{"the build has not assembled the engine data folder " + assembled.string()};
  const auto dir = path();
  std::filesystem::create_directories(dir / "gameflows");
  std::filesystem::create_directory_symlink(shippedShaderFolder(), dir / "shaders");
  for(const auto& entry : std::filesystem::directory_iterator{assembled})
  {
    const auto name = entry.path().filename();
    if(name != "gameflows" && name != "shaders")
      std::filesystem::create_symlink(entry.path(), dir / name);
  }
}

namespace
{
gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> nullBackendSoundEngine()
{
  // an environment that chose a backend keeps it
  ::setenv("ALSOFT_DRIVERS", "null", 0);
  return gsl_lite::make_shared<audio::SoundEngine>();
}
} // namespace

HeadlessEngine::HeadlessEngine(const glm::ivec2& viewport)
    : m_window{sharedWindow()}
    , m_soundEngine{nullBackendSoundEngine()}
    , m_camera{gsl_lite::make_shared<render::scene::Camera>(glm::vec2{viewport}, 20.0f, 20480.0f)}
    , m_shaderCache{gsl_lite::make_shared<render::material::ShaderCache>(m_dataFolder.path() / "shaders")}
    , m_materialManager{gsl_lite::make_shared<render::material::MaterialManager>(m_shaderCache, m_camera,
        []() { return 0.0f; }, [this]() { return std::chrono::steady_clock::time_point{time}; })}
{
  gl::RenderState::resetWantedState();
}

HeadlessEngine::~HeadlessEngine() = default;

void HeadlessTest::SetUp()
{
  if(!hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set): GL tests need X, e.g. under xvfb-run");
  m_engine = std::make_unique<HeadlessEngine>();
}

void HeadlessTest::TearDown()
{
  m_engine.reset();
}
} // namespace testsupport::testworld
