// GL start-up: what is logged about the driver, the capabilities switched on, the loader's failures, and a driver
// that lacks what the renderer needs.
#include "glfixture.h"
#include "shared/scopedenvironment.h"
#include "support/childprocess.h"
#include "support/logcapture.h"
#include "zemgl/gl/glstartup.h"
#include "zemgl/gl/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <cstdlib>
#include <cstring>
#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>

namespace
{
using boost::log::trivial::error;
using boost::log::trivial::info;
using GlStartupTest = gltest::GlTest;

// A procedure lookup that hides or replaces one entry point and passes all others to GLFW. It can also make the
// driver seem to lack an extension or to give an older GL version.
struct FakeLookup
{
  // Name of the one entry point that lookup reports as missing by returning null.
  static inline const char* hidden = nullptr;
  // When set, lookup hands out noExtensions for glGetIntegerv, and noExtensions calls through this
  // pointer.
  static inline PFNGLGETINTEGERVPROC realGetIntegerv = nullptr;
  // Extension name that getStringi replaces with a name no renderer requires, so the list keeps
  // its length but lacks this entry.
  static inline const char* hiddenExtension = nullptr;
  // When set, glGetString(GL_VERSION) returns this text instead of the driver's.
  static inline const char* version = nullptr;

  // Asks the driver first and then overrides only GL_NUM_EXTENSIONS to zero; every other query
  // keeps the driver's answer.
  static void noExtensions(GLenum name, GLint* data)
  {
    realGetIntegerv(name, data);
    if(name == GL_NUM_EXTENSIONS)
      *data = 0;
  }

  // The real entry point is fetched from GLFW once, on the first call. Only an entry of the
  // GL_EXTENSIONS list that is equal to hiddenExtension is swapped.
  static const GLubyte* getStringi(GLenum name, GLuint index)
  {
    static const auto real = reinterpret_cast<PFNGLGETSTRINGIPROC>(glfwGetProcAddress("glGetStringi"));
    const GLubyte* text = real(name, index);
    if(name == GL_EXTENSIONS && text != nullptr &&
       std::strcmp(reinterpret_cast<const char*>(text), hiddenExtension) == 0)
      return reinterpret_cast<const GLubyte*>("GL_QE_hidden_extension");
    return text;
  }

  // Replaces only GL_VERSION; the vendor, renderer and GLSL version still come from the driver.
  static const GLubyte* getString(GLenum name)
  {
    static const auto real = reinterpret_cast<PFNGLGETSTRINGPROC>(glfwGetProcAddress("glGetString"));
    if(name == GL_VERSION)
      return reinterpret_cast<const GLubyte*>(version);
    return real(name);
  }

  // Checks in order, so hidden wins over any substitution. Each substitution applies only while
  // its static is set, so with all of them null this gives the same result as glfwGetProcAddress.
  static gl::GlProcedure lookup(const char* name)
  {
    if(hidden != nullptr && std::strcmp(name, hidden) == 0)
      return nullptr;
    if(std::strcmp(name, "glGetIntegerv") == 0 && realGetIntegerv != nullptr)
      return reinterpret_cast<gl::GlProcedure>(&noExtensions);
    if(std::strcmp(name, "glGetStringi") == 0 && hiddenExtension != nullptr)
      return reinterpret_cast<gl::GlProcedure>(&getStringi);
    if(std::strcmp(name, "glGetString") == 0 && version != nullptr)
      return reinterpret_cast<gl::GlProcedure>(&getString);
    return glfwGetProcAddress(name);
  }
};

// The words of the player's text about a driver that lacks a feature, after the renderer and the feature: what a
// machine without a GPU can do.
void expectTheAdvice(const std::string& text)
{
  // Each phrase has to appear somewhere in the text; its position is not checked.
  for(const char* words : {"lavapipe", "zink", "LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink", "bookworm-backports",
        "mesa-vulkan-drivers", "libgl1-mesa-dri"})
    EXPECT_NE(text.find(words), std::string::npos) << words << " in " << text;
}

// Sets the variable, or removes it when value is null. The destructor always unsets it, whatever
// it held before.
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
  // Only the pointer is kept, so the name must outlive the object.
  const char* m_name;
};

