/*
 * Serializes standard containers to text and loads text back into them, with the helpers from
 * documents.h turning a value into text, loading text into a value, and returning the message of a
 * thrown error. Tracked records whether a container built an element through create or loaded into
 * an existing one, which shows for each container whether old elements are kept or rebuilt. The
 * failure tables require every malformed shape to raise a data error with a fixed message, and the
 * log checks confirm that no contract check fired along the way.
 */
#include "documents.h"
#include "serialization/array.h"
#include "serialization/bitset.h"
#include "serialization/deque.h"
#include "serialization/map.h"
#include "serialization/optional.h"
#include "serialization/pair.h"
#include "serialization/scalars.h"
#include "serialization/string.h"
#include "serialization/unique_ptr.h"
#include "serialization/unordered_map.h"
#include "serialization/vector.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

using namespace serializationtest;
using serialization::Deserializer;
using serialization::Serializer;

namespace
{
// Tells whether it was built by create or loaded in place.
struct Tracked
{
  // Only value takes part in equality, so the two flags never affect round-trip comparisons.
  int value = 0;
  bool created = false;
  bool loadedInPlace = false;

  void serialize(const Serializer<NoContext>& ser) const
  {
    serialization::serialize(value, ser);
  }
  void deserialize(const Deserializer<NoContext>& ser)
  {
    serialization::deserialize(value, ser);
    loadedInPlace = true;
  }
  // The factory that containers call when they need a brand-new element rather than an existing
  // one to load into.
  static Tracked create(const Deserializer<NoContext>& ser)
  {
    Tracked t;
    serialization::deserialize(t.value, ser);
    t.created = true;
    return t;
  }
  bool operator==(const Tracked& rhs) const
  {
    return value == rhs.value;
  }
};

// The expected text is loaded, not the serializer's output, so a writing bug and a reading bug
// cannot hide each other.
template <typename T> T roundTrip(const T& value, const std::string& expectedText)
{
  EXPECT_EQ(valueText(value), expectedText);
  T loaded{};
  loadValue(expectedText, loaded);
  return loaded;
}
} // namespace

TEST(Containers, OptionalAndUniquePtr)
{
  EXPECT_FALSE(roundTrip(std::optional<int>{}, " !!null ~").has_value());
  EXPECT_EQ(roundTrip(std::optional<int>{5}, " 5"), 5);

  // an engaged optional loads in place, an empty one creates its value
  std::optional<Tracked> engaged{Tracked{}};
  // The engaged optional keeps its object and loads into it; the empty one has to build its object
  // through create.
  loadValue("4", engaged);
  EXPECT_TRUE(engaged->loadedInPlace && !engaged->created);
  std::optional<Tracked> empty;
  loadValue("4", empty);
  EXPECT_TRUE(empty->created && !empty->loadedInPlace);
  EXPECT_EQ(empty->value, 4);
  // A null node resets an engaged optional.
  loadValue("!!null ~", engaged);
  EXPECT_FALSE(engaged.has_value());

  EXPECT_EQ(roundTrip(std::unique_ptr<int>{}, " !!null ~"), nullptr);
  // An owning pointer is written as a map holding its value under data, so a map without data
  // fails with the message checked below.
  EXPECT_EQ(*roundTrip(std::make_unique<int>(7), "\n    data: 7"), 7);
  auto ptr = std::make_unique<int>(1);
  loadValue("!!null ~", ptr);
  EXPECT_EQ(ptr, nullptr);
  EXPECT_EQ(messageOf([&] { loadValue("{other: 1}", ptr); }), "Node data not defined");
}

