// Test helpers that change process-wide state and put it back: a temporary
// folder, the working directory and environment variables.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace testsupport
{
// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object ends.
class TemporaryFolder
{
public:
  TemporaryFolder()
  {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    do
      m_path = base / ("queltengine-test-" + std::to_string(random()));
    while(!std::filesystem::create_directory(m_path));
  }
  ~TemporaryFolder()
  {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const
  {
    return m_path;
  }

private:
  std::filesystem::path m_path;
};

// Changes the working directory for the object's lifetime.
class ScopedWorkingDirectory
{
public:
  explicit ScopedWorkingDirectory(const std::filesystem::path& path) : m_previous{std::filesystem::current_path()}
  {
    std::filesystem::current_path(path);
  }
  ~ScopedWorkingDirectory()
  {
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
  }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
  std::filesystem::path m_previous;
};

// Sets (or, with nullopt, unsets) an environment variable for the object's
// lifetime.
class ScopedEnvironmentVariable
{
public:
  ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value) : m_name{std::move(name)}
  {
    if(const char* previous = std::getenv(m_name.c_str()))
      m_previous = previous;
    set(value);
  }
  ~ScopedEnvironmentVariable()
  {
    set(m_previous);
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
  void set(const std::optional<std::string>& value) const
  {
    if(value.has_value())
      ::setenv(m_name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
  }

  std::string m_name;
  std::optional<std::string> m_previous;
};

inline void writeTextFile(const std::filesystem::path& path, const std::string& text)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream{path, std::ios::binary} << text;
}

inline std::string readTextFile(const std::filesystem::path& path)
{
  std::ifstream file{path, std::ios::binary};
  return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}
} // namespace testsupport
