/*
 * Exercises the Glidos texture pack loader, covering the parsing of rectangle names such as
 * "(0--64)(0--32)" and of key/rectangle texture parts. It also builds whole packs in temporary
 * folders: folders named by 32-character keys that hold images directly, and packs described by
 * equiv.txt and mapping files whose ROOT and BASE lines, TLNK link files and equiv sets lead to
 * the images. Each pack test writes files with TempDir, giving each a set modification time, then
 * constructs a Glidos. It checks getMappingsForTexture, the newest source time, the status texts
 * passed to the callback and the messages LogCapture catches at each severity. Errors are compared
 * by their what() text.
 */
#include "core/exceptions.h"
#include "core/quoted.h"
#include "loader/qxx/qxx.h"
#include "support/logcapture.h"
#include "support/namedpipe.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using loader::qxx::Glidos;
using loader::qxx::Rectangle;
using loader::qxx::TexturePart;
using Severity = boost::log::trivial::severity_level;

namespace
{
// Distinct 32-character texture keys.
std::string key(char c)
{
  return std::string(32, c);
}

// One day before the test run starts; timeAt offsets from it so the file times written below are
// fixed and ordered and getNewestSourceTime can be compared exactly.
const fs::file_time_type BaseTime = fs::file_time_type::clock::now() - std::chrono::hours{24};

fs::file_time_type timeAt(int seconds)
{
  return BaseTime + std::chrono::seconds{seconds};
}

// A folder under the system's temporary folder, removed with everything in it.
class TempDir
{
public:
  TempDir()
  {
    // A random number plus a per-process counter makes each folder name distinct; remove_all
    // clears any folder already there under that name.
    static std::atomic<int> counter{0};
    m_path = fs::temp_directory_path() /
             ("qe_qxx_test_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter++));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
  }
  ~TempDir()
  {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_path, ec);
  }
  // Copies are deleted so two objects never remove the same folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const fs::path& path() const
  {
    return m_path;
  }

  // Writes the lines, each ended by eol, and gives the file the time
  // timeAt(seconds).
  fs::path write(
    const fs::path& rel, const std::vector<std::string>& lines, int seconds = 0, const std::string& eol = "\n") const
  {
    const auto file = m_path / rel;
    fs::create_directories(file.parent_path());
    {
      // Binary mode writes eol as given, so "\r\n" reaches the file unchanged; the stream closes
      // at the end of this block, before the time is set, so a later flush cannot change it.
      std::ofstream out{file, std::ios::binary};
      for(const auto& line : lines)
        out << line << eol;
    }
    fs::last_write_time(file, timeAt(seconds));
    return file;
  }

private:
  fs::path m_path;
};

struct StatusLog
{
  std::vector<std::string> texts;

  // The callback keeps a pointer to this StatusLog, which must outlive the Glidos that calls it.
  [[nodiscard]] Glidos::StatusCallback callback()
  {
    return [this](const std::string& text)
    {
      texts.emplace_back(text);
    };
  }

  // The texts without the time-driven "equiv.txt" progress, which a slow
  // machine may add.
  [[nodiscard]] std::vector<std::string> steady() const
  {
    std::vector<std::string> result;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(result),
      [](const std::string& t) { return !t.starts_with("Glidos - Loading equiv.txt ("); });
    return result;
  }
};

// Runs f and gives the what() text of any std::exception it throws, or "<no error>" if it returns.
std::string errorText(const std::function<void()>& f)
{
  try
  {
    f();
  }
  catch(const std::exception& e)
  {
    return e.what();
  }
  return "<no error>";
}

// Streams the path the way std::filesystem quotes it, matching how paths appear in the loader's
// messages.
std::string quoted(const fs::path& p)
{
  std::ostringstream os;
  os << p;
  return os.str();
}

