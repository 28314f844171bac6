/*
 * Tests YAMLDocument, which collects records under root keys in memory and writes them as YAML, or
 * loads a YAML file and hands its root keys to deserialize. The writing side (YAMLDocument<false>)
 * only reaches disk in write(), through a temporary file renamed into place, so a document that is
 * dropped, a record that throws, a full disk or a failed replace all leave the previous file. The
 * reading side (YAMLDocument<true>) parses in its constructor or in fromText and names the quoted
 * path in every error: unclosed quotes, aliases, size and node limits, repeated keys and entries
 * that are not regular files. Linux-only tests cover access rights under different umasks and the
 * three ways a symbolic link at the target name is handled.
 */
#include "documents.h"
#include "serialization/scalars.h"
#include "serialization/string.h"
#include "serialization/yamldocument.h"
#include "serialization/yamlio.h"
#include "support/logcapture.h"

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <stdexcept>

#ifdef __linux__
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace serializationtest;
using serialization::Deserializer;
using serialization::Serializer;
using serialization::YAMLDocument;

namespace
{
// The names in folder, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& folder)
{
  std::vector<std::string> names;
  // Only the last path component is kept, so the result can be compared with fixed names whatever
  // folder the test runs in.
  for(const auto& entry : std::filesystem::directory_iterator{folder})
    names.push_back(entry.path().filename().string());
  // directory_iterator yields entries in no set order; sorting makes the list comparable with a
  // literal vector.
  std::sort(names.begin(), names.end());
  return names;
}

// The usual payload: serialize and deserialize name the same two keys, so a written Meta reads
// back into an equal one.
struct Meta
{
  std::string filename;
  std::int32_t slot = 0;

  void serialize(const Serializer<Meta>& ser) const
  {
    // Keys are emitted in argument order, which the expected text relies on: filename before slot.
    ser("filename", filename, "slot", slot);
  }
  void deserialize(const Deserializer<Meta>& ser)
  {
    ser("filename", filename, "slot", slot);
  }
};

// Emits no members, so its root key never appears in the written text and reading that key fails.
struct Nothing
{
  void serialize(const Serializer<NoContext>&) const
  {
  }
};

// Writes its members, then fails.
struct FailsMidway
{
  // One member is already emitted before the throw, so the test shows that partial content never
  // reaches the file.
  void serialize(const Serializer<NoContext>& ser) const
  {
    ser("written", 1);
    BOOST_THROW_EXCEPTION(serialization::Exception{"disk full"});
  }
};

// Records LC_NUMERIC as seen inside the operation.
struct LocaleProbe
{
  // A reference into the test's own string, so what was seen survives the temporary probe.
  std::string& seen;
  bool fail;
  void serialize(const Serializer<NoContext>& ser) const
  {
    // Captures the locale while the document is serializing; the test set C.UTF-8 before and
    // expects C here.
    seen = std::setlocale(LC_NUMERIC, nullptr);
    // A float member makes number formatting run under the switched locale.
    ser("x", 1.5f);
    // With fail set the exception leaves serialize early, so restoring the locale is checked on
    // the error path too.
    if(fail)
      BOOST_THROW_EXCEPTION(std::runtime_error{"fail"});
  }
};

// The content of a prior file; tests compare against it byte for byte to prove an unfinished write
// changed nothing.
const char* const OldContent = "meta:\n  filename: old\n  slot: 1\n";
} // namespace

