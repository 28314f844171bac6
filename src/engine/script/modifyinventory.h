// An item that changes the player's inventory between levels.
#pragma once

#include "engine/items_qx1.h"
#include "levelsequenceitem.h"

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

namespace engine::script
{
// Adds come before drops, so a type in both lists ends up absent.
class ModifyInventory final : public LevelSequenceItem
{
public:
  ModifyInventory(std::unordered_map<QX1ItemId, size_t> addInventory, std::unordered_set<QX1ItemId> dropInventory);

  // Adds, then drops, on the player's inventory.
  void apply(const std::shared_ptr<Player>& player) const;
  LevelLoopResultWithIndex run(gsl_lite::not_null<Engine*> engine, const std::shared_ptr<Player>& player,
    const std::shared_ptr<Player>& levelStartPlayer) override;
  [[nodiscard]] bool isLevel(const std::filesystem::path& path) const override;
  // Always empty.
  [[nodiscard]] std::vector<std::filesystem::path> getMissingFiles(
    const std::filesystem::path& assetDir) const override;

  // the description
  // Item type to the count to add.
  [[nodiscard]] const std::unordered_map<QX1ItemId, size_t>& getAddInventory() const noexcept
  {
    return m_addInventory;
  }
  // Item types removed entirely, whatever their count.
  [[nodiscard]] const std::unordered_set<QX1ItemId>& getDropInventory() const noexcept
  {
    return m_dropInventory;
  }

private:
  std::unordered_map<QX1ItemId, size_t> m_addInventory;
  std::unordered_set<QX1ItemId> m_dropInventory;
};
} // namespace engine::script