size_t countPrefixed(const std::vector<std::string>& messages, const std::string& prefix)
{
  // count_if gives a signed count, narrowed here to size_t for comparison with unsigned literals.
  return gsl_lite::narrow_cast<size_t>(
    std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.starts_with(prefix); }));
}
} // namespace

TEST(GlidosRectangle, ParsesTextFormAndRejectsEverythingElse)
{
  struct Case
  {
    std::string text;
    bool valid;
    int x0, y0, x1, y1;
  };
  // Text is (x0--x1)(y0--y1) with anything after it except a line break, while the constructor
  // takes x0, y0, x1, y1: "(007--8)(1--2) copy.bmp" gives {7, 1, 8, 2}. A single dash, a missing
  // bracket, leading text, a minus sign, an inverted or empty range or a value above 2147483647
  // all fail.
  const Case cases[] = {
    {"(0--64)(0--32)", true, 0, 0, 64, 32},
    {"(0--64)(0--32).png", true, 0, 0, 64, 32},
    {"(007--8)(1--2) copy.bmp", true, 7, 1, 8, 2},
    {"(0--2147483647)(0--1)", true, 0, 0, 2147483647, 1},
    {"(0-64)(0--32)", false},
    {"foo.png", false},
    {"(0--64)(0--32", false},
    {"(0--64).png", false},
    {"x(0--64)(0--32)", false},
    {"(-1--64)(0--32)", false},
    {"(0--64)(0--32)\nmore", false},
    // empty or inverted, and numbers beyond 32 bits: not rectangles either
    {"(64--0)(0--32)", false},
    {"(0--64)(32--32)", false},
    {"(0--2147483648)(0--1)", false},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    const auto parsed = Rectangle::tryParse(c.text);
    // The capture starts after tryParse, so only what the throwing constructor logs is checked:
    // nothing for valid text, one error naming the text otherwise.
    testsupport::LogCapture log;
    if(c.valid)
    {
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(*parsed, (Rectangle{c.x0, c.y0, c.x1, c.y1}));
      EXPECT_EQ(Rectangle{c.text}, *parsed);
      EXPECT_TRUE(log.records().empty());
    }
    else
    {
      EXPECT_FALSE(parsed.has_value());
      EXPECT_EQ(errorText([&]() { (void)Rectangle{c.text}; }), "Failed to parse Glidos texture coordinates");
      EXPECT_EQ(log.messages(Severity::error),
        std::vector<std::string>{"Failed to parse Glidos texture coordinates: " + c.text});
    }
  }
}

TEST(GlidosRectangle, OrdersByX0X1Y0Y1AndPrintsCorners)
{
  // Sorting compares x0, then x1, then y0, then y1: {0, 5, 3, 6} follows {0, 1, 2, 9} because its
  // x1 of 3 beats 2 before any y is compared.
  std::vector<Rectangle> rects{{1, 0, 2, 1}, {0, 5, 3, 6}, {0, 1, 2, 9}, {0, 0, 2, 1}};
  std::sort(rects.begin(), rects.end());
  EXPECT_EQ(rects, (std::vector<Rectangle>{{0, 0, 2, 1}, {0, 1, 2, 9}, {0, 5, 3, 6}, {1, 0, 2, 1}}));

  std::ostringstream os;
  os << Rectangle{0, 0, 64, 32};
  EXPECT_EQ(os.str(), "(0,0)-(64,32)");

  testsupport::LogCapture log;
  // Building an inverted rectangle from numbers breaks a contract check (gsl_lite::fail_fast)
  // instead of raising the parse error.
  EXPECT_THROW((Rectangle{64, 0, 0, 32}), gsl_lite::fail_fast);
}

