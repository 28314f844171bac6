// Lines recognised by their phrasing: quoted names taken whole, other parts as short as the rest allows, the words
// within a line recognised in turn, the first phrasing of a table taken.
#include "core/phrasing.h"

#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <span>
#include <string>

namespace
{
// Narrower words before the words they end or wrap, as the program's tables order them.
const core::Phrasing Numbered[] = {
  {"%1 cannot be read: %2", "QK"},
  {"%1: %2", "QW"},
  {"%1, key %2: %3", "QKW"},
  {"%1 (a link to %2)", "QQ"},
  {"expected %1, but got %2", "WW"},
  {"a number", ""},
  {"text", ""},
  {"Cannot open %1: %2", "QK"},
  {"Cannot open %1", "K"},
  {"%1... (%2)", "QK"},
  {"%1 of %2", "KQ"},
};

const core::Phrasing Enclosed[] = {
  {"%1% cannot be read: %2%", "QK"},
  {"%1% is 100%", "K"},
};

// The line as the book recognises it: a known line as {its English|its parts|...}, the words of a Words part shown
// the same way, unknown words as they are.
std::string shown(const core::Phrasebook& book, std::string_view line)
{
  const auto found = book.match(line, [&book](std::string_view words) { return shown(book, words); });
  if(!found)
    return std::string{line};
  std::string text = "{" + std::string{found->phrasing->english};
  for(const auto& part : found->parts)
    text += "|" + part;
  return text + "}";
}

TEST(Phrasebook, FindsTheFirstPhrasingOfALineAndItsParts)
{
  struct Case
  {
    std::string line;
    std::string expected;
  };
  const core::Phrasebook book{Numbered, core::Placeholders::Numbered};
  const Case cases[] = {
    // a lazy part ends at the first place that lets the rest match
    {"expected a, b, but got c, but got d", "{expected %1, but got %2|a, b|c, but got d}"},
    // and reaches further when the rest does not match after its first place
    {R"(one of two of "three")", R"({%1 of %2|one of two|"three"})"},
    // a quoted name is taken whole, even when it holds the words that follow it or those of another phrasing
    {R"("a: b" cannot be read: c: d)", R"({%1 cannot be read: %2|"a: b"|c: d})"},
    {R"("x cannot be read: y" cannot be read: Permission denied)",
      R"({%1 cannot be read: %2|"x cannot be read: y"|Permission denied})"},
    {R"("a\" cannot be read: b" cannot be read: c)", R"({%1 cannot be read: %2|"a\" cannot be read: b"|c})"},
    {R"("a\\" cannot be read: b)", R"({%1 cannot be read: %2|"a\\"|b})"},
    // a cut name with its size
    {R"("/home/pla"... (5000 bytes) (a link to "b"))", R"({%1 (a link to %2)|"/home/pla"... (5000 bytes)|"b"})"},
    // the size taken as the words after the name when only that lets the line match
    {R"("a"... (12 bytes))", R"({%1... (%2)|"a"|12 bytes})"},
    // words within words, recognised in turn; unknown words as they are
    {R"("settings.yaml", key "width": expected a number, but got text)",
      R"({%1, key %2: %3|"settings.yaml"|"width"|{expected %1, but got %2|{a number}|{text}}})"},
    {R"("level.qxx": expected a number, but got a word)",
      R"({%1: %2|"level.qxx"|{expected %1, but got %2|{a number}|a word}})"},
    // the first phrasing of the table is taken when several match
    {R"(Cannot open "a": b)", R"({Cannot open %1: %2|"a"|b})"},
    {R"(Cannot open the door)", R"({Cannot open %1|the door})"},
    // no phrasing: the line as it is
    {"a numbers", "a numbers"},
    {"expected , but got text", "expected , but got text"},
    {R"("unclosed cannot be read: x)", R"("unclosed cannot be read: x)"},
    {R"(a cannot be read: x)", R"(a cannot be read: x)"},
    {"", ""},
    // a part other than a quoted name stays within the line
    {"expected a\nb, but got text", "expected a\nb, but got text"},
    {"Cannot open the\rdoor", "Cannot open the\rdoor"},
    {"\"a\nb\" cannot be read: c", "{%1 cannot be read: %2|\"a\nb\"|c}"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(shown(book, c.line), c.expected) << c.line;
}

TEST(Phrasebook, ReadsEachFormOfPlaceholders)
{
  const core::Phrasebook enclosed{Enclosed, core::Placeholders::Enclosed};
  EXPECT_EQ(shown(enclosed, R"("a" cannot be read: b)"), R"({%1% cannot be read: %2%|"a"|b})");
  // a percent sign that closes no placeholder is a word like any other
  EXPECT_EQ(shown(enclosed, "It is 100%"), "{%1% is 100%|It}");
  EXPECT_EQ(shown(enclosed, "It is 100"), "It is 100");
}

TEST(Phrasebook, RefusesATableItCannotRead)
{
  struct Case
  {
    core::Phrasing phrasing;
    const char* why;
  };
  const Case cases[] = {
    {{"%2 and %1", "KK"}, "placeholders out of order"},
    {{"%1 and %3", "KK"}, "a placeholder left out"},
    {{"%1 and %2", "K"}, "a placeholder without its part"},
    {{"%1", "KK"}, "a part without its placeholder"},
    {{"%1", "X"}, "no such part"},
    {{"%1", "W"}, "words that are nothing but other words"},
  };
  for(const auto& c : cases)
    EXPECT_THROW((core::Phrasebook{std::span{&c.phrasing, 1}, core::Placeholders::Numbered}), gsl_lite::fail_fast)
      << c.why;
}

TEST(Phrasebook, MatchesLongLines)
{
  const core::Phrasebook book{Numbered, core::Placeholders::Numbered};
  const std::string name = "\"" + std::string(100 * 1024, 'a') + "\"";
  EXPECT_EQ(shown(book, name + " cannot be read: b"), "{%1 cannot be read: %2|" + name + "|b}");

  // many places where the words after a part could stand, none of which lets the line match
  std::string line = "expected ";
  while(line.size() < 100 * 1024)
    line += "a, but got ";
  EXPECT_EQ(shown(book, line + "\n"), line + "\n");
  EXPECT_EQ(shown(book, line + "text"), "{expected %1, but got %2|a|" + line.substr(20) + "text}");
}
} // namespace
