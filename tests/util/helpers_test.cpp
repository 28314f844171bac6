/*
 * Checks the util helpers against fixed expectations: the length-times-sine and cosine functions
 * and how they round negative results, rotation about Y, matrix blending, the ranges of the rand15
 * family and its use of one rand() value per call, the tilde and equals umlaut markup in both
 * directions, play-time formatting and the required-file check. Most tests are a table of cases
 * run through one loop that prints the failing case. Each LogCapture collects the log records of
 * its own scope, so a case can assert on a warning, on a fatal record or on their absence.
 */
#include "core/exceptions.h"
#include "support/logcapture.h"
#include "util/helpers.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

using namespace core::literals;
using Vec = core::GenericVec<core::Length>;

TEST(Helpers, LengthTimesSineRounding)
{
  struct Case
  {
    // A function pointer, so that sin and cos share one table; name is only for the failure
    // message.
    core::Length (*fn)(core::Length, core::Angle);
    const char* name;
    core::Length d;
    core::Angle a;
    core::Length expected;
  };
  // Negative products come out one unit lower than the positive ones: sin(90°) gives 1024, but
  // sin(-90°) gives -1025; 1024 × 0.7071 ≈ 724.08 gives 724 at 45° but -725 at -45°.
  const Case cases[] = {
    {util::sin, "sin", 1024_len, 90_deg, 1024_len},
    {util::sin, "sin", 1024_len, -90_deg, -1025_len}, // an exact -1024.0 takes one more unit
    {util::cos, "cos", 1024_len, 180_deg, -1025_len},
    {util::cos, "cos", 1024_len, 90_deg, 0_len}, // about -0.0000448, above -1/16384
    {util::sin, "sin", 1024_len, 180_deg, 0_len},
    {util::sin, "sin", 1024_len, 45_deg, 724_len},
    {util::cos, "cos", 1024_len, 45_deg, 724_len},
    {util::sin, "sin", 1024_len, -45_deg, -725_len},
    {util::sin, "sin", 1_len, -30_deg, -1_len}, // -0.5 gives -1
    {util::sin, "sin", -1024_len, 90_deg, -1025_len},
    {util::sin, "sin", 0_len, 90_deg, 0_len},
    {util::cos, "cos", 100'000_len, 0_deg, 100'000_len},
  };
  for(const auto& c : cases)
    EXPECT_EQ(c.fn(c.d, c.a), c.expected) << c.name << "(" << c.d << ", " << c.a << ")";

  // yawVector puts the sine product in x, keeps the given y, and puts the cosine product in z, so
  // 180° gives z = -1025 by the same rounding.
  EXPECT_EQ(util::yawVector(1024_len, 90_deg, -5_len), (Vec{1024_len, -5_len, 0_len}));
  EXPECT_EQ(util::yawVector(1024_len, 180_deg, 0_len), (Vec{0_len, 0_len, -1025_len}));
}

TEST(Helpers, RotateYTruncatesPlainly)
{
  // Unlike util::sin, rotateY gives -1024 and -724 for negative results, the same size as the
  // positive ones.
  const std::tuple<Vec, core::Angle, Vec> cases[] = {
    {{1024_len, 0_len, 0_len}, 90_deg, {0_len, 0_len, -1024_len}}, // no extra unit for negatives
    {{0_len, 7_len, 1024_len}, 90_deg, {1024_len, 7_len, 0_len}},
    {{1024_len, 0_len, 0_len}, 180_deg, {-1024_len, 0_len, 0_len}},
    {{1024_len, 0_len, 0_len}, 45_deg, {724_len, 0_len, -724_len}},
    {{-3_len, 1_len, 5_len}, 0_deg, {-3_len, 1_len, 5_len}},
  };
  for(const auto& [p, a, expected] : cases)
    EXPECT_EQ(util::rotateY(p, a), expected) << p << " by " << a;
}

TEST(Helpers, MixBlendsElementWise)
{
  const glm::mat4 a{1.0f};
  const glm::mat4 b{3.0f};
  EXPECT_EQ(util::mix(a, b, 0.0f), a);
  EXPECT_EQ(util::mix(a, b, 1.0f), b);
  EXPECT_EQ(util::mix(a, b, 0.5f), glm::mat4{2.0f});
  // A bias of 2 extrapolates: 1 + (3 − 1) × 2 = 5.
  EXPECT_EQ(util::mix(a, b, 2.0f)[0][0], 5.0f) << "the bias is not clamped";
  // glm::mat4{x} is a diagonal matrix, so off-diagonal entries blend 0 with 0.
  EXPECT_EQ(util::mix(a, b, 0.5f)[1][0], 0.0f);
}

