// The option ring's controls screen: edits a working copy of the input mapping sets, one set shown at a time, and on
// leaving validates the menu bindings and asks before the copy replaces the sets in force.
// In a small UI the bindings narrow and scroll (see ControlsWidget), the help gives way to them down to a few of its
// lines, scrolled over time, and the help and the questions narrow to the UI.
#pragma once

#include "controlswidget.h"
#include "engine/engineconfig.h"
#include "hid/glfw_keys.h"
#include "selectedmenustate.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hid
{
class InputHandler;
}

namespace ui::widgets
{
class GridBox;
class SelectionBox;
} // namespace ui::widgets

namespace menu
{
// A keyboard key that triggers once held for a while; it keeps triggering on every poll until it is released.
class HoldKey final
{
public:
  HoldKey(hid::GlfwKey key, std::chrono::seconds duration) noexcept : m_key{key}, m_duration{duration}
  {
  }

  // now: the menu's clock.
  [[nodiscard]] bool update(const hid::InputHandler& input, std::chrono::steady_clock::time_point now);

private:
  hid::GlfwKey m_key;
  std::chrono::seconds m_duration;
  std::chrono::steady_clock::time_point m_pressedSince{};
  bool m_held = false;
};

// The widget that shows one action's binding in a set: the key's name, the gamepad icon of the set's layout, or
// "N/A". A binding the screen cannot show (a layout that is not loaded) shows "N/A" too.
[[nodiscard]] ButtonFactory getButtonFactory(MenuWorld& world, const std::string& controllerLayoutName);

class ControlsMenuState final : public SelectedMenuState
{
public:
  enum class Mode : std::uint8_t
  {
    Display = 0,
    ChangeKey = 1,
    ConfirmApply = 2,
    Apply = 3,
    Exit = 4,
    Error = 5,
  };

  // previous: the ring states to return to. The input handler must hold at least one mapping set.
  ControlsMenuState(
    std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> previous, MenuWorld& world);
  ~ControlsMenuState() override;

  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display) override;

  [[nodiscard]] Mode getMode() const noexcept
  {
    return m_mode;
  }
  [[nodiscard]] const std::vector<engine::NamedInputMappingConfig>& getEditing() const noexcept
  {
    return m_editing;
  }
  [[nodiscard]] std::size_t getCurrentConfig() const noexcept
  {
    return m_currentConfig;
  }
  [[nodiscard]] const ControlsWidget& getControls() const noexcept
  {
    return *m_controls;
  }

private:
  void handleDisplayInput(MenuWorld& world);
  void handleCaptureInput(MenuWorld& world);
  void handleConfirmInput(MenuWorld& world);
  void handleErrorInput(MenuWorld& world);
  void bind(const hid::Input& input);
  void refresh(MenuWorld& world);
  // Breaks the help and the error message for a UI of the width.
  void wrapTexts(int32_t uiWidth);
  // Fits the bindings and the help into the UI and places them.
  void placeLayout(const glm::ivec2& viewport, std::chrono::steady_clock::time_point now);
  [[nodiscard]] engine::InputMappingConfig& selectedGroupMap();

  std::unique_ptr<MenuState> m_previous;
  std::size_t m_currentConfig = 0;
  std::vector<engine::NamedInputMappingConfig> m_editing;
  std::shared_ptr<ui::widgets::GridBox> m_layout;
  std::shared_ptr<ControlsWidget> m_controls;
  std::vector<std::string> m_helpTexts;
  std::shared_ptr<ui::widgets::GridBox> m_help;
  // The UI width the help and the error message are broken for; 0 before the first UI.
  int32_t m_wrappedFor = 0;
  HoldKey m_resetToModern{hid::GlfwKey::Backspace, std::chrono::seconds{5}};
  HoldKey m_resetToClassic{hid::GlfwKey::C, std::chrono::seconds{5}};
  HoldKey m_removeMapping{hid::GlfwKey::Delete, std::chrono::seconds{2}};
  std::shared_ptr<ui::widgets::SelectionBox> m_confirmApply;
  std::shared_ptr<ui::widgets::SelectionBox> m_error;
  Mode m_mode = Mode::Display;
};
} // namespace menu
