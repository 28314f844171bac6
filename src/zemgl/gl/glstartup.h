// GL start-up: loading the entry points of a fresh context and the global capabilities every draw relies on.
#pragma once

namespace gl
{
// The window system's GL procedure lookup (glfwGetProcAddress).
using GlProcedure = void (*)();
using ProcAddressFunction = GlProcedure (*)(const char* name);

// Turns a freshly created, current GL 4.5 core context into the state the library assumes: every entry
// point resolved through procAddressFunction, GL_ARB_bindless_texture present, the driver described in the
// log, sRGB output, multisampling with per-sample shading and dithering switched on. Runs once per context,
// before anything else touches GL. Throws std::runtime_error "Failed to initialize glad" when the entry
// points cannot be loaded; a context without bindless textures fails a contract check.
void initializeGl(ProcAddressFunction procAddressFunction);

// True when the driver lists GL_ARB_texture_filter_anisotropic or GL_EXT_texture_filter_anisotropic.
[[nodiscard]] bool hasAnisotropicFilteringExtension();
// The largest anisotropy level a sampler takes. Precondition: hasAnisotropicFilteringExtension().
[[nodiscard]] float getMaxAnisotropyLevel();
} // namespace gl
