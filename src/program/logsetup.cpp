#include "logsetup.h"

#include "core/logformat.h"
#include "core/logging.h"

#include <array>
#include <atomic>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/throw_exception.hpp>
#include <cerrno>
#include <cpuinfo_x86.h>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace
{
namespace logging = boost::log;
namespace sinks = boost::log::sinks;

using FileSink = sinks::synchronous_sink<sinks::text_file_backend>;
using ConsoleSink = sinks::synchronous_sink<sinks::text_ostream_backend>;

constexpr const char* LogFilePattern = "queltengine.%N.log";
constexpr std::size_t KeptLogFiles = 10;
// Created and removed at once to learn whether the folder takes new files.
constexpr const char* ProbeFileName = "queltengine.log.probe";

// The sinks this unit attached; the crash report may read them from any thread.
std::mutex sinksMutex;
boost::shared_ptr<FileSink> fileSink;
boost::shared_ptr<ConsoleSink> consoleSink;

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

// Said once on the standard error stream: a record about the log itself cannot go through the logging core from
// inside a sink.
void reportFileLogFailure() noexcept
{
  static std::atomic_flag reported;
  if(reported.test_and_set())
    return;
  try
  {
    throw;
  }
  catch(const std::exception& e)
  {
    std::cerr << "The log file cannot be written, its records are lost: " << e.what() << std::endl;
  }
  catch(...)
  {
    std::cerr << "The log file cannot be written, its records are lost" << std::endl;
  }
}

void rotate(FileSink& sink) noexcept
{
  try
  {
    sink.locked_backend()->rotate_file();
  }
  catch(...)
  {
    reportFileLogFailure();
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

  auto backend =
    boost::make_shared<sinks::text_file_backend>(logging::keywords::file_name = (userDataDir / LogFilePattern).string(),
      logging::keywords::open_mode = std::ios_base::out | std::ios_base::trunc, logging::keywords::auto_flush = true,
      logging::keywords::auto_newline_mode = sinks::insert_if_missing);
  backend->set_file_collector(sinks::file::make_collector(
    logging::keywords::target = userDataDir.string(), logging::keywords::max_files = KeptLogFiles));
  // Continue the numbering after the files already there.
  backend->scan_for_files(sinks::file::scan_matching, true);

  auto sink = boost::make_shared<FileSink>(backend);
  sink->set_formatter(core::makeLogFormatter());
  // A file that fails later (the folder's permissions changed, the disk is full) costs the records, not the program.
  sink->set_exception_handler(&reportFileLogFailure);
  logging::core::get()->add_sink(sink);

  boost::shared_ptr<FileSink> previous;
  {
    std::lock_guard lock{sinksMutex};
    previous = std::exchange(fileSink, std::move(sink));
  }
  if(previous != nullptr)
    logging::core::get()->remove_sink(previous);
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
