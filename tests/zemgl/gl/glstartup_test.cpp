// GL start-up: what is logged about the driver, the capabilities switched on, and the loader's failures.
#include "glfixture.h"
#include "support/logcapture.h"
#include "zemgl/gl/glstartup.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <cstdlib>
#include <cstring>
#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <string>

namespace
{
using boost::log::trivial::error;
using boost::log::trivial::info;
using GlStartupTest = gltest::GlTest;

// A procedure lookup that hides or replaces one entry point and passes all others to GLFW.
struct FakeLookup
{
  static inline const char* hidden = nullptr;
  static inline PFNGLGETINTEGERVPROC realGetIntegerv = nullptr;

  static void noExtensions(GLenum name, GLint* data)
  {
    realGetIntegerv(name, data);
    if(name == GL_NUM_EXTENSIONS)
      *data = 0;
  }

  static gl::GlProcedure lookup(const char* name)
  {
    if(hidden != nullptr && std::strcmp(name, hidden) == 0)
      return nullptr;
    if(std::strcmp(name, "glGetIntegerv") == 0 && realGetIntegerv != nullptr)
      return reinterpret_cast<gl::GlProcedure>(&noExtensions);
    return glfwGetProcAddress(name);
  }
};

class ScopedEnvironment
{
public:
  ScopedEnvironment(const char* name, const char* value) : m_name{name}
  {
    if(value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment()
  {
    unsetenv(m_name);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
  const char* m_name;
};

TEST_F(GlStartupTest, DescribesTheDriverAndSwitchesOnTheGlobalCapabilities)
{
  const testsupport::LogCapture log;
  gl::initializeGl(&glfwGetProcAddress);

  const auto records = log.messages(info);
  ASSERT_GE(records.size(), 6u);
  EXPECT_TRUE(records[0].starts_with("OpenGL version: 4.")) << records[0];
  EXPECT_TRUE(records[1].starts_with("GLSL version: ")) << records[1];
  EXPECT_TRUE(records[2].starts_with("OpenGL vendor: ")) << records[2];
  EXPECT_TRUE(records[3].starts_with("OpenGL renderer: ")) << records[3];
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  EXPECT_EQ(records[4], "OpenGL extensions: " + std::to_string(count));
  ASSERT_GT(records.size(), static_cast<std::size_t>(5 + count));
  EXPECT_EQ(
    std::count_if(records.begin(), records.end(), [](const std::string& r) { return r.starts_with(" - "); }), count);
  EXPECT_TRUE(log.contains(" - GL_ARB_bindless_texture"));

  if(gl::hasAnisotropicFilteringExtension())
  {
    EXPECT_GE(gl::getMaxAnisotropyLevel(), 1.0f);
    EXPECT_TRUE(log.contains("Anisotropic filtering is supported on this platform, max level "));
  }
  else
  {
    EXPECT_TRUE(log.contains("Anisotropic filtering is not supported on this platform"));
    EXPECT_THROW(static_cast<void>(gl::getMaxAnisotropyLevel()), gsl_lite::fail_fast);
  }

  for(const GLenum capability : {GL_FRAMEBUFFER_SRGB, GL_MULTISAMPLE, GL_SAMPLE_SHADING, GL_DITHER})
    EXPECT_EQ(glIsEnabled(capability), GL_TRUE) << capability;
  GLfloat minSampleShading = 0;
  glGetFloatv(GL_MIN_SAMPLE_SHADING_VALUE, &minSampleShading);
  EXPECT_EQ(minSampleShading, 1.0f);
}

TEST_F(GlStartupTest, RenderDocLineFollowsTheVariablesPresence)
{
  struct Case
  {
    const char* value;
    bool logged;
  };
  for(const auto& [value, logged] : {Case{nullptr, false}, Case{"", true}, Case{"1", true}})
  {
    const ScopedEnvironment environment{"ENABLE_VULKAN_RENDERDOC_CAPTURE", value};
    const testsupport::LogCapture log;
    gl::initializeGl(&glfwGetProcAddress);
    EXPECT_EQ(log.contains("RenderDoc detected"), logged) << (value == nullptr ? "(unset)" : value);
  }
}

TEST_F(GlStartupTest, LoaderFailuresThrowBeforeAnythingIsDescribed)
{
  struct Case
  {
    const char* name;
    const char* hidden;
    bool noExtensions;
    const char* stderrText;
  };
  const Case cases[] = {
    {"no glGetString", "glGetString", false, ""},
    {"no extensions reported", nullptr, true, ""},
    {"a bindless entry point missing", "glGetImageHandleARB", false, "GL_ARB_bindless_texture could not be loaded"},
  };
  for(const auto& c : cases)
  {
    FakeLookup::hidden = c.hidden;
    FakeLookup::realGetIntegerv =
      c.noExtensions ? reinterpret_cast<PFNGLGETINTEGERVPROC>(glfwGetProcAddress("glGetIntegerv")) : nullptr;
    const testsupport::LogCapture log;
    testing::internal::CaptureStderr();
    try
    {
      gl::initializeGl(&FakeLookup::lookup);
      ADD_FAILURE() << c.name << ": no exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_STREQ(e.what(), "Failed to initialize glad") << c.name;
    }
    const auto stderrText = testing::internal::GetCapturedStderr();
    EXPECT_NE(stderrText.find(c.stderrText), std::string::npos) << c.name << ": " << stderrText;
    EXPECT_EQ(log.messages(error), std::vector<std::string>{"gladLoadGL failed"}) << c.name;
    EXPECT_FALSE(log.contains("OpenGL version")) << c.name;
  }
  FakeLookup::hidden = nullptr;
  FakeLookup::realGetIntegerv = nullptr;
  gl::initializeGl(&glfwGetProcAddress);
}
} // namespace