TEST(GlidosTexturePart, ParsesKeyAndRectangle)
{
  // A part is a 32-character key, one "/" or "\" and the rectangle text; both separators give
  // equal parts, and parts order by key before rectangle.
  const TexturePart slash{key('A') + "/(0--64)(0--32)"};
  EXPECT_EQ(slash, (TexturePart{key('A'), Rectangle{0, 0, 64, 32}}));
  const TexturePart backslash{key('A') + "\\(0--64)(0--32)"};
  EXPECT_EQ(backslash, slash);
  EXPECT_TRUE(TexturePart(key('A'), Rectangle{9, 9, 10, 10}) < TexturePart(key('B'), Rectangle{0, 0, 1, 1}));

  // Rejected: a 31-character key, a doubled separator, an extra folder level and no separator at
  // all.
  for(const auto& text : {std::string(31, 'A') + "/(0--64)(0--32)", key('A') + "//(0--64)(0--32)",
        key('A') + "/x/(0--64)(0--32)", key('A') + "(0--64)(0--32)"})
  {
    SCOPED_TRACE(text);
    EXPECT_EQ(errorText([&]() { (void)TexturePart{text}; }), "Failed to parse Glidos texture part");
  }
}

TEST(GlidosPack, RejectsAPathThatIsNoFolder)
{
  TempDir dir;
  const auto file = dir.write("file.txt", {"x"});
  // Both an existing file and a missing path give the same error, and throwSite records a function
  // whose name contains Glidos.
  for(const auto& path : {file, dir.path() / "missing"})
  {
    try
    {
      Glidos{path, {}};
      FAIL() << "no error for " << path;
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_STREQ(e.what(), "Base path is not a directory");
      ASSERT_TRUE(core::throwSite(e).has_value());
      EXPECT_NE(core::throwSite(e)->function.find("Glidos"), std::string::npos);
    }
  }
}

TEST(GlidosPack, FolderLayoutMapsKeyFoldersOnly)
{
  TempDir dir;
  // With no equiv.txt, a folder named by a 32-character key maps its files by the rectangle in
  // their names, with or without an extension; foo.png and the inverted rectangle map nothing, and
  // the folders abc and the 33 C's give no mappings.
  const auto keyDir = dir.path() / key('A');
  dir.write(key('A') + "/(0--64)(0--32).png", {"img"}, 10);
  dir.write(key('A') + "/(0--8)(8--16)", {"img"}, 30);
  dir.write(key('A') + "/(0--8)(8--16).bmp", {"img"}, 20);
  dir.write(key('A') + "/foo.png", {"img"}, 90);
  dir.write(key('A') + "/(64--0)(0--32).png", {"img"}, 90);
  dir.write(std::string(32, 'b') + "/(0--1)(0--1).png", {"img"}, 5);
  dir.write("abc/(0--1)(0--1).png", {"img"}, 90);
  dir.write(std::string(33, 'C') + "/(0--1)(0--1).png", {"img"}, 90);
  dir.write(std::string(31, 'D') + "-/(0--1)(0--1).png", {"img"}, 90);

  StatusLog status;
  testsupport::LogCapture log;
  const Glidos pack{dir.path(), status.callback()};

  const Glidos::TileMappings expected{
    {Rectangle{0, 0, 64, 32}, keyDir / "(0--64)(0--32).png"},
    {Rectangle{0, 8, 8, 16}, keyDir / "(0--8)(8--16)"},
  };
  // Of the two files for rectangle (0--8)(8--16), the mapping keeps the one without an extension.
  EXPECT_EQ(pack.getMappingsForTexture(key('A')), expected);
  EXPECT_EQ(pack.getMappingsForTexture(std::string(32, 'b')).size(), 1u);
  EXPECT_TRUE(pack.getMappingsForTexture(std::string(32, 'a')).empty());
  EXPECT_TRUE(pack.getMappingsForTexture("abc").empty());
  EXPECT_TRUE(pack.getMappingsForTexture(std::string(33, 'C')).empty());
  // Newest time is 30, the latest of the mapped files; the files at 90 that map nothing do not
  // count.
  EXPECT_EQ(pack.getNewestSourceTime(), timeAt(30));
  EXPECT_EQ(pack.getBaseDir(), dir.path());
  // This layout reports no status texts.
  EXPECT_TRUE(status.texts.empty());
  EXPECT_TRUE(log.messages(Severity::error).empty());
  EXPECT_TRUE(log.messages(Severity::warning).empty());
}