TEST(Helpers, RandomNumbersStayInRangeAndDrawOnce)
{
  // A fixed seed makes the 5000 rounds repeat the same draws on every run.
  std::srand(1);
  for(int i = 0; i < 5000; ++i)
  {
    const auto r = util::rand15();
    ASSERT_TRUE(r >= 0 && r <= 32767) << r;
    const auto s = util::rand15s();
    ASSERT_TRUE(s >= -16384 && s <= 16383) << s;
    // A bound of 1 leaves 0 as the only value.
    ASSERT_EQ(util::rand15(1), 0);
    const auto signedBound = util::rand15s(1024);
    // A signed bound spans half of it either side of zero: 1024 gives -512 to 511.
    ASSERT_TRUE(signedBound >= -512 && signedBound <= 511) << signedBound;
    const auto length = util::rand15(100_len);
    ASSERT_TRUE(length >= 0_len && length < 100_len) << length;
    const auto angle = util::rand15s(90_deg);
    ASSERT_TRUE(angle >= -45_deg && angle <= 45_deg) << angle;
    const auto f = util::rand15(1.0f);
    ASSERT_TRUE(f >= 0.0f && f < 1.0f) << f;
    const auto u8 = util::rand15(uint8_t{200});
    ASSERT_LT(u8, 200);
    const auto u64 = util::rand15(uint64_t{1} << 40);
    ASSERT_LT(u64, uint64_t{1} << 40);
  }

  // Every call takes exactly one value from rand(), and scales it as the game
  // does: float(bound) * float(r) * 2^-15, truncated.
  std::srand(7);
  // Reduced to 0..32767 to serve as the r in the formula above; second is the next raw value, read
  // again later to show that one helper call took exactly one value.
  const int first = std::rand() % 32768;
  const int second = std::rand();
  std::srand(7);
  // For example r = 16384 would give 1000 × 16384 / 32768 = 500 units.
  EXPECT_EQ(util::rand15(1000_len), core::Length{static_cast<int32_t>(1000.0f * static_cast<float>(first) / 32768.0f)});
  EXPECT_EQ(std::rand(), second);
  std::srand(7);
  // Without a bound, rand15s subtracts 16384 from the same r, giving -16384..16383.
  EXPECT_EQ(util::rand15s(), static_cast<int16_t>(first - 16384));
  EXPECT_EQ(std::rand(), second);
}

TEST(Helpers, UmlautMarkup)
{
  // A tilde gives the next letter umlaut dots and = stands for sharp s; a trailing tilde drops out
  // and leaves no character.
  const std::pair<std::string, std::string> toUtf8[] = {
    {"M~unchen", "M\xc3\xbc"
                 "nchen"},
    {"Stra=e", "Stra\xc3\x9f"
               "e"},
    {"~A~O~U~a~o~u", "\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6\xc3\xbc"},
    {"~", ""},
    {"abc~", "abc"},
    {"~~a", "\xc3\xa4"}, // a tilde after a tilde only keeps the flag set
    {"", ""},
    {"plain text", "plain text"},
  };
  for(const auto& [input, expected] : toUtf8)
  {
    testsupport::LogCapture log;
    EXPECT_EQ(util::replaceUmlautMarkers(input), expected) << input;
    EXPECT_TRUE(log.records().empty()) << input;
  }

  // A tilde before a letter with no umlaut form keeps the character and logs exactly one warning
  // that names it.
  const std::tuple<std::string, std::string, std::string> warned[] = {
    {"~x", "x", "Cannot add umlaut dots to character x"},
    {"~=", "=", "Cannot add umlaut dots to character ="}, // no sharp s right after a tilde
  };
  for(const auto& [input, expected, warning] : warned)
  {
    testsupport::LogCapture log;
    EXPECT_EQ(util::replaceUmlautMarkers(input), expected) << input;
    EXPECT_EQ(log.messages(boost::log::trivial::warning), std::vector<std::string>{warning}) << input;
  }

  // The reverse direction reads one byte per letter, not UTF-8 pairs, and a literal tilde passes
  // through unmarked.
  EXPECT_EQ(util::toUmlautMarkers("Gr\xf6\xdf"
                                  "e"),
    "Gr~o=e");
  EXPECT_EQ(util::toUmlautMarkers("\xc4\xd6\xdc\xe4\xf6\xfc\xdf"), "~A~O~U~a~o~u=");
  EXPECT_EQ(util::toUmlautMarkers("plain ~ text"), "plain ~ text");
}

TEST(Helpers, FormatPlayTime)
{
  // Below an hour the result is MM:SS; from 3600 on an hours field is added without padding, so
  // 360000 s gives 100:00:00.
  const std::pair<int32_t, std::string> cases[] = {
    {0, "00:00"},
    {59, "00:59"},
    {61, "01:01"},
    {3599, "59:59"},
    {3600, "1:00:00"},
    {36061, "10:01:01"},
    {360000, "100:00:00"},
  };
  for(const auto& [seconds, expected] : cases)
    EXPECT_EQ(util::formatPlayTime(seconds), expected) << seconds;
}

TEST(Helpers, EnsureFileExists)
{
  // The process id keeps this folder apart from the folders of other test runs going on at the
  // same time.
  const auto dir = std::filesystem::temp_directory_path() / ("qe-helpers-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "present.bin";
  std::ofstream{file} << "x";

  EXPECT_EQ(util::ensureFileExists(file), file);

  // A directory counts as missing, and the path in the record is quoted with its backslashes and
  // quotes escaped.
  const std::pair<std::filesystem::path, std::string> missing[] = {
    {{}, "Could not find required file \"\""},
    {dir, "Could not find required file " + ("\"" + dir.string() + "\"")},
    {dir / "absent.bin", "Could not find required file \"" + (dir / "absent.bin").string() + "\""},
    {dir / "back\\slash \"q\"", "Could not find required file \"" + dir.string() + "/back\\\\slash \\\"q\\\"\""},
  };
  for(const auto& [path, record] : missing)
  {
    testsupport::LogCapture log;
    try
    {
      (void)util::ensureFileExists(path);
      FAIL() << path;
    }
    catch(const std::runtime_error& e)
    {
      // The message is the same for every path; the path appears in the fatal log record, not in
      // the exception.
      EXPECT_STREQ(e.what(), "required file not found");
      // The exception carries the site it was thrown from, and that function name must contain
      // ensureFileExists.
      ASSERT_TRUE(core::throwSite(e).has_value());
      EXPECT_EQ(core::throwSite(e)->function.find("ensureFileExists") != std::string::npos, true);
    }
    EXPECT_EQ(log.messages(boost::log::trivial::fatal), std::vector<std::string>{record});
  }
  std::filesystem::remove_all(dir);
}
