// Shader folders for render tests: a temporary folder filled with the files a test writes, removed
// with the object, and the engine's own shader folder.
#pragma once

#include "support/buildpaths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace rendertest
{
// The engine data folder's "shaders".
inline std::filesystem::path engineShaderFolder()
{
  return testsupport::buildPath("QE_SHADER_DIR");
}

class TempShaderFolder
{
public:
  TempShaderFolder()
      : m_path{std::filesystem::temp_directory_path() /
               ("qe-shaders-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter()++))}
  {
    std::filesystem::create_directories(m_path);
  }
  ~TempShaderFolder()
  {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempShaderFolder(const TempShaderFolder&) = delete;
  TempShaderFolder& operator=(const TempShaderFolder&) = delete;

  void write(const std::string& name, const std::string& text) const
  {
    std::ofstream out{m_path / name, std::ios::binary};
    out << text;
    ASSERT_TRUE(out.good()) << name;
  }

  [[nodiscard]] const std::filesystem::path& path() const noexcept
  {
    return m_path;
  }

private:
  static int& counter()
  {
    static int value = 0;
    return value;
  }

  std::filesystem::path m_path;
};

// A vertex stage that passes the quad through and a fragment stage that writes a constant colour.
inline constexpr const char* PassThroughVertex = R"(
in vec2 a_position;
in vec2 a_texCoord;
IN_OUT vec2 v_texCoord;
void main() { v_texCoord = a_texCoord; gl_Position = vec4(a_position, 0.0, 1.0); }
)";

inline constexpr const char* WhiteFragment = R"(
IN_OUT vec2 v_texCoord;
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(1.0); }
)";
} // namespace rendertest
