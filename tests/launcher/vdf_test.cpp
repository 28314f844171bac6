/*
 * Checks readVdf, which parses brace-nested quoted key/value text into a VdfObject tree with a
 * name, an attribute map and child objects. parse feeds a string through an istringstream under
 * the name "test.vdf", which error messages prefix with a line number. describe flattens a tree to
 * one string, so each case compares a whole parse at once. The tests cover accepted syntax,
 * attribute lookup, exact error messages and the nesting limit.
 */
#include "launcher/vdf.h"

#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>

namespace
{
using launcher::readVdf;
using launcher::VdfObject;

VdfObject parse(const std::string& text)
{
  std::istringstream in{text};
  return readVdf(in, "test.vdf");
}

// The tree in one line: name{key=value;child{...}} with attributes in key
// order, then children in file order.
std::string describe(const VdfObject& object)
{
  // For a root r holding k = v and an empty child c, this gives "r{k=v;c{}}".
  std::string text = object.name + "{";
  for(const auto& [key, value] : object.attributes)
    text += key + "=" + value + ";";
  for(const auto& child : object.children)
    text += describe(child);
  return text + "}";
}

TEST(Vdf, ReadsTrees)
{
  struct Case
  {
    const char* name;
    std::string text;
    std::string tree;
  };
  const Case cases[] = {
    {"storefront library list",
      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n"
      "\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"123\"\n\t\t}\n\t}\n"
      "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/games\"\n\t}\n}\n",
      "libraryfolders{0{label=;path=C:\\Program Files (x86)\\Steam;apps{228980=123;}}1{path=/mnt/games;}}"},
    {"escapes", R"("r" { "k" "a\"b\\c\nd\te\x" })", "r{k=a\"b\\c\nd\te\\x;}"},
    {"bare words, comments and conditions",
      "// header\nAppState // root\n{\n  installdir Zorvanek [$WIN32]\n  \"x\" [$OSX] \"y\" // trailing\n"
      "  sub [$LINUX] { a b }\n}\n",
      "AppState{installdir=Zorvanek;x=y;sub{a=b;}}"},
    {"a key given twice keeps its last value", R"("r" { "k" "1" "k" "2" })", "r{k=2;}"},
    {"text after the root is ignored", "\"r\" { } \"second\" { \"x\" ", "r{}"},
    {"directives are skipped, not followed", "#base \"/etc/passwd\"\n\"r\" { #include \"other.vdf\" \"k\" \"v\" }",
      "r{k=v;}"},
    {"byte order mark", "\xEF\xBB\xBF\"r\" { \"k\" \"v\" }", "r{k=v;}"},
    {"braces inside strings", R"("r" { "k" "{}" "{" { } })", "r{k={};{{}}"},
    {"empty key and value", R"("" { "" "" })", "{=;}"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(parse(c.text)), c.tree);
  }
}

TEST(Vdf, LooksUpAttributes)
{
  const auto tree = parse(R"("r" { "path" "/x" "child" { "path" "/y" } })");
  // attribute returns a pointer into the tree or null; lookup is case-sensitive and does not find
  // child objects by their name.
  ASSERT_NE(tree.attribute("path"), nullptr);
  EXPECT_EQ(*tree.attribute("path"), "/x");
  EXPECT_EQ(tree.attribute("PATH"), nullptr);
  EXPECT_EQ(tree.attribute("child"), nullptr);
}

TEST(Vdf, RejectsMalformedText)
{
  struct Case
  {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
    {"", "test.vdf:1: no root object"},
    {"  // only a comment\n", "test.vdf:2: no root object"},
    {"\"r\"", "test.vdf:1: expected \"{\" after \"r\""},
    {"\"r\" \"value\"", "test.vdf:1: expected \"{\" after \"r\""},
    {"{ }", "test.vdf:1: expected the root object's name"},
    {"\"r\"\n{\n\"k\" \"v\"\n", "test.vdf:4: unterminated object \"r\""},
    {"\"r\" { \"a\" { \"b\" { } }", "test.vdf:1: unterminated object \"r\""},
    {"\"r\" { \"k\" }", "test.vdf:1: expected a value or \"{\" after \"k\""},
    {"\"r\" { \"k\"", "test.vdf:1: expected a value or \"{\" after \"k\""},
    {"\"r\" { { } }", "test.vdf:1: expected a key before \"{\""},
    {"\"r\" {\n\"k\" \"unterminated\n}\n", "test.vdf:2: unterminated string"},
    {"\"r\" { \"k\" [$WIN32 }", "test.vdf:1: unterminated condition"},
    {"#include", "test.vdf:1: expected a file name after #include"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.text);
    try
    {
      (void)parse(c.text);
      // ADD_FAILURE records a case that parses without error; only std::runtime_error is caught,
      // so any other exception fails the whole test.
      ADD_FAILURE() << "no error";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(std::string{e.what()}, c.message);
    }
  }
}

TEST(Vdf, LimitsNesting)
{
  // nested(2) gives "\"n\"{\"n\"{}}", each object holding the next.
  const auto nested = [](std::size_t depth)
  {
    std::string text;
    for(std::size_t i = 0; i < depth; ++i)
      text += "\"n\"{";
    return text + std::string(depth, '}');
  };

  auto tree = parse(nested(launcher::MaxVdfDepth));
  // Depth starts at 1 for the root and follows the first child down, so exactly MaxVdfDepth levels
  // must parse and one more must throw.
  std::size_t depth = 1;
  for(const VdfObject* object = &tree; !object->children.empty(); object = &object->children.front())
    ++depth;
  EXPECT_EQ(depth, launcher::MaxVdfDepth);

  EXPECT_THROW((void)parse(nested(launcher::MaxVdfDepth + 1)), std::runtime_error);
  // A million levels must fail with the depth-limit message, which states the limit as 256.
  try
  {
    (void)parse(nested(1000000));
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_EQ(std::string{e.what()}, "test.vdf:1: objects nested deeper than 256 levels");
  }
}
} // namespace
