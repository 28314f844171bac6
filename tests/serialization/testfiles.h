// Temporary folders and file text for the serialization tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace serializationtest
{
// A fresh folder under the system's temporary folder, removed with its content.
class TempDir
{
public:
  TempDir()
  {
    // with the process id: several runs of the suite may share the temporary folder
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_path = std::filesystem::temp_directory_path() / (std::string{"qe-serialization-"} + info->test_suite_name() +
                                                       "-" + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TempDir()
  {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const
  {
    return m_path;
  }
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const
  {
    return m_path / name;
  }

private:
  std::filesystem::path m_path;
};

inline std::string readText(const std::filesystem::path& path)
{
  std::ifstream in{path, std::ios::binary};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
  std::ofstream out{path, std::ios::binary};
  out << text;
}
} // namespace serializationtest
