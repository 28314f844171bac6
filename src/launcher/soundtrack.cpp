#include "launcher/soundtrack.h"

#include "archive/readonlyarchive.h"
#include "core/exceptions.h"
#include "core/logging.h"
#include "launcher/detailwords.h"
#include "shared/paths.h"

#include <QtGlobal>
#include <boost/throw_exception.hpp>
#include <gsl/gsl-lite.hpp>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace launcher
{
namespace
{
namespace fs = std::filesystem;

constexpr const char* AudioFolderName = "AUDIO";
constexpr const char* PresenceTestFile = "002.ogg";
// Beside "AUDIO", so that moving the folders into place never copies them.
constexpr const char* StagingFolderName = ".AUDIO.partial";
// The replaced "AUDIO" while the new one moves into place.
constexpr const char* ReplacedFolderName = ".AUDIO.old";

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

// Unpacks every entry of reader below folder; the number of files written.
std::size_t unpackInto(archive::ReadOnlyArchive& reader, const fs::path& archiveFile, const fs::path& folder)
{
  std::size_t written = 0;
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
    if(reader.extractTo(*destination))
      ++written;
  }
  return written;
}

// Adds the files of the current folder that the new one lacks, so the player's own files stay. The current folder
// is left untouched: its files are linked, or copied where links are not possible.
void keepOtherFiles(const fs::path& current, const fs::path& replacement)
{
  if(!fs::is_directory(current))
    return;
  for(const auto& entry : fs::recursive_directory_iterator{current})
  {
    if(!entry.is_regular_file())
      continue;
    const auto destination = replacement / entry.path().lexically_relative(current);
    if(fs::exists(destination))
      continue;
    fs::create_directories(destination.parent_path());
    std::error_code ec;
    fs::create_hard_link(entry.path(), destination, ec);
    if(ec)
      fs::copy_file(entry.path(), destination);
  }
}

// Puts the complete replacement in the place of folder in one rename; until then folder holds its old files, and a
// failing rename puts them back.
void replaceFolder(const fs::path& replacement, const fs::path& folder)
{
  const auto replaced = folder.parent_path() / ReplacedFolderName;
  fs::remove_all(replaced);
  const bool hadFolder = fs::exists(fs::symlink_status(folder));
  if(hadFolder)
    fs::rename(folder, replaced);
  std::error_code ec;
  fs::rename(replacement, folder, ec);
  if(ec)
  {
    if(hadFolder)
      fs::rename(replaced, folder);
    BOOST_THROW_EXCEPTION((fs::filesystem_error{"Cannot move the soundtrack into place", replacement, folder, ec}));
  }
  fs::remove_all(replaced, ec);
}

// The number of files unpacked; none after reporting an archive that cannot be opened.
std::optional<std::size_t> extractInto(ImportUi& ui, const fs::path& archiveFile, const fs::path& dataFolder)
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
    return std::nullopt;
  }

  const StagingFolder staging{dataFolder / StagingFolderName};
  const auto written = unpackInto(reader, archiveFile, staging.path());
  if(written == 0)
    return 0;
  const auto audio = dataFolder / AudioFolderName;
  keepOtherFiles(audio, staging.path());
  replaceFolder(staging.path(), audio);
  return written;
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

  std::size_t written = 0;
  try
  {
    for(const auto id : SoundtrackGameflowIds)
    {
      const auto dataFolder = *userDataDir / "data" / id;
      if(!fs::is_directory(dataFolder))
        continue;
      BOOST_LOG_TRIVIAL(info) << "Extracting " << archiveFile << " to " << dataFolder / AudioFolderName;
      const auto extracted = extractInto(ui, archiveFile, dataFolder);
      if(!extracted.has_value())
        return;
      written += *extracted;
    }
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Soundtrack extraction failed: " << core::describe(e);
    ui.show(MessageKind::Critical, ExtractionErrorTitle,
      text(QT_TRANSLATE_NOOP("launcher::MainWindow", "The soundtrack could not be extracted: %1"),
        {describeFailure(e).toStdString()}));
    return;
  }

  if(written == 0)
  {
    BOOST_LOG_TRIVIAL(warning) << "The soundtrack of " << archiveFile << " reached no data folder";
    ui.show(MessageKind::Warning, text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Soundtrack Not Installed")),
      text(QT_TRANSLATE_NOOP("launcher::MainWindow",
        "No game data folder received the soundtrack. Import the game data first, then try again.")));
    return;
  }

  ui.show(MessageKind::Information, text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Soundtrack Downloaded")),
    text(QT_TRANSLATE_NOOP("launcher::MainWindow", "The Soundtrack has been downloaded successfully.")));
}
} // namespace launcher
