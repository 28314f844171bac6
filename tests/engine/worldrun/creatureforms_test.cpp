// The game flow's object infos of both forms of a crocodile or rat: a form's info a creature cannot use refuses the
// level when it is built, in the game flow's words, and not when the creature changes into that form in play.
#include "amphibiantesting.h"
#include "core/quoted.h"
#include "engine/gameflowdataerror.h"
#include "engine/objects/aiagent.h"
#include "engine/savegame.h"
#include "engine/script/scriptengine.h"
#include "support/testworld/gameflow.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace worldtest
{
namespace
{
using namespace core::literals;
using testsupport::testworld::ScriptObjectInfo;
using testsupport::testworld::TestGameflow;

// A creature placed in one element, and where it meets the other.
struct FormChange
{
  const char* name;
  uint16_t placed;
  std::size_t room;
  uint16_t otherForm;
  const char* otherName;
  std::size_t otherRoom;
  int otherDx;
};

const FormChange FormChanges[] = {
  {"CrocodileOnLand", CrocodileOnLandType, Hall, CrocodileInWaterType, "CrocodileInWater", Pool, 3},
  {"CrocodileInWater", CrocodileInWaterType, Pool, CrocodileOnLandType, "CrocodileOnLand", Hall, 4},
  {"RatOnLand", RatOnLandType, Hall, RatInWaterType, "RatInWater", Pool, 3},
  {"RatInWater", RatInWaterType, Pool, RatOnLandType, "RatOnLand", Hall, 5},
};

class CreatureFormsTest : public AmphibianTest
{
protected:
  // The game flow's object infos of the player and of every form, the other form's radius as given (none: the other
  // form has no info); the world reads the creatures' traits from it.
  void useGameflow(uint16_t otherForm, std::optional<int32_t> otherRadius)
  {
    world.reset();
    standIn->objectInfos = nullptr;
    m_gameflow.reset();
    std::vector<ScriptObjectInfo> infos{{0, {{"hit_points", "1000"}}}};
    for(const uint16_t form : {CrocodileOnLandType, CrocodileInWaterType, RatOnLandType, RatInWaterType})
      if(form != otherForm || otherRadius.has_value())
        infos.push_back({form, {{"ai_agent", "True"}, {"hit_points", "20"}, {"pivot_length", "200"},
                                 {"radius", std::to_string(form == otherForm ? *otherRadius : 256)}}});
    m_gameflow = std::make_unique<TestGameflow>(infos);
    standIn->objectInfos = &m_gameflow->getScriptEngine();
  }

private:
  // outlives the worlds, which the fixture's tear-down destroys
  std::unique_ptr<TestGameflow> m_gameflow;
};
} // namespace

// Placed in one element, the creature reads its other form's info only when it enters the other: a radius there that
// movement cannot use, or no info at all, refuses the level at its start, also when a savegame is to bring the
// objects, naming the type, the game flow and the level file, as the game flow's fault; the radii at the ends of the
// range play through the change of form.
TEST_F(CreatureFormsTest, AnOtherFormsInfoACreatureCannotUseRefusesTheLevelAtItsStartInTheGameflowsWords)
{
  for(const auto& c : FormChanges)
  {
    SCOPED_TRACE(c.name);
    const auto level = amphibianLevel({0, Hall, 2, 2}, {{c.placed, c.room, 4, 3}});
    for(const auto radius : {std::optional{-1}, std::optional{512}, std::optional<int32_t>{}})
    {
      for(const bool fromSave : {false, true})
      {
        SCOPED_TRACE((radius.has_value() ? std::to_string(*radius) : "no info") + (fromSave ? " from a savegame" : ""));
        useGameflow(c.otherForm, radius);
        auto file = load(level);
        const auto path = core::quoted(file->m_filename);
        try
        {
          (void)build(std::move(file), fromSave);
          ADD_FAILURE() << "the level was built";
        }
        catch(const engine::GameflowDataError& e)
        {
          const auto info = "object info of type " + std::to_string(c.otherForm) + " " + c.otherName;
          const auto taken = "; a creature of the level file " + path + " takes that type";
          EXPECT_EQ(std::string{e.what()}, radius.has_value()
                                             ? "The " + info + " in game flow qx1 gives the collision radius " +
                                                 std::to_string(*radius) + ", but a creature needs 0 to 511" + taken
                                             : "The game flow qx1 has no " + info + taken);
        }
      }
    }

    for(const auto radius : {0, 511})
    {
      SCOPED_TRACE(radius);
      useGameflow(c.otherForm, radius);
      auto& w = build(level);
      // held across the tick, which may remove objects from the world
      const auto creature = std::dynamic_pointer_cast<engine::objects::AIAgent>(w.getObjectManager().getObject(1));
      ASSERT_NE(creature, nullptr);
      EXPECT_EQ(creature->m_collisionRadius, 256_len);
      // carried into the other element, it takes the other form in the next tick
      const auto& room = w.getRooms().at(c.otherRoom);
      creature->m_state.location.position = {
        room.position.x + core::Length{c.otherDx * 1024 + 512}, 0_len, room.position.z + 2560_len};
      creature->setCurrentRoom(gsl_lite::make_not_null(&room));
      w.gameTick(false);
      EXPECT_EQ(creature->m_state.type.get(), c.otherForm);
      EXPECT_EQ(creature->m_collisionRadius, core::Length{radius});
    }
  }
}

// A saved creature changes only between the forms of the type it was saved as, whose traits the load checks: a saved
// type that is neither fails the load, naming it.
TEST_F(CreatureFormsTest, ASavedCreatureOfATypeThatIsNeitherOfItsFormsFailsTheLoad)
{
  const auto level = amphibianLevel({0, Hall, 2, 2}, {{CrocodileOnLandType, Hall, 4, 3}});
  build(level).save(std::optional<std::size_t>{1});
  const auto path = standIn->getSavegamePath(std::optional<std::size_t>{1});
  const auto good = readText(path);
  const std::regex savedType{"([^@])type: !<id> " + std::to_string(CrocodileOnLandType) + "\n"};
  ASSERT_TRUE(std::regex_search(good, savedType)) << good;

  for(const uint16_t type : {uint16_t{7}, RatInWaterType})
  {
    SCOPED_TRACE(type);
    writeText(path, std::regex_replace(good, savedType, "$1type: !<id> " + std::to_string(type) + "\n"));
    auto& loaded = build(level, Generation::Qx1, true);
    try
    {
      loaded.load(std::optional<std::size_t>{1});
      ADD_FAILURE() << "the savegame loaded";
    }
    catch(const engine::SavegameLoadError& e)
    {
      EXPECT_NE(std::string{e.what()}.find("the type " + std::to_string(type) +
                                           " is neither the type 10 the object was saved as nor its other form"),
        std::string::npos)
        << e.what();
    }
  }
}
} // namespace worldtest