TEST(Containers, Sequences)
{
  EXPECT_EQ(roundTrip(std::vector<int>{1, 2, 3}, "\n    - 1\n    - 2\n    - 3"), (std::vector<int>{1, 2, 3}));
  // Empty sequences are written as a flow-style [] rather than as a block.
  EXPECT_EQ(roundTrip(std::vector<int>{}, "\n    []"), std::vector<int>{});
  EXPECT_EQ(roundTrip(std::deque<std::string>{"a", "b"}, "\n    - a\n    - b"), (std::deque<std::string>{"a", "b"}));
  EXPECT_EQ(roundTrip(std::deque<int>{}, "\n    []"), std::deque<int>{});
  EXPECT_EQ(roundTrip(std::array<std::int8_t, 2>{-1, 1}, "\n    - -1\n    - 1"), (std::array<std::int8_t, 2>{-1, 1}));
  // Booleans are written as 1, and the empty inner vector also becomes [].
  EXPECT_EQ(roundTrip(std::vector<std::vector<bool>>{{true}, {}}, "\n    -\n      - 1\n    -\n      []"),
    (std::vector<std::vector<bool>>{{true}, {}}));

  // vector elements are created; array elements are loaded in place
  std::vector<Tracked> vec{Tracked{}};
  // Even the existing element comes out created, so a vector load rebuilds every element instead
  // of reusing old ones.
  loadValue("[1, 2]", vec);
  ASSERT_EQ(vec.size(), 2u);
  EXPECT_TRUE(vec[0].created && vec[1].created);
  std::array<Tracked, 2> arr{};
  loadValue("[1, 2]", arr);
  // Arrays have a fixed length, so each element is loaded in place.
  EXPECT_TRUE(arr[0].loadedInPlace && arr[1].value == 2);

  std::vector<int> v;
  std::array<int, 10> a{};
  std::deque<int> d;
  testsupport::LogCapture log;
  // a savegame's wrong shape is a data error, never a failed contract
  const std::pair<std::string, std::string> failures[] = {
    {messageOf([&] { loadValue("!!null ~", v); }), "Expected tag \"!<vector>\", but got \"!!null\""},
    {messageOf([&] { loadValue("5", v); }), "Expected tag \"!<vector>\", but got no tag"},
    {messageOf([&] { loadValue("{a: 1}", v); }), "expected a sequence, but got a map"},
    {messageOf([&] { loadValue("[1, 2, 3, 4, 5, 6, 7, 8, 9]", a); }), "expected a sequence of 10 elements, but got 9"},
    {messageOf([&] { loadValue("{a: 1}", a); }), "expected a sequence, but got a map"},
    {messageOf([&] { loadValue("{a: 1}", d); }), "expected a sequence, but got a map"},
  };
  // A null or a scalar fails on the tag, while a map fails on its shape; the array also demands
  // exactly 10 elements.
  for(const auto& [actual, expected] : failures)
    EXPECT_EQ(actual, expected);
  // No gsl-lite text in the log means none of these errors came from a contract check.
  EXPECT_FALSE(log.contains("gsl-lite"));
}

TEST(Containers, FrozenVectorsKeepSizeAndAddresses)
{
  const std::vector<int> saved{4, 5, 6};
  EXPECT_EQ(valueText(serialization::SerializingFrozenVector{saved}), "\n    - 4\n    - 5\n    - 6");

  std::vector<Tracked> rooms(3);
  const auto* first = rooms.data();
  // The frozen wrapper loads into the existing elements: the storage address stays the same and no
  // element is created.
  loadValue("[7, 8, 9]", serialization::DeserializingFrozenVector{rooms});
  EXPECT_EQ(rooms.data(), first);
  EXPECT_TRUE(rooms[0].loadedInPlace && !rooms[0].created);
  EXPECT_EQ(rooms[2].value, 9);

  std::vector<int> twelve(12, 1);
  testsupport::LogCapture log;
  // A length mismatch is an error, and, as the checks below show, the target vector is left as it
  // was.
  EXPECT_EQ(messageOf([&]
              { loadValue("[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]", serialization::DeserializingFrozenVector{twelve}); }),
    "expected a sequence of 12 elements, but got 11");
  // a map of as many members as the vector has elements is no sequence either
  std::vector<int> two(2, 1);
  // Only the node kind is checked here; a map fails even when its member count matches the
  // vector's length.
  EXPECT_EQ(messageOf([&] { loadValue("{a: 0, b: 0}", serialization::DeserializingFrozenVector{two}); }),
    "expected a sequence, but got a map");
  EXPECT_FALSE(log.contains("gsl-lite"));
  EXPECT_EQ(twelve, std::vector<int>(12, 1));
  EXPECT_EQ(two, std::vector<int>(2, 1));
}

