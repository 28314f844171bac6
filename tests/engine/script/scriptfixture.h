// Temporary folders with game-flow files, and running script snippets in the embedded interpreter.
#pragma once

#include "engine/script/scriptengine.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <pybind11/pybind11.h>
#include <string>

namespace scripttest
{
// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempDir
{
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const noexcept
  {
    return m_path;
  }

  // Writes `content` to path()/relative, creating the folders on the way.
  void write(const std::filesystem::path& relative, const std::string& content = {}) const;

private:
  std::filesystem::path m_path;
};

// Changes the current directory for its lifetime.
class CurrentDirectory
{
public:
  explicit CurrentDirectory(const std::filesystem::path& path);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
  std::filesystem::path m_previous;
};

// A game flow's "__init__.py" that builds a game flow without files.
extern const char* const MinimalGameflowScript;

// A running script engine for a test suite whose cases run snippets.
class ScriptTest
{
public:
  static void start();
  static void stop();

private:
  static std::unique_ptr<TempDir> s_dir;
  static std::unique_ptr<engine::script::ScriptEngine> s_engine;
};

// Runs `code` in a new namespace of its own and returns that namespace.
pybind11::dict runSnippet(const std::string& code);

// The Python error `code` raised, as "TypeName: message", or nullopt when it raised nothing.
std::optional<std::string> snippetError(const std::string& code);
} // namespace scripttest
