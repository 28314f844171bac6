#include "logsetup.h"

#include "core/logformat.h"
#include "core/logging.h"
#include "core/quoted.h"
#include "core/regularfile.h"
#include "core/temporaryfile.h"
#include "shared/userdatalock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>
#include <cerrno>
#include <cpuinfo_x86.h>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace
{
namespace logging = boost::log;
namespace sinks = boost::log::sinks;

using ConsoleSink = sinks::synchronous_sink<sinks::text_ostream_backend>;

constexpr const char* LogFilePattern = "queltengine.%N.log";
// The names LogFilePattern gives.
const std::regex LogFileName{R"(queltengine\.\d+\.log)"};
constexpr std::size_t KeptLogFiles = 10;
// Created and removed at once to learn whether the folder takes new files; where the file system has no files without
// a name, the target of the temporary files that check its room, which the next start's sweep removes after a kill.
constexpr const char* ProbeFileName = shared::LogProbeFileName;
// The room the file log needs in its folder to go on. A log file takes records as long as they fit in the space it
// holds already, so on a full disk it stops at whichever later record does not: a folder that cannot take this much
// more stops the file log at once instead.
constexpr std::size_t NeededRoomBytes = 64 * 1024;

// What one file log has met, shared by its backend and its sink's exception handler.
struct FileLogState
{
  explicit FileLogState(std::filesystem::path folder) : folder{std::move(folder)}
  {
  }

  const std::filesystem::path folder;
  // a record could not be written: the file log keeps no more records
  std::atomic_flag failed;
  // a failure has been said on the standard error stream
  std::atomic_flag said;
};

// The file backend, and a record that does not reach the file is a failure: the stream only sets its state when a
// write fails (a full disk), which would lose every later record without a word. After the first failure it drops the
// records.
class CheckedFileBackend : public sinks::text_file_backend
{
public:
  template <typename... Args>
  explicit CheckedFileBackend(std::shared_ptr<FileLogState> state, const Args&... args)
      : sinks::text_file_backend{args...}, m_state{std::move(state)}
  {
    // the stream object stays the same for every file the backend opens
    set_open_handler([this](stream_type& file) { m_file = &file; });
  }

  void consume(const logging::record_view& record, const string_type& message)
  {
    if(m_state->failed.test())
      return;
    errno = 0;
    sinks::text_file_backend::consume(record, message);
    if(m_file != nullptr && !m_file->good())
    {
      const int error = errno != 0 ? errno : EIO;
      BOOST_THROW_EXCEPTION((std::filesystem::filesystem_error{"Cannot write the log file",
        std::filesystem::path{get_current_file_name().native()}, std::error_code{error, std::generic_category()}}));
    }
  }

  [[nodiscard]] FileLogState& state() const noexcept
  {
    return *m_state;
  }

private:
  std::shared_ptr<FileLogState> m_state;
  std::ostream* m_file = nullptr;
};

using FileSink = sinks::synchronous_sink<CheckedFileBackend>;

// The sinks this unit attached; the crash report may read them from any thread.
std::mutex sinksMutex;
boost::shared_ptr<FileSink> fileSink;
boost::shared_ptr<ConsoleSink> consoleSink;

// The failure of a file log that the program has not taken yet.
std::mutex failureMutex;
std::optional<FileLogFailure> untoldFailure;

struct CpuFeature
{
  const char* name;
  cpu_features::X86FeaturesEnum feature;
};

constexpr std::array ReportedCpuFeatures{
  CpuFeature{"sse", cpu_features::X86_SSE},
  CpuFeature{"sse2", cpu_features::X86_SSE2},
  CpuFeature{"sse3", cpu_features::X86_SSE3},
  CpuFeature{"ssse3", cpu_features::X86_SSSE3},
  CpuFeature{"sse4_1", cpu_features::X86_SSE4_1},
  CpuFeature{"sse4_2", cpu_features::X86_SSE4_2},
  CpuFeature{"sse4a", cpu_features::X86_SSE4A},
  CpuFeature{"avx", cpu_features::X86_AVX},
  CpuFeature{"avx2", cpu_features::X86_AVX2},
};

// Throws std::filesystem::filesystem_error naming the folder when no new file can be created in it.
void checkFolderTakesNewFiles(const std::filesystem::path& folder)
{
  std::filesystem::create_directories(folder);
  const auto probe = folder / ProbeFileName;
  // a leftover of an interrupted start
  std::error_code ec;
  std::filesystem::remove(probe, ec);
  std::FILE* const file = std::fopen(probe.string().c_str(), "wbx");
  if(file == nullptr)
    BOOST_THROW_EXCEPTION((std::filesystem::filesystem_error{
      "Cannot create a log file in", folder, std::error_code{errno, std::generic_category()}}));
  std::fclose(file);
  std::filesystem::remove(probe, ec);
}

// The reason of the exception being handled.
std::string currentFailure() noexcept
{
  try
  {
    throw;
  }
  catch(const std::filesystem::filesystem_error& e)
  {
    return e.code().message();
  }
  catch(const boost::system::system_error& e)
  {
    return e.code().message();
  }
  catch(const std::exception& e)
  {
    return e.what();
  }
  catch(...)
  {
    return "unknown failure";
  }
}

// Said once on the standard error stream: a record about the log itself cannot go through the logging core from
// inside a sink.
void sayFileLogFailure(FileLogState& state, const std::string& reason) noexcept
{
  if(!state.said.test_and_set())
    std::cerr << "The log file cannot be written, its records are lost: " << reason << std::endl;
}

// The file log stops, and the failure waits for the program to tell it (takeFileLogFailure).
void stopFileLog(FileLogState& state, const std::string& reason) noexcept
{
  if(state.failed.test_and_set())
    return;
  sayFileLogFailure(state, reason);
  const std::lock_guard lock{failureMutex};
  untoldFailure = FileLogFailure{state.folder, reason};
}

// The exception handler of the file sink: a record could not be written.
void reportFileLogFailure(FileLogState& state) noexcept
{
  if(!state.failed.test())
    stopFileLog(state, currentFailure());
}

// Whether a failure of error is one of a disk without room, or of a user's quota on it.
[[nodiscard]] bool meansNoRoom(int error) noexcept
{
  return error == ENOSPC || error == EDQUOT;
}

// Why the new, empty file probe cannot take NeededRoomBytes, if it cannot.
std::optional<std::error_code> lackOfRoomIn(int probe) noexcept
{
  static constexpr std::array<char, 4096> Zeros{};
  for(std::size_t written = 0; written < NeededRoomBytes;)
  {
    const auto count = ::write(probe, Zeros.data(), std::min(Zeros.size(), NeededRoomBytes - written));
    if(count < 0 && errno != EINTR)
      return std::error_code{errno, std::generic_category()};
    // a write that takes nothing has no room to give: never wait on it
    if(count == 0)
      return std::make_error_code(std::errc::no_space_on_device);
    if(count > 0)
      written += static_cast<std::size_t>(count);
  }
  return std::nullopt;
}

// Why folder cannot take NeededRoomBytes more, if it cannot. Tried with a file of no name, which no other program
// meets and which is gone once closed. A file system without such files (vfat, exFAT, NFS, most FUSE file systems)
// is tried with a temporary file of the program's, removed at once, and by the next start's sweep when a kill comes
// first; its writes may wait in memory (NFS), so they are flushed. A folder that takes no new file for another reason
// than room gives no answer.
std::optional<std::error_code> lackOfRoom(const std::filesystem::path& folder) noexcept
{
  const core::FileDescriptor probe{::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR)};
  if(probe.get() >= 0)
    return lackOfRoomIn(probe.get());
  const int error = errno;
  if(meansNoRoom(error))
    return std::error_code{error, std::generic_category()};
  // the errors of a file system, or a kernel, without files of no name
  if(error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
    return std::nullopt;
  try
  {
    const core::TemporaryFile named{
      folder / ProbeFileName, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write};
    if(auto lack = lackOfRoomIn(named.descriptor()); lack.has_value())
      return lack;
    if(::fdatasync(named.descriptor()) != 0 && meansNoRoom(errno))
      return std::error_code{errno, std::generic_category()};
    return std::nullopt;
  }
  catch(const std::filesystem::filesystem_error& e)
  {
    if(e.code().category() == std::generic_category() && meansNoRoom(e.code().value()))
      return e.code();
    return std::nullopt;
  }
  catch(const std::exception&)
  {
    return std::nullopt;
  }
}

// A file log whose folder has no room left (a full disk) stops now, not at some later record.
void stopFileLogWithoutRoom(FileSink& sink)
{
  auto backend = sink.locked_backend();
  auto& state = backend->state();
  if(state.failed.test())
    return;
  // a link to a device under the file's name keeps no log in the folder
  const std::filesystem::path file{backend->get_current_file_name().native()};
  std::error_code ec;
  if(!file.empty() && std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec))
    return;
  if(const auto lack = lackOfRoom(state.folder); lack.has_value())
    stopFileLog(state, lack->message());
}

