// A headless engine context for tests: the test binary's one GL context (a
// small window under Xvfb), the sound engine on OpenAL Soft's null backend,
// a material manager on the shipped shader folder, and an engine data folder
// laid out in a temporary folder.
#pragma once

#include "shared/scopedenvironment.h"

#include <chrono>
#include <filesystem>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <memory>

namespace gl
{
class Window;
}

namespace audio
{
class SoundEngine;
}

namespace render::material
{
class MaterialManager;
class ShaderCache;
} // namespace render::material

namespace render::scene
{
class Camera;
}

namespace testsupport::testworld
{
// Whether an X display is there for GL.
[[nodiscard]] bool hasDisplay();

// The test binary's shared window, its GL context made current on every
// call: made on the first call, closed when the test program ends (after its
// last repetition, before main returns). Tests may open
// windows of their own beside it (an engine's); the next call takes the
// context back. Requires a display.
[[nodiscard]] const gsl_lite::not_null<std::shared_ptr<gl::Window>>& sharedWindow();

// The shader folder of the source tree, as shipped.
[[nodiscard]] std::filesystem::path shippedShaderFolder();

// A temporary folder laid out as the engine data folder (root()/"share"/
// "queltengine"): "shaders" links to the shipped shader folder, "gameflows"
// starts empty for the test's own game flows, and every other entry (fonts,
// button icons, gamepad mappings, translations) links to the engine data
// folder the build assembles. With the current folder at root() the engine
// finds it. Removed with the object.
class EngineDataFolder final
{
public:
  EngineDataFolder();

  [[nodiscard]] const std::filesystem::path& root() const noexcept
  {
    return m_root.path();
  }
  [[nodiscard]] std::filesystem::path path() const
  {
    return root() / "share" / "queltengine";
  }

private:
  TemporaryFolder m_root;
};

// The services that building and ticking a world reach beside the level: the
// shared window, a sound engine, a camera of the viewport's size and a
// material manager on the shipped shaders (inter-tick factor 0; its clock is
// time(), which tests advance). Main thread, with a display.
class HeadlessEngine final
{
public:
  explicit HeadlessEngine(const glm::ivec2& viewport = {64, 64});
  ~HeadlessEngine();
  HeadlessEngine(const HeadlessEngine&) = delete;
  HeadlessEngine& operator=(const HeadlessEngine&) = delete;

  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<gl::Window>>& getWindow() const noexcept
  {
    return m_window;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>>& getSoundEngine() const noexcept
  {
    return m_soundEngine;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<render::scene::Camera>>& getCamera() const noexcept
  {
    return m_camera;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<render::material::ShaderCache>>&
    getShaderCache() const noexcept
  {
    return m_shaderCache;
  }
  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<render::material::MaterialManager>>&
    getMaterialManager() const noexcept
  {
    return m_materialManager;
  }
  [[nodiscard]] const EngineDataFolder& getDataFolder() const noexcept
  {
    return m_dataFolder;
  }

  // The material manager's clock: the time since the engine was made.
  std::chrono::steady_clock::duration time{0};

private:
  EngineDataFolder m_dataFolder;
  gsl_lite::not_null<std::shared_ptr<gl::Window>> m_window;
  gsl_lite::not_null<std::shared_ptr<audio::SoundEngine>> m_soundEngine;
  gsl_lite::not_null<std::shared_ptr<render::scene::Camera>> m_camera;
  gsl_lite::not_null<std::shared_ptr<render::material::ShaderCache>> m_shaderCache;
  gsl_lite::not_null<std::shared_ptr<render::material::MaterialManager>> m_materialManager;
};

// A fixture with a fresh HeadlessEngine per test. Without a display the test
// is skipped, or fails in CI (CI=true).
class HeadlessTest : public ::testing::Test
{
protected:
  void SetUp() override;
  void TearDown() override;

  [[nodiscard]] HeadlessEngine& engine() const
  {
    return *m_engine;
  }

private:
  std::unique_ptr<HeadlessEngine> m_engine;
};
} // namespace testsupport::testworld
