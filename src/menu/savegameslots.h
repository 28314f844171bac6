// Clean-up of the numbered savegame slots on disk: deleting slots, re-ordering them and compacting them to the start
// of the list. Every savegame is a pair of files, the save and its sidecar; the quick save is never touched. The
// slot map describes the disk before the call; callers read it again afterwards.
//
// No save is ever lost or hidden by a failed rename: a pair is moved only onto free names, a sidecar that cannot
// follow its save moves the save back, and every failure is logged with both paths.
#pragma once

#include "engine/savegame.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace menu
{
using SavegameSlots = std::map<std::size_t, engine::SavegameInfo>;
// The path of the save in a slot (engine::Engine::getSavegamePath).
using SavegameSlotPath = std::function<std::filesystem::path(std::size_t slot)>;

// Removes the save and its sidecar; a file that is missing or cannot be removed is skipped.
void deleteSlot(const SavegameSlotPath& path, std::size_t slot);
void deleteOtherSlots(const SavegameSlotPath& path, const SavegameSlots& slots, std::size_t keep);
// Deletes the saves strictly older than the reference.
void deleteSlotsBefore(const SavegameSlotPath& path, const SavegameSlots& slots, const engine::SavegameInfo& reference);
// Deletes the other saves of the slot's level (level file names compared ignoring case).
void deleteOtherLevelSlots(const SavegameSlotPath& path, const SavegameSlots& slots, std::size_t slot);
// Keeps only the newest saves of each level; saves as new as the newest stay.
void deleteHistoricSlots(const SavegameSlotPath& path, const SavegameSlots& slots);
// Moves the saves to slots 0, 1, 2, ... keeping their order. Returns the list index (the quick save being entry 0)
// of the followed slot's new place, 0 when it is not followed or could not be moved.
std::size_t compactSlots(
  const SavegameSlotPath& path, const SavegameSlots& slots, const std::optional<std::size_t>& follow);
// Re-order the saves within the occupied slot numbers: oldest first; or by level file name ignoring case (the same
// level in any case grouped, the levels in the byte order of their lower-case names), oldest first within a level.
void orderByDate(const SavegameSlotPath& path, const SavegameSlots& slots);
void orderByLevelThenDate(const SavegameSlotPath& path, const SavegameSlots& slots);
} // namespace menu
