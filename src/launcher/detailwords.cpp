/*
 * Translates English detail lines into the launcher's language by pattern matching.
 * translateDetails splits the text into lines. translateDetailLine asks a phrasebook to match each
 * line against English phrasings: the launcher's own LinesWords first, then core::SharedPhrasings
 * rewritten to Qt's "%1" form. It translates the matched phrasing and fills in the extracted
 * parts. The phrasebook hands parts back through a callback that translates them recursively as
 * lines of their own, so nested phrasings translate too. Order in LinesWords matters because the
 * first match wins. For example, "Cannot read %1: it is a folder, not a file" must precede "Cannot
 * read %1: %2", or the generic form would catch it.
 */
#include "launcher/detailwords.h"

#include "core/filefailure.h"
#include "core/phrasing.h"
#include "core/quoted.h"
#include "core/sharedphrasings.h"

#include <QCoreApplication>
#include <QStringList>
#include <array>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace launcher
{
namespace
{
// The most bytes of a line of a failure's text that a box shows.
constexpr std::size_t MaxFailureLineBytes = 8 * 1024;

// Every line the program writes for a launcher box, with the words that make up such lines, but for the words the game
// tells as well (core::SharedPhrasings), which follow them. The first whose words match a line is taken: words that
// end or wrap other words come before them.
constexpr std::array LinesWords{
  // what a setting or file that could not be used became: before the lines they end
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details",
                   "%1 is a folder; the default settings are used, and no settings can be kept until it is moved away"),
    "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "%1 is no regular file; the default settings are used, and no "
                                                        "settings can be kept until it is moved away"),
    "Q"},
  core::Phrasing{
    QT_TRANSLATE_NOOP("launcher::details", "%1; the default settings are used, and the file is left as it is"), "W"},
  core::Phrasing{
    QT_TRANSLATE_NOOP("launcher::details", "%1; the file could not be read, so every setting has taken its default"),
    "W"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "%1; the default is used"), "W"},
  core::Phrasing{
    QT_TRANSLATE_NOOP("launcher::details", "Cannot keep %1 as a backup (%2); the file is left as it is"), "QK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "%1; the file is left as it is"), "W"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details",
                   "Could not write the configuration: %1; the settings changed in this run are not kept"),
    "W"},
  core::Phrasing{
    QT_TRANSLATE_NOOP("launcher::details", "The texture cache cannot be kept: %1; the levels are played all "
                                           "the same, each building its textures anew"),
    "W"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details",
                   "%1, key %2: the texture pack folder %3 cannot be looked at (%4); this run goes without the texture "
                   "pack, and the setting is kept"),
    "QKQK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details",
                   "The recorded ghost of %1 is not kept: another copy of the game is running and holds the folder %2, "
                   "where it keeps the ghosts"),
    "QQ"},
  core::Phrasing{
    QT_TRANSLATE_NOOP("launcher::details",
      "This copy of QueltEngine cannot tell whether another copy is running on the user-data folder %1: %2. "
      "This copy leaves its settings files as they are: it mends, backs up and writes none of them, so "
      "settings changed here are not kept."),
    "QW"},
  // the place of a fault in a settings file, and reading and writing files
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "The file as it was is kept as %1"), "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "%1, key %2: %3"), "QKW"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "%1, line %2, column %3: %4"), "QKKW"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "%1, %2 bytes, more than the %3 a document may hold"), "QKK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "The game flow %1 cannot start: %2"), "QW"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "%1: %2"), "QW"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Cannot open %1: %2"), "QK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Cannot read %1: it is a folder, not a file"), "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Cannot read %1: it is a named pipe, not a regular file"), "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Cannot read %1: it is a socket, not a regular file"), "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Cannot read %1: it is a device, not a regular file"), "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details",
                   "Cannot read %1: it is a symbolic link, and this file of the game's own is not read through one"),
    "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Cannot read %1: it is no regular file"), "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Cannot read %1: %2"), "QK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details",
                   "Cannot write %1: it is a symbolic link, and this file is never written through one"),
    "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details",
                   "Cannot write %1: it is no regular file, none of this program's, and is left as it is"),
    "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Cannot write %1: %2"), "QK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Cannot replace %1: %2"), "QK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Cannot query %1: %2"), "QK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "The game file %1 is a folder, not a file."), "W"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "The game file %1 is a named pipe, not a file."), "W"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "The game file %1 is a device, not a file."), "W"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "The game file %1 is a socket, not a file."), "W"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "%1 (a link to %2)"), "QQ"},
  core::Phrasing{
    QT_TRANSLATE_NOOP("launcher::details", "%1 is a link, and the lock file is never followed through a link"), "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "%1 is a folder"), "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "%1 is no regular file"), "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Cannot lock %1: %2"), "QK"},
  // values a settings file holds: the narrower words first
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "expected a map of the two keys key and value"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "expected a sequence of %1 elements, but got %2"), "KK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "expected %1 characters 0 or 1, but got %2"), "KK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "expected an element, but got the null value"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "expected the ratio %1, but got %2"), "KK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Expected tag %1, but got no tag"), "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Expected tag %1, but got %2"), "QQ"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "expected %1, but got %2"), "WW"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "expected %1"), "W"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "%1 is not in the range %2 to %3"), "KKK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "on or off (1 or 0)"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "a whole number from %1 to %2"), "KK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "a number from %1 to %2"), "KK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "a number"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "text"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "one of the names: %1"), "K"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "a map"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "a sequence"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "a scalar"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "nothing"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Node %1 not defined"), "K"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "aliases are not supported"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "quoted value without its closing quote"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "keys must be scalars"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "more than one root node"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "more than %1 nodes"), "K"},
  // what a run went on without, and why it stopped or never started
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "... and %1 more notices not shown"), "K"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "No log file can be written in %1: %2"), "QK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details",
                   "No sound device could be opened: OpenAL Soft found none to play through (Failed to create OpenAL "
                   "context.)"),
    ""},
  core::Phrasing{
    QT_TRANSLATE_NOOP("launcher::details",
      "The sound device %1 cannot play: OpenAL Soft made no context on it (Failed to create OpenAL context.)"),
    "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details",
                   "The graphics driver %1 (OpenGL version %2) lacks %3, which the game's renderer needs."),
    "QQK"},
  core::Phrasing{
    QT_TRANSLATE_NOOP("launcher::details",
      "A newer driver for the graphics card may have it. On a machine without such a graphics card, Mesa's "
      "zink driver running on lavapipe (Vulkan on the processor) provides it: start the game with the "
      "environment variables LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink. On Debian 12 these drivers come "
      "from Debian's bookworm-backports suite: enable it, then install them as root with \"apt-get install "
      "-t bookworm-backports libgl1-mesa-dri libglx-mesa0 libegl-mesa0 mesa-libgallium "
      "mesa-vulkan-drivers\"."),
    ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "The engine data folder or the user-data folder has gone"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Missing required game file(s)"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "The level file %1 cannot be played: %2"), "QW"},
  // why a level file or a game flow's script could not be read, and what its reader found
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "it is damaged or cut short (%1)"), "W"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "EOF unexpectedly reached"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Decompression failed"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "Decompressed size mismatch"), ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details",
                   "its extension and its first bytes match no kind of level file that the engine reads"),
    ""},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details",
                   "No level files %1 found in the user-data folder; import the game data in the launcher first"),
    "Q"},
  core::Phrasing{
    QT_TRANSLATE_NOOP("launcher::details", "No level files %1 found in %2; import the game data in the launcher first"),
    "QQ"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "its script %1 cannot be read: %2"), "QK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "its script %1 cannot be read (%2)"), "QW"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "its script %1 failed (%2)"), "QK"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "its script %1 failed"), "Q"},
  core::Phrasing{QT_TRANSLATE_NOOP("launcher::details", "required file not found"), ""},
};

