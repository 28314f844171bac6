/*
 * Exercises the Serializer and Deserializer on small records. It covers key order on save, lookup
 * by key on load, the Default, Optional and KeyWithFallback wrappers, tags, and the null value. It
 * also covers how load failures travel. A failure inside nested members is wrapped at each member,
 * logged once per level with that member's key and type, and carries a key path from the root key
 * through map keys and sequence positions. describeFailure turns that path and the message into
 * one line with the file name.
 */
#include "documents.h"
#include "serialization/map.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"
#include "serialization/string.h"
#include "serialization/vector.h"
#include "support/logcapture.h"

#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <vector>

using namespace serializationtest;
using serialization::Deserializer;
using serialization::Serializer;

namespace
{
struct Inner
{
  std::int32_t value = 0;
  std::string text;

  void serialize(const Serializer<NoContext>& ser) const
  {
    ser("value", value, "text", text);
  }
  void deserialize(const Deserializer<NoContext>& ser)
  {
    ser("value", value, "text", text);
  }
};

struct Outer
{
  std::string name;
  Inner inner;
  float scale = 0;
  bool flag = false;

  void serialize(const Serializer<NoContext>& ser) const
  {
    // Chained calls write the same as a single call; 702 shows the order name, inner, scale, flag.
    ser("name", name)("inner", inner, "scale", scale, "flag", flag);
  }
  void deserialize(const Deserializer<NoContext>& ser)
  {
    ser("name", name, "inner", inner, "scale", scale, "flag", flag);
  }
};

// Writes "a" twice.
struct Twice
{
  void serialize(const Serializer<NoContext>& ser) const
  {
    // The second "a" fails with "Node a already defined"; the first a and b stay in the document,
    // and the 3 is never written.
    ser("a", 1, "b", 2, "a", 3);
  }
};

} // namespace

TEST(Serializer, RecordRoundTripKeepsKeyOrder)
{
  const Outer saved{"Vesk", {-42, "two words"}, 0.1f, true};
  const auto text = saveText(saved);
  // The float 0.1 is written as 0.1 and true as 1.
  EXPECT_EQ(text, "doc:\n  name: Vesk\n  inner:\n    value: -42\n    text: two words\n  scale: 0.1\n  flag: 1\n");

  Outer loaded;
  loadText(text, loaded);
  EXPECT_EQ(loaded.name, "Vesk");
  EXPECT_EQ(loaded.inner.value, -42);
  EXPECT_EQ(loaded.inner.text, "two words");
  EXPECT_EQ(loaded.scale, 0.1f);
  EXPECT_TRUE(loaded.flag);

  // keys are found in any order
  Outer reordered;
  // A flow map with its keys in a different order still loads every member.
  loadText("doc: {flag: 0, scale: 2, inner: {text: t, value: 7}, name: n}", reordered);
  EXPECT_EQ(reordered.name, "n");
  EXPECT_EQ(reordered.inner.value, 7);
  EXPECT_FALSE(reordered.flag);
}

TEST(Serializer, SavingAKeyTwiceFailsAndKeepsTheFirst)
{
  const TempDir dir;
  serialization::YAMLDocument<false> doc{dir / "twice.yaml"};
  testsupport::LogCapture log;
  EXPECT_EQ(messageOf([&] { doc.serialize("doc", &noContext, Twice{}); }), "Node a already defined");
  doc.write();
  EXPECT_EQ(readText(dir / "twice.yaml"), "doc:\n  a: 1\n  b: 2\n");
}