TEST(GlidosPack, EmptyFolderGivesEmptyPackOlderThanAnyFile)
{
  TempDir dir;
  const Glidos pack{dir.path(), {}};
  EXPECT_TRUE(pack.getMappingsForTexture(key('A')).empty());
  // With no files at all the newest time is the clock's minimum, so any real file counts as newer.
  EXPECT_EQ(pack.getNewestSourceTime(), fs::file_time_type::min());
}

TEST(GlidosPack, MappedLayoutResolvesLinksAndEquivSets)
{
  // Every pack file is written once with LF and once with CR LF line ends, and both must give the
  // same result.
  for(const std::string eol : {"\n", "\r\n"})
  {
    SCOPED_TRACE(eol == "\n" ? "LF" : "CR LF");
    TempDir dir;
    const auto& p = dir.path();
    // The header may carry trailing spaces; comments, blank lines and text outside
    // BeginEquiv/EndEquiv are skipped. The sets are {A, B}, {C, D}, {E} alone, {F, G, H, H} with a
    // comment and a blank line inside, and an empty set.
    dir.write("equiv.txt",
      {"GLIDOS TEXTURE EQUIV   ", "// a comment", "", "ignored outside sets", "BeginEquiv",
        key('A') + "/(0--64)(0--64)", "  " + key('B') + "\\(0--32)(0--32)", "EndEquiv", "BeginEquiv",
        key('C') + "/(0--8)(0--8)", key('D') + "/(0--8)(0--8)", "EndEquiv", "BeginEquiv", key('E') + "/(0--8)(0--8)",
        "EndEquiv", "BeginEquiv", key('F') + "/(0--4)(0--4)", "// inside", "", key('G') + "/(0--4)(0--4)",
        key('H') + "/(0--4)(0--4)", key('H') + "/(0--4)(0--4)", "EndEquiv", "BeginEquiv", "EndEquiv"},
      1, eol);
    // ROOT and BASE make a.txt's folders relative to texA/base; a tab also separates key and
    // folder, I's folder uses "\", and K's folder does not exist. J is listed here and in b.txt.
    dir.write("a.txt",
      {"GLIDOS TEXTURE MAPPING", "ROOT: texA", "BASE: base", key('A') + " ka", key('F') + " kf", key('G') + "\tkg",
        key('I') + " sub\\ki", key('J') + " kj", key('K') + " missing"},
      2, eol);
    dir.write("b.txt", {"GLIDOS TEXTURE MAPPING", "// b", "ROOT: texB", key('D') + " kd", key('J') + " kj"}, 3, eol);
    // Not loaded as a mapping file, so its later time does not count.
    dir.write("readme.md", {"not a mapping file"}, 500, eol);

    const auto texA = p / "texA";
    const auto texB = p / "texB";
    dir.write("texA/base/ka/(0--64)(0--64).png", {"img"}, 4);
    dir.write("texA/base/ka/thumbs.db", {"img"}, 5);
    dir.write("texA/base/kf/(0--4)(0--4).png", {"img"}, 6);
    dir.write("texA/base/kg/(0--4)(0--4).png", {"img"}, 7);
    dir.write("texA/base/kj/(0--16)(0--16).png", {"img"}, 8);
    // a chain of two links with "\" separators, a file that is no link, a cycle
    dir.write("texA/base/sub/ki/(0--1)(0--1).txt", {"TLNK: chain\\one.txt"}, 9, eol);
    dir.write("texA/chain/one.txt", {"  TLNK:  img/final.png  "}, 100, eol);
    dir.write("texA/img/final.png", {"img"}, 11);
    // (0--2) is not a link file, (0--3) enters the x/y cycle, (0--5) links to itself and (0--6)
    // names a file that does not exist; none of them map.
    dir.write("texA/base/sub/ki/(0--2)(0--2).txt", {"NOPE: img/final.png"}, 12, eol);
    dir.write("texA/base/sub/ki/(0--3)(0--3).txt", {"TLNK: loop/x.txt"}, 13, eol);
    dir.write("texA/loop/x.txt", {"TLNK: loop/y.txt"}, 14, eol);
    dir.write("texA/loop/y.txt", {"TLNK: loop\\x.txt"}, 15, eol);
    dir.write("texA/base/sub/ki/(0--5)(0--5).txt", {"TLNK: base/sub/ki/(0--5)(0--5).txt"}, 16, eol);
    dir.write("texA/base/sub/ki/(0--6)(0--6).txt", {"TLNK: nothing.txt"}, 16, eol);
    // Files the pack never reaches, like this one at 600, do not raise the newest time.
    dir.write("texA/unused/(0--1)(0--1).png", {"img"}, 600);
    dir.write("texB/kd/(0--8)(0--8).png", {"img"}, 17);
    dir.write("texB/kj/(0--16)(0--16).png", {"img"}, 18);

    StatusLog status;
    testsupport::LogCapture log;
    const Glidos pack{p, status.callback()};

    const auto kaImage = texA / "base/ka/(0--64)(0--64).png";
    const auto kdImage = texB / "kd/(0--8)(0--8).png";
    const auto kgImage = texA / "base/kg/(0--4)(0--4).png";
    // Equiv sets copy an image to the other members under their own rectangles: B gets A's image
    // at 32 by 32, C gets D's. E has no mapped member and stays empty; in {F, G, H} both F and G
    // have images, and all three end up with G's.
    const std::map<std::string, Glidos::TileMappings> expected{
      {key('A'), {{Rectangle{0, 0, 64, 64}, kaImage}}},
      {key('B'), {{Rectangle{0, 0, 32, 32}, kaImage}}},
      {key('C'), {{Rectangle{0, 0, 8, 8}, kdImage}}},
      {key('D'), {{Rectangle{0, 0, 8, 8}, kdImage}}},
      {key('E'), {}},
      {key('F'), {{Rectangle{0, 0, 4, 4}, kgImage}}},
      {key('G'), {{Rectangle{0, 0, 4, 4}, kgImage}}},
      {key('H'), {{Rectangle{0, 0, 4, 4}, kgImage}}},
      {key('I'), {{Rectangle{0, 0, 1, 1}, texA / "img/final.png"}}},
      {key('J'), {{Rectangle{0, 0, 16, 16}, texB / "kj/(0--16)(0--16).png"}}},
      {key('K'), {}},
    };
    for(const auto& [k, mappings] : expected)
    {
      SCOPED_TRACE(k);
      EXPECT_EQ(pack.getMappingsForTexture(k), mappings);
    }
    EXPECT_TRUE(pack.getMappingsForTexture(std::string(32, 'a')).empty());

    EXPECT_EQ(status.steady(),
      (std::vector<std::string>{"Glidos - Loading a.txt", "Glidos - Loading b.txt", "Glidos - Resolving maps (0%)",
        "Glidos - Resolving maps (60%)", "Glidos - Resolving maps (100%)"}));
    // 100 is the time of chain/one.txt, so link files on a resolved chain count toward the newest
    // time.
    EXPECT_EQ(pack.getNewestSourceTime(), timeAt(100));

    const auto debug = log.messages(Severity::debug);
    // thumbs.db has no rectangle: it is logged at debug level and as a parse error, and the
    // folder's other image still maps.
    EXPECT_EQ(countPrefixed(debug, "No texture coordinates in filename " + quoted(texA / "base/ka/thumbs.db")), 1u);
    EXPECT_EQ(countPrefixed(debug, "Failed to follow texture links: Failed to parse Glidos texture link file"), 1u);
    EXPECT_EQ(countPrefixed(debug, "Failed to follow texture links: Glidos texture link chain loops back to " +
                                     quoted(texA / "loop/x.txt")),
      1u);
    EXPECT_EQ(countPrefixed(debug, "Failed to follow texture links: Glidos texture link chain loops back to " +
                                     quoted(texA / "base/sub/ki/(0--5)(0--5).txt")),
      1u);
    EXPECT_EQ(countPrefixed(debug, "Failed to follow texture links: required file not found"), 1u);
    // The missing link target is logged at fatal severity, yet the pack is still built.
    EXPECT_EQ(log.messages(Severity::fatal),
      std::vector<std::string>{"Could not find required file " + quoted(texA / "nothing.txt")});
    // The lone E set and the empty set are each reported twice at debug level.
    EXPECT_EQ(countPrefixed(debug,
                "Invalid equiv set: No entry references a known texture part (example: " + key('E') + "/(0,0)-(8,8))"),
      2u);
    EXPECT_EQ(countPrefixed(debug, "Invalid equiv set: No entry references a known texture part (empty set)"), 2u);
    EXPECT_EQ(countPrefixed(debug, "Resolving links and equiv sets for 2 mappings"), 1u);
    // K's missing folder only warns, and the F/G clash gives both a warning and an error naming
    // G's image first and F's second.
    EXPECT_EQ(log.messages(Severity::warning),
      (std::vector<std::string>{"Directory " + quoted(texA / "base/missing") + " does not exist, skipping",
        "Ambiguous source reference in equiv set"}));
    EXPECT_EQ(
      log.messages(Severity::error), (std::vector<std::string>{"Failed to parse Glidos texture coordinates: thumbs.db",
                                       "Equiv set references already mapped texture part: " + quoted(kgImage) +
                                         " vs. " + quoted(texA / "base/kf/(0--4)(0--4).png")}));
  }
}

