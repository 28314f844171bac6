// The embedded Python interpreter that runs a game flow's script for one engine run.
#pragma once

#include "engine/engine.h"

#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <memory>

namespace engine::script
{
class Gameflow;

// Runs a game flow's "__init__.py" and hands out the game flow that the script
// stores in its global "gameflow". The interpreter lives exactly as long as
// this object, so it must outlive every world, item and object holding script
// values. Only one can exist at a time; a new one may start after the previous
// one is destroyed. Main thread only: it holds the interpreter lock throughout.
class ScriptEngine final : public engine::GameflowScript
{
public:
  // Starts the interpreter, appends the absolute `gameflowDir` to the module
  // search path and runs gameflowDir/"__init__.py" in the main module.
  // Throws std::runtime_error "The interpreter is already running" while
  // another instance exists, and "The game flow "<title>" cannot start: ..."
  // (a RuntimeError's own text, else script and error) when it fails: the
  // title the launcher lists, from the folder's "meta.yml", or the folder's
  // name when that cannot be read.
  explicit ScriptEngine(const std::filesystem::path& gameflowDir);
  ~ScriptEngine() override;
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // The running script's game flow; owned by the interpreter and valid while
  // the script's global keeps it. Looked up on every call. A missing global
  // or one of another type throws; None is a contract violation.
  [[nodiscard]] static gsl_lite::not_null<Gameflow*> getGameflow();

  // The game flow's asset root and missing files, for the engine.
  [[nodiscard]] std::string getAssetRoot() const override;
  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(
    const std::filesystem::path& assetDir) const override;
  [[nodiscard]] const SoundtrackList& getSoundtracks() const override;
  [[nodiscard]] std::vector<std::optional<std::unordered_map<std::string, std::string>>>
    getLevelSequenceTitles() const override;
  [[nodiscard]] std::map<std::filesystem::path, std::unordered_map<std::string, std::string>> getLevelTitles()
    const override;
  [[nodiscard]] core::Health getObjectHitPoints(core::TypeId type) const override;
  [[nodiscard]] ai::CreatureTraits getCreatureTraits(core::TypeId type) const override;
  void customizeObject(core::TypeId type, const std::shared_ptr<objects::Object>& object) const override;

private:
  struct Interpreter;
  std::unique_ptr<Interpreter> m_interpreter;
};
} // namespace engine::script
