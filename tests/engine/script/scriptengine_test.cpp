#include "core/quoted.h"
#include "engine/script/gameflow.h"
#include "engine/script/scriptengine.h"
#include "scriptfixture.h"
#include "support/logcapture.h"

#include <cstdlib>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

using engine::script::ScriptEngine;
using scripttest::MinimalGameflowScript;
using scripttest::TempDir;
namespace py = pybind11;
using boost::log::trivial::fatal;

namespace
{
std::string scriptValue(const char* name)
{
  return py::str(py::globals()[name]);
}
} // namespace

TEST(ScriptEngine, RunsInitAndHandsOutTheGameflow)
{
  TempDir dir;
  dir.write("helper.py", "ROOT = 'zorvanek'\n");
  dir.write("__init__.py", R"(
import qe.engine.objects
import qe.engine as e
import helper
gameflow = e.Gameflow(object_infos={}, tracks={}, level_sequence=[], title_menu=None,
                      title_menu_backdrop="title.png", vesk_home=[], early_boot=[], cheats={},
                      asset_root=helper.ROOT)
script_file = __file__
)");

  const ScriptEngine engine{dir.path()};
  const auto gameflow = ScriptEngine::getGameflow();
  EXPECT_EQ(gameflow->getAssetRoot(), "zorvanek");
  EXPECT_EQ(gameflow->getTitleMenuBackdrop(), "title.png");
  EXPECT_EQ(ScriptEngine::getGameflow().get(), gameflow.get());
  EXPECT_EQ(scriptValue("script_file"), (dir.path() / "__init__.py").string());
}

TEST(ScriptEngine, FailedLoadLogsTheCauseAndThrows)
{
  struct Case
  {
    const char* name;
    std::optional<std::string> script; // nullopt: no __init__.py at all, or the link below
    std::vector<std::string> fatalPrefixes;
    // what the player reads, after "The game flow <folder> cannot start: "; <script> stands for the script's path
    std::string reason;
    // where __init__.py links to; none: no link
    const char* linkTo = nullptr;
  };
  const Case cases[] = {
    {"missing file", std::nullopt,
      {"Could not find required file ", "Failed to load __init__.py: required file not found"},
      "its script <script> cannot be read (required file not found)"},
    {"raising script", "x = 1 / 0\n", {"Failed to load __init__.py: ZeroDivisionError: division by zero"},
      "its script <script> failed (ZeroDivisionError: division by zero)"},
    {"syntax error", "def (:\n", {"Failed to load __init__.py: SyntaxError"}, ""},
    {"bad constructor argument", "import qe.engine as e\ne.TrackInfo([], 0, False)\n",
      {"Failed to load __init__.py: ValueError: paths is empty"},
      "its script <script> failed (ValueError: paths is empty)"},
    // a RuntimeError is the game flow's message to the player: its text alone
    {"game flow's own message", "raise RuntimeError('Import the game data first')\n",
      {"Failed to load __init__.py: RuntimeError: Import the game data first"}, "Import the game data first"},
    // a script the system refuses to read (for the administrator too), told by the system's reason
    {"unreadable file", std::nullopt, {"Failed to load __init__.py: Cannot read "},
      "its script <script> cannot be read: Input/output error", "/proc/self/mem"},
    // a line break of the script's text never breaks the line it is told in
    {"message of two lines", "raise RuntimeError('Import\\nfirst')\n",
      {"Failed to load __init__.py: RuntimeError: Import"}, "Import\\x0Afirst"},
  };

  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if(c.script.has_value())
      dir.write("__init__.py", *c.script);
    if(c.linkTo != nullptr)
      std::filesystem::create_symlink(c.linkTo, dir.path() / "__init__.py");

    testsupport::LogCapture log;
    try
    {
      ScriptEngine engine{dir.path()};
      FAIL() << "no exception";
    }
    catch(const std::runtime_error& e)
    {
      const auto prefix = "The game flow " + core::quoted(dir.path().filename()) + " cannot start: ";
      auto reason = c.reason;
      if(const auto at = reason.find("<script>"); at != std::string::npos)
        reason.replace(at, 8, core::quoted(dir.path() / "__init__.py"));
      if(reason.empty())
        EXPECT_EQ(std::string{e.what()}.rfind(prefix + "its script ", 0), 0u) << e.what();
      else
        EXPECT_EQ(std::string{e.what()}, prefix + reason);
    }
    const auto messages = log.messages(fatal);
    ASSERT_EQ(messages.size(), c.fatalPrefixes.size());
    for(size_t i = 0; i < messages.size(); ++i)
      EXPECT_EQ(messages[i].rfind(c.fatalPrefixes[i], 0), 0u) << messages[i];
  }

  // The failed starts finalised their interpreters: a new one starts normally.
  TempDir dir;
  dir.write("__init__.py", MinimalGameflowScript);
  const ScriptEngine engine{dir.path()};
  EXPECT_EQ(ScriptEngine::getGameflow()->getAssetRoot(), "");
}

