/*
 * Imports game data into the user-data folder from one of three sources: a CD image read through
 * image::DiscImage, an installation's folders copied file by file, or a ZIP archive read through
 * ReadOnlyArchive. importGameData picks the source from the game-flow id and catches every
 * exception the steps throw. It turns the resulting ArchiveImport (files written plus skipped
 * names) into one message box, then asks for the soundtrack. An archive is walked twice: once to
 * gather its folders and find exactly one root, once to extract only the entries below that root's
 * data folders.
 */
#include "launcher/gamedataimport.h"

#include "archive/readonlyarchive.h"
#include "core/exceptions.h"
#include "core/logging.h"
#include "dosbox-cdrom/discfs.h"
#include "launcher/detailwords.h"
#include "launcher/filereplace.h"
#include "launcher/steamscan.h"
#include "shared/paths.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace launcher
{
namespace
{
namespace fs = std::filesystem;

// The full game and its expansion share the data imported from the game's
// own files.
constexpr const char* FullGameId = "qx1";

// Both ids take the Steam, image or installation path and write into the FullGameId folder.
constexpr std::array<std::string_view, 2> FullGameIds{"qx1", "qx1sq"};
constexpr std::array<std::string_view, 2> DemoIds{"qx1demo-part1", "qx1demo-part2"};

// The top folders of a CD image that hold game data.
constexpr std::array<std::string_view, 2> CdImageFolders{"data", "fmv"};

// Folder names of the archive layouts, compared lower-case without extension.
constexpr std::array<std::string_view, 1> DataFolderNames{"data"};
constexpr std::array<std::string_view, 4> GameFolderRootNames{"music", "audio", "fmv", "data"};
// GameFolderRootNames leaves out "pictures", so a pictures folder is extracted but never counts
// towards finding the root.
constexpr std::array<std::string_view, 5> GameFolderNames{"music", "audio", "fmv", "data", "pictures"};
// How many of GameFolderRootNames must sit side by side to make their parent
// the root.
constexpr std::size_t GameFolderRootMinimum = 3;
// How many skipped entries a box names; it tells how many there are beyond them.
constexpr std::size_t MaxSkippedShown = 10;

UiText text(const char* source, std::vector<std::string> args = {})
{
  return UiText{source, std::move(args)};
}

const UiText DataImportedTitle = text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Data Imported"));
const UiText DataImportedText = text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Game Data has been imported."));
const UiText NothingImportedTitle = text(QT_TRANSLATE_NOOP("launcher::MainWindow", "No Data Imported"));
const UiText NothingImportedText =
  text(QT_TRANSLATE_NOOP("launcher::MainWindow", "No game data was found in the chosen source; nothing was imported."));
const UiText PartlyImportedTitle = text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Data Partly Imported"));
const UiText ExtractionErrorTitle = text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Extraction Error"));
const UiText CopyFailedTitle = text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Copy Failed"));
const UiText ContinueManually = text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Continue Manually"));

std::string asciiLower(std::string text)
{
  // Only the bytes 'A' to 'Z' change; bytes of multi-byte UTF-8 sequences lie outside that range
  // and pass through unchanged.
  std::transform(text.begin(), text.end(), text.begin(),
    [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// The last element's name without its extension, lower-case. ASCII case
// folding is exact here: the names compared against are plain ASCII words,
// and no other Unicode letter lower-cases to a single ASCII letter of them.
std::string lowerStem(const fs::path& path)
{
  return asciiLower(path.filename().stem().string());
}

template <std::size_t N> bool isOneOf(const std::string& name, const std::array<std::string_view, N>& names)
{
  return std::find(names.begin(), names.end(), name) != names.end();
}

fs::path userDataDir()
{
  const auto userDataDir = findUserDataDir();
  // Precondition: every import path needs a user-data folder, and an empty optional violates the
  // contract.
  gsl_Expects(userDataDir.has_value());
  return *userDataDir;
}

// The stored name with "/" as its only separator and no trailing separator,
// so that folder entries and the folders of file entries compare equal.
fs::path archivePath(const fs::path& stored)
{
  auto name = stored.string();
  std::replace(name.begin(), name.end(), '\\', '/');
  // For example, "Game\\Data\\" becomes "Game/Data"; the size check keeps a lone "/" as it is.
  while(name.size() > 1 && name.back() == '/')
    name.pop_back();
  return fs::path{name};
}

bool isDataFolderName(const std::string& lowerName, ArchiveLayout layout)
{
  switch(layout)
  {
  case ArchiveLayout::DataFolder:
    return isOneOf(lowerName, DataFolderNames);
  case ArchiveLayout::GameFolders:
    return isOneOf(lowerName, GameFolderNames);
  }
  // Reached only for a value outside the enum's named ones.
  return false;
}

bool isRootMarkerName(const std::string& lowerName, ArchiveLayout layout)
{
  switch(layout)
  {
  case ArchiveLayout::DataFolder:
    return isOneOf(lowerName, DataFolderNames);
  case ArchiveLayout::GameFolders:
    return isOneOf(lowerName, GameFolderRootNames);
  }
  return false;
}

// The entry's path below root when it lies in one of root's data folders.
std::optional<fs::path> pathBelowRoot(const fs::path& name, const fs::path& root, ArchiveLayout layout)
{
  // Walks from the entry up through its ancestors until one sits directly in root and has a
  // data-folder name. For example, with name "pack/data/a/b.dat", root "pack" and DataFolder, the
  // walk stops at "pack/data" and returns "data/a/b.dat". With an empty root (the archive's top),
  // "data" matches because its parent is empty.
  for(auto p = name; !p.empty();)
  {
    auto parent = p.parent_path();
    if(parent == root && isDataFolderName(lowerStem(p), layout))
    {
      fs::path relative;
      auto element = name.begin();
      // Root's elements are a prefix of name because the walk above found root among name's
      // ancestors, so skipping as many elements as root has leaves the path below root.
      for(auto rootElement = root.begin(); rootElement != root.end(); ++rootElement)
        ++element;
      for(; element != name.end(); ++element)
        relative /= *element;
      return relative;
    }
    // The parent of a root such as "/" is itself.
    if(parent == p)
      break;
    p = std::move(parent);
  }
  return std::nullopt;
}

void showCannotOpen(ImportUi& ui, const fs::path& file, const archive::ReadOnlyArchive& reader)
{
  ui.show(MessageKind::Critical, ExtractionErrorTitle,
    text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Could not open %1 as an archive: %2"),
      {displayPath(file), reader.errorString().value_or("Unknown error")}));
}

void showNoGameData(ImportUi& ui)
{
  ui.show(MessageKind::Critical, ExtractionErrorTitle,
    text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Could not find game data in archive.")));
}

// The box text that names the skipped entries, one a line: allShown with the names as %1, or, when there are more
// than MaxSkippedShown, firstShown with the first of them as %1 and their number as %2.
UiText skippedEntriesText(const char* allShown, const char* firstShown, const std::vector<fs::path>& skipped)
{
  // For example, 13 skipped entries give the firstShown text with the first ten names and "13"; 10
  // or fewer use allShown with every name.
  const auto shown = std::min(skipped.size(), MaxSkippedShown);
  std::string names;
  for(std::size_t i = 0; i < shown; ++i)
    names += (i == 0 ? "" : "\n") + displayPath(skipped[i]);
  if(shown == skipped.size())
    return text(allShown, {names});
  return text(firstShown, {names, std::to_string(skipped.size())});
}

// The box after an import that wrote files.
void showImported(ImportUi& ui, const std::vector<fs::path>& skipped)
{
  if(skipped.empty())
  {
    ui.show(MessageKind::Information, DataImportedTitle, DataImportedText);
    return;
  }
  ui.show(MessageKind::Warning, PartlyImportedTitle,
    skippedEntriesText(
      QT_TRANSLATE_NOOP("launcher::MainWindow",
        "Game Data has been imported, except for these entries, which were skipped:\n%1"),
      QT_TRANSLATE_NOOP("launcher::MainWindow",
        "Game Data has been imported, except for %2 entries, which were skipped. The first ones:\n%1"),
      skipped));
}

// The box after an import that wrote no file.
void showNothingImported(ImportUi& ui, const std::vector<fs::path>& skipped)
{
  if(skipped.empty())
  {
    ui.show(MessageKind::Warning, NothingImportedTitle, NothingImportedText);
    return;
  }
  ui.show(MessageKind::Warning, NothingImportedTitle,
    skippedEntriesText(QT_TRANSLATE_NOOP("launcher::MainWindow",
                         "No game data could be imported; these entries were skipped:\n%1"),
      QT_TRANSLATE_NOOP("launcher::MainWindow",
        "No game data could be imported; %2 entries were skipped. The first ones:\n%1"),
      skipped));
}

// The files copied, and those left out by a failed copy, by their paths below source.
ArchiveImport copyGameDataFolders(ImportUi& ui, const fs::path& source, const fs::path& target)
{
  ArchiveImport result;
  // copyDirectory reports the files it did not copy by their full source paths; making them
  // relative to source matches the skipped names of the other import paths. Overwrite is on, so
  // existing files are replaced.
  for(const auto name : GameDataFolderNames)
  {
    const auto copy = copyDirectory(ui, source, target, std::string{name}, true);
    result.written += copy.copied;
    for(const auto& file : copy.notCopied)
      result.skipped.emplace_back(file.lexically_relative(source));
  }
  return result;
}

// Asks whether to use a found source; true for the accepting button.
bool offerFoundSource(ImportUi& ui, UiText windowTitle, UiText question, UiText details, UiText useLabel)
{
  const auto answer = ui.ask(Question{std::move(windowTitle), std::move(question), std::move(details),
    {{std::move(useLabel), ButtonRole::Accept}, {ContinueManually, ButtonRole::Reject}}});
  // Index 0 is the first button, the accepting one. The reject button (index 1) and no answer at
  // all both count as a refusal.
  return answer == std::optional<std::size_t>{0};
}
} // namespace

void importGameData(ImportUi& ui, const std::string& gameflowId, const EnsureSoundtrack& ensureSoundtrack,
  const std::vector<fs::path>& steamInstallFolders)
{
  gsl_Expects(!gameflowId.empty());
  // The full game and its expansion share one import and one target folder.
  const bool fullGame = isOneOf(gameflowId, FullGameIds);
  std::optional<ArchiveImport> result;
  try
  {
    if(fullGame)
      result = importGameFiles(ui, steamInstallFolders);
    else
      result = importFromArchive(
        ui, gameflowId, isOneOf(gameflowId, DemoIds) ? ArchiveLayout::DataFolder : ArchiveLayout::GameFolders);
  }
  catch(const std::exception& e)
  {
    // Bad input (a damaged archive or image, a cue sheet out of bounds) or a
    // file-system failure: the player learns why; files written so far are
    // complete.
    BOOST_LOG_TRIVIAL(error) << "Data import failed: " << core::describe(e);
    ui.show(MessageKind::Critical, ExtractionErrorTitle,
      text(QT_TRANSLATE_NOOP("launcher::MainWindow", "The game data could not be imported: %1"),
        {describeFailure(e).toStdString()}));
    return;
  }
  // No result means the player cancelled or a box has already been shown, so there is nothing more
  // to report.
  if(!result.has_value())
    return;
  if(!result->skipped.empty())
    BOOST_LOG_TRIVIAL(warning) << "Data import of " << gameflowId << " skipped " << result->skipped.size()
                               << " entries";
  // An import that wrote nothing never asks for the soundtrack.
  if(result->written == 0)
  {
    BOOST_LOG_TRIVIAL(warning) << "Data import of " << gameflowId << " wrote no file";
    showNothingImported(ui, result->skipped);
    return;
  }

  showImported(ui, result->skipped);
  // Reached only after at least one file was written; both full-game ids ask under "qx1".
  ensureSoundtrack(fullGame ? FullGameId : gameflowId);
}

std::optional<ArchiveImport> importGameFiles(ImportUi& ui, const std::vector<fs::path>& steamInstallFolders)
{
  // Both searches run before any question. The image is offered first; the installation is offered
  // only when there is no image or the player declines it.
  const auto image = findSteamFile("GAME.DAT", steamInstallFolders);
  const auto zorvAti = findSteamFile("zorvati.exe", steamInstallFolders);
  const auto target = userDataDir() / "data" / FullGameId;

  if(image.has_value() &&
     offerFoundSource(ui, text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Image Found")),
       text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Import from found image?")),
       text(QT_TRANSLATE_NOOP("launcher::MainWindow",
              "A game data image has been found at %1. Do you want to use this image or continue manually?"),
         {displayPath(*image)}),
       text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Use Image"))))
  {
    // Exceptions from reading the image pass up to importGameData's catch.
    return extractCdImage(*image, target);
  }

  if(zorvAti.has_value() &&
     offerFoundSource(ui, text(QT_TRANSLATE_NOOP("launcher::MainWindow", "ZorvATI Found")),
       text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Import from found ZorvATI installation?")),
       text(QT_TRANSLATE_NOOP("launcher::MainWindow",
              "A ZorvATI installation has been found at %1. Do you want to use this installation or continue "
              "manually?"),
         {displayPath(zorvAti->parent_path())}),
       text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Use ZorvATI installation"))))
  {
    return copyGameDataFolders(ui, zorvAti->parent_path(), target);
  }

  const auto chosen = ui.chooseFile(text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Select Zorvanek 1 Data")),
    text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Game Data Files (zorv.exe ZORV.EXE zorvati.exe GAME.DAT)")));
  if(!chosen.has_value())
    return std::nullopt;

  // The file name is compared in lower case, so "game.dat" in any letter case is treated as an
  // image. Any other picked file, such as zorv.exe, stands for its folder, whose data folders are
  // copied.
  if(asciiLower(chosen->filename().string()) == "game.dat")
    return extractCdImage(*chosen, target);
  return copyGameDataFolders(ui, chosen->parent_path(), target);
}

ArchiveImport extractCdImage(const fs::path& cueSheet, const fs::path& target)
{
  image::DiscImage image{cueSheet};
  const auto files = image::getFiles(image);
  ArchiveImport result;
  for(const auto& [path, entry] : files)
  {
    gsl_Expects(!path.empty());
    // The first element of the image path decides: files under any other top folder are not game
    // data and are neither written nor counted as skipped.
    const auto topFolder = *path.begin();
    if(!isOneOf(asciiLower(topFolder.string()), CdImageFolders))
    {
      BOOST_LOG_TRIVIAL(info) << "Skipping root " << topFolder;
      continue;
    }

    // No value means the image's name would resolve outside target; the entry is recorded and
    // nothing is written.
    const auto destination = archive::safeExtractionPath(target, path);
    if(!destination.has_value())
    {
      BOOST_LOG_TRIVIAL(warning) << "Skipping " << path << " of " << cueSheet << ": its name leaves the data folder";
      result.skipped.emplace_back(path);
      continue;
    }

    BOOST_LOG_TRIVIAL(info) << "Extracting " << path << " to " << *destination << " from " << cueSheet;
    // A folder that cannot be created throws filesystem_error, which ends the whole import.
    fs::create_directories(destination->parent_path());
    // readFile hands the file over in chunks that go straight into the stream. A failed write
    // leaves the stream failed, so replaceFileByWriting returns false and the entry is listed as
    // skipped.
    const bool replaced = replaceFileByWriting(*destination,
      [&image, &entry](std::ostream& out)
      {
        image::readFile(image, entry,
          [&out](std::span<const std::uint8_t> bytes)
          { out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())); });
      });
    if(replaced)
      ++result.written;
    else
    {
      BOOST_LOG_TRIVIAL(warning) << "Could not write " << *destination << ", skipped";
      result.skipped.emplace_back(path);
    }
  }
  return result;
}

FolderCopy copyDirectory(
  ImportUi& ui, const fs::path& source, const fs::path& target, const std::string& name, bool overwrite)
{
  FolderCopy result;
  const auto targetFolder = target / name;
  // The target folder is created even when the source folder is missing.
  fs::create_directories(targetFolder);

  // A missing source folder lists nothing.
  std::vector<fs::path> files;
  std::error_code ec;
  // The listing is finished before any copy starts. A missing or unreadable source folder sets ec,
  // which ends the loop with an empty list, so the call copies nothing and reports no failure.
  for(fs::directory_iterator it{source / name, ec}, end; !ec && it != end; it.increment(ec))
    if(it->is_regular_file(ec))
      files.emplace_back(it->path().filename());

  for(const auto& file : files)
  {
    const auto sourceFile = source / name / file;
    const auto destination = targetFolder / file;
    if(fs::exists(destination))
    {
      if(!overwrite)
      {
        BOOST_LOG_TRIVIAL(info) << "Copy " << sourceFile << " to " << destination << " skipped (already exists)";
        continue;
      }
      BOOST_LOG_TRIVIAL(info) << "Delete " << destination;
    }

    BOOST_LOG_TRIVIAL(info) << "Copy " << sourceFile << " to " << destination;
    if(!replaceFileByCopy(sourceFile, destination))
    {
      BOOST_LOG_TRIVIAL(error) << "Failed to copy " << sourceFile << " to " << destination;
      ui.show(MessageKind::Critical, CopyFailedTitle,
        text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Failed to copy %1 to %2"),
          {displayPath(sourceFile), displayPath(destination)}));
      result.complete = false;
      // The failing file and every file listed after it go to notCopied as full source paths. For
      // example, with files a, b and c where b fails, copied is 1 and notCopied holds b and c.
      for(auto left = std::find(files.begin(), files.end(), file); left != files.end(); ++left)
        result.notCopied.emplace_back(source / name / *left);
      return result;
    }
    ++result.copied;
  }
  return result;
}

std::optional<ArchiveImport> importFromArchive(ImportUi& ui, const std::string& gameflowId, ArchiveLayout layout)
{
  const auto file = ui.chooseFile(text(QT_TRANSLATE_NOOP("launcher::MainWindow", "Select Archive")),
    text(QT_TRANSLATE_NOOP("launcher::MainWindow", "ZIP Archive (*.zip)")));
  if(!file.has_value())
    return std::nullopt;

  std::optional<fs::path> root;
  {
    // The reader lives in an inner scope so it is closed before the second walk. The root must be
    // known from all folders before any entry is extracted, and the reader is walked with next()
    // only, so extraction needs a fresh reader.
    archive::ReadOnlyArchive reader{*file};
    if(reader.failed())
    {
      showCannotOpen(ui, *file, reader);
      return std::nullopt;
    }
    root = findArchiveRoot(gatherArchiveFolders(reader), layout);
  }
  if(!root.has_value())
  {
    showNoGameData(ui);
    return std::nullopt;
  }

  // The reopen can fail on its own, so its failure is checked again.
  archive::ReadOnlyArchive reader{*file};
  if(reader.failed())
  {
    showCannotOpen(ui, *file, reader);
    return std::nullopt;
  }
  return extractArchiveData(reader, *root, layout, userDataDir() / "data" / gameflowId);
}

std::set<fs::path> gatherArchiveFolders(archive::ReadOnlyArchive& reader)
{
  BOOST_LOG_TRIVIAL(debug) << "gather archive directories";
  std::set<fs::path> folders;
  // A file entry adds its parent folder, so archives without explicit folder entries still yield
  // folders. For example, "pack/music/a.ogg" adds "pack/music", and a file at the top adds the
  // empty path.
  while(reader.next())
  {
    switch(reader.getFileType())
    {
    case archive::EntryType::Directory:
      folders.emplace(archivePath(reader.getPathname()));
      break;
    case archive::EntryType::File:
      folders.emplace(archivePath(reader.getPathname()).parent_path());
      break;
    case archive::EntryType::Other:
      BOOST_LOG_TRIVIAL(warning) << "unexpected archive entry filetype";
      break;
    }
  }
  return folders;
}

std::optional<fs::path> findArchiveRoot(const std::set<fs::path>& folders, ArchiveLayout layout)
{
  // Candidate data folders by the folder that holds them.
  std::map<fs::path, std::vector<fs::path>> candidates;
  // Only folders whose name, lower-case and without extension, marks a root are kept, grouped by
  // their parent. For example, with GameFolders, the folders pack/music, pack/fmv, pack/data and
  // pack/pictures give "pack" three candidates, enough for the root.
  for(const auto& folder : folders)
  {
    if(!isRootMarkerName(lowerStem(folder), layout))
      continue;
    BOOST_LOG_TRIVIAL(debug) << "candidate path " << folder;
    candidates[folder.parent_path()].emplace_back(folder);
  }

  // With DataFolder a single "data" folder is enough; otherwise three marker folders must sit
  // beside each other.
  const std::size_t minimum = layout == ArchiveLayout::DataFolder ? 1 : GameFolderRootMinimum;
  std::optional<fs::path> root;
  for(const auto& [parent, found] : candidates)
  {
    if(found.size() < minimum)
      continue;
    BOOST_LOG_TRIVIAL(debug) << "suspect path " << parent;
    // Two places that look like game data: the archive is ambiguous.
    if(root.has_value())
      return std::nullopt;
    root = parent;
  }
  return root;
}

ArchiveImport extractArchiveData(
  archive::ReadOnlyArchive& reader, const fs::path& root, ArchiveLayout layout, const fs::path& target)
{
  ArchiveImport result;
  // Every entry is counted, including those skipped or outside the data folders, so "#n" is the
  // entry's position in the archive, from 1.
  std::size_t number = 0;
  while(reader.next())
  {
    ++number;
    const auto stored = reader.getPathname();
    // An entry without a readable name cannot be placed under any folder, so it is reported before
    // the root test; its data may or may not belong to the game.
    if(stored.empty())
    {
      BOOST_LOG_TRIVIAL(warning) << "Skipping archive entry number " << number << ": it has no name that can be read";
      result.skipped.emplace_back("#" + std::to_string(number));
      continue;
    }
    const auto relative = pathBelowRoot(archivePath(stored), root, layout);
    // Entries outside root's data folders are no game data and are left out without being counted
    // as skipped.
    if(!relative.has_value())
      continue;

    const auto destination = archive::safeExtractionPath(target, *relative);
    if(!destination.has_value())
    {
      BOOST_LOG_TRIVIAL(warning) << "Skipping archive entry " << stored << ": its name leaves the data folder";
      result.skipped.emplace_back(stored);
      continue;
    }

    BOOST_LOG_TRIVIAL(debug) << "extract " << stored << " to " << *destination;
    switch(reader.getFileType())
    {
    case archive::EntryType::Directory:
      // Folder entries create their folder but do not count as written files.
      fs::create_directories(*destination);
      continue;
    case archive::EntryType::Other:
      BOOST_LOG_TRIVIAL(warning) << "Skipping archive entry " << stored << ": it is a link or another special file";
      result.skipped.emplace_back(stored);
      continue;
    case archive::EntryType::File:
      break;
    }
    // The parent is created here because a file entry may come before its folder's entry, or the
    // archive may have no folder entry at all.
    fs::create_directories(destination->parent_path());
    // extractTo returning false, for example because a folder sits in the file's place, lists the
    // entry as skipped and the walk goes on with the next entry.
    if(reader.extractTo(*destination))
      ++result.written;
    else
    {
      BOOST_LOG_TRIVIAL(warning) << "Skipping archive entry " << stored << ": " << *destination << " cannot be written";
      result.skipped.emplace_back(stored);
    }
  }
  return result;
}
} // namespace launcher
