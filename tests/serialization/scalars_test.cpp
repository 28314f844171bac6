/*
 * Pins the written text of each scalar type and the forms that loading accepts and refuses.
 * expectRoundTrip saves a value through valueText, compares the text, then loads that text back
 * and compares the values, treating NaN as matching NaN. The failure tests compare exact messages.
 * Text of the wrong form names what the field takes, including the range of an InRange wrapper or
 * the names of a NamedEnum. A whole number outside the type's range is quoted as written, together
 * with that range. A refused value leaves the field as it was.
 */
#include "documents.h"
#include "serialization/named_enum.h"
#include "serialization/scalars.h"
#include "serialization/string.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>

using namespace serializationtest;

namespace
{
// The underlying type is uint8_t, so B is written as 250, and 256 is refused with the range 0 to
// 255.
enum class Small : std::uint8_t
{
  A = 3,
  B = 250,
};

enum Plain : std::int32_t
{
  Negative = -7,
};

// One row list is expanded twice, into the enumerators and into the name entries, so the two
// cannot drift apart.
#define QE_TEST_FRUITS(Row) Row(Apple, 0) Row(Pear, 2) Row(Plum, 3)
enum class Fruit : std::int32_t
{
  QE_TEST_FRUITS(QE_ENUM_ENUMERATOR)
};
inline constexpr core::EnumEntry<Fruit> fruitNames[] = {QE_TEST_FRUITS(QE_ENUM_ENTRY)};
template <typename E> struct EnumUtil;
// Backs the NamedEnum in AValueOfTheWrongKindIsToldWhatItsKeyTakes; the table name "Fruit" matches
// the !<Fruit> tag those cases load.
template <> struct EnumUtil<Fruit> : core::EnumNameTable<fruitNames, "Fruit">
{
};

// Saves value, compares the written text, loads it back.
template <typename T> void expectRoundTrip(const T& value, const std::string& text)
{
  SCOPED_TRACE(text);
  EXPECT_EQ(valueText(value), text);
  T loaded{};
  loadValue(text, loaded);
  if constexpr(std::is_floating_point_v<T>)
  {
    // NaN never compares equal to itself, so EXPECT_EQ would fail; only NaN-ness is checked.
    if(std::isnan(value))
    {
      EXPECT_TRUE(std::isnan(loaded));
      return;
    }
  }
  EXPECT_EQ(loaded, value);
}
} // namespace

TEST(Scalars, WrittenFormsRoundTrip)
{
  // Bools are written as 1 and 0, not as words.
  expectRoundTrip(true, " 1");
  expectRoundTrip(false, " 0");
  expectRoundTrip(std::int8_t{-128}, " -128");
  expectRoundTrip(std::uint8_t{200}, " 200");
  expectRoundTrip(std::int16_t{-32768}, " -32768");
  expectRoundTrip(std::uint16_t{65535}, " 65535");
  // Written as -2147483647 - 1 so that every literal fits in int.
  expectRoundTrip(std::int32_t{-2147483647 - 1}, " -2147483648");
  expectRoundTrip(std::uint32_t{4294967295u}, " 4294967295");
  expectRoundTrip(std::numeric_limits<std::int64_t>::min(), " -9223372036854775808");
  expectRoundTrip(std::numeric_limits<std::uint64_t>::max(), " 18446744073709551615");
  // Floats are written as the shortest text that reads back to the same float; denorm_min, about
  // 1.4e-45, comes out as 1e-45.
  expectRoundTrip(0.1f, " 0.1");
  expectRoundTrip(-1.5f, " -1.5");
  expectRoundTrip(1e20f, " 1e+20");
  expectRoundTrip(std::numeric_limits<float>::denorm_min(), " 1e-45");
  // NaN and the infinities use the words .nan, .inf and -.inf.
  expectRoundTrip(std::numeric_limits<float>::quiet_NaN(), " .nan");
  expectRoundTrip(std::numeric_limits<float>::infinity(), " .inf");
  expectRoundTrip(-std::numeric_limits<float>::infinity(), " -.inf");
  expectRoundTrip(Small::B, " 250");
  expectRoundTrip(Negative, " -7");
  expectRoundTrip(std::string{"two words"}, " two words");
  // The empty string and "~" are quoted so they are not read as null; a line break is escaped
  // inside double quotes.
  expectRoundTrip(std::string{}, " \"\"");
  expectRoundTrip(std::string{"~"}, " \"~\"");
  expectRoundTrip(std::string{"line 1\nline 2: x"}, " \"line 1\\nline 2: x\"");
  expectRoundTrip(std::filesystem::path{"data/level 1.phd"}, " !<path> data/level 1.phd");
}