TEST_F(GlStartupTest, DescribesTheDriverAndSwitchesOnTheGlobalCapabilities)
{
  // The capture is created before start-up, so it holds every line start-up logs.
  const testsupport::LogCapture log;
  gl::initializeGl(&glfwGetProcAddress);

  const auto records = log.messages(info);
  // Four description lines and the extension count come first, so fewer than six info records
  // already fails here.
  ASSERT_GE(records.size(), 6u);
  EXPECT_TRUE(records[0].starts_with("OpenGL version: 4.")) << records[0];
  EXPECT_TRUE(records[1].starts_with("GLSL version: ")) << records[1];
  EXPECT_TRUE(records[2].starts_with("OpenGL vendor: ")) << records[2];
  EXPECT_TRUE(records[3].starts_with("OpenGL renderer: ")) << records[3];
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  EXPECT_EQ(records[4], "OpenGL extensions: " + std::to_string(count));
  // 5 + count: the five lines above followed by one " - name" line for each extension. For
  // example, 300 extensions need more than 305 records.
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
    // When the extension is absent, asking for the level fails with fail_fast rather than
    // returning a default.
    EXPECT_THROW(static_cast<void>(gl::getMaxAnisotropyLevel()), gsl_lite::fail_fast);
  }

  // Start-up must leave these four capabilities enabled and the minimum sample shading at 1.0.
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
  // An empty value counts the same as "1": what decides the line is whether the variable exists,
  // not its value.
  for(const auto& [value, logged] : {Case{nullptr, false}, Case{"", true}, Case{"1", true}})
  {
    // Scoped to one iteration, so the variable is unset again before the next case starts.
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
    // The statics are set before each start-up, because lookup reads them on every name it
    // resolves.
    FakeLookup::hidden = c.hidden;
    // A non-null pointer here is what turns on the zero-extension answer.
    FakeLookup::realGetIntegerv =
      c.noExtensions ? reinterpret_cast<PFNGLGETINTEGERVPROC>(glfwGetProcAddress("glGetIntegerv")) : nullptr;
    const testsupport::LogCapture log;
    // Captures stderr so the text the loader prints about a failure can be checked.
    testing::internal::CaptureStderr();
    try
    {
      gl::initializeGl(&FakeLookup::lookup);
      ADD_FAILURE() << c.name << ": no exception";
    }
    catch(const std::runtime_error& e)
    {
      // All three failures surface as the same runtime_error message; only stderr tells them
      // apart.
      EXPECT_STREQ(e.what(), "Failed to initialize glad") << c.name;
    }
    const auto stderrText = testing::internal::GetCapturedStderr();
    // With an empty stderrText, find returns 0, so the first two cases accept any stderr text.
    EXPECT_NE(stderrText.find(c.stderrText), std::string::npos) << c.name << ": " << stderrText;
    // Exactly one error record, and no description lines after it.
    EXPECT_EQ(log.messages(error), std::vector<std::string>{"gladLoadGL failed"}) << c.name;
    EXPECT_FALSE(log.contains("OpenGL version")) << c.name;
  }
  // Resets the fakes and loads again through GLFW, so the loader's slots point at the driver's
  // functions for the tests that follow.
  FakeLookup::hidden = nullptr;
  FakeLookup::realGetIntegerv = nullptr;
  gl::initializeGl(&glfwGetProcAddress);
}