TEST(GlidosPack, LinkChainsEndAtALengthLimit)
{
  struct Case
  {
    int links;
    bool mapped;
  };
  // A chain of 64 link files still resolves; one more link makes it fail.
  for(const auto& c : {Case{64, true}, Case{65, false}})
  {
    SCOPED_TRACE(c.links);
    TempDir dir;
    dir.write("equiv.txt", {"GLIDOS TEXTURE EQUIV"});
    dir.write("map.txt", {"GLIDOS TEXTURE MAPPING", "ROOT: .", key('A') + " ka"});
    // The image entry is the first link of the chain.
    dir.write("ka/(0--8)(0--8).txt", {"TLNK: chain/2.txt"});
    // With c.links = 64 the chain is the image entry plus chain/2.txt through chain/64.txt, 64
    // link files; final.png itself is never written, yet the mapping names it.
    for(int i = 2; i < c.links; ++i)
      dir.write("chain/" + std::to_string(i) + ".txt", {"TLNK: chain/" + std::to_string(i + 1) + ".txt"});
    dir.write("chain/" + std::to_string(c.links) + ".txt", {"TLNK: final.png"});

    testsupport::LogCapture log;
    const Glidos pack{dir.path(), [](const std::string&) {
                      }};
    if(c.mapped)
    {
      EXPECT_EQ(pack.getMappingsForTexture(key('A')),
        (Glidos::TileMappings{{Rectangle{0, 0, 8, 8}, dir.path() / "final.png"}}));
    }
    else
    {
      EXPECT_TRUE(pack.getMappingsForTexture(key('A')).empty());
      EXPECT_TRUE(log.contains("Failed to follow texture links: Glidos texture link chain is longer than 64 links"));
    }
  }
}

