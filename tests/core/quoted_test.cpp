#include "core/keepaside.h"
#include "core/quoted.h"
#include "core/temporaryfile.h"
#include "support/tempdir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace
{
std::string readText(const std::filesystem::path& file)
{
  std::ifstream in{file, std::ios::binary};
  return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

void writeText(const std::filesystem::path& file, const std::string& text)
{
  std::ofstream{file, std::ios::binary} << text;
}

TEST(Bounded, ShortTextsStayAndLongOnesShowTheirStartAndSize)
{
  struct Case
  {
    std::string text;
    std::size_t maxBytes;
    std::string expected;
  };
  const std::string euro = "\xe2\x82\xac"; // three bytes in UTF-8
  const Case cases[] = {
    {"", 4, ""},
    {"abcd", 4, "abcd"},
    {"abcde", 4, "abcd... (5 bytes)"},
    // a cut never splits a UTF-8 sequence
    {"ab" + euro + "c", 4, "ab... (6 bytes)"},
    {"abc" + euro, 6, "abc" + euro},
    {euro + euro, 5, euro + "... (6 bytes)"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(core::bounded(c.text, c.maxBytes), c.expected) << c.text;
}

TEST(Bounded, AHugeValueGivesAShortMessage)
{
  const std::string huge(50 * 1024 * 1024, '7');
  const auto text = core::bounded(huge);
  EXPECT_EQ(text, std::string(core::MaxQuotedValueBytes, '7') + "... (52428800 bytes)");

  const auto path = core::quoted(std::filesystem::path{"/" + huge});
  EXPECT_EQ(path, "\"/" + std::string(core::MaxQuotedPathBytes - 1, '7') + "\"... (52428801 bytes)");
  EXPECT_EQ(core::quoted("/a \"b\"\\c"), "\"/a \\\"b\\\"\\\\c\"");
}

TEST(Printable, ValidUtf8StaysAndEveryByteOfInvalidUtf8IsEscaped)
{
  struct Case
  {
    std::string text;
    std::size_t maxBytes;
    std::string expected;
  };
  const std::string euro = "\xe2\x82\xac";
  const std::string clef = "\xf0\x9d\x84\x9e"; // U+1D11E, four bytes
  const std::string umlauts = "Gr\xc3\xbc\xc3\x9f";
  const Case cases[] = {
    {"", 8, ""},
    {umlauts + " " + euro + clef, 64, umlauts + " " + euro + clef},
    // overlong forms, a surrogate, beyond U+10FFFF, leads of no sequence, a lone continuation byte
    {"a\xc0\xaf" + std::string{"b"}, 64, "a\\xC0\\xAFb"},
    {"\xe0\x80\xaf", 64, "\\xE0\\x80\\xAF"},
    {"\xed\xa0\x80", 64, "\\xED\\xA0\\x80"},
    {"\xf4\x90\x80\x80", 64, "\\xF4\\x90\\x80\\x80"},
    {"\xf8\x88\x80\x80\x80", 64, "\\xF8\\x88\\x80\\x80\\x80"},
    {"\x80" + std::string{"a"}, 64, "\\x80a"},
    // a sequence cut short, by the next character and by the end
    {"\xe2\x82" + std::string{"A"}, 64, "\\xE2\\x82A"},
    {"A\xf0\x9d\x84", 64, "A\\xF0\\x9D\\x84"},
    // the last code points before and after the escaped ones
    {"\x7e\x7f\xc2\x9f\xc2\xa0", 64, "\x7e\\x7F\\xC2\\x9F\xc2\xa0"},
    {"\xd8\x9c\xe2\x80\x8e\xe2\x80\xa9\xe2\x81\xa9\xe2\x81\xaa", 64, "\\u061C\\u200E\\u2029\\u2069\xe2\x81\xaa"},
    // a cut never splits a character or an escape
    {"ab" + euro, 4, "ab... (3 more bytes not shown)"},
    {"a\x1b", 4, "a... (1 more bytes not shown)"},
    {"a" + clef + "b", 5, "a" + clef + "... (1 more bytes not shown)"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(core::printable(c.text, c.maxBytes), c.expected) << core::printable(c.text, 1000);
}

TEST(Quoted, ANameOrValueNeverBreaksTheLineItStandsInAndShowsAsPrintableShowsIt)
{
  struct Case
  {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
    {"/home/p/a b", R"("/home/p/a b")"},
    // the quote and the backslash as std::quoted escapes them
    {R"(/a "b"\c)", R"("/a \"b\"\\c")"},
    // line breaks, controls, bytes that are no UTF-8 and direction marks as printable escapes them
    {"/data/\nnothing\nx", R"("/data/\x0Anothing\x0Ax")"},
    {"a\rb\x1b\x7f", R"("a\x0Db\x1B\x7F")"},
    {"a\xff"
     "b",
      R"("a\xFFb")"},
    {"a\xe2\x80\xa8"
     "b\xe2\x80\xae"
     "c",
      R"("a\u2028b\u202Ec")"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(core::quoted(std::filesystem::path{c.text}), c.expected);
    EXPECT_EQ(core::quotedValue(c.text), c.expected);
    // the notices show it as it is
    EXPECT_EQ(core::printable(c.expected, 1000), c.expected);
  }
  // a long value is cut before its closing quote, never inside an escape
  EXPECT_EQ(core::quotedValue("abc\ndef", 4), R"("abc\x0A"... (7 bytes))");
  EXPECT_EQ(
    core::quotedValue(std::string(300, 'v')), "\"" + std::string(core::MaxQuotedValueBytes, 'v') + "\"... (300 bytes)");
}

TEST(PrintableLines, EachLineStaysALineAndWhatDoesNotPrintInItIsEscaped)
{
  struct Case
  {
    std::string text;
    std::size_t maxLineBytes;
    std::string expected;
  };
  const Case cases[] = {
    {"", 8, ""},
    {"one\ntwo", 8, "one\ntwo"},
    {"one\n\nthree\n", 8, "one\n\nthree\n"},
    {"a\rb\x1b\nc", 16, "a\\x0Db\\x1B\nc"},
    {"abcdef\nxy", 4, "abcd... (2 more bytes not shown)\nxy"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(core::printableLines(c.text, c.maxLineBytes), c.expected) << core::printable(c.text, 1000);
}

TEST(KeepCopyAside, EveryEarlierBackupStaysAndTheFileStaysInPlace)
{
  const auto dir = testsupport::freshTempDir("keepaside");
  const auto file = dir / "config.yaml";
  for(const auto* name : {"config.yaml.bak", "config.yaml.1.bak", "config.yaml.2.bak"})
  {
    writeText(file, std::string{"text of "} + name);
    EXPECT_EQ(core::keepCopyAside(file), dir / name);
    EXPECT_EQ(readText(file), std::string{"text of "} + name) << "the file itself is not touched";
  }
  for(const auto* name : {"config.yaml.bak", "config.yaml.1.bak", "config.yaml.2.bak"})
    EXPECT_EQ(readText(dir / name), std::string{"text of "} + name);

  // any entry under a backup name is passed over, never replaced
  std::filesystem::create_directory(dir / "config.yaml.3.bak");
  writeText(file, "fourth");
  EXPECT_EQ(core::keepCopyAside(file), dir / "config.yaml.4.bak");
  EXPECT_EQ(readText(dir / "config.yaml.4.bak"), "fourth");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "config.yaml.3.bak"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir}, std::filesystem::directory_iterator{}), 6)
    << "no temporary copy is left";
}

TEST(KeepCopyAside, AFileThatIsKeptAlreadyGetsNoSecondCopy)
{
  const auto dir = testsupport::freshTempDir("keepaside");
  const auto file = dir / "config.yaml";
  writeText(file, "first");
  EXPECT_EQ(core::keepCopyAside(file), dir / "config.yaml.bak");
  writeText(file, "second");
  EXPECT_EQ(core::keepCopyAside(file), dir / "config.yaml.1.bak");
  // a file that cannot be mended is kept aside at every launch: each content once
  for(int launch = 0; launch < 3; ++launch)
  {
    EXPECT_EQ(core::keepCopyAside(file), dir / "config.yaml.1.bak");
    writeText(file, "first");
    EXPECT_EQ(core::keepCopyAside(file), dir / "config.yaml.bak");
    writeText(file, "second");
  }
  // a copy that differs in one byte, or a link to a file with the same bytes, is no copy of it
  writeText(dir / "config.yaml.bak", "secone");
  std::filesystem::remove(dir / "config.yaml.1.bak");
  writeText(dir / "elsewhere", "second");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "config.yaml.1.bak");
  EXPECT_EQ(core::keepCopyAside(file), dir / "config.yaml.2.bak");
  EXPECT_EQ(readText(dir / "config.yaml.2.bak"), "second");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir}, std::filesystem::directory_iterator{}), 5);
}

TEST(KeepCopyAside, ASecretIsKeptOwnerOnlyAndANamedPipeIsNotRead)
{
  using std::filesystem::perms;
  const auto dir = testsupport::freshTempDir("keepaside");
  const auto file = dir / "network.yaml";
  writeText(file, "token");
  const auto allRead = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  std::filesystem::permissions(file, allRead);
  const auto backup = core::keepCopyAside(file, core::CopyAccess::OwnerOnly);
  EXPECT_EQ(std::filesystem::status(backup).permissions() & perms::all, perms::owner_read | perms::owner_write);
  EXPECT_EQ(std::filesystem::status(file).permissions() & perms::all, allRead) << "the file itself is not touched";
  // a backup an older version kept readable by all is narrowed when it is found to hold the file
  std::filesystem::permissions(backup, allRead);
  EXPECT_EQ(core::keepCopyAside(file, core::CopyAccess::OwnerOnly), backup);
  EXPECT_EQ(std::filesystem::status(backup).permissions() & perms::all, perms::owner_read | perms::owner_write);

  const auto pipe = dir / "pipe.yaml";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_THROW((void)core::keepCopyAside(pipe), std::filesystem::filesystem_error);
  EXPECT_FALSE(std::filesystem::exists(dir / "pipe.yaml.bak"));
}

TEST(TemporaryFile, TwoWritersOfOneFileEachPlaceTheirOwnWholeFile)
{
  const auto dir = testsupport::freshTempDir("temporaryfile");
  const auto target = dir / "config.yaml";
  writeText(target, "old");
  // two copies of the program write the file at the same time
  std::optional<core::TemporaryFile> first{std::in_place, target, std::nullopt};
  first->write("first, half");
  {
    core::TemporaryFile second{target, std::nullopt};
    EXPECT_NE(second.path(), first->path());
    second.write("second, whole");
    second.finish();
    second.replace(target);
  }
  EXPECT_EQ(readText(target), "second, whole");
  first->write(" and the rest");
  first->finish();
  first->replace(target);
  EXPECT_EQ(readText(target), "first, half and the rest");

  // one that fails midway removes its own file only
  writeText(dir / "config.yaml.tmp", "another's");
  {
    core::TemporaryFile abandoned{target, std::nullopt};
    abandoned.write("never finished");
  }
  first.reset();
  EXPECT_EQ(readText(target), "first, half and the rest");
  EXPECT_EQ(readText(dir / "config.yaml.tmp"), "another's");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir}, std::filesystem::directory_iterator{}), 2);
}

TEST(KeepCopyAside, TheCopyHasTheFilesAccess)
{
  const auto dir = testsupport::freshTempDir("keepaside");
  const auto file = dir / "network.yaml";
  using std::filesystem::perms;
  for(const auto access : {perms::owner_read | perms::owner_write,
        perms::owner_read | perms::owner_write | perms::group_read | perms::others_read})
  {
    // a content of its own each, so that each is copied
    writeText(file, "secret " + std::to_string(static_cast<int>(access)));
    std::filesystem::permissions(file, access);
    const auto backup = core::keepCopyAside(file);
    EXPECT_EQ(std::filesystem::status(backup).permissions() & perms::all, access);
  }
}

TEST(KeepCopyAside, ACopyThatCannotBeMadeLeavesTheFileAndNothingElse)
{
  const auto dir = testsupport::freshTempDir("keepaside");
  // the backup's name would exceed the longest file name the system takes
  const auto file = dir / std::string(250, 'c');
  writeText(file, "mine");
  EXPECT_THROW((void)core::keepCopyAside(file), std::filesystem::filesystem_error);
  EXPECT_EQ(readText(file), "mine");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir}, std::filesystem::directory_iterator{}), 1);
}
} // namespace
