// Settings files the player keeps (the engine's configuration, the co-op settings): read so that one bad value costs
// that value only, a file that cannot be read is told apart from a file that was read and found wrong, and no file
// is replaced before what it held is safe.
#pragma once

#include "serialization/exception.h"
#include "serialization/yamldocument.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace serialization
{
// What reading a settings file found.
struct SettingsReading
{
  // The file could not be opened or read (no permission, an I/O error): what it holds may well be fine, so it is to
  // be left as it is and not replaced. The reason, naming the file.
  std::optional<std::string> readError;
  // The faults of a file that was read, one line each naming the file and, inside the document, the key path:
  //   "/home/p/config.yaml", key config.audioSettings.globalVolume: -1 is not in the range 0 to 1
  // Each cost the value at its key path, which takes its default.
  std::vector<std::string> faults;
  // The file is no YAML that can be parsed (an unclosed quote, a line that does not parse): the one fault says where,
  // and every setting has taken its default.
  bool unparsable = false;
};

// Reads the entry rootKey of the file into data over defaults, with data as the document's context, keeping every
// value that reads. An element of a list (a vector, deque or map) that fails to load is left out in the same pass, or
// only the value inside it that failed (see ElementDrops). Any other value that fails is dropped (the node at the
// failure's key path, or the record holding it when that still fails, which is no fault of its own) and the load
// starts over; as records read fixed sets of keys, those rounds are bounded by the program, not by the file. A file
// that is no YAML, or a fault of the entry as a whole (no entry rootKey, not a map), leaves data as defaults. A file
// that cannot be read leaves data as it was. Each fault names an element by its position in the file. Nothing is
// logged here beyond the framework's trail: the caller reports what was found.
template <typename T>
[[nodiscard]] SettingsReading readSettings(
  const std::filesystem::path& file, std::string_view rootKey, T& data, const T& defaults)
{
  SettingsReading reading;
  std::optional<YAMLDocument<true>> document;
  try
  {
    document.emplace(file);
  }
  catch(const FileError& e)
  {
    reading.readError = e.what();
    return reading;
  }
  catch(const Exception& e)
  {
    // a parse failure names the file and the place itself
    reading.faults.emplace_back(e.what());
    reading.unparsable = true;
    data = defaults;
    return reading;
  }

  std::vector<Exception> droppedElements;
  const auto describeDropped = [&]
  {
    for(const auto& failure : droppedElements)
      reading.faults.push_back(describeFailure(file, failure));
    droppedElements.clear();
  };
  // a failure of the node holding the one dropped last is a consequence of the drop, not another fault
  std::vector<Exception::KeyStep> dropped;
  const auto holdsDropped = [&dropped](const std::vector<Exception::KeyStep>& steps)
  {
    return steps.size() < dropped.size() && std::equal(steps.begin(), steps.end(), dropped.begin());
  };
  while(true)
  {
    data = defaults;
    try
    {
      document->deserializeDroppingElements(rootKey, &data, data, droppedElements);
      describeDropped();
      return reading;
    }
    catch(const Exception& e)
    {
      describeDropped();
      if(!holdsDropped(e.keySteps()))
        reading.faults.push_back(describeFailure(file, e));
      dropped = e.keySteps();
      // the entry itself is not dropped: a second round would only report it missing
      if(e.keySteps().size() < 2 || !document->dropNode(e.keySteps()))
      {
        data = defaults;
        return reading;
      }
    }
  }
}

// Why every settings file is left as it is by this process, if it is (see shared::UserDataLock).
enum class SettingsFilesLeft
{
  // They are this process's to mend, back up and write.
  No,
  // Another copy of the program holds the user-data folder: the files are its to mend, back up and write.
  HeldByAnotherCopy,
  // The folder's lock cannot be taken: another copy may hold it.
  LockNotTaken,
};

// Whether every settings file is left as it is by this process: another copy of the program holds the user-data
// folder, or may hold it, and the files are its to mend, back up and write. False until set.
[[nodiscard]] bool settingsFilesLeftAsTheyAre() noexcept;
[[nodiscard]] SettingsFilesLeft whySettingsFilesLeftAsTheyAre() noexcept;
// true: as SettingsFilesLeft::HeldByAnotherCopy.
void setSettingsFilesLeftAsTheyAre(bool leftAsTheyAre) noexcept;
void setSettingsFilesLeftAsTheyAre(SettingsFilesLeft why) noexcept;

// One settings file for the time a program part uses it: read once, written back when the settings change or the
// run ends. The player's file stays where it is until a complete new file replaces it, however the run ends.
// - A file with faults keeps the values that read. A copy of the file as it was is kept under the first free backup
//   name ("<name>.bak", then "<name>.1.bak", "<name>.2.bak" ...; see core::keepCopyAside), so no earlier backup is
//   lost, and then the mended file (every value that read, the defaults for the rest) replaces it at once, so that a
//   run that ends early (a failed start, a crash, a kill) leaves a file the next run reads whole. When the copy or the
//   mended file cannot be written, the file is left as it is and not replaced; as a file identical to a backup gets
//   no new copy, launch after launch keeps one backup of it. A file that is no YAML at all is told as such: every
//   setting has taken its default.
// - The mended or rewritten file keeps the access rights of the file it replaces; with FileAccess::OwnerOnly both
//   it and the backup copy are readable by the owner only.
// - A file that cannot be read (or whose status cannot be asked for), or an entry of its name that is no file (a
//   folder), may well be fine or cannot be replaced: the defaults are used and the entry is left as it is, never
//   replaced.
// - While settingsFilesLeftAsTheyAre(), a file is read as above but never mended, backed up or written.
// Every finding is logged once, and is one line of the notices for the player.
class SettingsFile
{
public:
  // access: who may read the file as it is written, and its backup copy (see above).
  SettingsFile(std::filesystem::path file, std::string rootKey, FileAccess access = FileAccess::Default);

  // Reads the file, when it exists as a regular file, into data (which holds the defaults) through readSettings, or
  // through reader(file, data, defaults) giving the same kind of result. Returns the notices for the player; empty
  // when the file is absent or was read whole.
  template <typename T> [[nodiscard]] std::vector<std::string> read(T& data)
  {
    return read(data, [this](const std::filesystem::path& file, T& target, const T& defaults)
      { return readSettings(file, m_rootKey, target, defaults); });
  }
  template <typename T, typename TReader> [[nodiscard]] std::vector<std::string> read(T& data, const TReader& reader)
  {
    const T defaults = data;
    if(auto notRead = checkStatus(); notRead.has_value())
      return std::move(*notRead);
    const SettingsReading reading = reader(m_file, data, defaults);
    if(reading.readError.has_value())
    {
      data = defaults;
      return reportReadError(*reading.readError);
    }
    auto notices = reportUnusable(reading);
    if(reading.faults.empty() || !m_mayReplace)
      return notices;
    // the file as it was is kept once, before the first mend replaces it
    if(!m_keptAside && !keepAside(notices))
      return notices;
    // kept before the mend is in place: a run that ends between the two still has them told
    if(m_keepNotices)
      m_keepNotices(notices);
    try
    {
      write(data);
    }
    catch(const Exception& e)
    {
      notices.push_back(reportMendFailed(e));
    }
    return notices;
  }

  // Writes data under the root key over the file, unless it is to be left as it is (then false); a failed write
  // throws serialization::Exception naming the file, and the previous file stays.
  template <typename T> bool write(const T& data) const
  {
    if(!m_mayReplace)
      return false;
    YAMLDocument<false> document{m_file};
    document.serialize(m_rootKey, &data, data);
    document.write(m_access);
    return true;
  }

  // keep is called by read() with the notices found so far just before a mended file replaces the file, so that a
  // caller who keeps notices on disk until they are told has them kept before the mend is in place.
  void keepNoticesBeforeMendWith(std::function<void(const std::vector<std::string>&)> keep)
  {
    m_keepNotices = std::move(keep);
  }

  // Whether write() may replace the file.
  [[nodiscard]] bool mayReplace() const noexcept
  {
    return m_mayReplace;
  }
  // The file is left as it is from now on.
  void leaveAsItIs() noexcept
  {
    m_mayReplace = false;
  }

  [[nodiscard]] const std::filesystem::path& path() const noexcept
  {
    return m_file;
  }

private:
  // Empty when the file exists as a regular file and is to be read; otherwise the notices to return without reading:
  // none for an absent file, a read error when the status cannot be asked for or the entry is no regular file.
  [[nodiscard]] std::optional<std::vector<std::string>> checkStatus();
  [[nodiscard]] std::vector<std::string> reportReadError(const std::string& reason);
  // Values that were read but cannot be used (they have taken their defaults), one line each naming the file and key,
  // or the file that could not be parsed: logs them and returns the notices for the player.
  [[nodiscard]] static std::vector<std::string> reportUnusable(const SettingsReading& reading);
  // Keeps a copy of the file as it was aside and adds where to notices; false when that fails, and then the file is
  // left as it is and the notice says so. Logs what it adds.
  [[nodiscard]] bool keepAside(std::vector<std::string>& notices);
  // The mended file could not replace the file: it is left as it is. Logs and returns the notice.
  [[nodiscard]] std::string reportMendFailed(const Exception& failure);

  std::filesystem::path m_file;
  std::string m_rootKey;
  FileAccess m_access;
  bool m_mayReplace = true;
  bool m_keptAside = false;
  std::function<void(const std::vector<std::string>&)> m_keepNotices;
};
} // namespace serialization
