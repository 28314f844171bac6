#include "modifyinventory.h"

#include "notplayable.h"

namespace engine::script
{
ModifyInventory::ModifyInventory(
  std::unordered_map<QX1ItemId, size_t> addInventory, std::unordered_set<QX1ItemId> dropInventory)
    : m_addInventory{std::move(addInventory)}, m_dropInventory{std::move(dropInventory)}
{
}

LevelLoopResultWithIndex ModifyInventory::run(gsl_lite::not_null<Engine*> /*engine*/,
  const std::shared_ptr<Player>& /*player*/, const std::shared_ptr<Player>& /*levelStartPlayer*/)
{
  throwNotPlayable("Inventory");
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