TEST(Serializer, LoadForms)
{
  struct Case
  {
    const char* yaml;
    int expected;
    const char* error;
  };
  // each record starts from target = 7
  using Load = void (*)(const Deserializer<NoContext>&, int&);
  // Wraps each loading form in a local record that runs on the "doc" map. target starts at 7 on
  // every run, so a case that leaves it alone shows 7.
  const auto run = [](Load load, const Case& c)
  {
    int target = 7;
    struct Record
    {
      Load load;
      int& target;
      void deserialize(const Deserializer<NoContext>& ser) const
      {
        load(ser, target);
      }
    };
    const auto message = messageOf([&] { loadText(c.yaml, Record{load, target}); });
    if(c.error != nullptr)
    {
      EXPECT_EQ(message, c.error) << c.yaml;
    }
    else
    {
      EXPECT_EQ(message, "no serialization::Exception") << c.yaml;
      EXPECT_EQ(target, c.expected) << c.yaml;
    }
  };

  // A missing key fails with "Node x not defined", and a null value fails as int text.
  const Load required = [](const Deserializer<NoContext>& ser, int& t)
  {
    ser("x", t);
  };
  for(const auto& c : {Case{"doc: {x: 3}", 3, nullptr}, Case{"doc: {y: 3}", 0, "Node x not defined"},
        Case{"doc: {x: !!null ~}", 0, "expected a whole number from -2147483648 to 2147483647"}})
    run(required, c);

  // Default gives 5 only for a missing key; an explicit null still fails.
  const Load withDefault = [](const Deserializer<NoContext>& ser, int& t)
  {
    ser("x", serialization::Default{t, 5});
  };
  for(const auto& c : {Case{"doc: {x: 3}", 3, nullptr}, Case{"doc: {y: 3}", 5, nullptr},
        Case{"doc: {x: !!null ~}", 0, "expected a whole number from -2147483648 to 2147483647"}})
    run(withDefault, c);

  // Optional leaves 7 for a missing key or the tagged null; a plain ~ without the tag is not the
  // null value and fails as int text.
  const Load optional = [](const Deserializer<NoContext>& ser, int& t)
  {
    ser("x", serialization::Optional{t});
  };
  for(const auto& c :
    {Case{"doc: {x: 3}", 3, nullptr}, Case{"doc: {y: 3}", 7, nullptr}, Case{"doc: {x: !!null ~}", 7, nullptr},
      Case{"doc: {x: ~}", 0, "expected a whole number from -2147483648 to 2147483647"}})
    run(optional, c);

  // The first key wins when both are present; when neither is, the message names the fallback key.
  const Load fallback = [](const Deserializer<NoContext>& ser, int& t)
  {
    ser(serialization::KeyWithFallback{"smoothingFactor", "smoothness"}, t);
  };
  for(const auto& c : {Case{"doc: {smoothingFactor: 3, smoothness: 4}", 3, nullptr},
        Case{"doc: {smoothness: 4}", 4, nullptr}, Case{"doc: {other: 4}", 0, "Node smoothness not defined"}})
    run(fallback, c);

  const Load indexed = [](const Deserializer<NoContext>& ser, int& t)
  {
    deserialize(t, ser["x"]);
  };
  for(const auto& c : {Case{"doc: {x: 3}", 3, nullptr}, Case{"doc: {y: 3}", 0, "Node x not defined"}})
    run(indexed, c);
}

TEST(Serializer, SymmetricCodeSavesLoadWrappersUnderTheCurrentKey)
{
  struct Record
  {
    int a = 1;
    int b = 2;
    void serialize(const Serializer<NoContext>& ser) const
    {
      // On save, Default writes a, Optional writes b, and KeyWithFallback writes only under its
      // first key.
      ser(serialization::KeyWithFallback{"new", "old"}, serialization::Default{a, 0}, "b", serialization::Optional{b});
    }
  };
  EXPECT_EQ(saveText(Record{}), "doc:\n  new: 1\n  b: 2\n");
}

TEST(Serializer, TagText)
{
  // makeTag wraps a name in !<...>, writing a space as %20 and > as &gt;; text already containing
  // %20 or &gt; is kept as it is.
  const std::pair<const char*, const char*> cases[] = {
    {"u", "!<u>"},
    {"(u)/(frame)", "!<(u)/(frame)>"},
    {"a b>c", "!<a%20b&gt;c>"},
    {"x%20y&gt;", "!<x%20y&gt;>"},
  };
  for(const auto& [name, tag] : cases)
    EXPECT_EQ(serialization::makeTag(name), tag);
}

TEST(Serializer, TagsAreWrittenAndCheckedOnScalarsOnly)
{
  struct Tagged
  {
    void serialize(const Serializer<NoContext>& ser) const
    {
      const auto scalar = ser["scalar"];
      scalar.tag("a b>c");
      serialization::serialize(5, scalar);
      const auto map = ser["map"];
      // Tags on map and sequence nodes are not written (see 849), and checking them always passes.
      map.tag("mine");
      map("k", 1);
      const auto seq = ser["seq"];
      seq.tag("mine");
      serialization::serialize(1, seq.newChild());
    }
  };
  const auto text = saveText(Tagged{});
  EXPECT_EQ(text, "doc:\n  scalar: !<a%20b&gt;c> 5\n  map:\n    k: 1\n  seq:\n    - 1\n");

  struct Check
  {
    const char* key;
    const char* tag;
    void deserialize(const Deserializer<NoContext>& ser) const
    {
      ser[key].tag(tag);
    }
  };
  const struct
  {
    const char* key;
    const char* tag;
    const char* error;
  } cases[] = {
    {"scalar", "a b>c", nullptr},
    {"scalar", "u", "Expected tag \"!<u>\", but got \"!<a%20b&gt;c>\""},
    {"plain", "u", "Expected tag \"!<u>\", but got no tag"},
    {"quoted", "u", "Expected tag \"!<u>\", but got no tag"},
    {"null", "u", "Expected tag \"!<u>\", but got \"!!null\""},
    {"map", "anything", nullptr},
    {"seq", "anything", nullptr},
  };
  // Adds an untagged scalar, a quoted scalar and the explicit null, so each can be checked against
  // a tag.
  const auto yaml = text + "  plain: 5\n  quoted: \"5\"\n  null: !!null ~\n";
  for(const auto& c : cases)
  {
    const auto message = messageOf([&] { loadText(yaml, Check{c.key, c.tag}); });
    EXPECT_EQ(message, c.error != nullptr ? c.error : "no serialization::Exception") << c.key << " " << c.tag;
  }
}

