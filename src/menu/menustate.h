// The base of every state of the ring menu. The display holds exactly one current state; each logic tick it lets
// the state treat every object of the current ring, then ticks it, and a returned state replaces it.
#pragma once

#include <gsl/gsl-lite.hpp>
#include <memory>

namespace ui
{
class Ui;
}

namespace menu
{
class MenuDisplay;
class MenuWorld;
struct MenuObject;
struct MenuRingTransform;

class MenuState
{
public:
  explicit MenuState(std::shared_ptr<MenuRingTransform> ringTransform)
      : m_ringTransform{std::move(ringTransform)}
  {
    gsl_Expects(m_ringTransform != nullptr);
  }
  virtual ~MenuState() = default;
  MenuState(const MenuState&) = delete;
  MenuState& operator=(const MenuState&) = delete;

  virtual void begin(MenuWorld& /*world*/)
  {
  }
  virtual void handleObject(MenuWorld& world, MenuDisplay& display, MenuObject& object) = 0;
  // The state to continue with, or null to stay.
  virtual std::unique_ptr<MenuState> tick(MenuWorld& world, MenuDisplay& display) = 0;
  virtual void constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& display) = 0;

protected:
  [[nodiscard]] const std::shared_ptr<MenuRingTransform>& ringTransform() const noexcept
  {
    return m_ringTransform;
  }
  [[nodiscard]] MenuRingTransform& transform() const noexcept
  {
    return *m_ringTransform;
  }

private:
  std::shared_ptr<MenuRingTransform> m_ringTransform;
};
} // namespace menu
