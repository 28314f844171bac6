/*
 * Sets up a script engine for tests in a scratch folder, either from a generated game flow script
 * or from a shipped game flow with imported data laid out beside it. The generated script fills
 * object_infos with CountingObjectInfo objects that count their customize calls, and builds a
 * Gameflow from them with every other part empty. customizeCalls reads those counters back through
 * pybind11. getGameflow and getObjectInfo reach the game flow through the static
 * ScriptEngine::getGameflow, not through m_engine.
 */
#include "gameflow.h"

#include "engine/items_qx1.h"
#include "engine/script/gameflow.h"
#include "engine/script/scriptengine.h"

#include <fstream>
#include <pybind11/embed.h>
#include <sstream>
#include <stdexcept>

namespace testsupport::testworld
{
namespace
{
constexpr const char* ScriptHead = R"(import qe.engine as e


class CountingObjectInfo(e.ObjectInfo):
    def __init__(self, **attributes):
        super().__init__()
        self.customize_calls = 0
        for name, value in attributes.items():
            setattr(self, name, value)

    def customize(self, obj):
        self.customize_calls += 1


object_infos = {
)";

constexpr const char* ScriptTail = R"(}

gameflow = e.Gameflow(object_infos=object_infos, tracks={}, level_sequence=[], title_menu=None,
                      title_menu_backdrop="", vesk_home=[], early_boot=[], cheats={}, asset_root="")
)";

// Attribute values are pasted in as Python source, so a string value needs its own quotes.
// Example: type 5 with x = 1 gives the entry e.QX1ItemId(5): CountingObjectInfo(x=1, ), where the
// trailing comma is valid Python.
std::string script(const std::vector<ScriptObjectInfo>& infos, const std::string& extra)
{
  std::ostringstream text;
  text << ScriptHead;
  for(const auto& info : infos)
  {
    text << "    e.QX1ItemId(" << info.type << "): CountingObjectInfo(";
    for(const auto& [name, value] : info.attributes)
      text << name << "=" << value << ", ";
    text << "),\n";
  }
  // extra comes after the gameflow assignment, so it can refer to both object_infos and gameflow.
  text << ScriptTail << extra << "\n";
  return text.str();
}

} // namespace

TestGameflow::TestGameflow(const std::vector<ScriptObjectInfo>& objectInfos, const std::string& extraScript)
{
  {
    // The block closes the stream, flushing the script, before the engine is made from the folder.
    std::ofstream out{m_folder.path() / "__init__.py", std::ios::binary};
    out << script(objectInfos, extraScript);
    if(!out)
      throw std::runtime_error{"cannot write the game flow script"};
  }
  m_engine = std::make_unique<engine::script::ScriptEngine>(m_folder.path());
}

TestGameflow::TestGameflow(const std::filesystem::path& shippedGameflowFolder, const ImportedData& importedData)
{
  for(const auto& [path, bytes] : importedData)
  {
    const auto file = m_folder.path() / "data" / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out{file, std::ios::binary};
    out << bytes;
    if(!out)
      throw std::runtime_error{"cannot write " + file.string()};
  }
  // Makes the data folder even when importedData is empty.
  std::filesystem::create_directories(m_folder.path() / "data");
  // userData lives until the constructor ends, so the engine is made while it is in effect.
  const testsupport::ScopedWorkingDirectory userData{m_folder.path()};
  m_engine = std::make_unique<engine::script::ScriptEngine>(shippedGameflowFolder);
}

TestGameflow::~TestGameflow() = default;

engine::script::Gameflow& TestGameflow::getGameflow() const
{
  return *engine::script::ScriptEngine::getGameflow();
}

const std::shared_ptr<engine::script::ObjectInfo>& TestGameflow::getObjectInfo(uint16_t type) const
{
  return getGameflow().getObjectInfos().at(static_cast<engine::QX1ItemId>(type));
}

int TestGameflow::customizeCalls(uint16_t type) const
{
  namespace py = pybind11;
  // The counters are read from object_infos in the __main__ module; the key is built as a
  // QX1ItemId so that it matches the script's dictionary keys.
  const auto infos = py::module_::import("__main__").attr("object_infos");
  const auto id = py::module_::import("qe.engine").attr("QX1ItemId")(type);
  return infos[id].attr("customize_calls").cast<int>();
}
} // namespace testsupport::testworld
