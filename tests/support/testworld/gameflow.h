// A game flow for tests: a tiny "__init__.py" written into a temporary folder
// and run by the real script engine, with the object infos a test names.
// Every info is an instance of the script class CountingObjectInfo, which
// counts the customize calls the object factories make. Or a game flow the
// program ships, run on game data laid out in a temporary user-data folder.
#pragma once

#include "engine/script/objectinfo.h"
#include "shared/scopedenvironment.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine::script
{
class Gameflow;
class ScriptEngine;
} // namespace engine::script

namespace testsupport::testworld
{
// One object info: the item type and attributes set on it, each a Python
// expression by its script name ("hit_points": "500", "ai_agent": "True").
struct ScriptObjectInfo
{
  uint16_t type = 0;
  std::map<std::string, std::string> attributes;
};

// Imported game data: each file's path below <user-data folder>/"data" and
// its bytes.
using ImportedData = std::vector<std::pair<std::filesystem::path, std::string>>;

// While it lives, the interpreter runs (one script engine at a time).
class TestGameflow final
{
public:
  // extraScript is appended to "__init__.py" after the game flow is made.
  explicit TestGameflow(const std::vector<ScriptObjectInfo>& objectInfos, const std::string& extraScript = {});
  // The shipped game flow of the folder (<engine data>/"gameflows"/<id>),
  // its own "__init__.py" run as the engine runs it, on the data imported into
  // this object's folder, its user-data folder: the files are written below
  // its "data" folder, and the script runs with the working directory there,
  // where it takes them for the portable user data. customizeCalls does not
  // apply to its infos.
  TestGameflow(const std::filesystem::path& shippedGameflowFolder, const ImportedData& importedData);
  ~TestGameflow();
  TestGameflow(const TestGameflow&) = delete;
  TestGameflow& operator=(const TestGameflow&) = delete;

  // The script's folder; of a shipped game flow, its user-data folder.
  [[nodiscard]] const std::filesystem::path& getFolder() const noexcept
  {
    return m_folder.path();
  }
  [[nodiscard]] engine::script::Gameflow& getGameflow() const;
  // The script engine running it, for what the engine asks of the game flow.
  [[nodiscard]] const engine::script::ScriptEngine& getScriptEngine() const noexcept
  {
    return *m_engine;
  }
  // The info of the item type in the game flow; throws std::out_of_range
  // for a type without one.
  [[nodiscard]] const std::shared_ptr<engine::script::ObjectInfo>& getObjectInfo(uint16_t type) const;
  // How often the info's customize ran.
  [[nodiscard]] int customizeCalls(uint16_t type) const;

private:
  // the folder outlives the interpreter that reads from it
  TemporaryFolder m_folder;
  std::unique_ptr<engine::script::ScriptEngine> m_engine;
};

// An object info without a script whose customize only counts its calls.
class CountingObjectInfo final : public engine::script::ObjectInfo
{
public:
  void customize(std::shared_ptr<engine::objects::Object> /*object*/) override
  {
    ++customizeCalls;
  }

  int customizeCalls = 0;
};
} // namespace testsupport::testworld
