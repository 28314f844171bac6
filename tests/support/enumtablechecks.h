// Checks every EnumUtil name table must pass, shared by the tests of each namespace's tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace testsupport
{
struct ValueRange
{
  std::int64_t first;
  std::int64_t last; // inclusive
};

struct NameTableFacts
{
  std::size_t count;
  std::int64_t lowest;
  std::int64_t highest;
  // Every value from 0 to highest without a name.
  std::vector<ValueRange> gaps;
};

// Checks that Util (an EnumUtil specialisation) has exactly the given shape: the count, lowest and highest named
// value, no name for exactly the gaps, for the value one above the highest, for -1 (signed enums) and for the
// underlying type's maximum; that all() is one object sorted by value; and that every entry of all() round-trips
// through fromString and toString.
template <typename Util> void checkNameTable(const NameTableFacts& facts)
{
  using Enum = typename std::remove_cvref_t<decltype(Util::all())>::key_type;
  using Underlying = std::underlying_type_t<Enum>;
  const auto raw = [](Enum value)
  {
    return static_cast<std::int64_t>(static_cast<Underlying>(value));
  };

  const auto& all = Util::all();
  EXPECT_EQ(&all, &Util::all());
  ASSERT_EQ(all.size(), facts.count);
  EXPECT_EQ(raw(all.begin()->first), facts.lowest);
  EXPECT_EQ(raw(all.rbegin()->first), facts.highest);

  std::vector<std::int64_t> expectedUnnamed;
  for(const auto& gap : facts.gaps)
    for(auto value = gap.first; value <= gap.last; ++value)
      expectedUnnamed.push_back(value);
  expectedUnnamed.push_back(facts.highest + 1);

  std::vector<std::int64_t> unnamed;
  for(std::int64_t value = 0; value <= facts.highest + 1; ++value)
  {
    if(Util::toString(static_cast<Enum>(value)) == nullptr)
      unnamed.push_back(value);
  }
  EXPECT_EQ(unnamed, expectedUnnamed);

  if constexpr(std::is_signed_v<Underlying>)
  {
    EXPECT_EQ(Util::toString(static_cast<Enum>(-1)), nullptr);
    EXPECT_EQ(Util::toString(static_cast<Enum>(std::numeric_limits<Underlying>::min())), nullptr);
  }
  EXPECT_EQ(Util::toString(static_cast<Enum>(std::numeric_limits<Underlying>::max())), nullptr);

  for(const auto& [value, name] : all)
  {
    EXPECT_EQ(Util::fromString(name), value) << name;
    const char* const stored = Util::toString(value);
    ASSERT_NE(stored, nullptr) << name;
    EXPECT_EQ(std::string{stored}, name);
  }
}
} // namespace testsupport
