/*
 * Turns shader files into compiled GL shaders: create checks and reads the file, the path
 * constructor puts the fixed header and the definitions before the body, and the span constructor
 * compiles the parts and checks the result. resolveIncludes expands directives recursively,
 * sharing one set of visited paths across the whole include tree. Shaders own their GL name and
 * can only be moved; a moved-from shader holds 0, which the destructor skips.
 */
#include "shader.h"

#include "core/logging.h"
#include "infolog.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <fstream>
#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace gl
{
namespace
{
// Paths in log records appear in the standard quoted form.
void requireRegularFile(const std::filesystem::path& path)
{
  // Anything but a regular file, such as a directory or a missing path, fails here, before any
  // stream is opened.
  if(!std::filesystem::is_regular_file(path))
  {
    BOOST_LOG_TRIVIAL(fatal) << "Could not find required file " << path;
    BOOST_THROW_EXCEPTION(std::runtime_error("required file not found"));
  }
}
} // namespace

std::string readAll(const std::filesystem::path& path)
{
  requireRegularFile(path);
  std::ifstream stream{path};
  // Callers treat "" as failure, so an unopenable file looks the same as an empty one.
  if(!stream.is_open())
    return {};
  return std::string{std::istreambuf_iterator<char>{stream}, std::istreambuf_iterator<char>{}};
}

void resolveIncludes(const std::filesystem::path& path, const std::string& source, std::string& out,
  std::set<std::filesystem::path>& includedFiles)
{
  static constexpr std::string_view Directive = "#include";

  // The current file is marked before its directives are scanned, so a file that includes itself,
  // directly or through others, is skipped.
  includedFiles.insert(path);
  std::string::size_type pos = 0;
  while(pos < source.size())
  {
    const auto directive = source.find(Directive, pos);
    if(directive == std::string::npos)
    {
      out.append(source, pos);
      return;
    }
    out.append(source, pos, directive - pos);

    const auto opening = source.find('"', directive);
    if(opening == std::string::npos)
    {
      // Returning here drops the rest of this file's text but keeps what was already appended, and
      // the including file goes on with its own text.
      BOOST_LOG_TRIVIAL(error) << "Compile failed for shader '" << path << "' missing leading \".";
      return;
    }
    const auto closing = source.find('"', opening + 1);
    if(closing == std::string::npos)
    {
      BOOST_LOG_TRIVIAL(error) << "Compile failed for shader '" << path << "' missing trailing \".";
      return;
    }

    const auto name = source.substr(opening + 1, closing - opening - 1);
    // Scanning resumes after the closing quote, so the directive itself never reaches out.
    // Example: for a#include "b.glsl"c, out gets a, then the text of b.glsl, then c.
    pos = closing + 1;
    const auto includePath = path.parent_path() / name;
    if(includedFiles.contains(includePath))
      continue;

    // An include that is missing, cannot be read or is empty fails the shader: the text collected so far would
    // compile to a truncated program.
    std::error_code ec;
    // The error_code overload keeps is_regular_file from throwing on a bad path, so that case also
    // reaches the logged error and exception below.
    const auto content = std::filesystem::is_regular_file(includePath, ec) ? readAll(includePath) : std::string{};
    if(content.empty())
    {
      BOOST_LOG_TRIVIAL(error) << "Compile failed for shader '" << path << "': failed to include'" << includePath
                               << "'";
      std::ostringstream message;
      message << "Failed to include shader file " << includePath << " in " << path;
      BOOST_THROW_EXCEPTION(std::runtime_error{message.str()});
    }
    resolveIncludes(includePath, content, out, includedFiles);
  }
}

std::string makeDefines(const std::vector<std::string>& defines, bool isFragment)
{
  std::string result;
  for(std::size_t i = 0; i < defines.size(); ++i)
  {
    // Example: defines {"A", "B 2"} for a fragment shader give "#define A\n#define B 2\n#define
    // IN_OUT in\n"; no defines give only the IN_OUT line after a leading newline.
    result += i == 0 ? "#define " : "\n#define ";
    result += defines[i];
  }
  result += isFragment ? "\n#define IN_OUT in\n" : "\n#define IN_OUT out\n";
  return result;
}

template <api::ShaderType Type>
Shader<Type> Shader<Type>::create(
  const std::filesystem::path& path, const std::vector<std::string>& defines, const std::string_view& label)
{
  requireRegularFile(path);
  const auto text = readAll(path);
  if(text.empty())
  {
    BOOST_LOG_TRIVIAL(error) << "Failed to read vertex shader from file '" << path << "'.";
    BOOST_THROW_EXCEPTION(std::runtime_error("Failed to create shader from sources"));
  }
  return Shader{path, text, defines, label};
}

template <api::ShaderType Type>
Shader<Type>::Shader(const std::filesystem::path& path, const std::string& text,
  const std::vector<std::string>& defines, const std::string_view& label)
{
  const auto definitions = makeDefines(defines, Type == api::ShaderType::FragmentShader);
  std::string body;
  if(path.empty())
  {
    body = text;
  }
  else
  {
    std::set<std::filesystem::path> includedFiles;
    resolveIncludes(path, text, body, includedFiles);
  }
  const std::string header{ShaderHeader};
  // The header and the definitions each end in a newline, so every part begins on a line of its
  // own.
  const std::array<const char*, 3> sources{header.c_str(), definitions.c_str(), body.c_str()};
  *this = Shader{std::span<const char* const>{sources}, label};
}

template <api::ShaderType Type>
Shader<Type>::Shader(std::span<const char* const> sources, const std::string_view& label)
{
  m_handle = glCreateShader(static_cast<GLenum>(Type));
  gsl_Ensures(m_handle != 0);

  // A null length array tells GL that each part is NUL-terminated.
  glShaderSource(m_handle, gsl_lite::narrow<GLsizei>(sources.size()), sources.data(), nullptr);
  glCompileShader(m_handle);

  GLint length = 0;
  // The log is read before the status is checked, so warnings from a successful compile are logged
  // too.
  glGetShaderiv(m_handle, GL_INFO_LOG_LENGTH, &length);
  const auto log = detail::readInfoLog(
    length, [this](int32_t size, char* buffer) { glGetShaderInfoLog(m_handle, size, nullptr, buffer); });
  if(!log.empty())
    BOOST_LOG_TRIVIAL(debug) << "Shader info log: " << log;

  GLint compileStatus = 0;
  glGetShaderiv(m_handle, GL_COMPILE_STATUS, &compileStatus);
  if(compileStatus != GL_TRUE)
  {
    BOOST_LOG_TRIVIAL(error) << "Failed to compile shader program " << label;
    // The name is zeroed as it is deleted, so nothing refers to a deleted shader once the
    // exception leaves.
    glDeleteShader(std::exchange(m_handle, 0));
    BOOST_THROW_EXCEPTION(std::runtime_error("Failed to compile shader program"));
  }

  if(!label.empty())
    glObjectLabel(GL_SHADER, m_handle, gsl_lite::narrow<GLsizei>(label.size()), label.data());
}

template <api::ShaderType Type> Shader<Type>::~Shader()
{
  if(m_handle != 0)
    glDeleteShader(m_handle);
}

template <api::ShaderType Type> Shader<Type>::Shader(Shader&& rhs) noexcept : m_handle{std::exchange(rhs.m_handle, 0)}
{
}

template <api::ShaderType Type> Shader<Type>& Shader<Type>::operator=(Shader&& rhs) noexcept
{
  if(this != &rhs)
  {
    if(m_handle != 0)
      glDeleteShader(m_handle);
    m_handle = std::exchange(rhs.m_handle, 0);
  }
  return *this;
}

// These explicit instantiations supply the member definitions that the header's extern
// declarations promise.
template class Shader<api::ShaderType::VertexShader>;
template class Shader<api::ShaderType::FragmentShader>;
template class Shader<api::ShaderType::GeometryShader>;
template class Shader<api::ShaderType::ComputeShader>;
template class Shader<api::ShaderType::TessControlShader>;
template class Shader<api::ShaderType::TessEvaluationShader>;
} // namespace gl
