/*
 * Applies the item's inventory changes to the player's record and lets the game flow move on; the
 * item needs no files and plays no level.
 */
#include "modifyinventory.h"

#include "engine/player.h"

#include <tuple>

namespace engine::script
{
ModifyInventory::ModifyInventory(
  std::unordered_map<QX1ItemId, size_t> addInventory, std::unordered_set<QX1ItemId> dropInventory)
    : m_addInventory{std::move(addInventory)}, m_dropInventory{std::move(dropInventory)}
{
}

void ModifyInventory::apply(const std::shared_ptr<Player>& player) const
{
  gsl_Expects(player != nullptr);
  auto& inventory = player->getInventory();
  // Each added type goes in with the listed count and no object behind it, and the result of put
  // is discarded.
  for(const auto& [type, count] : m_addInventory)
    std::ignore = inventory.put(core::TypeId{type}, nullptr, count);
  for(const auto type : m_dropInventory)
    inventory.drop(type);
}

LevelLoopResultWithIndex ModifyInventory::run(gsl_lite::not_null<Engine*> /*engine*/,
  const std::shared_ptr<Player>& player, const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  apply(player);
  // No index is given, so the flow continues with the following item.
  return {LevelLoopResult::NextLevel, std::nullopt};
}

bool ModifyInventory::isLevel(const std::filesystem::path& /*path*/) const
{
  return false;
}

std::vector<std::filesystem::path> ModifyInventory::getMissingFiles(const std::filesystem::path& /*assetDir*/) const
{
  return {};
}
} // namespace engine::script
