// GL start-up: loading the entry points of a fresh context and the global capabilities every draw relies on.
#pragma once

#include <stdexcept>
#include <string>

namespace gl
{
// The window system's GL procedure lookup (glfwGetProcAddress).
using GlProcedure = void (*)();
using ProcAddressFunction = GlProcedure (*)(const char* name);

// The graphics driver lacks something the renderer needs from the start (a GL version, an extension): the game
// cannot run on it. Not a fault of the program nor of the game's data. what() is the text for the player: it names
// the renderer, its GL version and the missing feature, and what a machine without a suitable GPU can do.
class MissingDriverFeature : public std::runtime_error
{
public:
  MissingDriverFeature(std::string renderer, std::string version, std::string feature);

  // GL_RENDERER and GL_VERSION as the driver reports them; "unknown" when it could not be asked.
  [[nodiscard]] const std::string& renderer() const noexcept
  {
    return m_renderer;
  }
  [[nodiscard]] const std::string& version() const noexcept
  {
    return m_version;
  }
  // What is missing, e.g. "GL_ARB_bindless_texture (bindless textures)".
  [[nodiscard]] const std::string& feature() const noexcept
  {
    return m_feature;
  }

private:
  std::string m_renderer;
  std::string m_version;
  std::string m_feature;
};

// The GL version the renderer needs, as MissingDriverFeature names it.
inline constexpr const char* RequiredGlVersion = "OpenGL 4.5 core profile";

// Turns a freshly created, current GL 4.5 core context into the state the library assumes: every entry
// point resolved through procAddressFunction, the driver described in the log, its start-up requirements
// checked (GL 4.5, GL_ARB_bindless_texture, GL_ARB_gpu_shader5), its table of bindless handles chosen, sRGB
// output, multisampling with per-sample shading and dithering switched on. Runs once per context, before anything
// else touches GL. Throws std::runtime_error "Failed to initialize glad" when the entry points cannot be loaded, and
// MissingDriverFeature when the driver lacks a requirement.
void initializeGl(ProcAddressFunction procAddressFunction);

// Throws MissingDriverFeature for a driver that cannot create a context of RequiredGlVersion, describing the
// driver by the context current now (one of any version; none: "unknown"), looked up through procAddressFunction.
[[noreturn]] void throwGlVersionUnavailable(ProcAddressFunction procAddressFunction);

// True when the driver lists GL_ARB_texture_filter_anisotropic or GL_EXT_texture_filter_anisotropic.
[[nodiscard]] bool hasAnisotropicFilteringExtension();
// The largest anisotropy level a sampler takes. Precondition: hasAnisotropicFilteringExtension().
[[nodiscard]] float getMaxAnisotropyLevel();
} // namespace gl