TEST_F(GlStartupTest, ADriverLackingARequirementIsToldWithTheRendererTheFeatureAndWhatToDo)
{
  // Read through the real entry points before any fake lookup takes effect.
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string realVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  struct Case
  {
    const char* hiddenExtension;
    const char* version; // nullptr: the driver's own
    std::string feature;
  };
  const Case cases[] = {
    {"GL_ARB_bindless_texture", nullptr, "GL_ARB_bindless_texture (bindless textures)"},
    {"GL_ARB_gpu_shader5", nullptr, "GL_ARB_gpu_shader5"},
    {nullptr, "4.3 (Core Profile) Mesa 99.0", gl::RequiredGlVersion},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.feature);
    FakeLookup::hiddenExtension = c.hiddenExtension;
    FakeLookup::version = c.version;
    // The version the exception and its text must report: the faked one, or the driver's own.
    const std::string version = c.version != nullptr ? c.version : realVersion;
    const testsupport::LogCapture log;
    try
    {
      gl::initializeGl(&FakeLookup::lookup);
      ADD_FAILURE() << "no exception";
    }
    catch(const gl::MissingDriverFeature& e)
    {
      EXPECT_EQ(e.renderer(), renderer);
      EXPECT_EQ(e.version(), version);
      EXPECT_EQ(e.feature(), c.feature);
      const std::string text = e.what();
      EXPECT_TRUE(text.starts_with("The graphics driver \"" + renderer + "\" (OpenGL version \"" + version +
                                   "\") lacks " + c.feature + ", which the game's renderer needs.\n\n"))
        << text;
      expectTheAdvice(text);
    }
    // The renderer line must be logged even though start-up then fails, so the description comes
    // before the requirement checks.
    EXPECT_TRUE(log.contains("OpenGL renderer: " + renderer)) << "the driver is described first";
    EXPECT_TRUE(log.contains("The graphics driver lacks " + c.feature + "; the game cannot run on it"));
  }
  // Clears the fakes and reloads, for the same reason as in the loader-failure test.
  FakeLookup::hiddenExtension = nullptr;
  FakeLookup::version = nullptr;
  gl::initializeGl(&glfwGetProcAddress);
}

// Not run by itself: the child process of GlStartupDriverTest.PlainLlvmpipeIsToldAsADriverLackingAFeature. It opens
// a window on the driver its environment chooses and prints what the start-up said.
TEST(GlStartupDriverChild, DISABLED_OpensAWindow)
{
  // Only runs when --gtest_also_run_disabled_tests is given together with this filter, as the
  // parent test does.
  try
  {
    // The window's construction runs start-up, so "started" is printed only if the driver meets
    // every requirement.
    const gl::Window window{{}, {64, 64}, true};
    std::cout << "started" << std::endl;
  }
  catch(const gl::MissingDriverFeature& e)
  {
    // One field per line, so the parent can find each field by its line start.
    std::cout << "renderer: " << e.renderer() << "\nversion: " << e.version() << "\nfeature: " << e.feature()
              << "\nwhat: " << e.what() << std::endl;
  }
}

TEST(GlStartupDriverTest, PlainLlvmpipeIsToldAsADriverLackingAFeature)
{
  if(!gltest::hasDisplay())
    QE_SKIP_OUTSIDE_CI("no display (DISPLAY is not set): GL tests need X, e.g. under xvfb-run");

  struct Case
  {
    const char* name;
    std::optional<std::string> versionOverride;
    std::string feature;
    std::string version; // how the version told begins
  };
  // Mesa's software rasteriser without zink: no bindless textures; told to give GL 4.3 at most, no GL 4.5 context
  const Case cases[] = {
    {"llvmpipe", std::nullopt, "GL_ARB_bindless_texture (bindless textures)", "4."},
    {"llvmpipe with GL 4.3", "4.3", gl::RequiredGlVersion, "4.3"},
  };
  // Holds the file the child's output goes to.
  const testsupport::TemporaryFolder folder;
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Starts this same test binary again, running only the child test, with Mesa made to use
    // llvmpipe in software.
    const auto result = testsupport::runChild({"/proc/self/exe",
      {"--gtest_filter=GlStartupDriverChild.DISABLED_OpensAWindow", "--gtest_also_run_disabled_tests"}, {},
      {{"LIBGL_ALWAYS_SOFTWARE", "1"}, {"GALLIUM_DRIVER", "llvmpipe"}, {"MESA_GL_VERSION_OVERRIDE", c.versionOverride}},
      folder.path() / "output.txt"});
    // The child catches the exception, so it still exits with code 0; the absence of "started" is
    // what shows start-up refused the driver.
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("started"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("renderer: llvmpipe"), std::string::npos) << result.output;
    // Only the start of the version is checked, so "4." accepts any 4.x the driver gives.
    EXPECT_NE(result.output.find("\nversion: " + c.version), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\nfeature: " + c.feature + "\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("what: The graphics driver \"llvmpipe"), std::string::npos) << result.output;
    expectTheAdvice(result.output);
  }
}
} // namespace