TEST(GlidosPack, MappingFileWithoutRootIsRelativeToItsFolder)
{
  TempDir dir;
  dir.write("equiv.txt", {"GLIDOS TEXTURE EQUIV"});
  // Without ROOT, the folder ka is taken from map.txt's own folder, here the pack folder.
  dir.write("map.txt", {"GLIDOS TEXTURE MAPPING", key('A') + " ka"});
  dir.write("ka/(0--8)(0--8).png", {"img"});
  const Glidos pack{dir.path(), [](const std::string&) {
                    }};
  EXPECT_EQ(pack.getMappingsForTexture(key('A')),
    (Glidos::TileMappings{{Rectangle{0, 0, 8, 8}, dir.path() / "ka/(0--8)(0--8).png"}}));
}

TEST(GlidosPack, ReportsProgressEveryTenResolvedSets)
{
  TempDir dir;
  std::vector<std::string> equiv{"GLIDOS TEXTURE EQUIV"};
  // Each of the 25 sets pairs a mapped A part with a B part of the same rectangle, so B gets all
  // 25 images.
  for(int i = 0; i < 25; ++i)
  {
    const auto r = std::to_string(i) + "--" + std::to_string(i + 1);
    equiv.insert(
      equiv.end(), {"BeginEquiv", key('A') + "/(" + r + ")(0--1)", key('B') + "/(" + r + ")(0--1)", "EndEquiv"});
    dir.write("ka/(" + r + ")(0--1).png", {"img"});
  }
  {
    std::ofstream out{dir.path() / "equiv.txt"};
    for(const auto& line : equiv)
      out << line << "\n";
  }
  dir.write("map.txt", {"GLIDOS TEXTURE MAPPING", "ROOT: .", key('A') + " ka"});

  StatusLog status;
  testsupport::LogCapture log;
  const Glidos pack{dir.path(), status.callback()};
  // Progress follows every ten sets out of 25: 10 is 40% and 20 is 80%, then 100% at the end.
  EXPECT_EQ(status.steady(),
    (std::vector<std::string>{"Glidos - Loading map.txt", "Glidos - Resolving maps (0%)",
      "Glidos - Resolving maps (40%)", "Glidos - Resolving maps (80%)", "Glidos - Resolving maps (100%)"}));
  EXPECT_EQ(pack.getMappingsForTexture(key('B')).size(), 25u);
  EXPECT_EQ(log.messages(Severity::info), std::vector<std::string>{"Resolving 25 equiv sets..."});
}

