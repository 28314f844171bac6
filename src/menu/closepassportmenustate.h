// Closes the opened passport forwards or backwards, shows its closed model again and moves it back to the ring.
#pragma once

#include "menustate.h"

namespace menu
{
class ClosePassportMenuState : public MenuState
{
public:
  // The passport must be the opened one; closes forwards to its last frame when its goal lies 10 to 14 frames past
  // the open frame, else backwards to frame 0.
  ClosePassportMenuState(
    std::shared_ptr<MenuRingTransform> ringTransform, MenuObject& passport, std::unique_ptr<MenuState> next);

  void handleObject(MenuWorld& /*world*/, MenuDisplay& /*display*/, MenuObject& /*object*/) override
  {
  }
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  std::unique_ptr<MenuState> m_next;
};
} // namespace menu