TEST(Serializer, NullValue)
{
  struct Nulls
  {
    void serialize(const Serializer<NoContext>& ser) const
    {
      ser["tagged"].tag("replaced");
      // setNull after tag leaves only the !!null tag on the node.
      ser["tagged"].setNull();
      serialization::serialize(std::string{"~"}, ser["text"]);
    }
  };
  const auto text = saveText(Nulls{});
  EXPECT_EQ(text, "doc:\n  tagged: !!null ~\n  text: \"~\"\n");

  struct IsNull
  {
    std::map<std::string, bool>& result;
    std::vector<std::string>& texts;
    void deserialize(const Deserializer<NoContext>& ser) const
    {
      for(const auto* key : {"tagged", "text", "plain", "empty", "map"})
        result[key] = ser[key].isNull();
      for(const auto* key : {"tagged", "text", "plain", "empty", "null"})
        serialization::deserialize(texts.emplace_back(), ser[key]);
    }
  };
  std::map<std::string, bool> result;
  std::vector<std::string> texts;
  // Only the node tagged !!null counts as null for isNull; plain ~, an empty value and Null do
  // not.
  loadText(text + "  plain: ~\n  empty:\n  null: Null\n  map: {}\n", IsNull{result, texts});
  const std::map<std::string, bool> expected{
    {"tagged", true}, {"text", false}, {"plain", false}, {"empty", false}, {"map", false}};
  EXPECT_EQ(result, expected);
  // the null value reads as the empty string; plain null words keep their text
  const std::vector<std::string> expectedTexts{"", "~", "~", "", "Null"};
  EXPECT_EQ(texts, expectedTexts);
}

namespace
{
// Kind 0 throws serialization::Exception, kind 1 throws std::out_of_range, and any other kind
// throws an int.
struct Throwing
{
  int kind;
  void deserialize(const Deserializer<NoContext>&) const
  {
    switch(kind)
    {
    case 0:
      BOOST_THROW_EXCEPTION(serialization::Exception{"inner failure"});
    case 1:
      BOOST_THROW_EXCEPTION(std::out_of_range{"out of range"});
    default:
      throw 42;
    }
  }
};
// A value that fails with std::out_of_range when its text is "bad" and fails a contract when it is "contract".
struct Picky
{
  void deserialize(const Deserializer<NoContext>& ser) const
  {
    // Reads the raw scalar text straight from the node.
    const auto text = ser.node.val();
    if(text == "bad")
      BOOST_THROW_EXCEPTION(std::out_of_range{"out of range"});
    gsl_Expects(text != "contract");
  }
};
struct Level2
{
  int kind;
  void deserialize(const Deserializer<NoContext>& ser) const
  {
    ser("first", Throwing{kind});
  }
};
struct Level1
{
  int kind;
  void deserialize(const Deserializer<NoContext>& ser) const
  {
    // "ok" loads first and succeeds, so the failure comes only from "second".
    ser("ok", Inner{}, "second", Level2{kind});
  }
};
struct Root
{
  int kind;
  void deserialize(const Deserializer<NoContext>& ser) const
  {
    ser("third", Level1{kind});
  }
};
} // namespace

