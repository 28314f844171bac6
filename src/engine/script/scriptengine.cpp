#include "scriptengine.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"
#include "gameflow.h"
#include "level.h"
#include "objectinfo.h"
#include "qemodule.h"
#include "shared/gameflowmeta.h"
#include "util/helpers.h"

#include <boost/throw_exception.hpp>
#include <cstdlib>
#include <pybind11/embed.h>
#include <stdexcept>
#include <string>
#include <tuple>

namespace py = pybind11;

namespace engine::script
{
namespace
{
// Registered before main so that the module is in the table before any
// interpreter starts; the constructor below checks again, which also keeps
// this translation unit (and so this initialiser) in every program that
// starts a script engine.
const bool qeModuleRegistered = []
{
  registerQeModule();
  return true;
}();

// The game flow as the launcher lists it: its title from its metadata, quoted; the folder name when the metadata
// cannot be read.
std::string gameflowName(const std::filesystem::path& gameflowDir)
{
  try
  {
    if(const auto meta = launcher::readGameflowMeta(gameflowDir / launcher::GameflowMetaFileName); !meta.title.empty())
      return core::quotedValue(meta.title);
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(info) << "The game flow is named by its folder: " << e.what();
  }
  return core::quoted(gameflowDir.filename());
}

// The object as str() writes it, as UTF-8 with what is no UTF-8 escaped (a file name of bytes that are no text, which
// Python keeps as lone surrogates): a plain cast to std::string throws on those.
std::string pythonText(py::handle object)
{
  return py::str(object).attr("encode")("utf-8", "backslashreplace").cast<std::string>();
}

// The error's type and text, then its trace as Python prints it, for the log; never throws.
// error_already_set::what() would end the program on a file name in the trace that is no UTF-8.
std::string logText(const py::error_already_set& error)
{
  try
  {
    auto text = pythonText(error.type().attr("__name__")) + ": " + pythonText(error.value());
    if(error.trace())
      text +=
        "\n" + pythonText(py::str{}.attr("join")(py::module_::import("traceback").attr("format_tb")(error.trace())));
    return text;
  }
  catch(const std::exception&)
  {
    return "(the Python error cannot be described)";
  }
}

// What the player reads of a script's error: a RuntimeError is how a game flow tells the player what to do, so its
// text alone; any other error is a fault of the script, named with its type and the script's file. The script's
// texts are shown as printable shows them: one line each.
std::string describeScriptError(const py::error_already_set& error, const std::filesystem::path& script)
{
  try
  {
    const auto text = core::printable(pythonText(error.value()), core::MaxQuotedPathBytes);
    if(error.matches(PyExc_RuntimeError))
      return text;
    const auto type = core::printable(pythonText(error.type().attr("__name__")), core::MaxQuotedValueBytes);
    return "its script " + core::quoted(script) + " failed (" + type + ": " + text + ")";
  }
  catch(const std::exception&)
  {
    return "its script " + core::quoted(script) + " failed";
  }
}

// The path as Python names files: its bytes decoded as the file system's, those that are no text kept as escapes
// (os.fsdecode), so that the name opens the same file. A path passed as text would refuse bytes that are no UTF-8.
py::object pythonFileName(const std::filesystem::path& path)
{
  return py::module_::import("os").attr("fsdecode")(py::bytes{path.native()});
}
} // namespace

// File names and text reach Python as UTF-8 whatever the process's locale: a level file that an archive named in
// UTF-8 keeps its name under the C locale of a service, where Python would otherwise take names as ASCII and hand
// out the others as escapes that no text parameter of the engine takes. Bytes that are no UTF-8 stay escapes.
void preInitializeInUtf8()
{
  PyPreConfig config;
  PyPreConfig_InitIsolatedConfig(&config);
  config.utf8_mode = 1;
  const auto status = Py_PreInitialize(&config);
  if(PyStatus_Exception(status) != 0)
    BOOST_THROW_EXCEPTION(std::runtime_error{std::string{"Python cannot be set up: "}
                                             + (status.err_msg != nullptr ? status.err_msg : "unknown failure")});
}

struct ScriptEngine::Interpreter
{
  // made before the interpreter below starts
  struct Utf8Mode
  {
    Utf8Mode()
    {
      preInitializeInUtf8();
    }
  } utf8Mode;
  // No program directory on the module search path: with an empty argument
  // vector that entry would be the current directory, where any Python file
  // could replace a module of the game flow.
  py::scoped_interpreter guard{true, 0, nullptr, false};
};

ScriptEngine::ScriptEngine(const std::filesystem::path& gameflowDir)
{
  gsl_Assert(unsetenv("PYTHONHOME") == 0);
  gsl_Assert(unsetenv("PYTHONPATH") == 0);

  gsl_Assert(qeModuleRegistered);
  if(!Py_IsInitialized())
    registerQeModule();

  m_interpreter = std::make_unique<Interpreter>();

  try
  {
    py::module_::import("sys").attr("path").attr("append")(pythonFileName(std::filesystem::absolute(gameflowDir)));
  }
  catch(const py::error_already_set& e)
  {
    // A Python error must not outlive the interpreter, which ends while this constructor unwinds.
    BOOST_THROW_EXCEPTION(std::runtime_error{logText(e)});
  }

  const auto initPy = gameflowDir / "__init__.py";
  // named only on the way out: the launcher shows it
  const auto cannotStart = [&gameflowDir]()
  {
    return "The game flow " + gameflowName(gameflowDir) + " cannot start: ";
  };
  try
  {
    auto scope = py::globals();
    const auto script = util::ensureFileExists(initPy);
    // a script the system refuses to read is told by the system's reason, before Python reads it
    std::ignore = core::readRegularFile(script, core::Links::Followed, 0);
    // read and compiled under the name Python gives the file's bytes, also bytes that are no UTF-8 (a folder named
    // by an older system), which a name passed as text would refuse
    const auto fileName = pythonFileName(script);
    if(!scope.contains("__file__"))
      scope["__file__"] = fileName;
    const auto builtins = py::module_::import("builtins");
    const py::object source = py::module_::import("io").attr("open_code")(fileName).attr("read")();
    builtins.attr("exec")(builtins.attr("compile")(source, fileName, "exec"), scope, scope);
  }
  catch(const py::error_already_set& e)
  {
    BOOST_LOG_TRIVIAL(fatal) << "Failed to load __init__.py: " << logText(e);
    BOOST_THROW_EXCEPTION(std::runtime_error{cannotStart() + describeScriptError(e, initPy)});
  }
  catch(const core::FileError& e)
  {
    BOOST_LOG_TRIVIAL(fatal) << "Failed to load __init__.py: " << e.what();
    BOOST_THROW_EXCEPTION(
      std::runtime_error{cannotStart() + "its script " + core::quoted(initPy) + " cannot be read: " + e.reason()});
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(fatal) << "Failed to load __init__.py: " << e.what();
    BOOST_THROW_EXCEPTION(
      std::runtime_error{cannotStart() + "its script " + core::quoted(initPy) + " cannot be read (" + e.what() + ")"});
  }
}

ScriptEngine::~ScriptEngine() = default;

gsl_lite::not_null<Gameflow*> ScriptEngine::getGameflow()
{
  const py::object gameflow = py::globals()["gameflow"];
  // None is no game flow, whether or not the script ever imported the module.
  return gameflow.is_none() ? nullptr : gameflow.cast<Gameflow*>();
}
} // namespace engine::script

