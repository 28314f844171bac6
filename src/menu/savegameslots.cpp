#include "savegameslots.h"

#include "core/logging.h"

#include <algorithm>
#include <locale>
#include <system_error>
#include <vector>

namespace menu
{
namespace
{
namespace fs = std::filesystem;

[[nodiscard]] fs::path temporaryName(const fs::path& path)
{
  auto result = path;
  result.replace_extension(path.extension().string() + "tmp");
  return result;
}

void removeQuietly(const fs::path& path)
{
  std::error_code ec;
  fs::remove(path, ec);
}

// Renames one file onto a free name; false (logged) when the target exists or the rename fails.
[[nodiscard]] bool renameFile(const fs::path& from, const fs::path& to)
{
  if(from == to)
    return true;
  BOOST_LOG_TRIVIAL(info) << "Rename " << from << " to " << to;
  std::error_code ec;
  if(fs::exists(fs::symlink_status(to, ec)))
  {
    BOOST_LOG_TRIVIAL(error) << "Cannot rename " << from << " to " << to << ": the target exists";
    return false;
  }
  fs::rename(from, to, ec);
  if(ec)
  {
    BOOST_LOG_TRIVIAL(error) << "Cannot rename " << from << " to " << to << ": " << ec.message();
    return false;
  }
  return true;
}

struct Pair
{
  fs::path save;
  fs::path sidecar;
};

[[nodiscard]] Pair slotPair(const SavegameSlotPath& path, std::size_t slot)
{
  auto save = path(slot);
  auto sidecar = engine::getMetaFilePath(save);
  return {std::move(save), std::move(sidecar)};
}

[[nodiscard]] Pair temporaryPair(const SavegameSlotPath& path, std::size_t slot)
{
  const auto pair = slotPair(path, slot);
  return {temporaryName(pair.save), temporaryName(pair.sidecar)};
}

// Moves a save with its sidecar; on failure both keep their old names.
[[nodiscard]] bool movePair(const Pair& from, const Pair& to)
{
  if(from.save == to.save)
    return true;
  if(!renameFile(from.save, to.save))
    return false;
  std::error_code ec;
  if(!fs::exists(fs::symlink_status(from.sidecar, ec)))
    return true;
  if(renameFile(from.sidecar, to.sidecar))
    return true;
  std::ignore = renameFile(to.save, from.save);
  return false;
}

[[nodiscard]] bool isFree(const fs::path& save)
{
  std::error_code ec;
  return !fs::exists(fs::symlink_status(save, ec));
}

// A level file name in lower case (classic locale): one key for every spelling of the same level. std::string
// compares its bytes as unsigned through char_traits<char>::lt.
std::string levelKey(const std::string& filename)
{
  auto key = filename;
  const auto& classic = std::locale::classic();
  std::transform(key.begin(), key.end(), key.begin(), [&classic](char c) { return std::tolower(c, classic); });
  return key;
}

template <typename Before>
void reorder(const SavegameSlotPath& path, const SavegameSlots& slots, const Before& before)
{
  std::vector<std::size_t> keys;
  for(const auto& [slot, info] : slots)
    keys.emplace_back(slot);

  // first every save to its temporary name; a failure puts the moved ones back and leaves the order as it was
  for(std::size_t i = 0; i < keys.size(); ++i)
  {
    if(movePair(slotPair(path, keys[i]), temporaryPair(path, keys[i])))
      continue;
    for(std::size_t j = 0; j < i; ++j)
      std::ignore = movePair(temporaryPair(path, keys[j]), slotPair(path, keys[j]));
    return;
  }

  auto order = keys;
  std::stable_sort(order.begin(),
    order.end(),
    [&slots, &before](std::size_t a, std::size_t b)
    {
      return before(slots.at(a), slots.at(b));
    });
  for(std::size_t i = 0; i < order.size(); ++i)
  {
    const auto from = temporaryPair(path, order[i]);
    if(movePair(from, slotPair(path, keys[i])))
      continue;
    // never leave a save under a name the list does not show: the first free slot takes it
    for(std::size_t slot = 0; slot < engine::SavegameSlotCount; ++slot)
    {
      if(isFree(path(slot)) && std::find(keys.begin() + i, keys.end(), slot) == keys.end()
         && movePair(from, slotPair(path, slot)))
        break;
    }
  }
}
} // namespace

void deleteSlot(const SavegameSlotPath& path, std::size_t slot)
{
  const auto save = path(slot);
  const auto sidecar = engine::getMetaFilePath(save);
  BOOST_LOG_TRIVIAL(info) << "Deleting " << save << " and " << sidecar;
  removeQuietly(save);
  removeQuietly(sidecar);
}

void deleteOtherSlots(const SavegameSlotPath& path, const SavegameSlots& slots, std::size_t keep)
{
  for(const auto& [slot, info] : slots)
  {
    if(slot != keep)
      deleteSlot(path, slot);
  }
}

void deleteSlotsBefore(const SavegameSlotPath& path, const SavegameSlots& slots, const engine::SavegameInfo& reference)
{
  for(const auto& [slot, info] : slots)
  {
    if(info.saveTime < reference.saveTime)
      deleteSlot(path, slot);
  }
}

void deleteOtherLevelSlots(const SavegameSlotPath& path, const SavegameSlots& slots, std::size_t slot)
{
  const auto level = slots.at(slot).meta.filename;
  for(const auto& [other, info] : slots)
  {
    if(other != slot && engine::pathsEqualIgnoringCase(info.meta.filename, level))
      deleteSlot(path, other);
  }
}

void deleteHistoricSlots(const SavegameSlotPath& path, const SavegameSlots& slots)
{
  // the newest time of each level, levels grouped ignoring case
  std::vector<std::pair<std::string, fs::file_time_type>> newest;
  const auto findLevel = [&newest](const std::string& filename)
  {
    return std::find_if(newest.begin(),
      newest.end(),
      [&filename](const auto& entry)
      {
        return engine::pathsEqualIgnoringCase(entry.first, filename);
      });
  };
  for(const auto& [slot, info] : slots)
  {
    if(const auto it = findLevel(info.meta.filename); it == newest.end())
      newest.emplace_back(info.meta.filename, info.saveTime);
    else
      it->second = std::max(it->second, info.saveTime);
  }
  for(const auto& [slot, info] : slots)
  {
    if(info.saveTime < findLevel(info.meta.filename)->second)
    {
      BOOST_LOG_TRIVIAL(info) << "Deleting slot " << slot;
      removeQuietly(path(slot));
      removeQuietly(engine::getMetaFilePath(path(slot)));
    }
  }
}

std::size_t compactSlots(
  const SavegameSlotPath& path, const SavegameSlots& slots, const std::optional<std::size_t>& follow)
{
  std::size_t result = 0;
  std::size_t next = 0;
  for(const auto& [slot, info] : slots)
  {
    // a save that cannot move keeps its slot; the next one tries the same free slot
    while(next < slot && !isFree(path(next)))
      ++next;
    if(!movePair(slotPair(path, slot), slotPair(path, next)))
      continue;
    if(follow == slot)
      result = next + 1;
    ++next;
  }
  return result;
}

void orderByDate(const SavegameSlotPath& path, const SavegameSlots& slots)
{
  reorder(path,
    slots,
    [](const engine::SavegameInfo& a, const engine::SavegameInfo& b)
    {
      return a.saveTime < b.saveTime;
    });
}

void orderByLevelThenDate(const SavegameSlotPath& path, const SavegameSlots& slots)
{
  reorder(path,
    slots,
    [](const engine::SavegameInfo& a, const engine::SavegameInfo& b)
    {
      // Grouped and ordered by the same case-blind key: grouping ignoring case but ordering by the exact bytes
      // would put "LEVEL1.PHD" both before and after the same "level1.phd" save, which no sort can follow.
      const auto levelA = levelKey(a.meta.filename);
      const auto levelB = levelKey(b.meta.filename);
      if(levelA != levelB)
        return levelA < levelB;
      return a.saveTime < b.saveTime;
    });
}
} // namespace menu