TEST(Serializer, FailuresAreWrappedOncePerMember)
{
  const struct
  {
    int kind;
    const char* message;
  } cases[] = {{0, "inner failure"}, {1, "out of range"}, {2, "Unexpected exception"}};
  const std::string yaml = "doc: {third: {ok: {value: 1, text: t}, second: {first: x}}}";
  for(const auto& c : cases)
  {
    testsupport::LogCapture log;
    EXPECT_EQ(messageOf([&] { loadText(yaml, Root{c.kind}); }), c.message);
    // One debug line for each enclosing member, innermost first, naming its key and type; "ok" is
    // absent because it succeeded.
    const std::vector<std::string> expected{
      "Error while serializing \"first\" of type \"(anonymous namespace)::Throwing\"",
      "Error while serializing \"second\" of type \"(anonymous namespace)::Level2\"",
      "Error while serializing \"third\" of type \"(anonymous namespace)::Level1\"",
    };
    EXPECT_EQ(log.messages(boost::log::trivial::debug), expected);
  }
}

TEST(Serializer, MemberOfANonMapIsADataErrorWithItsKeyPath)
{
  Outer outer;
  testsupport::LogCapture log;
  // A sequence where a map is expected is a data error, not a failed expectation.
  EXPECT_EQ(messageOf([&] { loadText("doc: {name: n, inner: [1]}", outer); }), "expected a map, but got a sequence");
  EXPECT_FALSE(log.contains("Expectation failed"));
  EXPECT_TRUE(log.contains("Error while serializing \"inner\" of type \"(anonymous namespace)::Inner\""));

  // the path runs from the root key through members and sequence positions
  const auto keyPathOf = [](const std::string& yaml, auto&& record)
  {
    try
    {
      loadText(yaml, record);
    }
    catch(const serialization::Exception& e)
    {
      return e.keyPath();
    }
    return std::string{"no failure"};
  };
  EXPECT_EQ(keyPathOf("doc: {name: n, inner: [1]}", Outer{}), "doc.inner");
  EXPECT_EQ(keyPathOf("doc: 1", Outer{}), "doc");
  std::vector<std::map<int, std::vector<int>>> nested;
  // Map entries are saved as key/value items in a sequence. In the second list, the first entry's
  // value holds x at index 1, which gives [1][0].value[1].
  EXPECT_EQ(
    keyPathOf("doc:\n  v:\n    - []\n    - [{key: 1, value: [1, x]}]\n", Field{nested}), "doc.v[1][0].value[1]");
  EXPECT_EQ(keyPathOf("doc:\n  v:\n    - [{key: x, value: []}]\n", Field{nested}), "doc.v[0][0].key");
  // an element's failure of another type than serialization::Exception keeps the element's place too
  std::vector<Picky> picky;
  // A std::out_of_range from an element is converted, keeping its path doc.v[1] and its message.
  EXPECT_EQ(keyPathOf("doc:\n  v: [ok, bad]\n", Field{picky}), "doc.v[1]");
  EXPECT_EQ(messageOf([&] { loadValue("[ok, bad]", picky); }), "out of range");
  std::map<int, Picky> pickyMap;
  EXPECT_EQ(keyPathOf("doc:\n  v:\n    - {key: 1, value: ok}\n    - {key: 2, value: bad}\n", Field{pickyMap}),
    "doc.v[1].value");
  // while a failed contract stays one
  EXPECT_THROW(loadDirect("[ok, contract]", picky), gsl_lite::fail_fast);
  EXPECT_THROW(loadDirect("[{key: 1, value: contract}]", pickyMap), gsl_lite::fail_fast);

  // Keys are added innermost first, so the path reads doc[2].v.
  serialization::Exception failure{"expected on or off (1 or 0)"};
  failure.addEnclosingKey("v");
  failure.addEnclosingIndex(2);
  failure.addEnclosingKey("doc");
  EXPECT_EQ(serialization::describeFailure("/x/doc.yaml", failure),
    R"("/x/doc.yaml", key doc[2].v: expected on or off (1 or 0))");
  // With no keys, the file name is followed by a colon and no key part.
  EXPECT_EQ(serialization::describeFailure("/x/doc.yaml", serialization::Exception{"Node doc not defined"}),
    R"("/x/doc.yaml": Node doc not defined)");
}

TEST(Serializer, AFailureIsDescribedAsItPrints)
{
  // a key and a value from a damaged file, as the box and the log show them
  serialization::Exception failure{"Expected tag \"!<bitset>\", but got \"!<\x1b]0;owned\x07>\""};
  failure.addEnclosingKey("right \xe2\x80\xae"
                          "to left\nline");
  failure.addEnclosingKey("doc");
  // Unprintable bytes in the key and message come out as escapes, such as the line break as \x0A
  // and the escape byte as \x1B, so the printed line carries none of them raw.
  EXPECT_EQ(serialization::describeFailure("/x/doc.yaml", failure),
    R"("/x/doc.yaml", key doc.right \u202Eto left\x0Aline: Expected tag "!<bitset>", but got "!<\x1B]0;owned\x07>")");
}