TEST(YAMLDocument, RootKeysInOrderAndReadBack)
{
  const TempDir dir;
  Meta first{"level1.phd", 3};
  Meta second{"C:\\saves\\x", -1};
  {
    // Nothing reaches disk until write(); the serialize calls only build the document in memory.
    YAMLDocument<false> doc{dir / "save.yaml"};
    doc.serialize("meta", &first, first);
    doc.serialize("data", &second, second);
    // The record under "empty" emits nothing, so no "empty:" line appears in the expected text.
    doc.serialize("empty", &noContext, Nothing{});
    doc.write();
  }
  // Root keys stand in serialize order, not sorted, and the backslashes of the second filename are
  // written plainly.
  EXPECT_EQ(readText(dir / "save.yaml"),
    "meta:\n  filename: level1.phd\n  slot: 3\ndata:\n  filename: C:\\saves\\x\n  slot: -1\n");
  // write() renames its temporary file onto the target, so no .tmp is left beside it.
  EXPECT_FALSE(std::filesystem::exists(dir / "save.yaml.tmp"));

  // Lookups by root key work in any order: "data" is read before "meta" although it was written
  // second.
  const YAMLDocument<true> doc{dir / "save.yaml"};
  Meta loaded;
  doc.deserialize("data", &loaded, loaded);
  EXPECT_EQ(loaded.filename, second.filename);
  EXPECT_EQ(loaded.slot, -1);
  // The same object is reused, so these checks also show both members are overwritten.
  doc.deserialize("meta", &loaded, loaded);
  EXPECT_EQ(loaded.filename, first.filename);
  // A key with no node throws rather than leaving loaded as it was.
  EXPECT_EQ(messageOf([&] { doc.deserialize("empty", &loaded, loaded); }), "Node empty not defined");
}

TEST(YAMLDocument, ASecondSerializeOfTheSameKeyCollides)
{
  const TempDir dir;
  Meta meta{"a", 1};
  YAMLDocument<false> doc{dir / "x.yaml"};
  doc.serialize("meta", &meta, meta);
  // The message names the first member the repeated record tries to write, not the root key.
  EXPECT_EQ(messageOf([&] { doc.serialize("meta", &meta, meta); }), "Node filename already defined");
}

TEST(YAMLDocument, ThePreviousFileSurvivesUntilAWriteCompletes)
{
  const TempDir dir;
  const auto path = dir / "quicksave.yaml";

  // a document that is never written
  writeText(path, OldContent);
  {
    // Destroying a document that was never written neither writes nor truncates the target.
    YAMLDocument<false> doc{path};
  }
  EXPECT_EQ(readText(path), OldContent);

  // a record that fails while serializing
  {
    YAMLDocument<false> doc{path};
    // The record's exception passes out of serialize with its own message, and the later
    // destruction still leaves the file alone.
    EXPECT_EQ(messageOf([&] { doc.serialize("doc", &noContext, FailsMidway{}); }), "disk full");
  }
  EXPECT_EQ(readText(path), OldContent);

  // Another writer's temporary files (another copy of the program halfway through a write, under the name used
  // once for every write, or under a name of its own) are neither removed nor written through: each writer renames
  // only its own whole file into place.
  const auto others = {"quicksave.yaml.tmp", "quicksave.yaml.1-0.tmp"};
  for(const auto* other : others)
    writeText(dir / other, "half of another");
  {
    YAMLDocument<false> doc{path};
    Meta meta{"new", 2};
    doc.serialize("meta", &meta, meta);
    doc.write();
  }
  // The new content replaces the target although both foreign temporary names were taken.
  EXPECT_EQ(readText(path), "meta:\n  filename: new\n  slot: 2\n");
  for(const auto* other : others)
    EXPECT_EQ(readText(dir / other), "half of another") << other;
  // The sorted listing holds the target and the two foreign files only, so this write's own
  // temporary file was removed after the rename.
  EXPECT_EQ(
    entriesOf(dir.path()), (std::vector<std::string>{"quicksave.yaml", "quicksave.yaml.1-0.tmp", "quicksave.yaml.tmp"}))
    << "this write's own temporary file is gone";
}

