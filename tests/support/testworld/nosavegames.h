// A level run without savegames, for tests that do not save or load.
#pragma once

#include "engine/loop/levelloop.h"

#include <cstddef>
#include <optional>

namespace testsupport::testworld
{
// Nothing can be loaded; a quick save does nothing.
class NoSavegames final : public engine::SavegameAccess
{
public:
  [[nodiscard]] bool hasSavegame(const std::optional<std::size_t>& slot) const override;
  void quickSave(engine::world::World& world) override;
};
} // namespace testsupport::testworld
