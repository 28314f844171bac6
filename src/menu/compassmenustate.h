// The compass of the inventory ring: the running level's statistics table near the bottom of the screen, built when
// the compass is chosen, until the player presses Return.
#pragma once

#include "selectedmenustate.h"

#include <memory>

namespace menu
{
class DetailedLevelStats;

class CompassMenuState final : public SelectedMenuState
{
public:
  CompassMenuState(std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> previous, MenuWorld& world);
  ~CompassMenuState() override;

  // Up and down scroll a table too tall for the UI by one row per change of the axis; Return plays the compass back
  // to its first frame and hands back the state given to the constructor.
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display) override;

  [[nodiscard]] const DetailedLevelStats& getStats() const noexcept
  {
    return *m_stats;
  }

private:
  std::unique_ptr<MenuState> m_previous;
  std::unique_ptr<DetailedLevelStats> m_stats;
};
} // namespace menu
