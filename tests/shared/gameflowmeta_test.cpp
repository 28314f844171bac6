/*
 * Tests the reading and writing of game-flow metadata. Each reading case writes a meta.yml into a
 * fresh temporary folder and compares what readGameflowMeta returns with the expected record.
 * Malformed files must throw a serialization::Exception whose message starts with the file's
 * quoted path. A record serialized under "meta" is checked for its key order and then read back
 * unchanged.
 */
#include "scopedenvironment.h"
#include "serialization/yamldocument.h"
#include "shared/gameflowmeta.h"

#include <gtest/gtest.h>

namespace launcher
{
// Names the fields of a record in failure messages.
void PrintTo(const GameflowMeta& meta, std::ostream* out)
{
  *out << "{title=" << meta.title << " author=" << meta.author << " urls=[";
  // Each link is followed by ";", so an empty list prints as "[]" and a failure message shows
  // every link, empty ones included.
  for(const auto& url : meta.urls)
    *out << url << ";";
  *out << "] downloadSoundtrack=" << meta.downloadSoundtrack << "}";
}
} // namespace launcher

namespace
{
using launcher::GameflowMeta;
using testsupport::readTextFile;
using testsupport::TemporaryFolder;
using testsupport::writeTextFile;

} // namespace

TEST(GameflowMeta, ReadsTheRecordUnderMeta)
{
  struct Case
  {
    const char* description;
    const char* yaml;
    GameflowMeta expected;
  };
  // The cases give the soundtrack flag as true, 1, false or 0, and all four must read as booleans;
  // keys outside meta and unknown keys inside it must not disturb the record.
  const Case cases[] = {
    {"keys in table order",
      "meta:\n  title: Zorvanek\n  author: Core\n  urls:\n    - https://a.example\n  downloadSoundtrack: true\n",
      {"Zorvanek", "Core", {"https://a.example"}, true}},
    {"keys in another order, three links in file order",
      "meta:\n  downloadSoundtrack: 1\n  urls: [https://c.example, https://a.example, https://b.example]\n"
      "  author: Someone\n  title: Other\n",
      {"Other", "Someone", {"https://c.example", "https://a.example", "https://b.example"}, true}},
    {"no links, soundtrack off, further keys ignored",
      "meta:\n  title: Demo\n  author: Core\n  urls: []\n  downloadSoundtrack: false\n  description: ignored\n"
      "other: ignored\n",
      {"Demo", "Core", {}, false}},
    {"quoted title, soundtrack 0",
      "meta:\n  title: \"Zorvanek: The Expansion\"\n  author: 'Core'\n  urls: []\n"
      "  downloadSoundtrack: 0\n",
      {"Zorvanek: The Expansion", "Core", {}, false}},
    {"empty and null values are empty texts",
      "meta:\n  title: !!null ~\n  author:\n  urls: []\n  downloadSoundtrack: 0\n", {"", "", {}, false}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.description);
    TemporaryFolder folder;
    writeTextFile(folder.path() / "meta.yml", c.yaml);
    EXPECT_EQ(launcher::readGameflowMeta(folder.path() / "meta.yml"), c.expected);
  }
}

TEST(GameflowMeta, MalformedFilesThrowNamingTheFileAndTheKey)
{
  struct Case
  {
    const char* description;
    const char* yaml;    // null: no file
    std::string message; // after the file's quoted path
  };
  // Only the start of the message is compared, so the cases with ": " check just that the quoted
  // path comes first, followed by a colon, whatever detail the parser adds after it.
  const Case cases[] = {
    {"missing author", "meta:\n  title: T\n  urls: []\n  downloadSoundtrack: 0\n", ": Node author not defined"},
    {"missing soundtrack flag", "meta:\n  title: T\n  author: A\n  urls: []\n",
      ": Node downloadSoundtrack not defined"},
    {"soundtrack flag no boolean", "meta:\n  title: T\n  author: A\n  urls: []\n  downloadSoundtrack: maybe\n",
      ": expected on or off (1 or 0)"},
    {"links as a map", "meta:\n  title: T\n  author: A\n  urls: {a: b}\n  downloadSoundtrack: 0\n", ": "},
    {"links as text", "meta:\n  title: T\n  author: A\n  urls: https://a.example\n  downloadSoundtrack: 0\n", ": "},
    {"no key meta", "config:\n  title: T\n", " has no map under the key meta"},
    {"meta is no map", "meta: Zorvanek\n", " has no map under the key meta"},
    {"empty file", "", " has no map under the key meta"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.description);
    TemporaryFolder folder;
    const auto file = folder.path() / "meta.yml";
    writeTextFile(file, c.yaml);
    try
    {
      (void)launcher::readGameflowMeta(file);
      ADD_FAILURE() << "no exception";
    }
    catch(const serialization::Exception& e)
    {
      const std::string expected = "Game-flow metadata \"" + file.string() + "\"" + c.message;
      // For example, "missing author" expects the quoted path followed by ": Node author not
      // defined", and any text after that may differ.
      EXPECT_EQ(std::string{e.what()}.substr(0, expected.size()), expected) << e.what();
    }
  }

  // For unparsable YAML and a file that does not exist, only the path is required somewhere in the
  // message, because the wording there comes from the parser or the file error.
  TemporaryFolder folder;
  writeTextFile(folder.path() / "meta.yml", "meta: [unclosed\n");
  for(const char* name : {"meta.yml", "missing.yml"})
  {
    SCOPED_TRACE(name);
    try
    {
      (void)launcher::readGameflowMeta(folder.path() / name);
      ADD_FAILURE() << "no exception";
    }
    catch(const serialization::Exception& e)
    {
      EXPECT_NE(std::string{e.what()}.find((folder.path() / name).string()), std::string::npos) << e.what();
    }
  }
}

TEST(GameflowMeta, WritesItsKeysInOrderAndReadsThemBack)
{
  const GameflowMeta meta{"Zorvanek", "Core", {"https://a.example", "https://b.example"}, true};
  TemporaryFolder folder;
  const auto file = folder.path() / "meta.yml";
  {
    // The block ends the document's lifetime before the file is read back.
    serialization::YAMLDocument<false> document{file};
    document.serialize("meta", &meta, meta);
    document.write();
  }
  const auto text = readTextFile(file);
  const auto title = text.find("title:");
  const auto author = text.find("author:");
  const auto urls = text.find("urls:");
  // The true flag must be written as 1.
  const auto soundtrack = text.find("downloadSoundtrack: 1");
  // A missing earlier key gives npos, which is the largest value, so its "<" fails on its own. A
  // missing soundtrack line would still pass "urls < npos", so it needs its own check.
  EXPECT_TRUE(title < author && author < urls && urls < soundtrack && soundtrack != std::string::npos) << text;
  EXPECT_EQ(launcher::readGameflowMeta(file), meta);
}