TEST(YAMLDocument, AFailedReplaceNamesTheReason)
{
  // a folder in the file's place cannot be replaced by the finished file
  const TempDir dir;
  const auto path = dir / "config.yaml";
  // create_directories turns the target name into a folder with a child entry, so the finished
  // file cannot be renamed over it.
  std::filesystem::create_directories(path / "inside");
  YAMLDocument<false> doc{path};
  Meta meta{"new", 2};
  doc.serialize("meta", &meta, meta);
  // The path appears as operator<< prints a filesystem::path, in quotes, followed by the system's
  // error text.
  EXPECT_EQ(messageOf([&] { doc.write(); }), "Cannot replace " + (std::ostringstream{} << path).str() + ": Is a directory");
  // The failed replace removes its temporary file, so only the folder remains.
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"config.yaml"}) << "no temporary file is left";
}

#ifdef __linux__
TEST(YAMLDocument, AWriteThatFailsMidwayLeavesThePreviousFile)
{
  const TempDir dir;
  const auto path = dir / "config.yaml";
  writeText(path, OldContent);

  // 4096 members of about 20 bytes each ("  value0: 123456\n" and longer) come to some 80 KB, far
  // past the 1000-byte limit set below.
  std::vector<std::int32_t> many(4096, 123456);
  struct Big
  {
    const std::vector<std::int32_t>& values;
    void serialize(const Serializer<NoContext>& ser) const
    {
      for(std::size_t i = 0; i < values.size(); ++i)
        ser("value" + std::to_string(i), values[i]);
    }
  };
  YAMLDocument<false> doc{path};
  // Serializing happens in memory before the limit is lowered; only write() runs under it.
  doc.serialize("doc", &noContext, Big{many});

  // The file system takes 1000 bytes, then reports the disk full.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previousLimit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
  // Only the soft limit is lowered and the hard limit is kept, so the previous limit can be set
  // back afterwards.
  rlimit limit = previousLimit;
  limit.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const auto message = messageOf([&] { doc.write(); });
  // Restored right after the write, before any check, so later tests run without the limit.
  setrlimit(RLIMIT_FSIZE, &previousLimit);
  std::signal(SIGXFSZ, previousHandler);

  // "File too large" is the system text for EFBIG, reported as a write failure rather than a
  // replace failure.
  EXPECT_EQ(message, "Cannot write " + (std::ostringstream{} << path).str() + ": File too large");
  // The rename never happened, so the previous content is untouched.
  EXPECT_EQ(readText(path), OldContent);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"config.yaml"}) << "no temporary file is left";
}
#endif