void rotate(FileSink& sink) noexcept
{
  auto backend = sink.locked_backend();
  try
  {
    backend->rotate_file();
  }
  catch(...)
  {
    sayFileLogFailure(backend->state(), currentFailure());
  }
}

std::string describeEntry(std::filesystem::file_type type)
{
  switch(type)
  {
  case std::filesystem::file_type::directory:
    return "a folder";
  case std::filesystem::file_type::fifo:
    return "a named pipe";
  case std::filesystem::file_type::socket:
    return "a socket";
  case std::filesystem::file_type::block:
    return "a block device";
  default:
    return "something else";
  }
}

// The sink opens its files as they come, blocking, and takes what it finds under their names: a named pipe would stop
// the program until something reads it, a block device would take the records onto a disk. Every entry of the folder
// under a log file name is to be a regular file or a character device (a link to /dev/null keeps no log); throws
// std::runtime_error naming the first that is not.
void checkLogFileNames(const std::filesystem::path& folder)
{
  for(const auto& entry : std::filesystem::directory_iterator{folder})
  {
    if(!std::regex_match(entry.path().filename().string(), LogFileName))
      continue;
    std::error_code ec;
    const auto type = entry.status(ec).type();
    if(type == std::filesystem::file_type::regular || type == std::filesystem::file_type::character ||
       type == std::filesystem::file_type::not_found)
      continue;
    BOOST_THROW_EXCEPTION(std::runtime_error{
      core::quoted(entry.path().filename()) + " is " + describeEntry(type) + ", not a file the log can be written to"});
  }
}
} // namespace