// A game flow in a folder named by an older system, with a byte that is no UTF-8 (Latin-1 "e acute"): its script and
// modules run, the paths it makes from its own file name the files they name, and an error in a module of the folder,
// whose trace names it, is told.
TEST(ScriptEngine, AGameflowInAFolderNamedWithAByteThatIsNoUtf8RunsAndTellsItsErrors)
{
  TempDir dir;
  const auto folder = dir.path() / "h\xe9";
  dir.write(folder.filename() / "__init__.py", R"(
import os
import qe.engine as e
import helper
gameflow = e.Gameflow(object_infos={}, tracks={}, level_sequence=[], title_menu=None,
                      title_menu_backdrop=os.path.join(os.path.dirname(__file__), "title.png"), vesk_home=[],
                      early_boot=[e.SplashScreen(path=os.path.join(os.path.dirname(__file__), "splash.png"),
                                                 duration_seconds=1, fade_in_duration_seconds=0,
                                                 fade_out_duration_seconds=0)],
                      cheats={}, asset_root=helper.ROOT)
)");
  dir.write(folder.filename() / "helper.py", "ROOT = 'zorvanek'\n");
  {
    const ScriptEngine engine{folder};
    const auto gameflow = ScriptEngine::getGameflow();
    EXPECT_EQ(gameflow->getAssetRoot(), "zorvanek");
    EXPECT_EQ(gameflow->getTitleMenuBackdrop(), (folder / "title.png").string());
  }

  dir.write(folder.filename() / "helper.py", "x = 1 / 0\n");
  testsupport::LogCapture log;
  try
  {
    const ScriptEngine engine{folder};
    ADD_FAILURE() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_NE(std::string{e.what()}.find("failed (ZeroDivisionError: division by zero)"), std::string::npos)
      << e.what();
  }
  const auto messages = log.messages(fatal);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages.front().rfind("Failed to load __init__.py: ZeroDivisionError: division by zero", 0), 0u)
    << messages.front();
}

TEST(ScriptEngine, AGameflowThatCannotStartIsNamedAsTheLauncherListsIt)
{
  struct Case
  {
    const char* name;
    std::string meta;
    std::optional<std::string> named; // none: by its folder
  };
  const Case cases[] = {
    {"title", "meta:\n  title: \"Zorvanek Gold\"\n  author: A\n  urls: []\n  downloadSoundtrack: 0\n",
      "\"Zorvanek Gold\""},
    // metadata the launcher cannot read either, and a game flow without a title
    {"unreadable metadata", "meta:\n  title: T\n", std::nullopt},
    {"no title", "meta:\n  title: \"\"\n  author: A\n  urls: []\n  downloadSoundtrack: 0\n", std::nullopt},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("meta.yml", c.meta);
    dir.write("__init__.py", "raise RuntimeError('Import the game data first')\n");
    const auto named = c.named.value_or(core::quoted(dir.path().filename()));
    try
    {
      ScriptEngine engine{dir.path()};
      FAIL() << "no exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(std::string{e.what()}, "The game flow " + named + " cannot start: Import the game data first");
    }
  }
}

TEST(ScriptEngine, GameflowGlobalMustHoldAGameflow)
{
  struct Case
  {
    const char* script;
    const char* error; // expected text at the start of the exception, nullptr for a contract violation
  };
  const Case cases[] = {
    {"x = 1\n", "KeyError: 'gameflow'"},
    {"gameflow = 5\n", "Unable to cast"},
    {"gameflow = None\n", nullptr},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.script);
    TempDir dir;
    dir.write("__init__.py", c.script);
    const ScriptEngine engine{dir.path()};
    if(c.error == nullptr)
    {
      EXPECT_THROW(std::ignore = ScriptEngine::getGameflow(), gsl_lite::fail_fast);
      continue;
    }
    try
    {
      std::ignore = ScriptEngine::getGameflow();
      FAIL() << "no exception";
    }
    catch(const std::exception& e)
    {
      EXPECT_EQ(std::string{e.what()}.rfind(c.error, 0), 0u) << e.what();
    }
  }
}

TEST(ScriptEngine, OnlyOneAtATimeAndRestartable)
{
  TempDir first;
  first.write("__init__.py", std::string{MinimalGameflowScript} + "import qe\nqe.marker = 1\n");
  {
    const ScriptEngine engine{first.path()};
    try
    {
      ScriptEngine second{first.path()};
      FAIL() << "no exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_STREQ(e.what(), "The interpreter is already running");
    }
    EXPECT_EQ(ScriptEngine::getGameflow()->getAssetRoot(), "");
  }

  // A fresh interpreter with a fresh module "qe": the marker of the first run is gone.
  TempDir again;
  again.write("__init__.py", MinimalGameflowScript);
  const ScriptEngine engine{again.path()};
  EXPECT_EQ(ScriptEngine::getGameflow()->getAssetRoot(), "");
  EXPECT_FALSE(py::hasattr(py::module_::import("qe"), "marker"));
}

TEST(ScriptEngine, ModulesOutsideTheGameflowFolderDoNotShadowItsOwn)
{
  // A stray module in the folder the program is started from, and one in a
  // folder named by PYTHONPATH, must not replace the game flow's module.
  TempDir cwd;
  cwd.write("helper.py", "ORIGIN = 'current directory'\n");
  TempDir envPath;
  envPath.write("helper.py", "ORIGIN = 'PYTHONPATH'\n");
  TempDir gameflowDir;
  gameflowDir.write("helper.py", "ORIGIN = 'game flow'\n");
  gameflowDir.write("__init__.py", std::string{MinimalGameflowScript} + R"(
import helper, sys
origin = helper.ORIGIN
cwd_on_path = '' in sys.path or '.' in sys.path
)");

  const scripttest::CurrentDirectory inCwd{cwd.path()};
  ASSERT_EQ(setenv("PYTHONPATH", envPath.path().c_str(), 1), 0);
  const ScriptEngine engine{gameflowDir.path()};
  EXPECT_EQ(std::getenv("PYTHONPATH"), nullptr);
  EXPECT_EQ(scriptValue("origin"), "game flow");
  EXPECT_EQ(scriptValue("cwd_on_path"), "False");
  const auto path = py::module_::import("sys").attr("path").cast<std::vector<std::string>>();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), gameflowDir.path().string());
}
