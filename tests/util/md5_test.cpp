/*
 * Checks util::md5 and the incremental util::Md5 context: the reference digests as upper-case hex,
 * updates in pieces that cross the 64-byte block and the padding edge, repeated finalize calls and
 * an empty digest before finalize, and the contract for a null pointer with a zero and a non-zero
 * length. md5Of passes a string as pointer and length.
 */
#include "support/logcapture.h"
#include "util/md5.h"

#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace
{
std::string md5Of(const std::string& text)
{
  return util::md5(text.data(), text.size());
}
} // namespace

TEST(Md5, MatchesTheReferenceSuite)
{
  // RFC 1321, appendix A.5, in upper case.
  const std::pair<std::string, std::string> cases[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
      "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for(const auto& [input, digest] : cases)
    EXPECT_EQ(md5Of(input), digest) << '"' << input << '"';
}

TEST(Md5, PiecewiseUpdatesGiveTheSameDigest)
{
  // 65536 bytes like a texture page, fed whole and in pieces that straddle
  // block boundaries and the padding edge (55, 56, 63, 64, 65 bytes).
  std::vector<uint8_t> page(65536);
  // iota on uint8_t wraps after 255, so the page repeats bytes 7..255 and 0..6 rather than holding
  // one value.
  std::iota(page.begin(), page.end(), uint8_t{7});
  const auto whole = util::md5(page.data(), page.size());

  for(const std::size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 1000u})
  {
    util::Md5 context;
    for(std::size_t offset = 0; offset < page.size(); offset += piece)
      context.update(page.data() + offset, std::min(piece, page.size() - offset));
    EXPECT_EQ(context.hexDigest(), "") << "not finalized yet";
    context.finalize();
    // After two finalize calls the digest must still equal the one-shot digest.
    context.finalize();
    EXPECT_EQ(context.hexDigest(), whole) << "pieces of " << piece;
  }

  // Inputs right at the padding edge hash like any other length.
  for(const std::size_t length : {55u, 56u, 57u, 63u, 64u, 65u})
  {
    util::Md5 context;
    context.update(page.data(), length);
    context.finalize();
    EXPECT_EQ(context.hexDigest(), util::md5(page.data(), length));
    // 32 hex characters for the 16-byte digest.
    EXPECT_EQ(context.hexDigest().size(), 32u);
  }
}

TEST(Md5, EmptyInputMayHaveNoPointer)
{
  testsupport::LogCapture log;
  // Null with length 0 hashes as empty input; with length 1 it fails the contract check.
  EXPECT_EQ(util::md5(nullptr, 0), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_THROW((void)util::md5(nullptr, 1), gsl_lite::fail_fast);
}
