/*
 * Checks how hid::Input values sort, compare, print and pass through YAML, both alone and as the
 * keys of an InputMappingConfig. Two small records wrap an input or a mapping under one named
 * field, so testsupport::loadYaml and saveYaml can read and write them below a "config" root. The
 * reading tests feed tagged scalars and first/second maps, then compare either the decoded input
 * or the exact exception text. The mapping test checks that a saved map lists its entries in input
 * order and loads back equal.
 */
#include "hid/inputmappingconfig.h"
#include "serialization/exception.h"
#include "support/logcapture.h"
#include "support/yamltext.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace
{
using hid::Action;
using hid::GlfwAxis;
using hid::GlfwAxisDir;
using hid::GlfwGamepadButton;
using hid::GlfwKey;
using hid::makeInput;

// A record holding one input under "key", as a mapping entry does.
struct InputRecord
{
  hid::Input input;

  // Both directions use the same field name, so whatever serialize writes, deserialize finds
  // again; the test documents therefore nest the input at config.key.
  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("key", input);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("key", input);
  }
};

// A record holding one input-to-action map.
struct MapRecord
{
  hid::InputMappingConfig mappings;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("mappings", mappings);
  }
  // The mapping is read under the same name it is written under, which the round-trip test relies
  // on.
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("mappings", mappings);
  }
};

// The sort must put keys before gamepad buttons and those before axis inputs. Axes order by axis
// first and then by direction, so LeftTrigger Positive comes before LeftTrigger Negative. Keys are
// not ordered by name here: Space, A, Escape, LeftControl.
TEST(Input, OrderIsKeysButtonsAxesThenCodes)
{
  const std::vector<hid::Input> ordered = {
    makeInput(GlfwKey::Space),
    makeInput(GlfwKey::A),
    makeInput(GlfwKey::Escape),
    makeInput(GlfwKey::LeftControl),
    makeInput(GlfwGamepadButton::A),
    makeInput(GlfwGamepadButton::DPadLeft),
    makeInput(GlfwAxis::LeftX, GlfwAxisDir::Negative),
    makeInput(GlfwAxis::LeftTrigger, GlfwAxisDir::Positive),
    makeInput(GlfwAxis::LeftTrigger, GlfwAxisDir::Negative),
    makeInput(GlfwAxis::RightTrigger, GlfwAxisDir::Positive),
  };
  // Reversing and then rotating by three scrambles the list, so the sort has real work to do.
  // Getting the original order back shows that operator< gives exactly this total order.
  auto shuffled = ordered;
  std::reverse(shuffled.begin(), shuffled.end());
  std::rotate(shuffled.begin(), shuffled.begin() + 3, shuffled.end());
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, ordered);
  // A key and a gamepad button that share the name A must differ, so equality also compares which
  // alternative the input holds.
  EXPECT_NE(makeInput(GlfwKey::A), makeInput(GlfwGamepadButton::A));
}