TEST(Scalars, ReadForms)
{
  // Bools also read true and false in three casings, and whole numbers: -3 reads as true and 00 as
  // false.
  const struct
  {
    const char* text;
    bool expected;
  } bools[] = {{"1", true}, {"0", false}, {"true", true}, {"True", true}, {"TRUE", true}, {"false", false},
    {"False", false}, {"FALSE", false}, {"-3", true}, {"00", false}};
  for(const auto& c : bools)
  {
    // Starting from the opposite of the expected value proves that every case really writes.
    bool value = !c.expected;
    loadValue(c.text, value);
    EXPECT_EQ(value, c.expected) << c.text;
  }

  float f = 0;
  loadValue("1.0e3", f);
  EXPECT_EQ(f, 1000.0f);
  // The infinity word is read in upper case too.
  loadValue("-.INF", f);
  EXPECT_EQ(f, -std::numeric_limits<float>::infinity());
  std::int32_t i = 0;
  loadValue("+12", i);
  EXPECT_EQ(i, 12);
  // the ends of the 8-bit ranges, leading zeros and signs included
  std::uint8_t u8 = 0;
  // A leading zero does not make octal: 0255 reads as 255.
  loadValue("0255", u8);
  EXPECT_EQ(u8, 255);
  std::int8_t i8 = 0;
  loadValue("+127", i8);
  EXPECT_EQ(i8, 127);
  loadValue("-128", i8);
  EXPECT_EQ(i8, -128);
  std::string s = "old";
  // The null value reads into a string as the empty string.
  loadValue("!!null ~", s);
  EXPECT_EQ(s, "");
}

TEST(Scalars, ValuesThatDoNotConvert)
{
  // The value is taken by copy, so each case loads into its own fresh field.
  const auto fails = [](auto value, const char* text)
  {
    return messageOf([&] { loadValue(text, value); });
  };
  // Text that is not a whole number of the type gives the "expected" message with the type's
  // range, plus the node kind when it is not a scalar; even -0 is refused for an unsigned type. A
  // whole number out of range keeps its sign and zeros as written, as with +300 and
  // 0018446744073709551616.
  const std::pair<std::string, std::string> cases[] = {
    {fails(std::uint32_t{}, "-0"), "expected a whole number from 0 to 4294967295"},
    {fails(std::uint8_t{}, "--1"), "expected a whole number from 0 to 255"},
    {fails(std::uint8_t{}, "+-1"), "expected a whole number from 0 to 255"},
    {fails(std::int32_t{}, "1.5"), "expected a whole number from -2147483648 to 2147483647"},
    {fails(std::int32_t{}, "12abc"), "expected a whole number from -2147483648 to 2147483647"},
    {fails(std::int32_t{}, "\"\""), "expected a whole number from -2147483648 to 2147483647"},
    {fails(std::int32_t{}, "[1]"), "expected a whole number from -2147483648 to 2147483647, but got a sequence"},
    {fails(float{}, "1,5"), "expected a number"},
    {fails(bool{}, "yes"), "expected on or off (1 or 0)"},
    {fails(std::string{}, "{a: 1}"), "expected text, but got a map"},
    {fails(std::filesystem::path{}, "x"), "Expected tag \"!<path>\", but got no tag"},
    // whole numbers outside the type, named with the range it takes
    {fails(std::uint8_t{}, "300"), "300 is not in the range 0 to 255"},
    {fails(std::uint8_t{}, "+300"), "+300 is not in the range 0 to 255"},
    {fails(std::uint8_t{}, "-1"), "-1 is not in the range 0 to 255"},
    {fails(std::uint8_t{}, "70000"), "70000 is not in the range 0 to 255"},
    {fails(std::int8_t{}, "-129"), "-129 is not in the range -128 to 127"},
    {fails(std::int8_t{}, "128"), "128 is not in the range -128 to 127"},
    {fails(std::uint16_t{}, "65536"), "65536 is not in the range 0 to 65535"},
    {fails(std::int16_t{}, "-32769"), "-32769 is not in the range -32768 to 32767"},
    {fails(std::uint32_t{}, "-5"), "-5 is not in the range 0 to 4294967295"},
    {fails(std::int64_t{}, "9223372036854775808"),
      "9223372036854775808 is not in the range -9223372036854775808 to 9223372036854775807"},
    {fails(std::uint64_t{}, "0018446744073709551616"),
      "0018446744073709551616 is not in the range 0 to 18446744073709551615"},
    {fails(Small{}, "256"), "256 is not in the range 0 to 255"},
  };
  for(const auto& [actual, expected] : cases)
    EXPECT_EQ(actual, expected);

  // a data error even without a member around the value
  std::uint8_t u8 = 7;
  // An out-of-range number is a serialization::Exception even without a member to convert it, and
  // u8 keeps 7.
  EXPECT_THROW(loadDirect("300", u8), serialization::Exception);
  EXPECT_EQ(u8, 7);
}