TEST(GlidosPack, BrokenPackFilesFailTheWholePack)
{
  struct Case
  {
    std::string name;
    std::vector<std::string> equiv;
    std::vector<std::string> map;
    std::string error;
    bool inMappingFile;
  };
  const std::string ok = "GLIDOS TEXTURE MAPPING";
  // Each case breaks one thing: headers must match exactly, case included, and equiv entries must
  // parse as parts. Two spaces, a missing folder or a 31-character key fail a mapping line, and
  // ROOT may appear once and a key once per file, even with BASE changed in between.
  const Case cases[] = {
    {"lower-case equiv header", {"glidos texture equiv"}, {ok}, "Invalid texture equiv header", false},
    {"empty equiv", {}, {ok}, "Invalid texture equiv header", false},
    {"bad part", {"GLIDOS TEXTURE EQUIV", "BeginEquiv", key('A') + "(0--1)(0--1)"}, {ok},
      "Failed to parse Glidos texture part", false},
    {"bad rectangle", {"GLIDOS TEXTURE EQUIV", "BeginEquiv", key('A') + "/(1--0)(0--1)"}, {ok},
      "Failed to parse Glidos texture coordinates", false},
    {"mapping header", {"GLIDOS TEXTURE EQUIV"}, {"GLIDOS TEXTURE EQUIV"}, "Invalid texture mapping header", true},
    {"two roots", {"GLIDOS TEXTURE EQUIV"}, {ok, "ROOT: a", "ROOT: b"}, "Multiple 'ROOT' statements", true},
    {"two spaces", {"GLIDOS TEXTURE EQUIV"}, {ok, key('A') + "  ka"}, "Failed to parse mapping line", true},
    {"no folder", {"GLIDOS TEXTURE EQUIV"}, {ok, key('A')}, "Failed to parse mapping line", true},
    {"short key", {"GLIDOS TEXTURE EQUIV"}, {ok, std::string(31, 'A') + " ka"}, "Failed to parse mapping line", true},
    {"key twice", {"GLIDOS TEXTURE EQUIV"}, {ok, key('A') + " ka", "BASE: x", key('A') + " kb"},
      "Texture path mapping already registered", true},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto equivPath = dir.write("equiv.txt", c.equiv);
    const auto mapPath = dir.write("map.txt", c.map);
    testsupport::LogCapture log;
    try
    {
      Glidos{dir.path(), [](const std::string&) {
             }};
      FAIL() << "no error";
    }
    catch(const std::runtime_error& e)
    {
      // The exception keeps its own text and throw site; the log adds which file failed, quoted.
      EXPECT_EQ(e.what(), c.error);
      EXPECT_TRUE(core::throwSite(e).has_value());
    }
    const auto failedFile = c.inMappingFile ? mapPath : equivPath;
    EXPECT_TRUE(log.contains("Failed to read Glidos pack file " + quoted(failedFile) + ": " + c.error));
  }
}

