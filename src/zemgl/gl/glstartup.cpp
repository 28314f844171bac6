/*
 * Prepares a fresh GL context for the renderer. It loads every entry point through the window
 * system's lookup, resolves the bindless-texture entry points again and decides whether that
 * extension counts as present. It then logs the driver, checks the required GL version and
 * extensions, picks the bindless handle table, and switches on sRGB output, multisampling,
 * per-sample shading and dithering. A missing requirement becomes a MissingDriverFeature whose
 * text comes from describeMissingFeature. loadProc reaches the lookup only through
 * g_procAddressFunction, so loadGl stores it before calling gladLoadGL. throwGlVersionUnavailable
 * serves contexts too old to load and bypasses the loader.
 */
#include "glstartup.h"

#include "api.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "texture.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <cstdlib>
#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace gl
{
namespace
{
// Pairs a function name with the address of the loader's function-pointer variable, so resolving
// writes straight into the variable that glad's calls go through.
struct BindlessEntryPoint
{
  const char* name;
  GLADapiproc* slot;
};

// Lets entries whose functions have different types share one table of generic slots.
template <typename F> GLADapiproc* slotOf(F& pointer)
{
  return reinterpret_cast<GLADapiproc*>(&pointer);
}

// Every entry point of GL_ARB_bindless_texture.
const std::array<BindlessEntryPoint, 16>& bindlessEntryPoints()
{
  // Sixteen entries, matching the array size. It is a function-local static, built on first use.
  static const std::array<BindlessEntryPoint, 16> entryPoints{{
    {"glGetTextureHandleARB", slotOf(glad_glGetTextureHandleARB)},
    {"glGetTextureSamplerHandleARB", slotOf(glad_glGetTextureSamplerHandleARB)},
    {"glMakeTextureHandleResidentARB", slotOf(glad_glMakeTextureHandleResidentARB)},
    {"glMakeTextureHandleNonResidentARB", slotOf(glad_glMakeTextureHandleNonResidentARB)},
    {"glGetImageHandleARB", slotOf(glad_glGetImageHandleARB)},
    {"glMakeImageHandleResidentARB", slotOf(glad_glMakeImageHandleResidentARB)},
    {"glMakeImageHandleNonResidentARB", slotOf(glad_glMakeImageHandleNonResidentARB)},
    {"glUniformHandleui64ARB", slotOf(glad_glUniformHandleui64ARB)},
    {"glUniformHandleui64vARB", slotOf(glad_glUniformHandleui64vARB)},
    {"glProgramUniformHandleui64ARB", slotOf(glad_glProgramUniformHandleui64ARB)},
    {"glProgramUniformHandleui64vARB", slotOf(glad_glProgramUniformHandleui64vARB)},
    {"glIsTextureHandleResidentARB", slotOf(glad_glIsTextureHandleResidentARB)},
    {"glIsImageHandleResidentARB", slotOf(glad_glIsImageHandleResidentARB)},
    {"glVertexAttribL1ui64ARB", slotOf(glad_glVertexAttribL1ui64ARB)},
    {"glVertexAttribL1ui64vARB", slotOf(glad_glVertexAttribL1ui64vARB)},
    {"glGetVertexAttribLui64vARB", slotOf(glad_glGetVertexAttribLui64vARB)},
  }};
  return entryPoints;
}

// gladLoadGL's callback receives only a name, so loadProc reads the lookup from here; loadGl sets
// it first.
ProcAddressFunction g_procAddressFunction = nullptr;

GLADapiproc loadProc(const char* name)
{
  return reinterpret_cast<GLADapiproc>(g_procAddressFunction(name));
}

// The generated loader, plus the bindless-texture entry points resolved one by one. The extension counts as
// present only when the driver lists it and all its entry points resolve: window systems such as GLX hand
// out a procedure for any name, so resolving alone proves nothing. Returns false when loading failed.
bool loadGl(ProcAddressFunction procAddressFunction)
{
  g_procAddressFunction = procAddressFunction;
  // gladLoadGL returns 0 on failure and the loaded version otherwise.
  if(gladLoadGL(&loadProc) == 0)
    return false;

  // Read before the loop because a failure inside the loop clears the flag.
  const bool listed = GLAD_GL_ARB_bindless_texture != 0;
  for(const auto& entryPoint : bindlessEntryPoints())
  {
    *entryPoint.slot = loadProc(entryPoint.name);
    // One unresolved entry point fails the whole load, and initializeGl then throws "Failed to
    // initialize glad" rather than reporting a missing extension.
    if(*entryPoint.slot == nullptr)
    {
      std::cerr << "GL_ARB_bindless_texture could not be loaded" << std::endl;
      GLAD_GL_ARB_bindless_texture = 0;
      return false;
    }
  }
  // With all 16 entry points resolved, the flag follows only the driver's listing: if the
  // extension was not listed, it stays 0 even though every name resolved.
  GLAD_GL_ARB_bindless_texture = listed ? 1 : 0;
  return true;
}

const char* glString(GLenum name)
{
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  // glGetString can return null. Returning an empty string keeps the log output and any
  // std::string built from the result defined.
  return text != nullptr ? text : "";
}

// What a player whose driver lacks a feature can do. Mesa's zink driver, running on the lavapipe Vulkan driver, gives
// everything the renderer needs on the processor alone.
constexpr const char* MissingFeatureAdvice =
  "A newer driver for the graphics card may have it. On a machine without such a graphics card, Mesa's zink driver "
  "running on lavapipe (Vulkan on the processor) provides it: start the game with the environment variables "
  "LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink. On Debian 12 these drivers come from Debian's bookworm-backports "
  "suite: enable it, then install them as root with \"apt-get install -t bookworm-backports libgl1-mesa-dri "
  "libglx-mesa0 libegl-mesa0 mesa-libgallium mesa-vulkan-drivers\".";

// Builds the player-facing what() text: renderer and version quoted through core::quotedValue, the
// missing feature, then the shared advice.
std::string describeMissingFeature(const std::string& renderer, const std::string& version, const std::string& feature)
{
  return "The graphics driver " + core::quotedValue(renderer) + " (OpenGL version " + core::quotedValue(version) +
         ") lacks " + feature + ", which the game's renderer needs.\n\n" + MissingFeatureAdvice;
}

// The extensions the renderer cannot start without; the shaders require each of them.
struct RequiredExtension
{
  // Points at the loader's flag so that the value is read at check time, after loadGl may have
  // cleared the bindless flag.
  const int* present;
  const char* name;
};

const std::array<RequiredExtension, 2>& requiredExtensions()
{
  static const std::array<RequiredExtension, 2> extensions{{
    {&GLAD_GL_ARB_bindless_texture, "GL_ARB_bindless_texture (bindless textures)"},
    {&GLAD_GL_ARB_gpu_shader5, "GL_ARB_gpu_shader5"},
  }};
  return extensions;
}

[[noreturn]] void throwMissingFeature(const std::string& renderer, const std::string& version, const char* feature)
{
  // Logs before throwing, so the reason reaches the log wherever the exception ends up.
  BOOST_LOG_TRIVIAL(error) << "The graphics driver lacks " << feature << "; the game cannot run on it";
  BOOST_THROW_EXCEPTION(MissingDriverFeature(renderer, version, feature));
}
} // namespace

// Base classes are initialised before members, so describeMissingFeature reads the parameters
// before they are moved into m_renderer, m_version and m_feature.
MissingDriverFeature::MissingDriverFeature(std::string renderer, std::string version, std::string feature)
    : std::runtime_error{describeMissingFeature(renderer, version, feature)},
      m_renderer{std::move(renderer)}, m_version{std::move(version)}, m_feature{std::move(feature)}
{
}

void initializeGl(ProcAddressFunction procAddressFunction)
{
  gsl_Expects(procAddressFunction != nullptr);
  if(!loadGl(procAddressFunction))
  {
    BOOST_LOG_TRIVIAL(error) << "gladLoadGL failed";
    BOOST_THROW_EXCEPTION(std::runtime_error("Failed to initialize glad"));
  }
  // Runs right after a successful load, before any other GL call in this function.
  api::forgetIndexedBufferBindings();

  BOOST_LOG_TRIVIAL(info) << "OpenGL version: " << glString(GL_VERSION);
  BOOST_LOG_TRIVIAL(info) << "GLSL version: " << glString(GL_SHADING_LANGUAGE_VERSION);
  BOOST_LOG_TRIVIAL(info) << "OpenGL vendor: " << glString(GL_VENDOR);
  BOOST_LOG_TRIVIAL(info) << "OpenGL renderer: " << glString(GL_RENDERER);

  GLint numExtensions = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &numExtensions);
  BOOST_LOG_TRIVIAL(info) << "OpenGL extensions: " << numExtensions;
  // Guards the cast to GLuint in the loop below.
  gsl_Assert(numExtensions >= 0);
  for(GLint i = 0; i < numExtensions; ++i)
  {
    const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    BOOST_LOG_TRIVIAL(info) << " - " << (extension != nullptr ? extension : "");
  }

  // Only logged; nothing else here depends on this variable.
  if(std::getenv("ENABLE_VULKAN_RENDERDOC_CAPTURE") != nullptr)
    BOOST_LOG_TRIVIAL(info) << "RenderDoc detected";

  // The version is checked before the extensions, so an old driver is reported by its version.
  if(GLAD_GL_VERSION_4_5 == 0)
    throwMissingFeature(glString(GL_RENDERER), glString(GL_VERSION), RequiredGlVersion);
  // Throws on the first missing extension in table order, so bindless textures are reported before
  // GL_ARB_gpu_shader5.
  for(const auto& extension : requiredExtensions())
    if(*extension.present == 0)
      throwMissingFeature(glString(GL_RENDERER), glString(GL_VERSION), extension.name);
  // Reached only after every requirement has passed; the handle table is chosen from the renderer
  // string.
  Texture::useHandleTableOf(glString(GL_RENDERER));

  // From here on, writes to sRGB-format attachments are converted from linear shader output.
  glEnable(GL_FRAMEBUFFER_SRGB);

  if(hasAnisotropicFilteringExtension())
    BOOST_LOG_TRIVIAL(info) << "Anisotropic filtering is supported on this platform, max level "
                            << getMaxAnisotropyLevel();
  else
    BOOST_LOG_TRIVIAL(info) << "Anisotropic filtering is not supported on this platform";

  glEnable(GL_MULTISAMPLE);
  glEnable(GL_SAMPLE_SHADING);
  glEnable(GL_DITHER);
  // Every sample of a multisampled framebuffer is shaded on its own.
  glMinSampleShading(1.0f);
}