TEST(Containers, MapsAndPairs)
{
  const std::map<std::string, int> map{{"b", 2}, {"a", 1}};
  // Maps are written as a sequence of key/value entries in key order, so a comes first even though
  // b was listed first.
  EXPECT_EQ(roundTrip(map, "\n    - key: a\n      value: 1\n    - key: b\n      value: 2"), map);
  EXPECT_EQ(roundTrip(std::map<int, int>{}, "\n    []"), (std::map<int, int>{}));
  const std::unordered_map<int, std::string> unordered{{3, "x"}};
  EXPECT_EQ(roundTrip(unordered, "\n    - key: 3\n      value: x"), unordered);
  EXPECT_EQ(roundTrip(std::pair<int, std::string>{1, "one"}, "\n    first: 1\n    second: one"),
    (std::pair<int, std::string>{1, "one"}));

  // the first of two entries with the same key wins
  std::map<int, int> m{{9, 9}};
  // Loading replaces the old content, so {9, 9} is gone. Of two entries with key 1, the first one
  // read is kept whatever its member order; {1, 20} is dropped.
  loadValue("[{key: 1, value: 10}, {value: 20, key: 1}, {key: 2, value: 30}]", m);
  EXPECT_EQ(m, (std::map<int, int>{{1, 10}, {2, 30}}));
  std::unordered_map<int, int> u;
  loadValue("[{key: 1, value: 10}, {key: 1, value: 20}]", u);
  EXPECT_EQ(u, (std::unordered_map<int, int>{{1, 10}}));

  std::pair<int, int> p;
  testsupport::LogCapture log;
  // Each entry has to be a map of exactly key and value, so an extra member or a sequence entry
  // fails; a misspelt value fails through its lookup instead.
  const std::pair<std::string, std::string> failures[] = {
    {messageOf([&] { loadValue("[{key: 1, value: 2, extra: 3}]", m); }),
      "expected a map of the two keys key and value"},
    {messageOf([&] { loadValue("[[1, 2]]", m); }), "expected a map of the two keys key and value"},
    {messageOf([&] { loadValue("[{key: 1, valu: 2}]", m); }), "Node value not defined"},
    {messageOf([&] { loadValue("{key: 1, value: 2}", m); }), "expected a sequence, but got a map"},
    {messageOf([&] { loadValue("[{key: 1, valu: 2}]", u); }), "Node value not defined"},
    {messageOf([&] { loadValue("[{key: 1}]", u); }), "expected a map of the two keys key and value"},
    {messageOf([&] { loadValue("{first: 1}", p); }), "Node second not defined"},
    {messageOf([&] { loadValue("7", p); }), "Expected tag \"!<pair>\", but got no tag"},
    {messageOf([&] { loadValue("!!null ~", m); }), "Expected tag \"!<map>\", but got \"!!null\""},
  };
  for(const auto& [actual, expected] : failures)
    EXPECT_EQ(actual, expected);
  // Every failure above must be a data error; a logged failed expectation would mean a contract
  // check fired instead.
  EXPECT_FALSE(log.contains("Expectation failed")) << "a damaged entry is a data error";
}

TEST(Containers, Bitset)
{
  // Bit 0 is written first, the reverse of std::bitset::to_string. 0b1010 therefore reads 0, 1, 0,
  // 1 from bit 0 upward and is written "0101".
  EXPECT_EQ(roundTrip(std::bitset<16>{1}, " !<bitset> 1000000000000000"), std::bitset<16>{1});
  EXPECT_EQ(roundTrip(std::bitset<4>{0b1010}, " !<bitset> 0101"), std::bitset<4>{0b1010});

  std::bitset<16> bits;
  testsupport::LogCapture log;
  // The text has to be exactly N characters, each 0 or 1; 15 characters, or a 2, are rejected.
  EXPECT_EQ(messageOf([&] { loadValue("!<bitset> 100000000000000", bits); }),
    "expected 16 characters 0 or 1, but got \"100000000000000\"");
  EXPECT_EQ(messageOf([&] { loadValue("!<bitset> 1000000000000002", bits); }),
    "expected 16 characters 0 or 1, but got \"1000000000000002\"");
  EXPECT_EQ(
    messageOf([&] { loadValue("!<bitset> [1, 0]", bits); }), "expected 16 characters 0 or 1, but got a sequence");
  EXPECT_FALSE(log.contains("gsl-lite"));
  // Without the bitset tag the text is refused even when its characters are valid.
  EXPECT_EQ(messageOf([&] { loadValue("1000000000000000", bits); }), "Expected tag \"!<bitset>\", but got no tag");
}
