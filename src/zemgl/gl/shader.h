// Compiled GL shaders, assembled from a fixed header, the caller's definitions and a source file whose
// #include "name" directives are resolved.
#pragma once

#include "glenums.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gl
{
// The whole file as text. A path that is not a regular file logs "Could not find required file" and
// throws std::runtime_error "required file not found"; a file that cannot be opened yields "".
[[nodiscard]] std::string readAll(const std::filesystem::path& path);

// Appends source to out with every #include "name" directive replaced by the named file (relative to
// path's folder), itself resolved. A file already in includedFiles is inserted once only, which also ends
// include cycles. A malformed directive logs an error and ends the processing of the current file; the files
// that included it go on. An included file that is missing, cannot be read or is empty logs an error and
// throws std::runtime_error "Failed to include shader file " + include path + " in " + path (both quoted).
void resolveIncludes(const std::filesystem::path& path, const std::string& source, std::string& out,
  std::set<std::filesystem::path>& includedFiles);

// The definitions part of a shader: one "#define <text>" line per definition, then the IN_OUT macro
// ("in" for fragment shaders, "out" for all others).
[[nodiscard]] std::string makeDefines(const std::vector<std::string>& defines, bool isFragment);

// The header every shader starts with.
inline constexpr std::string_view ShaderHeader =
  "#version 450 core\n#extension GL_ARB_bindless_texture : require\n#extension GL_ARB_gpu_shader5 : require\n";

// One compiled shader object of the given type; a constructor either compiles it or throws.
template <api::ShaderType Type> class Shader final
{
public:
  // Reads the file at path and builds the shader from it.
  [[nodiscard]] static Shader create(
    const std::filesystem::path& path, const std::vector<std::string>& defines, const std::string_view& label);

  // Assembles header, definitions and body and compiles them. With an empty path the text is the body as
  // it is, without include processing.
  Shader(const std::filesystem::path& path, const std::string& text, const std::vector<std::string>& defines,
    const std::string_view& label);

  // Compiles the NUL-terminated source parts in order; throws std::runtime_error "Failed to compile shader
  // program" when compilation fails (the info log is logged first).
  Shader(std::span<const char* const> sources, const std::string_view& label);

  ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;
  Shader(Shader&& rhs) noexcept;
  Shader& operator=(Shader&& rhs) noexcept;

  [[nodiscard]] uint32_t getHandle() const noexcept
  {
    return m_handle;
  }

private:
  uint32_t m_handle = 0;
};

using VertexShader = Shader<api::ShaderType::VertexShader>;
using FragmentShader = Shader<api::ShaderType::FragmentShader>;
using GeometryShader = Shader<api::ShaderType::GeometryShader>;

extern template class Shader<api::ShaderType::VertexShader>;
extern template class Shader<api::ShaderType::FragmentShader>;
extern template class Shader<api::ShaderType::GeometryShader>;
extern template class Shader<api::ShaderType::ComputeShader>;
extern template class Shader<api::ShaderType::TessControlShader>;
extern template class Shader<api::ShaderType::TessEvaluationShader>;
} // namespace gl