void throwGlVersionUnavailable(ProcAddressFunction procAddressFunction)
{
  gsl_Expects(procAddressFunction != nullptr);
  std::string renderer = "unknown";
  std::string version = "unknown";
  // the current context may be of any version, so the loader is not used: it would take it as the library's
  if(const auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(procAddressFunction("glGetString"));
     getString != nullptr)
  {
    const auto text = [getString](GLenum name) -> std::string
    {
      const auto* value = reinterpret_cast<const char*>(getString(name));
      // A null result leaves "unknown" in place of the driver's answer.
      return value != nullptr ? value : "unknown";
    };
    renderer = text(GL_RENDERER);
    version = text(GL_VERSION);
  }
  BOOST_LOG_TRIVIAL(info) << "OpenGL version: " << version;
  BOOST_LOG_TRIVIAL(info) << "OpenGL renderer: " << renderer;
  // The two values are logged at info level first; throwMissingFeature then logs the error and
  // throws.
  throwMissingFeature(renderer, version, RequiredGlVersion);
}

bool hasAnisotropicFilteringExtension()
{
  // Either the ARB or the EXT extension is enough.
  return GLAD_GL_ARB_texture_filter_anisotropic != 0 || GLAD_GL_EXT_texture_filter_anisotropic != 0;
}

float getMaxAnisotropyLevel()
{
  gsl_Expects(hasAnisotropicFilteringExtension());
  float level = 0;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &level);
  return level;
}
} // namespace gl
