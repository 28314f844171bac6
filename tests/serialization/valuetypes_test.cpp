/*
 * Tests that value types write to the expected YAML text and load back equal, and that malformed
 * input gives a specific message. Covered are quantities with unit tags, ids, named enums,
 * variants, glm vectors and matrices, durations, and positions and rotations. `roundTrip` compares
 * the written text and returns the loaded value, and `messageOf` yields a failed load's message.
 * The enums and their name tables are both expanded from the same row macros, and `EnumUtil`
 * specializations bind each table to its tag name.
 */
#include "core/units.h"
#include "documents.h"
#include "serialization/glm.h"
#include "serialization/map.h"
#include "serialization/named_enum.h"
#include "serialization/pair.h"
#include "serialization/quantity.h"
#include "serialization/ratio.h"
#include "serialization/variant.h"
#include "serialization/vec.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

using namespace serializationtest;
using namespace core::literals;

namespace inputstandin
{
// Stand-ins for the input enums, with the same tag names.
#define QE_TEST_KEYS(Row) Row(Space, 32) Row(A, 65)
// Each Row gives a name and a value. The same list expands into both the enumerators and the name
// table, so the two stay in step.
#define QE_TEST_BUTTONS(Row) Row(A, 0) Row(B, 1)
#define QE_TEST_AXES(Row) Row(LeftX, 0) Row(LeftY, 1)
#define QE_TEST_AXISDIRS(Row) Row(Positive, 0) Row(Negative, 1)
#define QE_TEST_ACTIONS(Row) Row(Jump, 0)
enum class Key : std::int32_t
{
  QE_TEST_KEYS(QE_ENUM_ENUMERATOR)
};
enum class Button : std::int32_t
{
  QE_TEST_BUTTONS(QE_ENUM_ENUMERATOR)
};
enum class Axis : std::int32_t
{
  QE_TEST_AXES(QE_ENUM_ENUMERATOR)
};
enum class AxisDir : std::int32_t
{
  QE_TEST_AXISDIRS(QE_ENUM_ENUMERATOR)
};
enum class Action : std::int32_t
{
  QE_TEST_ACTIONS(QE_ENUM_ENUMERATOR)
};
// Names are listed in row order, which is the order the "expected one of the names" messages give:
// Space, A.
inline constexpr core::EnumEntry<Key> keyNames[] = {QE_TEST_KEYS(QE_ENUM_ENTRY)};
inline constexpr core::EnumEntry<Button> buttonNames[] = {QE_TEST_BUTTONS(QE_ENUM_ENTRY)};
inline constexpr core::EnumEntry<Axis> axisNames[] = {QE_TEST_AXES(QE_ENUM_ENTRY)};
inline constexpr core::EnumEntry<AxisDir> axisDirNames[] = {QE_TEST_AXISDIRS(QE_ENUM_ENTRY)};
inline constexpr core::EnumEntry<Action> actionNames[] = {QE_TEST_ACTIONS(QE_ENUM_ENTRY)};

// Declared only. Each specialization supplies the name table and the tag written before the value,
// such as !<GlfwKey>.
template <typename E> struct EnumUtil;
template <> struct EnumUtil<Key> : core::EnumNameTable<keyNames, "GlfwKey">
{
};
template <> struct EnumUtil<Button> : core::EnumNameTable<buttonNames, "GlfwGamepadButton">
{
};
template <> struct EnumUtil<Axis> : core::EnumNameTable<axisNames, "GlfwAxis">
{
};
template <> struct EnumUtil<AxisDir> : core::EnumNameTable<axisDirNames, "GlfwAxisDir">
{
};
template <> struct EnumUtil<Action> : core::EnumNameTable<actionNames, "Action">
{
};

// An enum that reads and writes through its `EnumUtil` table.
template <typename E> using Named = serialization::NamedEnum<E, EnumUtil<E>>;
using InputSource = std::variant<Named<Key>, Named<Button>, std::pair<Named<Axis>, Named<AxisDir>>>;
} // namespace inputstandin

using namespace inputstandin;

namespace
{
// Checks the written text, then loads that text into a value-initialized `T` and returns it for
// the caller to compare. The text starts with a space or newline, as it follows a key.
template <typename T> T roundTrip(const T& value, const std::string& expectedText)
{
  EXPECT_EQ(valueText(value), expectedText);
  T loaded{};
  loadValue(expectedText, loaded);
  return loaded;
}
} // namespace

