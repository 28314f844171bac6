/*
 * Savegame access that reports no savegame in any slot and ignores quick saves.
 */
#include "nosavegames.h"

namespace testsupport::testworld
{
bool NoSavegames::hasSavegame(const std::optional<std::size_t>& /*slot*/) const
{
  return false;
}

void NoSavegames::quickSave(engine::world::World& /*world*/)
{
}
} // namespace testsupport::testworld