// The words the game tells as well, their placeholders written as Qt fills them ("%1" for "%1%").
const std::vector<std::string>& sharedWords()
{
  // Built once on first use and kept for the program's life; phrasebook() keeps c_str() pointers
  // into it.
  static const std::vector<std::string> words = []
  {
    // One entry per shared phrasing, at the same index, which phrasebook() relies on when pairing
    // each text with its parts.
    std::vector<std::string> numbered;
    for(const auto& phrasing : core::SharedPhrasings)
    {
      std::string text{phrasing.english};
      // Each "%N%" loses its trailing '%': "Cannot open %1%: %2%" becomes "Cannot open %1: %2".
      // After the erase, the search resumes past the digit. Only the digits 1 to 9 are handled,
      // and a lone '%' stays as it is.
      for(auto at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1))
        if(at + 2 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9' && text[at + 2] == '%')
          text.erase(at + 2, 1);
      numbered.emplace_back(std::move(text));
    }
    return numbered;
  }();
  return words;
}

// Builds the combined table once. The table is static, so the phrasings it points to live as long
// as the book built on it.
const core::Phrasebook& phrasebook()
{
  static const std::vector<core::Phrasing> table = []
  {
    // The launcher's own lines come first in the table, ahead of the shared ones.
    std::vector<core::Phrasing> phrasings{LinesWords.begin(), LinesWords.end()};
    for(std::size_t i = 0; i < core::SharedPhrasings.size(); ++i)
      phrasings.push_back(core::Phrasing{sharedWords()[i].c_str(), core::SharedPhrasings[i].parts});
    return phrasings;
  }();
  // Numbered placeholders match the "%1" form that both LinesWords and the rewritten shared texts
  // use.
  static const core::Phrasebook book{table, core::Placeholders::Numbered};
  return book;
}

