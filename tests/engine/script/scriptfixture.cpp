/*
 * Test helpers for the script engine. TempDir gives each test its own folder for game-flow files,
 * and CurrentDirectory switches the working directory for a scope. ScriptTest keeps one engine
 * running for suites that start and stop it themselves. runSnippet and snippetError execute Python
 * code in an empty dict; snippetError turns a raised Python error into text. ScriptTest::start
 * must run before any snippet, because the snippets execute in the interpreter the engine has
 * started.
 */
#include "scriptfixture.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <stdexcept>

namespace scripttest
{
const char* const MinimalGameflowScript = R"(
import qe.engine as e
gameflow = e.Gameflow(object_infos={}, tracks={}, level_sequence=[], title_menu=None, title_menu_backdrop="",
                      vesk_home=[], early_boot=[], cheats={}, asset_root="")
)";

TempDir::TempDir()
{
  // mkdtemp fills in the trailing XXXXXX in place, so the string's own writable buffer is passed,
  // and afterwards it holds the name of the folder that was created.
  auto pattern = (std::filesystem::temp_directory_path() / "qe-script-XXXXXX").string();
  if(mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error{"cannot create a temporary folder"};
  m_path = pattern;
}

TempDir::~TempDir()
{
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(m_path, ec);
}

void TempDir::write(const std::filesystem::path& relative, const std::string& content) const
{
  const auto file = m_path / relative;
  // Creating the parent folders first lets write take nested relative paths, as the tests do with
  // a subfolder and a file name.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out{file, std::ios::binary | std::ios::trunc};
  out << content;
  // The stream state after the insertion catches both a file that could not be opened and a failed
  // write.
  if(!out)
    throw std::runtime_error{"cannot write " + file.string()};
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& path) : m_previous{std::filesystem::current_path()}
{
  std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory()
{
  std::error_code ec;
  // The error_code overload lets the destructor restore the previous directory without throwing.
  std::filesystem::current_path(m_previous, ec);
}

std::unique_ptr<TempDir> ScriptTest::s_dir;
std::unique_ptr<engine::script::ScriptEngine> ScriptTest::s_engine;

void ScriptTest::start()
{
  s_dir = std::make_unique<TempDir>();
  s_dir->write("__init__.py", MinimalGameflowScript);
  s_engine = std::make_unique<engine::script::ScriptEngine>(s_dir->path());
}

void ScriptTest::stop()
{
  // The engine is reset before the folder, because it was started from that folder's path and the
  // folder's removal deletes its script.
  s_engine.reset();
  s_dir.reset();
}

pybind11::dict runSnippet(const std::string& code)
{
  pybind11::dict scope;
  pybind11::exec(code, scope);
  return scope;
}

std::optional<std::string> snippetError(const std::string& code)
{
  try
  {
    runSnippet(code);
    return std::nullopt;
  }
  catch(pybind11::error_already_set& e)
  {
    // Formats the error as "TypeName: message" from the exception's type name and its value.
    return std::string{pybind11::str(e.type().attr("__name__"))} + ": " + std::string{pybind11::str(e.value())};
  }
}
} // namespace scripttest
