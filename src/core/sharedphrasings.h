// The words both the game and the launcher tell: what was not kept (a refused save, a screenshot, a bug report, a
// ghost) and why, as messages over the game and as lines of the launcher's boxes.
#pragma once

#include "core/i18nmarkers.h"
#include "core/phrasing.h"

#include <array>

namespace core
{
// Every phrasing of those messages and of their reasons, with boost::format's placeholders (Placeholders::Enclosed).
// The game says them from its catalogs (share/po), the launcher from its own (share/i18n) with Qt's placeholders
// ("%1"); both catalogs give each the same words. The first that matches a text is taken: words that end or wrap
// other words come before them.
inline constexpr std::array SharedPhrasings{
  Phrasing{N_("The game was not saved: an internal error occurred; see the log."), ""},
  Phrasing{N_("The game was not saved. %1%"), "W"},
  Phrasing{N_("The bug report was not saved. %1%"), "W"},
  Phrasing{N_("The screenshot was not saved. %1%"), "W"},
  Phrasing{N_("The bug report was saved without its screenshot. %1%"), "W"},
  Phrasing{N_("No ghost is recorded in this run. %1%"), "W"},
  Phrasing{N_("%1% is a symbolic link; savegames are never written through one, so it is left as it is"), "Q"},
  Phrasing{N_("%1% is a folder; savegames are never written over one, so it is left as it is"), "Q"},
  Phrasing{N_("%1% is a named pipe; savegames are never written over one, so it is left as it is"), "Q"},
  Phrasing{N_("%1% is a device; savegames are never written over one, so it is left as it is"), "Q"},
  Phrasing{N_("%1% is a socket; savegames are never written over one, so it is left as it is"), "Q"},
  // told by earlier versions, whose untold notices a later start may show
  Phrasing{N_("%1% holds the save that failed; the file it held before is kept as %2%, as it could not be put back: "
              "%3%"),
    "QQK"},
  Phrasing{N_("%1% holds the save that failed and could not be removed: %2%"), "QK"},
  Phrasing{N_("Saves are not kept in %1%: another copy of the game is using the user-data folder, or its lock could "
              "not be taken"),
    "Q"},
  Phrasing{N_("The folder %1% cannot be written: %2%"), "QK"},
  Phrasing{N_("The folder %1% cannot be made: %2%"), "QK"},
  Phrasing{N_("%1% or %2% cannot be used: %3%"), "QQK"},
  Phrasing{N_("%1% cannot be used: %2%"), "QK"},
  Phrasing{N_("%1% or %2% cannot be read: %3%"), "QQK"},
  Phrasing{N_("%1% cannot be read: %2%"), "QK"},
  Phrasing{N_("%1% or %2% cannot be written: %3%"), "QQK"},
  Phrasing{N_("%1% cannot be written: %2%"), "QK"},
  Phrasing{N_("%1% cannot be replaced: %2%"), "QK"},
  Phrasing{N_("%1% cannot be written."), "Q"},
};
} // namespace core