namespace engine::script
{
std::string ScriptEngine::getAssetRoot() const
{
  return getGameflow()->getAssetRoot();
}

std::vector<std::filesystem::path> ScriptEngine::getMissingFiles(const std::filesystem::path& assetDir) const
{
  return getGameflow()->getMissingFiles(assetDir);
}

std::vector<std::optional<std::unordered_map<std::string, std::string>>> ScriptEngine::getLevelSequenceTitles() const
{
  std::vector<std::optional<std::unordered_map<std::string, std::string>>> titles;
  for(const auto& item : getGameflow()->getLevelSequence())
  {
    if(const auto* level = dynamic_cast<const Level*>(item.get()); level != nullptr)
      titles.emplace_back(level->getTitles());
    else
      titles.emplace_back(std::nullopt);
  }
  return titles;
}

std::map<std::filesystem::path, std::unordered_map<std::string, std::string>> ScriptEngine::getLevelTitles() const
{
  return getGameflow()->getLevelTitles();
}

const SoundtrackList& ScriptEngine::getSoundtracks() const
{
  return *getGameflow();
}

namespace
{
const std::shared_ptr<ObjectInfo>& findObjectInfo(const Gameflow& gameflow, core::TypeId type)
{
  const auto& infos = gameflow.getObjectInfos();
  const auto it = infos.find(static_cast<QX1ItemId>(type.get()));
  if(it == infos.end())
    BOOST_THROW_EXCEPTION(std::out_of_range{"invalid map<K, T> key"});
  return it->second;
}
} // namespace

core::Health ScriptEngine::getObjectHitPoints(core::TypeId type) const
{
  return core::Health{findObjectInfo(*getGameflow(), type)->hitPoints};
}

ai::CreatureTraits ScriptEngine::getCreatureTraits(core::TypeId type) const
{
  const auto& info = *findObjectInfo(*getGameflow(), type);
  return ai::CreatureTraits{core::Length{info.radius}, core::Health{info.hitPoints}, core::Length{info.pivotLength},
    info.targetUpdateChance, info.stepLimit, info.dropLimit, info.flyLimit, info.cannotVisitBlocked,
    info.cannotVisitBlockable};
}

void ScriptEngine::customizeObject(core::TypeId type, const std::shared_ptr<objects::Object>& object) const
{
  findObjectInfo(*getGameflow(), type)->customize(object);
}
} // namespace engine::script