void initConsoleLogging()
{
  auto backend = boost::make_shared<sinks::text_ostream_backend>();
  backend->add_stream(boost::shared_ptr<std::ostream>{&std::clog, [](std::ostream*) {
                                                      }});
  backend->auto_flush(true);

  auto sink = boost::make_shared<ConsoleSink>(backend);
  sink->set_formatter(core::makeLogFormatter());
  sink->set_filter(logging::trivial::severity >= logging::trivial::info);
  logging::core::get()->add_sink(sink);

  std::lock_guard lock{sinksMutex};
  if(consoleSink != nullptr)
    logging::core::get()->remove_sink(consoleSink);
  consoleSink = std::move(sink);
}

void initFileLogging(const std::filesystem::path& userDataDir)
{
  // The sink opens its file at the first record, deep inside some logging statement; whether the folder takes a new
  // file is found out here instead, where the caller can tell the player and log elsewhere.
  checkFolderTakesNewFiles(userDataDir);
  checkLogFileNames(userDataDir);

  auto state = std::make_shared<FileLogState>(userDataDir);
  auto backend = boost::make_shared<CheckedFileBackend>(state,
    logging::keywords::file_name = (userDataDir / LogFilePattern).string(),
    logging::keywords::open_mode = std::ios_base::out | std::ios_base::trunc, logging::keywords::auto_flush = true,
    logging::keywords::auto_newline_mode = sinks::insert_if_missing);
  backend->set_file_collector(sinks::file::make_collector(
    logging::keywords::target = userDataDir.string(), logging::keywords::max_files = KeptLogFiles));
  // Continue the numbering after the files already there.
  backend->scan_for_files(sinks::file::scan_matching, true);

  auto sink = boost::make_shared<FileSink>(backend);
  sink->set_formatter(core::makeLogFormatter());
  // A file that fails later (the folder's permissions changed, the disk is full) costs the records, not the program.
  sink->set_exception_handler([state] { reportFileLogFailure(*state); });
  logging::core::get()->add_sink(sink);

  boost::shared_ptr<FileSink> previous;
  {
    std::lock_guard lock{sinksMutex};
    previous = std::exchange(fileSink, std::move(sink));
  }
  if(previous != nullptr)
    logging::core::get()->remove_sink(previous);
}

std::optional<FileLogFailure> takeFileLogFailure()
{
  boost::shared_ptr<FileSink> sink;
  {
    std::lock_guard lock{sinksMutex};
    sink = fileSink;
  }
  if(sink != nullptr)
    stopFileLogWithoutRoom(*sink);
  const std::lock_guard lock{failureMutex};
  return std::exchange(untoldFailure, std::nullopt);
}

bool hasWorkingFileLog()
{
  const std::lock_guard lock{sinksMutex};
  return fileSink != nullptr && !fileSink->locked_backend()->state().failed.test();
}

void rotateFileLog()
{
  boost::shared_ptr<FileSink> sink;
  {
    std::lock_guard lock{sinksMutex};
    sink = fileSink;
  }
  if(sink != nullptr)
    rotate(*sink);
}

void closeLogging()
{
  boost::shared_ptr<FileSink> file;
  boost::shared_ptr<ConsoleSink> console;
  {
    std::lock_guard lock{sinksMutex};
    file = std::exchange(fileSink, nullptr);
    console = std::exchange(consoleSink, nullptr);
  }
  if(console != nullptr)
  {
    logging::core::get()->remove_sink(console);
    console->flush();
  }
  if(file != nullptr)
  {
    logging::core::get()->remove_sink(file);
    // Closing hands the file to the collector, which prunes old files.
    rotate(*file);
  }
}

void logCpuInfo()
{
  const cpu_features::X86Info info = cpu_features::GetX86Info();
  BOOST_LOG_TRIVIAL(info) << "CPU vendor: " << info.vendor;
  BOOST_LOG_TRIVIAL(info) << "CPU brand: " << info.brand_string;

  std::string features;
  for(const auto& reported : ReportedCpuFeatures)
  {
    if(cpu_features::GetX86FeaturesEnumValue(&info.features, reported.feature) != 0)
      features.append(reported.name).append(" ");
  }
  BOOST_LOG_TRIVIAL(info) << "CPU features: " << features;
}
