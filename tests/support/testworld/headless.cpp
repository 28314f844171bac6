#include "headless.h"

#include "audio/soundengine.h"
#include "environment/skip.h"
#include "render/material/materialmanager.h"
#include "render/material/shadercache.h"
#include "render/scene/camera.h"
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
std::shared_ptr<gl::Window>& windowSlot()
{
  static std::shared_ptr<gl::Window> window;
  return window;
}

// Closes the shared window after the last test, while GLFW and the driver
// are still fully there (static destruction is too late).
class WindowCloser final : public ::testing::Environment
{
public:
  void TearDown() override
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
  static std::optional<gsl_lite::not_null<std::shared_ptr<gl::Window>>> handle;
  if(windowSlot() == nullptr)
  {
    if(!hasDisplay())
      throw std::runtime_error{"no display (DISPLAY is not set): GL needs X, e.g. under xvfb-run"};
    windowSlot() = std::make_shared<gl::Window>(std::vector<std::filesystem::path>{}, glm::ivec2{64, 64}, true);
    handle.emplace(windowSlot());
    static bool closerAdded = false;
    if(!std::exchange(closerAdded, true))
      ::testing::AddGlobalTestEnvironment(new WindowCloser);
  }
  else
  {
    // A test may have opened and closed a window of its own (an engine's) since: take the context back.
    windowSlot()->makeContextCurrent();
  }
  return *handle;
}

std::filesystem::path shippedShaderFolder()
{
  return QE_SHIPPED_SHADER_DIR;
}

EngineDataFolder::EngineDataFolder()
{
  const std::filesystem::path assembled{QE_ENGINE_DATA_BUILD_DIR};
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
