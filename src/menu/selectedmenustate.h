// The state while an object of a ring stands selected in front: it waits for the object's animation, lets the
// object react to the player, and either uses it and closes the menu or puts it back. Base of the option screens,
// which keep its per-object step.
#pragma once

#include "menustate.h"
#include "ui/text.h"

#include <memory>

namespace menu
{
class SelectedMenuState : public MenuState
{
public:
  explicit SelectedMenuState(std::shared_ptr<MenuRingTransform> ringTransform)
      : MenuState{std::move(ringTransform)}
  {
  }

  // The current object faces the camera, the others return to rest.
  void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) override;
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  // The name of the object that was current at the first draw.
  void constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display) override;

private:
  std::unique_ptr<ui::Text> m_itemTitle;
};
} // namespace menu