// The placeholders of text filled with args in one pass, so that an argument's own "%1" stays as it is.
QString fill(const QString& text, const QStringList& args)
{
  QString result;
  // A single left-to-right scan; inserted arguments are never rescanned. For example, "Cannot open
  // %1: %2" with {"a%2b", "x"} gives "Cannot open a%2b: x".
  for(int i = 0; i < text.size(); ++i)
  {
    // Only '%' followed by a digit from 1 to 9 is a placeholder; "%0" and a trailing '%' are
    // copied as they are. "%10" reads as "%1" followed by '0'.
    if(text.at(i) == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) >= QLatin1Char('1') &&
       text.at(i + 1) <= QLatin1Char('9'))
    {
      const int index = text.at(i + 1).digitValue() - 1;
      // A placeholder with no matching argument is kept as written.
      if(index < args.size())
      {
        result += args.at(index);
        // Skips the digit, which the argument has replaced.
        ++i;
        continue;
      }
    }
    // Every character that is not part of a filled placeholder is copied unchanged.
    result += text.at(i);
  }
  return result;
}
} // namespace

// The line goes through UTF-8 for matching; nested parts come back through the callback already
// translated.
QString translateDetailLine(const QString& line)
{
  // the words of a part are translated as a line of their own
  const auto found = phrasebook().match(line.toStdString(),
    [](std::string_view words) {
      // The part's bytes are converted with a checked narrowing to int before recursing.
      return translateDetailLine(QString::fromUtf8(words.data(), gsl_lite::narrow<int>(words.size()))).toStdString();
    });
  // A line that matches no phrasing is returned untouched, so unknown or already translated text
  // still shows.
  if(!found)
    return line;
  QStringList args;
  for(const auto& part : found->parts)
    args << QString::fromStdString(part);
  // The catalogue is looked up by the exact English text of the phrasing (for shared ones, the
  // rewritten "%1" form). Filling happens after translation, so the parts land where the
  // translation places its placeholders.
  return fill(QCoreApplication::translate(DetailsContext, found->phrasing->english), args);
}

QString describeFailure(const std::exception& failure)
{
  // Only std::filesystem failures are reworded, using the operation recorded for them; everything
  // else uses what().
  const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&failure);
  // anything in its lines that does not print is shown escaped, as the notices show it
  return translateDetails(core::printableLines(
    fileError != nullptr ? core::describeFileSystemError(*fileError, core::operationOf(*fileError)) : failure.what(),
    MaxFailureLineBytes));
}

QString translateDetails(const std::string& details)
{
  // Splitting on '\n' and joining again keeps the number and order of lines, empty ones included.
  auto lines = QString::fromStdString(details).split(QLatin1Char('\n'));
  for(auto& line : lines)
    line = translateDetailLine(line);
  return lines.join(QLatin1Char('\n'));
}
} // namespace launcher
