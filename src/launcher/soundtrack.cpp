#include "launcher/soundtrack.h"

#include "archive/readonlyarchive.h"
#include "core/exceptions.h"
#include "core/logging.h"
#include "shared/paths.h"

#include <QtGlobal>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>
#include <system_error>

namespace launcher
{
namespace
{
namespace fs = std::filesystem;

constexpr const char* AudioFolderName = "AUDIO";
constexpr const char* PresenceTestFile = "002.ogg";
// Beside "AUDIO", so that moving the files into place never copies them.
constexpr const char* StagingFolderName = ".AUDIO.partial";

UiText text(const char* source, std::vector<std::string> args = {})
{
  return UiText{source, std::move(args)};
}

const UiText ExtractionErrorTitle = text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Extraction Error"));

// A folder that is removed with everything in it when the object ends.
class StagingFolder
{
public:
  explicit StagingFolder(fs::path path) : m_path{std::move(path)}
  {
    fs::remove_all(m_path);
    fs::create_directories(m_path);
  }
  ~StagingFolder()
  {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  [[nodiscard]] const fs::path& path() const noexcept
  {
    return m_path;
  }

private:
  fs::path m_path;
};

// Unpacks every entry of reader below folder.
void unpackInto(archive::ReadOnlyArchive& reader, const fs::path& archiveFile, const fs::path& folder)
{
  while(reader.next())
  {
    const auto name = reader.getPathname();
    const auto destination = archive::safeExtractionPath(folder, name);
    if(!destination.has_value())
    {
      BOOST_LOG_TRIVIAL(warning) << "Skipping " << name << " of " << archiveFile << ": its name leaves the folder";
      continue;
    }
    if(reader.getFileType() == archive::EntryType::Directory)
    {
      fs::create_directories(*destination);
      continue;
    }
    fs::create_directories(destination->parent_path());
    reader.extractTo(*destination);
  }
}

// Moves every file below from into the same place below to, replacing
// existing files.
void moveFiles(const fs::path& from, const fs::path& to)
{
  for(const auto& entry : fs::recursive_directory_iterator{from})
  {
    if(!entry.is_regular_file())
      continue;
    const auto destination = to / entry.path().lexically_relative(from);
    fs::create_directories(destination.parent_path());
    fs::rename(entry.path(), destination);
  }
}

// False after reporting an archive that cannot be opened.
bool extractInto(ImportUi& ui, const fs::path& archiveFile, const fs::path& dataFolder)
{
  archive::ReadOnlyArchive reader{archiveFile};
  if(reader.failed())
  {
    ui.show(MessageKind::Critical, ExtractionErrorTitle,
      text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Could not open %1 as an archive: %2"),
        {displayPath(archiveFile), reader.errorString().value_or("Unknown error")}));
    // Kept, it would be extracted again on every request and never replaced.
    std::error_code ec;
    if(fs::remove(archiveFile, ec))
      BOOST_LOG_TRIVIAL(info) << "Deleted " << archiveFile << ", it will be downloaded again";
    return false;
  }

  const StagingFolder staging{dataFolder / StagingFolderName};
  unpackInto(reader, archiveFile, staging.path());
  moveFiles(staging.path(), dataFolder / AudioFolderName);
  return true;
}
} // namespace

bool isSoundtrackMissing(const fs::path& userDataDir, const std::string& gameflowId)
{
  return !fs::is_regular_file(userDataDir / "data" / gameflowId / AudioFolderName / PresenceTestFile);
}

void extractSoundtrackZip(ImportUi& ui, const fs::path& archiveFile)
{
  const auto userDataDir = findUserDataDir();
  gsl_Expects(userDataDir.has_value());

  try
  {
    for(const auto id : SoundtrackGameflowIds)
    {
      const auto dataFolder = *userDataDir / "data" / id;
      if(!fs::is_directory(dataFolder))
        continue;
      BOOST_LOG_TRIVIAL(info) << "Extracting " << archiveFile << " to " << dataFolder / AudioFolderName;
      if(!extractInto(ui, archiveFile, dataFolder))
        return;
    }
  }
  catch(const std::runtime_error& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Soundtrack extraction failed: " << core::describe(e);
    ui.show(MessageKind::Critical, ExtractionErrorTitle,
      text(QT_TRANSLATE_NOOP("launcher::MainWindow", "The soundtrack could not be extracted: %1"), {e.what()}));
    return;
  }

  ui.show(MessageKind::Information, text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Soundtrack Downloaded")),
    text(QT_TRANSLATE_NOOP("launcher::MainWindow", "The Soundtrack has been downloaded successfully.")));
}
} // namespace launcher
