#include "ghostrecorder.h"

#include "core/logging.h"
#include "ghostmeta.h"

#include <algorithm>
#include <exception>
#include <istream>
#include <ostream>
#include <system_error>

namespace engine::ghosting
{
namespace
{
// Moves from over to, replacing to only once the whole content is there: a rename, or across file systems a copy
// beside to that is then renamed over it.
void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
  std::error_code error;
  std::filesystem::rename(from, to, error);
  if(!error)
    return;
  if(error != std::errc::cross_device_link)
    throw std::filesystem::filesystem_error{"rename", from, to, error};

  auto partial = to;
  partial += ".part";
  std::filesystem::copy_file(from, partial, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(partial, to);
  std::filesystem::remove(from, error);
}
} // namespace

GhostRecorder::GhostRecorder(const std::filesystem::path& recordingPath, const core::Frame recordedFrames)
    : m_readerFilepath{std::filesystem::path{recordingPath}.replace_extension(".bin")},
      m_writerFilepath{recordingPath}, m_writer{createGhostWriter(recordingPath)}
{
  if(std::filesystem::is_regular_file(std::filesystem::status(m_readerFilepath)))
    m_reader = openGhostReader(m_readerFilepath);

  const auto frames = std::min(recordedFrames, MaxResumedGhostFrames);
  for(auto i = core::Frame{0}; i < frames; i += core::Frame{1})
    writeFrame(*m_writer, readFrame(m_reader));
}

GhostRecorder::~GhostRecorder()
{
  m_writer.reset();
  std::error_code error;
  std::filesystem::remove(m_writerFilepath, error);
  if(error)
    BOOST_LOG_TRIVIAL(warning) << "Could not remove the ghost recording " << m_writerFilepath << ": "
                               << error.message();
}

GhostFrame GhostRecorder::nextReplayFrame()
{
  return readFrame(m_reader);
}

void GhostRecorder::stopReplay() noexcept
{
  m_reader.reset();
}

void GhostRecorder::record(const GhostFrame& frame)
{
  if(m_writer != nullptr)
    writeFrame(*m_writer, frame);
}

bool GhostRecorder::keep(const GhostMeta& meta)
{
  m_reader.reset();
  m_writer.reset();
  try
  {
    moveReplacing(m_writerFilepath, m_readerFilepath);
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
