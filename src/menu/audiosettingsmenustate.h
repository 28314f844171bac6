// The "Sound" screen of the options ring: three volume bars ("Global", "Music", "Effects") picked with up and down
// and changed in steps of 0.1 with left and right; each change is written into the configuration and heard at once.
#pragma once

#include "selectedmenustate.h"

#include <memory>

namespace ui::widgets
{
class GridBox;
class GroupBox;
class ProgressBar;
} // namespace ui::widgets

namespace menu
{
class AudioSettingsMenuState final : public SelectedMenuState
{
public:
  AudioSettingsMenuState(std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> previous);
  ~AudioSettingsMenuState() override;

  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  // The framed bars centred above the bottom of the UI.
  void constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display) override;

  // The selected row: 0 global, 1 music, 2 effects.
  [[nodiscard]] std::size_t getSelectedRow() const noexcept;

private:
  std::unique_ptr<MenuState> m_previous;
  std::shared_ptr<ui::widgets::GridBox> m_grid;
  std::shared_ptr<ui::widgets::GroupBox> m_container;
  std::shared_ptr<ui::widgets::ProgressBar> m_globalVolume;
  std::shared_ptr<ui::widgets::ProgressBar> m_musicVolume;
  std::shared_ptr<ui::widgets::ProgressBar> m_effectsVolume;
};
} // namespace menu