TEST(Input, ReadsTheAlternativeItsTagsName)
{
  // An input of no alternative's form fails with "No variant could be serialized"; one in an alternative's form
  // with a bad value fails with that alternative's error.
  constexpr const char* NoForm = "No variant could be serialized";
  // Expected text for a bad key name: a fixed prefix, then every GlfwKey name joined by commas, in
  // the order EnumUtil::all returns them.
  std::string keyNames;
  for(const auto& [key, name] : hid::EnumUtil<GlfwKey>::all())
    keyNames += (keyNames.empty() ? "expected one of the names: " : ", ") + name;
  struct Case
  {
    const char* yaml;
    std::optional<hid::Input> expected; // none: reading fails with the message
    // Exact what() text expected when reading fails; left null for the cases that succeed.
    const char* failure = nullptr;
  };
  // An axis input is a map whose first and second may come in either order. A bare GlfwKey tag
  // with no value fails with the key-name list, just like an unknown name. An untagged scalar, a
  // foreign tag, a null or a sequence matches no form.
  const Case cases[] = {
    {"!<GlfwKey> W", makeInput(GlfwKey::W)},
    {"!<GlfwKey> A", makeInput(GlfwKey::A)},
    {"!<GlfwGamepadButton> A", makeInput(GlfwGamepadButton::A)},
    {"{first: !<GlfwAxis> LeftTrigger, second: !<GlfwAxisDir> Negative}",
      makeInput(GlfwAxis::LeftTrigger, GlfwAxisDir::Negative)},
    {"\n    second: !<GlfwAxisDir> Positive\n    first: !<GlfwAxis> RightY",
      makeInput(GlfwAxis::RightY, GlfwAxisDir::Positive)},
    {"W", std::nullopt, NoForm},
    {"!<Action> Jump", std::nullopt, NoForm},
    {"!<GlfwKey> Bogus", std::nullopt, keyNames.c_str()},
    {"!<GlfwGamepadButton> W", std::nullopt,
      "expected one of the names: A, B, X, Y, LeftBumper, RightBumper, Back, Start, Guide, LeftThumb, RightThumb, "
      "DPadUp, DPadRight, DPadDown, DPadLeft"},
    {"!<GlfwKey>", std::nullopt, keyNames.c_str()},
    {"!!null ~", std::nullopt, NoForm},
    {"[!<GlfwKey> W]", std::nullopt, NoForm},
    {"{first: !<GlfwAxis> LeftTrigger}", std::nullopt, "Node second not defined"},
    {"{second: !<GlfwAxisDir> Negative}", std::nullopt, "Node first not defined"},
    {"{first: LeftTrigger, second: Negative}", std::nullopt, "Expected tag \"!<GlfwAxisDir>\", but got no tag"},
    {"{first: !<GlfwAxis> LeftTrigger, second: !<GlfwAxisDir> Sideways}", std::nullopt,
      "expected one of the names: Positive, Negative"},
  };
  for(const auto& c : cases)
  {
    testsupport::LogCapture log;
    // Starting from Kp0 means a successful read must overwrite the field before it can equal the
    // expected input.
    InputRecord record{makeInput(GlfwKey::Kp0)};
    // The case text goes after "key: "; the multi-line cases begin with a newline and four spaces
    // so they form a nested map under key.
    const auto yaml = std::string{"config:\n  key: "} + c.yaml + "\n";
    if(c.expected.has_value())
    {
      testsupport::loadYaml(yaml, record);
      EXPECT_EQ(record.input, *c.expected) << c.yaml;
      // Alternatives that were tried and abandoned leave no trace in the log.
      EXPECT_TRUE(log.records().empty()) << c.yaml;
    }
    else
    {
      try
      {
        testsupport::loadYaml(yaml, record);
        // Reached only when loadYaml returns normally for a case that should have thrown.
        ADD_FAILURE() << "no failure for " << c.yaml;
      }
      catch(const serialization::Exception& e)
      {
        EXPECT_STREQ(e.what(), c.failure) << c.yaml;
      }
    }
  }
}

TEST(InputMappingConfig, WrittenInInputOrderAndReadBack)
{
  // Listed out of input order on purpose: the saved text must come out as keys, then buttons, then
  // axes, which shows the map keeps its entries ordered by Input.
  const MapRecord record{{
    {makeInput(GlfwAxis::LeftTrigger, GlfwAxisDir::Positive), Action::StepLeft},
    {makeInput(GlfwGamepadButton::A), Action::Action},
    {makeInput(GlfwKey::W), Action::Forward},
    {makeInput(GlfwKey::Space), Action::Jump},
  }};
  const auto yaml = testsupport::saveYaml(record);
  EXPECT_EQ(yaml, R"(config:
  mappings:
    - key: !<GlfwKey> Space
      value: !<Action> Jump
    - key: !<GlfwKey> W
      value: !<Action> Forward
    - key: !<GlfwGamepadButton> A
      value: !<Action> Action
    - key:
        first: !<GlfwAxis> LeftTrigger
        second: !<GlfwAxisDir> Positive
      value: !<Action> StepLeft
)");

  // Loading into an empty record and comparing whole maps proves that every tagged key and action
  // survives the round trip.
  MapRecord loaded;
  testsupport::loadYaml(yaml, loaded);
  EXPECT_EQ(loaded.mappings, record.mappings);
}

TEST(Input, ToStringNamesTheInput)
{
  EXPECT_EQ(hid::toString(makeInput(GlfwKey::W)), "key W");
  EXPECT_EQ(hid::toString(makeInput(GlfwGamepadButton::DPadUp)), "button DPadUp");
  EXPECT_EQ(hid::toString(makeInput(GlfwAxis::LeftTrigger, GlfwAxisDir::Negative)), "axis LeftTrigger Negative");
  // A key value with no name in the table prints as its number rather than failing.
  EXPECT_EQ(hid::toString(makeInput(static_cast<GlfwKey>(1000))), "key 1000");
}
} // namespace
