// A game flow for tests: a tiny "__init__.py" written into a temporary folder
// and run by the real script engine, with the object infos a test names.
// Every info is an instance of the script class CountingObjectInfo, which
// counts the customize calls the object factories make.
#pragma once

#include "engine/script/objectinfo.h"
#include "shared/scopedenvironment.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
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

// While it lives, the interpreter runs (one script engine at a time).
class TestGameflow final
{
public:
  // extraScript is appended to "__init__.py" after the game flow is made.
  explicit TestGameflow(const std::vector<ScriptObjectInfo>& objectInfos, const std::string& extraScript = {});
  ~TestGameflow();
  TestGameflow(const TestGameflow&) = delete;
  TestGameflow& operator=(const TestGameflow&) = delete;

  [[nodiscard]] const std::filesystem::path& getFolder() const noexcept
  {
    return m_folder.path();
  }
  [[nodiscard]] engine::script::Gameflow& getGameflow() const;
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
