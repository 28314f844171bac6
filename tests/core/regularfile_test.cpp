// Opening a file for reading without waiting on it: what each kind of entry under the name gives.
#include "core/quoted.h"
#include "core/regularfile.h"
#include "support/allocationcount.h"
#include "support/namedpipe.h"
#include "support/tempdir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <istream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using core::Links;

// The message of the FileError the open throws, or the file's content when it opens.
std::string openResult(const fs::path& path, Links links)
{
  try
  {
    // The stream is read to its end through istreambuf_iterator, so each case that opens becomes
    // its whole content.
    const auto stream = core::openRegularFileStream(path, links);
    return "content: " + std::string{std::istreambuf_iterator<char>{*stream}, {}};
  }
  catch(const core::FileError& e)
  {
    // The FileError must carry the very path that was asked for, so that the returned message can
    // be compared whole.
    EXPECT_EQ(e.path(), path);
    return e.what();
  }
}

TEST(RegularFile, EveryKindOfEntryIsToldAndNoneIsWaitedOn)
{
  const auto dir = testsupport::freshTempDir("qe-regularfile");
  std::ofstream{dir / "file.bin"} << "bytes";
  // The link's target is relative and resolves inside the folder; pipelink.bin is made before its
  // pipe exists, which a symbolic link allows.
  fs::create_symlink("file.bin", dir / "link.bin");
  fs::create_symlink("pipe.bin", dir / "pipelink.bin");
  fs::create_directory(dir / "folder.bin");
  // Opening a named pipe for reading normally blocks until a writer comes, so any open that waited
  // here would stall the test.
  testsupport::makeNamedPipe(dir / "pipe.bin");
  // a socket bound under a name
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  ::sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const auto socketPath = (dir / "socket.bin").string();
  // sun_path must also hold a terminating zero, which the zero-initialised address supplies after
  // the copied bytes.
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const ::sockaddr*>(&address), sizeof(address)), 0);

  // Absolute names such as /dev/null are used as they stand, and other names are taken inside the
  // folder, as in the loop below.
  const auto cannotRead = [&](const std::string& name, const std::string& why)
  {
    const auto path = name.front() == '/' ? fs::path{name} : dir / name;
    return "Cannot read " + core::quoted(path) + ": " + why;
  };
  // A regular file opens whichever Links is given; only link.bin fails when links are refused,
  // while pipelink.bin, followed, is judged by the pipe it leads to.
  const struct
  {
    const char* name;
    Links links;
    std::string expected;
  } cases[] = {
    {"file.bin", Links::Followed, "content: bytes"},
    {"file.bin", Links::Refused, "content: bytes"},
    {"link.bin", Links::Followed, "content: bytes"},
    {"link.bin", Links::Refused,
      cannotRead("link.bin", "it is a symbolic link, and this file of the game's own is not read through one")},
    {"pipe.bin", Links::Followed, cannotRead("pipe.bin", "it is a named pipe, not a regular file")},
    {"pipe.bin", Links::Refused, cannotRead("pipe.bin", "it is a named pipe, not a regular file")},
    {"pipelink.bin", Links::Followed, cannotRead("pipelink.bin", "it is a named pipe, not a regular file")},
    {"folder.bin", Links::Followed, cannotRead("folder.bin", "it is a folder, not a file")},
    {"socket.bin", Links::Followed, cannotRead("socket.bin", "No such device or address")},
    {"missing.bin", Links::Followed, cannotRead("missing.bin", "No such file or directory")},
    {"/dev/null", Links::Followed, cannotRead("/dev/null", "it is a device, not a regular file")},
  };
  // It watches the pipe across every case, so fired() after the loop tells whether any open waited
  // on it.
  const testsupport::PipeWatchdog watchdog{{dir / "pipe.bin"}};
  for(const auto& c : cases)
  {
    SCOPED_TRACE(std::string{c.name} + (c.links == Links::Refused ? " (links refused)" : ""));
    EXPECT_EQ(openResult(c.name[0] == '/' ? fs::path{c.name} : dir / c.name, c.links), c.expected);
  }
  EXPECT_FALSE(watchdog.fired()) << "a reader waited on the named pipe";
  ::close(sock);
  // symlink_status reads the entry itself, so this confirms that no case replaced or removed the
  // pipe.
  EXPECT_EQ(fs::symlink_status(dir / "pipe.bin").type(), fs::file_type::fifo) << "left as it is";
}

TEST(RegularFile, TheStreamSeeksAndTellsTheSize)
{
  const auto dir = testsupport::freshTempDir("qe-regularfile");
  std::ofstream{dir / "file.bin"} << "0123456789";
  // Links::Refused still opens a plain file, and fileSize reports the ten digits written.
  auto fd = core::openRegularFile(dir / "file.bin", Links::Refused);
  EXPECT_EQ(core::fileSize(fd, dir / "file.bin"), 10u);
  const auto stream = core::streamOf(std::move(fd));
  EXPECT_EQ(fd.get(), -1) << "handed over";
  // Seeking to 7 and reading to the end leaves the last three digits, which shows the stream seeks
  // over the descriptor it took.
  stream->seekg(7);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>{*stream}, {}), "789");
}

