/*
 * Checks two range helpers by their results alone. An Interval of lengths reports its midpoint,
 * its size and inclusive membership, and it fails a contract when asked for mid or size while
 * inverted. A ContainerOffset turns a byte offset into an element index, counts additions in
 * elements, and throws rather than wraps. A narrow ContainerIndex is checked for overflow on
 * addition and for whether a range fits inside a vector.
 */
#include "core/containeroffset.h"
#include "core/exceptions.h"
#include "core/interval.h"
#include "core/units.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>
#include <vector>

using namespace core::literals;

TEST(Interval, MidSizeAndContains)
{
  const core::Interval<core::Length> i{10_len, 15_len};
  EXPECT_TRUE(i.isValid());
  // (10 + 15) / 2 is 12.5, which truncates to 12.
  EXPECT_EQ(i.mid(), 12_len);
  EXPECT_EQ(i.size(), 5_len);
  EXPECT_EQ((core::Interval<core::Length>{-15_len, -10_len}.mid()), -12_len) << "toward zero";
  EXPECT_TRUE(i.contains(10_len));
  // Both ends lie inside; 9 and 16 are each one step outside.
  EXPECT_TRUE(i.contains(15_len));
  EXPECT_FALSE(i.contains(16_len));
  EXPECT_FALSE(i.contains(9_len));
  EXPECT_TRUE((core::Interval<core::Length>{7_len, 7_len}.isValid()));

  const core::Interval<core::Length> inverted{15_len, 10_len};
  EXPECT_FALSE(inverted.isValid());
  testsupport::LogCapture log;
  EXPECT_THROW((void)inverted.mid(), gsl_lite::fail_fast);
  // The failed precondition is logged with its expression before the throw, and the capture reads
  // that line.
  EXPECT_TRUE(log.contains("  - expression isValid()"));
  EXPECT_THROW((void)inverted.size(), gsl_lite::fail_fast);
}

TEST(ContainerOffset, ByteOffsetsBecomeIndices)
{
  using WordOffset = core::ContainerOffset<uint32_t, uint16_t>;
  EXPECT_EQ(WordOffset{0}.index(), 0u);
  // The elements are uint16_t, two bytes each, so byte 10 is index 5.
  EXPECT_EQ(WordOffset{10}.index(), 5u);
  try
  {
    (void)WordOffset{7}.index();
    FAIL() << "odd offset accepted";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Offset not a multiple of element size");
    ASSERT_TRUE(core::throwSite(e).has_value());
    EXPECT_NE(core::throwSite(e)->function.find("index"), std::string::npos);
  }

  // additions count elements: three words on from word 5 is word 8, 16 bytes on
  EXPECT_EQ((WordOffset{10} + 3u).offset, 16u);
  EXPECT_EQ((WordOffset{10} + 3u).index(), 8u);
  // With eight-byte elements, byte 8 is index 1, and two more elements make index 3.
  EXPECT_EQ((core::ContainerOffset<uint32_t, uint64_t>{8} + uint16_t{2}).index(), 3u);

  WordOffset o{0xFFFFFFF0u};
  // Seven words are 14 bytes, which reaches 0xFFFFFFFE; eight words would need 0x100000000.
  EXPECT_EQ((o + 7u).offset, 0xFFFFFFFEu);
  EXPECT_THROW((void)(o + 8u), std::out_of_range);
  EXPECT_THROW((void)(WordOffset{0} + 0x80000000u), std::out_of_range) << "the byte count itself overflows";
  EXPECT_THROW(o += 8u, std::out_of_range);
  EXPECT_EQ(o.offset, 0xFFFFFFF0u) << "a failed addition leaves the value unchanged";
  o += 2u;
  EXPECT_EQ(o.offset, 0xFFFFFFF4u);
}

TEST(ContainerOffset, IndexRangesAreChecked)
{
  using Index = core::ContainerIndex<uint16_t, int>;
  const std::vector<int> items(10);
  struct Case
  {
    uint16_t first;
    uint16_t count;
    bool overflows;
    bool exclusiveIn;
  };
  const Case cases[] = {
    {0, 0, false, true},
    {0, 10, false, true}, // the end of the range may be the end of the vector
    {9, 2, false, false},
    {65535, 0, false, false},
    {65535, 1, true, false},
    {65000, 1000, true, false},
  };
  for(const auto& c : cases)
  {
    // Any sum past 65535, the uint16_t maximum, throws instead of wrapping, so no range is built
    // to test.
    if(c.overflows)
    {
      try
      {
        (void)(Index{c.first} + c.count);
        FAIL() << c.first << " + " << c.count;
      }
      catch(const std::out_of_range& e)
      {
        EXPECT_STREQ(e.what(), "Index addition causes overflow");
      }
      continue;
    }
    // A range fits while its end is at most the vector's size: 9 + 2 ends at 11 of 10 items, and
    // 65535 + 0 ends far past it.
    EXPECT_EQ((Index{c.first} + c.count).exclusiveIn(items), c.exclusiveIn) << c.first << " + " << c.count;
  }
}
