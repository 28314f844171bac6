#include "ghostrecorder.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "core/temporaryfile.h"
#include "ghostmeta.h"
#include "serialization/settingsfile.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <exception>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace engine::ghosting
{
namespace
{
// Resumed frames are written in pieces of about this many bytes.
constexpr std::size_t ResumeChunkBytes = 1 << 20;

// Removes what runs on recordingPath's level that no longer run left behind (killed, crashed): regular files under
// a temporary name of their own of the recording, the metadata or the package whose writer is gone, and the plain
// "<level>.rec" that earlier versions recorded into. Another copy's running recording, any other name and anything
// that is no regular file stay.
void removeLeftoverRecordings(const std::filesystem::path& recordingPath)
{
  const auto paths = getGhostFilePaths(recordingPath.parent_path(), recordingPath);
  std::error_code ec;
  if(std::filesystem::is_regular_file(std::filesystem::symlink_status(recordingPath, ec)) &&
     std::filesystem::remove(recordingPath, ec))
    BOOST_LOG_TRIVIAL(info) << "Removed the ghost recording " << recordingPath << " of a run that has ended";
  const std::string targets[] = {
    paths.recording.filename().string(), paths.meta.filename().string(), paths.package.filename().string()};
  core::removeLeftoverTemporaryFiles(recordingPath.parent_path(), targets);
}

// Throws unless path is free or a regular file: keeping replaces only the game's own files, never an entry it did
// not make (a link to a player's file, a folder, a named pipe).
void keepEntryChecked(const std::filesystem::path& path)
{
  const auto status = std::filesystem::symlink_status(path);
  if(status.type() != std::filesystem::file_type::not_found && !std::filesystem::is_regular_file(status))
    BOOST_THROW_EXCEPTION(
      std::runtime_error{core::quoted(path) + " is no regular file (a link, a folder or a named pipe); it is left as "
                                              "it is"});
}
} // namespace

GhostRecorder::GhostRecorder(
  const std::filesystem::path& recordingPath, const core::Frame recordedFrames, const bool recording)
    : m_readerFilepath{std::filesystem::path{recordingPath}.replace_extension(".bin")},
      m_mayKeep{!serialization::settingsFilesLeftAsTheyAre()}
{
  if(recording)
  {
    if(m_mayKeep)
      removeLeftoverRecordings(recordingPath);
    try
    {
      m_writer = std::make_unique<core::TemporaryFile>(recordingPath, std::nullopt);
      m_writerFilepath = m_writer->path();
    }
    catch(const std::filesystem::filesystem_error& e)
    {
      BOOST_LOG_TRIVIAL(warning) << "The ghost is not recorded: " << e.what();
    }
  }

  if(std::filesystem::symlink_status(m_readerFilepath).type() != std::filesystem::file_type::not_found)
    m_reader = openGhostReader(m_readerFilepath);

  m_frameStream.str({});
  const char version[] = {static_cast<char>(GhostStreamVersion), 0, 0, 0};
  static_assert(GhostStreamVersion < 256);
  m_frameStream.write(version, sizeof(version));
  const auto frames = std::min(recordedFrames, MaxResumedGhostFrames);
  for(auto i = core::Frame{0}; i < frames; i += core::Frame{1})
  {
    writeFrame(m_frameStream, readFrame(m_reader));
    if(m_frameStream.view().size() >= ResumeChunkBytes)
    {
      append(m_frameStream.view());
      m_frameStream.str({});
    }
  }
  append(m_frameStream.view());
}

GhostRecorder::~GhostRecorder() = default;

GhostFrame GhostRecorder::nextReplayFrame()
{
  return readFrame(m_reader);
}

void GhostRecorder::stopReplay() noexcept
{
  m_reader.reset();
}

void GhostRecorder::append(std::string_view bytes)
{
  if(m_writer == nullptr)
    return;
  try
  {
    m_writer->write(bytes);
  }
  catch(const std::filesystem::filesystem_error& e)
  {
    BOOST_LOG_TRIVIAL(warning) << "The ghost recording ends: " << e.what();
    m_writer.reset();
  }
}

void GhostRecorder::record(const GhostFrame& frame)
{
  if(m_writer == nullptr)
    return;
  m_frameStream.str({});
  writeFrame(m_frameStream, frame);
  append(m_frameStream.view());
}

bool GhostRecorder::keep(const GhostMeta& meta)
{
  if(!m_mayKeep)
  {
    BOOST_LOG_TRIVIAL(warning) << "The ghost recording is not kept: another copy of the game holds the user-data "
                                  "folder, and the kept ghosts there are its own";
    m_leftToTheHolder = true;
    return false;
  }

  m_reader.reset();
  const auto recording = std::exchange(m_writer, nullptr);
  try
  {
    if(recording == nullptr)
      BOOST_THROW_EXCEPTION(std::runtime_error{"it could not be written"});
    // the game's own names: an entry there that it did not make is not replaced
    const auto paths = getGhostFilePaths(m_readerFilepath.parent_path(), m_readerFilepath);
    for(const auto& path : {paths.kept, paths.meta, paths.package})
      keepEntryChecked(path);
    recording->finish();
    recording->replace(m_readerFilepath);
    writeMetaAndPackage(m_readerFilepath, meta);
    return true;
  }
  catch(const std::exception& ex)
  {
    BOOST_LOG_TRIVIAL(error) << "Could not keep the ghost recording " << m_writerFilepath << ": " << ex.what();
    return false;
  }
}
} // namespace engine::ghosting