TEST(ValueTypes, QuantitiesAndIds)
{
  EXPECT_EQ(roundTrip(1024_len, " !<u> 1024"), 1024_len);
  EXPECT_EQ(roundTrip(90_deg, " !<au> 1073741824"), 90_deg);
  EXPECT_EQ(roundTrip(30_frame, " !<frame> 30"), 30_frame);
  EXPECT_EQ(roundTrip(core::Health{-5}, " !<hp> -5"), core::Health{-5});
  EXPECT_EQ(roundTrip(core::Brightness{0.25f}, " !<brightness> 0.25"), core::Brightness{0.25f});
  EXPECT_EQ(roundTrip(core::Speed{-3}, " !<(u)/(frame)> -3"), core::Speed{-3});
  EXPECT_EQ(roundTrip(core::RotationSpeed{7}, " !<(au)/(frame)> 7"), core::RotationSpeed{7});
  EXPECT_EQ(roundTrip(core::TypeId{5}, " !<id> 5"), core::TypeId{5});

  core::Length length;
  core::TypeId id;
  // Covers a missing tag, the wrong unit tag, a number that is not whole, and an id beyond 0 to
  // 65535.
  const std::pair<std::string, std::string> failures[] = {
    {messageOf([&] { loadValue("1024", length); }), "Expected tag \"!<u>\", but got no tag"},
    {messageOf([&] { loadValue("!<au> 1024", length); }), "Expected tag \"!<u>\", but got \"!<au>\""},
    {messageOf([&] { loadValue("!<u> 1e3", length); }), "expected a whole number from -2147483648 to 2147483647"},
    {messageOf([&] { loadValue("!<id> 65536", id); }), "65536 is not in the range 0 to 65535"},
  };
  for(const auto& [actual, expected] : failures)
    EXPECT_EQ(actual, expected);
}

TEST(ValueTypes, NamedEnums)
{
  EXPECT_EQ(roundTrip(Named<Key>{Key::Space}, " !<GlfwKey> Space").get(), Key::Space);
  // A value with no name in the table is written as an empty quoted string, which then fails to
  // load.
  EXPECT_EQ(valueText(Named<Key>{static_cast<Key>(33)}), " !<GlfwKey> \"\"");

  Named<Key> key;
  const std::pair<std::string, std::string> failures[] = {
    {messageOf([&] { loadValue("{a: 1}", key); }), "expected one of the names: Space, A, but got a map"},
    {messageOf([&] { loadValue("!<GlfwKey> Escape", key); }), "expected one of the names: Space, A"},
    {messageOf([&] { loadValue("!<GlfwKey> \"\"", key); }), "expected one of the names: Space, A"},
    {messageOf([&] { loadValue("Space", key); }), "Expected tag \"!<GlfwKey>\", but got no tag"},
  };
  for(const auto& [actual, expected] : failures)
    EXPECT_EQ(actual, expected);
}

TEST(ValueTypes, VariantsTryTheirAlternativesInOrder)
{
  const InputSource axis = std::pair<Named<Axis>, Named<AxisDir>>{Axis::LeftY, AxisDir::Negative};
  // Index 1 is the `Button` alternative, chosen by its tag.
  EXPECT_EQ(roundTrip(InputSource{Named<Button>{Button::B}}, " !<GlfwGamepadButton> B").index(), 1u);
  // The pair is written as a map of first and second.
  const auto loadedAxis = roundTrip(axis, "\n    first: !<GlfwAxis> LeftY\n    second: !<GlfwAxisDir> Negative");
  EXPECT_EQ(loadedAxis, axis);

  InputSource source;
  // A also names a Button, so the tag alone picks the `Key` alternative.
  loadValue("!<GlfwKey> A", source);
  EXPECT_EQ(source, InputSource{Named<Key>{Key::A}});
  // a node whose form no alternative takes
  EXPECT_EQ(messageOf([&] { loadValue("!<Action> Jump", source); }), "No variant could be serialized");
  EXPECT_EQ(messageOf([&] { loadValue("[1, 2]", source); }), "No variant could be serialized");
  // the form of an alternative with a bad value: that alternative's error, with its key path
  struct Case
  {
    std::string yaml;
    std::string message;
    std::string keyPath;
  };
  for(const auto& c : {Case{"!<GlfwKey> Wubble", "expected one of the names: Space, A", ""},
        Case{"{first: !<GlfwKey> A, second: !<GlfwAxisDir> Negative}",
          "Expected tag \"!<GlfwAxis>\", but got \"!<GlfwKey>\"", "first"},
        Case{"{first: !<GlfwAxis> LeftX}", "Node second not defined", ""}})
  {
    // `loadDirect` surfaces the `Exception`, whose message and key path are checked apart.
    try
    {
      loadDirect(c.yaml, source);
      ADD_FAILURE() << c.yaml << " loaded";
    }
    catch(const serialization::Exception& e)
    {
      EXPECT_EQ(std::string{e.what()}, c.message) << c.yaml;
      EXPECT_EQ(e.keyPath(), c.keyPath) << c.yaml;
    }
  }
  // The failed loads left the earlier value in place.
  EXPECT_EQ(source, InputSource{Named<Key>{Key::A}});
  const InputSource unnamed = Named<Button>{static_cast<Button>(7)};
  EXPECT_EQ(valueText(unnamed), " !<GlfwGamepadButton> \"\"");

  // as a map key: ordered by alternative, then by value
  const std::map<InputSource, int> mapping{
    {axis, 3}, {Named<Button>{Button::A}, 2}, {Named<Key>{Key::A}, 1}, {Named<Key>{Key::Space}, 0}};
  std::string keys;
  for(const auto& [k, v] : roundTrip(mapping, valueText(mapping)))
    keys += std::to_string(v);
  EXPECT_EQ(keys, "0123");
}