// A named pipe in a chain of texture links is told naming it, never waited on: the texture goes without its
// replacement.
TEST(GlidosPack, NamedPipesInLinkChainsAreToldNotWaitedOn)
{
  TempDir dir;
  dir.write("equiv.txt", {"GLIDOS TEXTURE EQUIV"});
  dir.write("map.txt", {"GLIDOS TEXTURE MAPPING", "ROOT: .", key('A') + " ka", key('B') + " kb"});
  dir.write("ka/(0--8)(0--8).txt", {"TLNK: chain/pipe.txt"});
  dir.write("kb/(0--8)(0--8).png", {"img"});
  fs::create_directories(dir.path() / "chain");
  const auto pipe = dir.path() / "chain" / "pipe.txt";
  testsupport::makeNamedPipe(pipe);
  // watchdog.fired() afterwards tells whether loading waited on the pipe.
  const testsupport::PipeWatchdog watchdog{{pipe}};
  testsupport::LogCapture log;
  const Glidos pack{dir.path(), [](const std::string&) {
                    }};
  EXPECT_FALSE(watchdog.fired()) << "waited on the named pipe";
  EXPECT_TRUE(pack.getMappingsForTexture(key('A')).empty());
  // B's plain image still maps, so one broken chain does not stop the rest of the pack.
  EXPECT_EQ(pack.getMappingsForTexture(key('B')),
    (Glidos::TileMappings{{Rectangle{0, 0, 8, 8}, dir.path() / "kb" / "(0--8)(0--8).png"}}));
  EXPECT_TRUE(log.contains("pipe.txt\"")) << "the pipe is named";
}

TEST(GlidosPack, RegisteredUnmappedPartsKeepExistingMappings)
{
  TempDir dir;
  const auto image = dir.write(key('A') + "/(0--8)(0--8).png", {"img"});
  // Not const, since registerUnmappedPart adds to the pack's mappings.
  Glidos pack{dir.path(), {}};
  // A part that already has an image keeps it; a new rectangle or a new key is added with an empty
  // path.
  pack.registerUnmappedPart(key('A'), Rectangle{0, 0, 8, 8});
  pack.registerUnmappedPart(key('A'), Rectangle{8, 0, 16, 8});
  pack.registerUnmappedPart(key('B'), Rectangle{0, 0, 1, 1});
  EXPECT_EQ(pack.getMappingsForTexture(key('A')),
    (Glidos::TileMappings{{Rectangle{0, 0, 8, 8}, image}, {Rectangle{8, 0, 16, 8}, fs::path{}}}));
  EXPECT_EQ(pack.getMappingsForTexture(key('B')), (Glidos::TileMappings{{Rectangle{0, 0, 1, 1}, fs::path{}}}));
}