TEST(YAMLDocument, UnreadableAndBrokenFilesNameTheFile)
{
  const TempDir dir;
  writeText(dir / "broken.yaml", "config:\n  a: [1, 2\n");
  // An anchor and its alias, which are refused rather than resolved.
  writeText(dir / "alias.yaml", "a: &x 1\nb: *x\n");
  // 100000 opening and 100000 closing brackets: well formed, but nested extremely deep.
  writeText(dir / "deep.yaml", std::string(100000, '[') + std::string(100000, ']'));
  const auto quoted = [&](const char* name)
  {
    // Paths are quoted the way operator<< prints them, matching how messages name files.
    return (std::ostringstream{} << dir / name).str();
  };

  const struct
  {
    const char* file;
    std::string message;
  } cases[] = {
    {"missing.yaml", "Cannot read " + quoted("missing.yaml") + ": No such file or directory"},
    {"broken.yaml", quoted("broken.yaml") + ", line 3, column 1: end of sequence flow not found"},
    {"alias.yaml", quoted("alias.yaml") + ", line 2, column 4: aliases are not supported"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(messageOf([&] { YAMLDocument<true>{dir / c.file}; }), c.message) << c.file;

  // hostile nesting is refused, not a crash
  EXPECT_NE(messageOf([&] { YAMLDocument<true>{dir / "deep.yaml"}; }).find(quoted("deep.yaml")), std::string::npos);
}

TEST(YAMLDocument, AQuoteLeftOpenIsRefusedWhereItOpens)
{
  const TempDir dir;
  const auto file = dir / "open.yaml";
  const auto where = (std::ostringstream{} << file).str();
  struct Case
  {
    const char* name;
    std::string text;
    // Line and column of the opening quote, counted from 1: in "  authToken: \"" two spaces, ten
    // characters and a space come first, so the quote is column 14.
    const char* place;
  };
  // without the refusal the value would run to the end of the file and take in every key below it
  const Case cases[] = {
    {"double, keys below", "config:\n  authToken: \"5ec7\n  sessionId: abc\n  online: 1\n", "line 2, column 14"},
    {"single, keys below", "config:\n  authToken: '5ec7\n  sessionId: abc\n  online: 1\n", "line 2, column 14"},
    {"double, at the end of the text", "config:\n  authToken: \"5ec7", "line 2, column 14"},
    {"single, at the end of the text", "config:\n  authToken: '5ec7", "line 2, column 14"},
    {"an escaped quote closes nothing", "a: \"x\\\"\nb: 1\n", "line 1, column 4"},
    {"a doubled single quote closes nothing", "a: 'it''s\nb: 1\n", "line 1, column 4"},
    {"after a tag and an anchor", "a: !!str &k\n  \"x\nb: 1\n", "line 2, column 3"},
    {"a key", "? 'k\n: v\n", "line 1, column 3"},
    {"a list element", "- 1\n- \"x\n- y\n", "line 2, column 3"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    writeText(file, c.text);
    // The position names where the quote opens, not the end of the file where the scan gave up.
    EXPECT_EQ(messageOf([&] { YAMLDocument<true>{file}; }),
      where + ", " + c.place + ": quoted value without its closing quote");
  }

  // closed quotes read as ever, the last value of the file and values over two lines too
  writeText(file, "a: 'it''s'\nb: \"x\\\"y\\\\\"\nc: \"two\n  lines\"\nd: !!str &k\n  'e'\n");
  const YAMLDocument<true> doc{file};
  EXPECT_EQ(doc.root().find_child("a").val(), "it's");
  EXPECT_EQ(doc.root().find_child("b").val(), "x\"y\\");
  // The line break inside the quotes folds into a single space.
  EXPECT_EQ(doc.root().find_child("c").val(), "two lines");
  EXPECT_EQ(doc.root().find_child("d").val(), "e");
}

TEST(YAMLDocument, LogsTheQuotedPath)
{
  const TempDir dir;
  testsupport::LogCapture log;
  // A name holding a backslash, a space and double quotes shows how the log escapes them.
  YAMLDocument<false> doc{dir / "back\\slash \"q\".yaml"};
  // In the logged name each backslash and double quote gains a backslash inside surrounding
  // quotes; a writing document logs Loading=0.
  const auto expected = "Opening \"" + (dir.path() / "").string() + "back\\\\slash \\\"q\\\".yaml\", Loading=0";
  // The constructor logs exactly one info message.
  EXPECT_EQ(log.messages(boost::log::trivial::info), std::vector<std::string>{expected});
}

TEST(YAMLDocument, ParsesJsonText)
{
  // fromText parses a string with no file; JSON reads as flow-style YAML, so deserialize and
  // root() work on it unchanged.
  const auto doc = YAMLDocument<true>::fromText(
    R"({"meta": {"filename": "x.phd", "slot": 4}, "tag_name": "v3.1", "assets": [{"size": 10}, {"size": 20}]})");
  Meta meta;
  doc.deserialize("meta", &meta, meta);
  EXPECT_EQ(meta.filename, "x.phd");
  EXPECT_EQ(meta.slot, 4);
  EXPECT_EQ(doc.root().find_child("tag_name").val(), "v3.1");
  EXPECT_EQ(doc.root().find_child("assets").num_children(), 2u);
  // Errors from text have no file name before them, so the message starts directly with "line ".
  EXPECT_EQ(messageOf([] { (void)YAMLDocument<true>::fromText("{\"a\": [1,}"); }).substr(0, 5), "line ");
}

TEST(YAMLDocument, NumbersUseTheCLocaleAndTheLocaleIsRestored)
{
  const TempDir dir;
  // Both the succeeding and the throwing path are run.
  for(const bool fail : {false, true})
  {
    // A locale other than C makes it visible that serialize switches to C and back.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C.UTF-8"), nullptr);
    std::string seen;
    YAMLDocument<false> doc{dir / "n.yaml"};
    if(fail) // the root record is not a member: its error passes unchanged
      EXPECT_THROW(doc.serialize("doc", &noContext, LocaleProbe{seen, fail}), std::runtime_error);
    else
      doc.serialize("doc", &noContext, LocaleProbe{seen, fail});
    // Number formatting inside serialize ran under the C locale.
    EXPECT_EQ(seen, "C");
    // The previous locale is back on both paths.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C.UTF-8");
  }
  // Leaves the process in the C locale for later tests.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(YAMLDocument, AByteOrderMarkChangesNothing)
{
  const TempDir dir;
  // plain null words read as the words themselves, wherever they stand
  const std::string text = "meta:\n  filename: ~\n  slot: 2\nnames:\n  - null\n  - Null\n";
  writeText(dir / "plain.yaml", text);
  // The same text, preceded by the byte order mark.
  writeText(dir / "marked.yaml", "\xEF\xBB\xBF" + text);
  for(const char* file : {"plain.yaml", "marked.yaml"})
  {
    SCOPED_TRACE(file);
    const YAMLDocument<true> doc{dir / file};
    Meta meta;
    doc.deserialize("meta", &meta, meta);
    // The tilde stays the one-character string rather than becoming empty.
    EXPECT_EQ(meta.filename, "~");
    EXPECT_EQ(meta.slot, 2);
    const auto names = doc.root().find_child("names");
    ASSERT_EQ(names.num_children(), 2u);
    // "null" and "Null" in a list read as the words too, not as empty values.
    EXPECT_EQ(names.first_child().val(), "null");
    EXPECT_EQ(names.first_child().next_sibling().val(), "Null");
  }
}

TEST(YAMLDocument, AKeyWrittenTwiceReadsItsFirstValue)
{
  const TempDir dir;
  // the second "slot" stands right after the key read before it, where an in-order lookup looks first
  writeText(dir / "twice.yaml", "meta:\n  slot: 1\n  filename: a\n  slot: 2\n  filename: b\n");
  testsupport::LogCapture log;
  const YAMLDocument<true> doc{dir / "twice.yaml"};
  Meta meta;
  doc.deserialize("meta", &meta, meta);
  // Each repeated key reads its first value, for both members.
  EXPECT_EQ(meta.filename, "a");
  EXPECT_EQ(meta.slot, 1);
  const auto quoted = (std::ostringstream{} << dir / "twice.yaml").str();
  EXPECT_TRUE(log.contains(quoted + ", line 4, column 3: key \"slot\" written again; the first one is used"));
  // the same key in different maps is no copy
  EXPECT_EQ(YAMLDocument<true>::fromText("a:\n  x: 1\nb:\n  x: 2\n").root().find_child("b").find_child("x").val(),
    "2");
}

TEST(YAMLDocument, OversizedDocumentsAreRefusedNamingTheFile)
{
  const TempDir dir;
  const auto path = dir / "huge.yaml";
  {
    // Binary mode writes the text without newline translation, keeping the size exact.
    std::ofstream out{path, std::ios::binary};
    out << "a: 1\n";
  }
  // One byte over the limit; the message reports the file's size against the limit rather than a
  // parse error.
  std::filesystem::resize_file(path, serialization::MaxDocumentBytes + 1); // zeros past the text
  const auto quoted = (std::ostringstream{} << path).str();
  EXPECT_EQ(messageOf([&] { YAMLDocument<true>{path}; }),
    quoted + ", " + std::to_string(serialization::MaxDocumentBytes + 1) + " bytes, more than the " +
      std::to_string(serialization::MaxDocumentBytes) + " a document may hold");

  // a small file of many tiny nodes
  EXPECT_EQ(messageOf([] { (void)serialization::detail::parseYaml("[1, 2, 3, 4]", "\"list.yaml\", ", 100, 4); }),
    "\"list.yaml\", line 1, column 11: more than 4 nodes");
  // Three elements plus the sequence make exactly 4 nodes, which the limit still allows.
  EXPECT_EQ(serialization::detail::parseYaml("[1, 2, 3]", {}, 100, 4).nodeCount(), 4u);
}

#ifdef __linux__
TEST(YAMLDocument, OwnerOnlyFilesAreCreatedSo)
{
  namespace fs = std::filesystem;
  const TempDir dir;
  // a permissive mask: only the requested access narrows the file
  const auto previousMask = ::umask(0);
  Meta meta{"secret", 1};
  for(const auto access : {serialization::FileAccess::OwnerOnly, serialization::FileAccess::Default})
  {
    // a new file each: a file that is replaced keeps its access rights
    const auto file = dir / (access == serialization::FileAccess::OwnerOnly ? "network.yaml" : "config.yaml");
    YAMLDocument<false> doc{file};
    doc.serialize("meta", &meta, meta);
    doc.write(access);
    // With umask 0, Default gives read and write to owner, group and others, and OwnerOnly to the
    // owner alone; no execute bits in either.
    const auto expected =
      access == serialization::FileAccess::OwnerOnly ? fs::perms::owner_read | fs::perms::owner_write
                                                     : fs::perms::owner_read | fs::perms::owner_write |
                                                         fs::perms::group_read | fs::perms::group_write |
                                                         fs::perms::others_read | fs::perms::others_write;
    // Masking with perms::all leaves the set-id and sticky bits out of the comparison.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, expected);
  }
  ::umask(previousMask);
}

TEST(YAMLDocument, AReplacedFileKeepsItsAccessRightsAndASecretOneIsOwnerOnly)
{
  namespace fs = std::filesystem;
  const TempDir dir;
  fs::create_directories(dir / "dotfiles");
  // the usual mask: a file created as new would be readable by all
  const auto previousMask = ::umask(022);
  struct Case
  {
    const char* name;
    fs::perms before;
    serialization::FileAccess access;
    fs::perms after;
  };
  const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  const auto groupRead = ownerOnly | fs::perms::group_read;
  const auto allRead = groupRead | fs::perms::others_read;
  // Default keeps whatever rights the replaced file had, even group write; OwnerOnly narrows an
  // all-readable file to the owner.
  const Case cases[] = {
    {"config.yaml", ownerOnly, serialization::FileAccess::Default, ownerOnly},
    {"config.yaml", groupRead, serialization::FileAccess::Default, groupRead},
    {"config.yaml", allRead | fs::perms::group_write, serialization::FileAccess::Default,
      allRead | fs::perms::group_write},
    {"network.yaml", allRead, serialization::FileAccess::OwnerOnly, ownerOnly},
  };
  for(const bool throughALink : {false, true})
  {
    for(const auto& c : cases)
    {
      SCOPED_TRACE(std::string{c.name} + (throughALink ? " through a link" : ""));
      // a dotfile manager's layout: the name in the user-data folder links to the file kept elsewhere
      const auto file = throughALink ? dir / "dotfiles" / c.name : dir / c.name;
      writeText(file, OldContent);
      // The rights are set on the real file, before any link is made.
      fs::permissions(file, c.before);
      if(throughALink)
      {
        // In the link pass the plain name becomes a link to the file kept in dotfiles.
        fs::remove(dir / c.name);
        fs::create_symlink(file, dir / c.name);
      }
      // Both passes open the document through the plain name.
      YAMLDocument<false> doc{dir / c.name};
      Meta meta{"new", 2};
      doc.serialize("meta", &meta, meta);
      doc.write(c.access);
      // status follows links, so the rights are those of the real file.
      EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, c.after);
      EXPECT_EQ(readText(file), "meta:\n  filename: new\n  slot: 2\n");
      // The link itself stays a link, not replaced by a regular file.
      EXPECT_EQ(fs::is_symlink(dir / c.name), throughALink);
      // Both entries are removed so the next case starts from new files.
      fs::remove(dir / c.name);
      fs::remove(file);
    }
  }
  ::umask(previousMask);
}

TEST(YAMLDocument, AnEntryThatIsNoRegularFileIsToldNeverWaitedOn)
{
  const TempDir dir;
  const auto quoted = [&](const char* name)
  {
    return (std::ostringstream{} << dir / name).str();
  };
  // a named pipe with no writer, and one that a writer holds open without ever finishing
  ASSERT_EQ(::mkfifo((dir / "pipe.yaml").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "held.yaml").c_str(), 0600), 0);
  // O_RDWR on a FIFO opens at once on Linux and keeps a writer present, so a reader would never
  // see end of file.
  const int writer = ::open((dir / "held.yaml").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // Unfinished text waits in the pipe; reading it would block for more, which the document must
  // never do.
  ASSERT_EQ(::write(writer, "meta: {", 7), 7);
  std::filesystem::create_directory(dir / "folder.yaml");
  // A relative link resolves against its own folder to the pipe; the message names the link, not
  // the pipe.
  std::filesystem::create_symlink("pipe.yaml", dir / "link.yaml");
  const struct
  {
    const char* file;
    std::string message;
  } cases[] = {
    {"pipe.yaml", "Cannot read " + quoted("pipe.yaml") + ": it is a named pipe, not a regular file"},
    {"held.yaml", "Cannot read " + quoted("held.yaml") + ": it is a named pipe, not a regular file"},
    {"link.yaml", "Cannot read " + quoted("link.yaml") + ": it is a named pipe, not a regular file"},
    {"folder.yaml", "Cannot read " + quoted("folder.yaml") + ": it is a folder, not a file"},
    {"/dev/zero", "Cannot read \"/dev/zero\": it is a device, not a regular file"},
  };
  for(const auto& c : cases)
  {
    // Absolute names such as /dev/zero are used as they stand; the rest lie in the test folder.
    const auto path = c.file[0] == '/' ? std::filesystem::path{c.file} : dir / c.file;
    EXPECT_EQ(messageOf([&] { YAMLDocument<true>{path}; }), c.message) << c.file;
  }
  ::close(writer);
  // Refusing the pipe leaves it in place, neither removed nor replaced.
  EXPECT_EQ(std::filesystem::status(dir / "pipe.yaml").type(), std::filesystem::file_type::fifo) << "left as it is";
}

TEST(YAMLDocument, SavingThroughASymbolicLinkReplacesItsTarget)
{
  const TempDir dir;
  std::filesystem::create_directories(dir / "real");
  writeText(dir / "real" / "config.yaml", OldContent);
  // A relative link, resolved against its own folder.
  std::filesystem::create_symlink("real/config.yaml", dir / "relative.yaml");
  // An absolute link to another link, so two links must be followed.
  std::filesystem::create_symlink(dir / "relative.yaml", dir / "chained.yaml");
  // A link whose target does not exist yet.
  std::filesystem::create_symlink("real/new.yaml", dir / "dangling.yaml");
  // A link to itself, which can never resolve.
  std::filesystem::create_symlink("loop.yaml", dir / "loop.yaml");

  Meta meta{"new", 2};
  const auto save = [&](const char* file)
  {
    YAMLDocument<false> doc{dir / file};
    doc.serialize("meta", &meta, meta);
    doc.write();
  };
  const std::string newContent = "meta:\n  filename: new\n  slot: 2\n";
  // Both the direct link and the link to that link write into real/config.yaml.
  for(const char* link : {"relative.yaml", "chained.yaml"})
  {
    SCOPED_TRACE(link);
    writeText(dir / "real" / "config.yaml", OldContent);
    save(link);
    // The link is kept; only its target receives the new content.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / link));
    EXPECT_EQ(readText(dir / "real" / "config.yaml"), newContent);
  }
  // Saving through a dangling link creates its target.
  save("dangling.yaml");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.yaml"));
  EXPECT_EQ(readText(dir / "real" / "new.yaml"), newContent);
  // Only config.yaml and new.yaml sit in real, so no temporary file was left beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir / "real"}, {}), 2);

  const auto quoted = (std::ostringstream{} << dir / "loop.yaml").str();
  // The self-link fails while resolving, with the system text for too many levels of links.
  EXPECT_EQ(messageOf([&] { save("loop.yaml"); }), "Cannot write " + quoted + ": Too many levels of symbolic links");
}
TEST(YAMLDocument, AFileOnlyTheProgramKeepsIsNeverWrittenThroughALink)
{
  const TempDir dir;
  writeText(dir / "player.txt", OldContent);
  std::filesystem::create_symlink("player.txt", dir / "relative.yaml");
  std::filesystem::create_symlink(dir / "nowhere.yaml", dir / "dangling.yaml");

  Meta meta{"new", 2};
  for(const char* link : {"relative.yaml", "dangling.yaml"})
  {
    SCOPED_TRACE(link);
    YAMLDocument<false> doc{dir / link};
    doc.serialize("meta", &meta, meta);
    const auto quoted = (std::ostringstream{} << dir / link).str();
    // FileLinks::Refuse rejects a link to an existing file and a dangling one alike, before
    // anything is written.
    EXPECT_EQ(messageOf([&] { doc.write(serialization::FileAccess::Default, serialization::FileLinks::Refuse); }),
      "Cannot write " + quoted + ": it is a symbolic link, and this file is never written through one");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / link));
  }
  // The link's target keeps its old content.
  EXPECT_EQ(readText(dir / "player.txt"), OldContent);
  // The dangling link's target is never created.
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.yaml"));
  // The folder holds player.txt and the two links, nothing more.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir.path()}, {}), 3) << "no temporary file left";
}

TEST(YAMLDocument, AFileOfAFolderOnlyTheProgramKeepsTakesThePlaceOfALink)
{
  const TempDir dir;
  writeText(dir / "player.txt", OldContent);
  // The target is made owner-read-only, so the check below can tell whether the new file took the
  // target's rights.
  std::filesystem::permissions(dir / "player.txt", std::filesystem::perms::owner_read);
  std::filesystem::create_symlink("player.txt", dir / "relative.yaml");
  std::filesystem::create_symlink(dir / "nowhere.yaml", dir / "dangling.yaml");

  Meta meta{"new", 2};
  for(const char* link : {"relative.yaml", "dangling.yaml"})
  {
    SCOPED_TRACE(link);
    YAMLDocument<false> doc{dir / link};
    doc.serialize("meta", &meta, meta);
    // FileLinks::Replace puts a regular file where the link was and leaves the target alone.
    doc.write(serialization::FileAccess::Default, serialization::FileLinks::Replace);
    // symlink_status does not follow links, so this checks the name itself is now a regular file.
    EXPECT_EQ(std::filesystem::symlink_status(dir / link).type(), std::filesystem::file_type::regular);
    EXPECT_NE(std::filesystem::status(dir / link).permissions() & std::filesystem::perms::owner_write,
      std::filesystem::perms::none) << "nothing of the link's target";
    Meta read;
    // Reads back through the same name, now the new regular file.
    YAMLDocument<true>{dir / link}.deserialize("meta", &read, read);
    EXPECT_EQ(read.filename, "new");
  }
  // The former target is unchanged.
  EXPECT_EQ(readText(dir / "player.txt"), OldContent);
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.yaml"));
  // The folder holds player.txt and the two new files, so no temporary file is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir.path()}, {}), 3) << "no temporary file left";
}
#endif
