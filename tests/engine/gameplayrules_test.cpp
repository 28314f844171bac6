/*
 * Checks that GameplayRules saves its five flags under the gameplayRules key and loads them back,
 * and that noHits may be absent or null. A missing required key or a non-boolean value must fail
 * the load with a serialization exception and log the member involved.
 */
#include "engine/gameplayrules.h"
#include "serialization/exception.h"
#include "support/logcapture.h"
#include "support/yamltext.h"

#include <gtest/gtest.h>

namespace
{
// Loads the rules from the savegame root key "gameplayRules" of the given map body.
engine::GameplayRules load(const std::string& body)
{
  engine::GameplayRules rules;
  testsupport::loadYaml("gameplayRules:\n" + body, rules, "gameplayRules");
  return rules;
}

TEST(GameplayRules, SavedRulesLoadBack)
{
  const engine::GameplayRules cases[] = {
    {}, {true, false, true, false, true}, {false, true, false, true, false}, {true, true, true, true, true}};
  for(const auto& rules : cases)
  {
    const auto yaml = testsupport::saveYaml(rules, "gameplayRules");
    // One key per flag, written in this order.
    EXPECT_EQ(testsupport::mapKeys(yaml, {"gameplayRules"}),
      (std::vector<std::string>{"pistolsOnly", "noLoads", "noMeds", "noCheats", "noHits"}));
    // Starting from all true means each false in the saved rules proves that field was loaded.
    engine::GameplayRules loaded{true, true, true, true, true};
    testsupport::loadYaml(yaml, loaded, "gameplayRules");
    EXPECT_EQ(loaded, rules) << yaml;
  }
}

TEST(GameplayRules, NoHitsMayBeAbsentOrNull)
{
  // Flags accept 1 and 0 as well as true and false; noHits absent or null loads as false.
  const auto withoutNoHits = "  pistolsOnly: 1\n  noLoads: true\n  noMeds: 0\n  noCheats: 1\n";
  EXPECT_EQ(load(withoutNoHits), (engine::GameplayRules{true, true, false, true, false}));
  EXPECT_EQ(
    load(std::string{withoutNoHits} + "  noHits: !!null ~\n"), (engine::GameplayRules{true, true, false, true, false}));
}

TEST(GameplayRules, FaultyRulesFailTheLoad)
{
  struct Case
  {
    const char* body;
    const char* message;
    const char* member;
  };
  const Case cases[] = {
    {"  pistolsOnly: 0\n  noLoads: 0\n  noMeds: 0\n  noHits: 0\n", "Node noCheats not defined", ""},
    {"  noLoads: 0\n  noMeds: 0\n  noCheats: 0\n", "Node pistolsOnly not defined", ""},
    {"  pistolsOnly: 0\n  noLoads: maybe\n  noMeds: 0\n  noCheats: 0\n", "expected on or off (1 or 0)",
      "Error while serializing \"noLoads\" of type \"bool\""},
    {"  pistolsOnly: 0\n  noLoads: 0\n  noMeds: 0\n  noCheats: 0\n  noHits: yes\n", "expected on or off (1 or 0)",
      "Error while serializing \"noHits\" of type \"bool\""},
  };
  for(const auto& c : cases)
  {
    testsupport::LogCapture log;
    try
    {
      static_cast<void>(load(c.body));
      ADD_FAILURE() << "no failure for " << c.body;
    }
    catch(const serialization::Exception& e)
    {
      EXPECT_EQ(std::string{e.what()}, c.message) << c.body;
      // An empty member marks a missing key, for which no member message is checked in the log.
      if(*c.member != '\0')
      {
        EXPECT_TRUE(log.contains(c.member)) << c.body;
      }
    }
  }
}
} // namespace
