// The passport of the options ring: a book of three pages leafed through with the menu left and right movement.
// Page 0 loads a game, page 1 starts a new game, saves or restarts the level by the display's page mode, page 2
// leaves to the title or ends the game. Pages without content are skipped.
#pragma once

#include "menudisplay.h"
#include "menustate.h"
#include "ui/text.h"

#include <cstdint>
#include <memory>

namespace menu
{
class PassportMenuState final : public MenuState
{
public:
  PassportMenuState(std::shared_ptr<MenuRingTransform> ringTransform, bool allowClose, PassportPageMode pageMode);

  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  // The current page's title centred above the bottom of the UI.
  void constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display) override;

private:
  [[nodiscard]] std::unique_ptr<MenuState> showLoadGamePage(MenuWorld& world, MenuDisplay& display);
  [[nodiscard]] std::unique_ptr<MenuState> showSaveGamePage(MenuWorld& world, MenuDisplay& display);
  void showExitGamePage(MenuWorld& world, MenuDisplay& display, bool notTitle);
  void turnPageForward(MenuObject& passport, MenuWorld& world);
  void turnPageBackward(std::int32_t lowestOffset, MenuObject& passport, MenuWorld& world);
  void setPageText(const char* text);

  bool m_allowClose;
  PassportPageMode m_pageMode;
  std::unique_ptr<ui::Text> m_pageText;
};
} // namespace menu