TEST(RegularFile, AWholeFileIsReadUpToOneByteBeyondItsCap)
{
  const auto dir = testsupport::freshTempDir("qe-regularfile");
  std::ofstream{dir / "file.bin"} << "0123456789";
  const struct
  {
    std::size_t maxBytes;
    std::string expected;
  } cases[] = {{0, "0"}, {4, "01234"}, {9, "0123456789"}, {10, "0123456789"}, {1000, "0123456789"}};
  for(const auto& c : cases)
    EXPECT_EQ(core::readRegularFile(dir / "file.bin", Links::Refused, c.maxBytes), c.expected) << c.maxBytes;

  // a file whose descriptor stands past its start is read from there on
  auto fd = core::openRegularFile(dir / "file.bin", Links::Followed);
  // readAtMost reads from the descriptor's current position, so after a seek to 6 only 6789
  // remains.
  ASSERT_EQ(::lseek(fd.get(), 6, SEEK_SET), 6);
  EXPECT_EQ(core::readAtMost(fd, dir / "file.bin", 100), "6789");
}

// The file's bytes straight into one buffer of their size: one allocation, no growing copies while the file is read.
TEST(RegularFile, AFileIsReadIntoOneBufferOfItsSize)
{
  const auto dir = testsupport::freshTempDir("qe-regularfile");
  const auto file = dir / "file.bin";
  const struct
  {
    std::size_t size;
    std::size_t maxBytes;
    // The expected length is the file size when it is under the cap, else maxBytes + 1; 100000
    // therefore gives 100001 bytes of the three-megabyte file.
    std::size_t expected;
  } cases[] = {
    {0, 100, 0},
    {1, 100, 1},
    {64 * 1024, 1 << 20, 64 * 1024},
    {64 * 1024 + 1, 1 << 20, 64 * 1024 + 1},
    {3 * 1024 * 1024 + 7, SIZE_MAX, 3 * 1024 * 1024 + 7},
    {3 * 1024 * 1024 + 7, 100000, 100001},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, at most " + std::to_string(c.maxBytes));
    std::string content(c.size, '\0');
    for(std::size_t i = 0; i < content.size(); ++i)
      content[i] = static_cast<char>(i * 7 + i / 251);
    // The temporary ofstream truncates the file and is closed at the end of the statement, so the
    // bytes are on disk before the open.
    std::ofstream{file, std::ios::binary} << content;
    // Cut to what a capped read returns.
    content.resize(c.expected);

    auto fd = core::openRegularFile(file, Links::Refused);
    std::vector<uint8_t> bytes;
    auto before = testsupport::allocationCount();
    core::readAtMostInto(fd, file, c.maxBytes, bytes);
    // Exactly one allocation for any non-empty result and none for an empty file, with capacity
    // equal to the length read, means the buffer was sized once and never grown.
    EXPECT_EQ(testsupport::allocationCount() - before, c.expected == 0 ? 0u : 1u);
    EXPECT_EQ(bytes.capacity(), c.expected);
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == content);

    // A fresh descriptor is needed because the first read advanced the old one to where it
    // stopped.
    fd = core::openRegularFile(file, Links::Refused);
    before = testsupport::allocationCount();
    const auto text = core::readAtMost(fd, file, c.maxBytes);
    // At most one allocation, since a short result can fit in the string's own small buffer
    // without any.
    EXPECT_LE(testsupport::allocationCount() - before, 1u);
    EXPECT_TRUE(text == content);
  }
}

// Files whose size tells less than they hold (as the system's own files under /proc) or more (under /sys) are read
// to their end all the same.
TEST(RegularFile, AFileIsReadToItsEndWhateverItsSizeSays)
{
  for(const fs::path path : {"/proc/self/cmdline", "/sys/devices/system/cpu/online"})
  {
    SCOPED_TRACE(path.string());
    // A path is skipped where it does not exist on this system.
    if(!fs::exists(path))
      continue;
    std::ifstream stream{path, std::ios::binary};
    const std::string expected{std::istreambuf_iterator<char>{stream}, {}};
    // This guards the test's premise: a file whose size matched its content would prove nothing
    // here.
    ASSERT_NE(expected.size(), fs::file_size(path)) << "a size that tells what the file holds";
    for(const std::size_t maxBytes : {std::size_t{1}, SIZE_MAX})
    {
      std::vector<uint8_t> bytes;
      core::readAtMostInto(core::openRegularFile(path, Links::Followed), path, maxBytes, bytes);
      // Cap 1 expects two bytes, the cap plus one; SIZE_MAX + 1 would wrap to 0, so the whole
      // content is expected there.
      const auto wanted = expected.substr(0, maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), wanted) << maxBytes;
      EXPECT_EQ(core::readRegularFile(path, Links::Followed, maxBytes), wanted) << maxBytes;
    }
  }
}
} // namespace