TEST(Scalars, AValueOfTheWrongKindIsToldWhatItsKeyTakes)
{
  // Taken by reference, so the final checks can see that refused loads left volume and minutes
  // unchanged.
  const auto fails = [](auto&& value, const char* text)
  {
    return messageOf([&] { loadValue(text, value); });
  };
  float volume = 0.5f;
  std::int8_t brightness = 0;
  std::uint8_t minutes = 15;
  std::uint32_t level = 0;
  double speed = 0;
  bool online = false;
  std::string name;
  serialization::NamedEnum<Fruit, EnumUtil<Fruit>> fruit;
  // Each call builds a new InRange wrapper bound to the same field.
  const auto volumeInRange = [&volume]
  {
    return serialization::InRange{volume, 0.0f, 1.0f};
  };
  const auto brightnessInRange = [&brightness]
  {
    return serialization::InRange{brightness, std::int8_t{-100}, std::int8_t{100}};
  };
  // Within an InRange wrapper, the wrong-form message names the wrapper's range instead of the
  // type's.
  const std::pair<std::string, std::string> cases[] = {
    // numbers in a range the key takes
    {fails(volumeInRange(), "loud"), "expected a number from 0 to 1"},
    {fails(volumeInRange(), "0,5"), "expected a number from 0 to 1"},
    {fails(volumeInRange(), "[0.5]"), "expected a number from 0 to 1, but got a sequence"},
    {fails(brightnessInRange(), "1.5"), "expected a whole number from -100 to 100"},
    {fails(brightnessInRange(), "bright"), "expected a whole number from -100 to 100"},
    {fails(brightnessInRange(), "{a: 1}"), "expected a whole number from -100 to 100, but got a map"},
    // a number outside the range keeps its own words
    {fails(brightnessInRange(), "120"), "120 is not in the range -100 to 100"},
    {fails(volumeInRange(), "1.5"), "1.5 is not in the range 0 to 1"},
    // numbers of the field's own type
    {fails(minutes, "three"), "expected a whole number from 0 to 255"},
    {fails(level, "1e3"), "expected a whole number from 0 to 4294967295"},
    {fails(speed, "fast"), "expected a number"},
    // switches, text and names
    {fails(online, "yes"), "expected on or off (1 or 0)"},
    {fails(online, "[1]"), "expected on or off (1 or 0), but got a sequence"},
    {fails(name, "[a, b]"), "expected text, but got a sequence"},
    {fails(fruit, "!<Fruit> Cherry"), "expected one of the names: Apple, Pear, Plum"},
    {fails(fruit, "!<Fruit> apple"), "expected one of the names: Apple, Pear, Plum"},
    {fails(fruit, "!<Fruit> {a: 1}"), "expected one of the names: Apple, Pear, Plum, but got a map"},
  };
  for(const auto& [actual, expected] : cases)
    EXPECT_EQ(actual, expected);
  EXPECT_EQ(volume, 0.5f) << "a refused value leaves the field";
  EXPECT_EQ(minutes, 15);
}
