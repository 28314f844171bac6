// Ends the menu asking the loop to load a savegame.
#pragma once

#include "menustate.h"

#include <cstddef>
#include <optional>

namespace menu
{
class RequestLoadMenuState : public MenuState
{
public:
  RequestLoadMenuState(std::shared_ptr<MenuRingTransform> ringTransform, const std::optional<std::size_t>& slot)
      : MenuState{std::move(ringTransform)}
      , m_slot{slot}
  {
  }

  void handleObject(MenuWorld& /*world*/, MenuDisplay& /*display*/, MenuObject& /*object*/) override
  {
  }
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  std::optional<std::size_t> m_slot;
};

// Ends the menu asking the loop to start a level of the game flow.
class RequestLevelMenuState : public MenuState
{
public:
  RequestLevelMenuState(std::shared_ptr<MenuRingTransform> ringTransform, std::size_t level)
      : MenuState{std::move(ringTransform)}
      , m_level{level}
  {
  }

  void handleObject(MenuWorld& /*world*/, MenuDisplay& /*display*/, MenuObject& /*object*/) override
  {
  }
  std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) override;
  void constructUi(ui::Ui& /*ui*/, MenuWorld& /*world*/, MenuDisplay& /*display*/) override
  {
  }

private:
  std::size_t m_level;
};
} // namespace menu