namespace
{
// An alternative whose loading fails a contract whatever the node.
struct BrokenAlternative
{
  // Fails its precondition on any node.
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& /*ser*/)
  {
    gsl_Expects(false);
  }
  template <typename TContext> void serialize(const serialization::Serializer<TContext>& /*ser*/) const
  {
  }
};
} // namespace

TEST(ValueTypes, AVariantNeverTakesAFailedContractForARefusal)
{
  // "5" would load as the second alternative if the first one's failure were taken for "not this form"
  std::variant<BrokenAlternative, std::int32_t> value{1};
  testsupport::LogCapture log;
  EXPECT_THROW(loadDirect("5", value), gsl_lite::fail_fast);
  EXPECT_EQ(std::get<1>(value), 1);
}

TEST(ValueTypes, GlmVectorsAndMatrices)
{
  glm::mat4 m;
  // Each element is c * 4 + r, so the written sequence runs 0 to 15 in column order.
  for(int c = 0; c < 4; ++c)
  {
    for(int r = 0; r < 4; ++r)
      m[c][r] = static_cast<float>(c * 4 + r);
  }
  std::string expected;
  for(int i = 0; i < 16; ++i)
    expected += "\n    - " + std::to_string(i);
  EXPECT_EQ(roundTrip(m, expected), m);
  EXPECT_EQ(roundTrip(glm::ivec2{-1, 2}, "\n    - -1\n    - 2"), (glm::ivec2{-1, 2}));

  testsupport::LogCapture log;
  // 15 elements are refused for a 16-element matrix.
  EXPECT_EQ(messageOf([&] { loadValue("[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14]", m); }),
    "expected a sequence of 16 elements, but got 15");
  EXPECT_EQ(messageOf([&] { loadValue("{a: 0}", m); }), "expected a sequence, but got a map");
  EXPECT_EQ(
    messageOf([&] { loadValue("[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, x]", m); }), "expected a number");
  glm::ivec2 v;
  EXPECT_EQ(messageOf([&] { loadValue("[1, 2, 3]", v); }), "expected a sequence of 2 elements, but got 3");
  EXPECT_EQ(messageOf([&] { loadValue("!<vec> 7", v); }), "expected a sequence, but got a scalar");
  // These refusals log no contract failure.
  EXPECT_FALSE(log.contains("gsl-lite"));
}

TEST(ValueTypes, DurationsAndRatios)
{
  using namespace std::chrono_literals;
  // A duration is written as a count and a period ratio, with the period 1/1000 for milliseconds.
  EXPECT_EQ(roundTrip(1500ms, "\n    count: 1500\n    period:\n      n: 1\n      d: 1000"), 1500ms);

  std::chrono::milliseconds ms;
  testsupport::LogCapture log;
  // The period must match exactly. No count is scaled from another ratio.
  EXPECT_EQ(messageOf([&] { loadValue("{count: 1, period: {n: 1, d: 100}}", ms); }),
    "expected the ratio 1/1000, but got 1/100");
  EXPECT_EQ(messageOf([&] { loadValue("{count: 1, period: {n: 2, d: 1000}}", ms); }),
    "expected the ratio 1/1000, but got 2/1000");
  EXPECT_FALSE(log.contains("gsl-lite"));
  EXPECT_EQ(messageOf([&] { loadValue("{count: 1, period: {d: 1000}}", ms); }), "Node n not defined");
  EXPECT_EQ(messageOf([&] { loadValue("{period: {n: 1, d: 1000}}", ms); }), "Node count not defined");
}

TEST(ValueTypes, PositionsAndRotations)
{
  // Each coordinate is written under x, y and z with the !<u> tag.
  const core::GenericVec<core::Length> position{1_len, -2_len, 3_len};
  EXPECT_EQ(roundTrip(position, "\n    x: !<u> 1\n    y: !<u> -2\n    z: !<u> 3"), position);
  const core::QXRotation rotation{90_deg, 0_deg, 180_deg};
  // Rotations are written the same way, with the !<au> tag.
  EXPECT_EQ(roundTrip(rotation, "\n    x: !<au> 1073741824\n    y: !<au> 0\n    z: !<au> -2147483648"), rotation);
  const core::QXRotationXY xy{45_deg, 1_deg};
  EXPECT_EQ(roundTrip(xy, "\n    x: !<au> 536870912\n    y: !<au> 11927552"), xy);

  core::GenericVec<core::Length> p;
  EXPECT_EQ(messageOf([&] { loadValue("{x: !<u> 1, y: !<u> 2}", p); }), "Node z not defined");
  // An untagged coordinate is refused even when the others are tagged.
  EXPECT_EQ(messageOf([&] { loadValue("{x: !<u> 1, y: !<u> 2, z: 3}", p); }), "Expected tag \"!<u>\", but got no tag");
}
