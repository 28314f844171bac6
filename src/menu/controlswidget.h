// The bindings of one input mapping set on the controls screen: a frame with the set's name, its button-image layout
// and three titled groups of actions, each action followed by a widget that shows its input.
#pragma once

#include "hid/actions.h"
#include "ui/widgets/widget.h"

#include <functional>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine
{
struct NamedInputMappingConfig;
}

namespace ui::widgets
{
class GridBox;
class GroupBox;
} // namespace ui::widgets

namespace menu
{
// The widget showing an action's binding in a set's game map and menu map.
using ButtonFactory = std::function<std::shared_ptr<ui::widgets::Widget>(
  const engine::NamedInputMappingConfig& mappings, hid::Action action)>;

// Keeps a two-level cursor, the group and the binding inside it, always on a binding cell; the screen moves it with
// the menu directions and edits the game map or, in the menu navigation group, the menu map.
class ControlsWidget final : public ui::widgets::Widget
{
public:
  explicit ControlsWidget(const std::string& title);
  ~ControlsWidget() override;

  // Shows the set: its name, its layout and every action's binding from the factory. The cursor stays.
  void updateBindings(const engine::NamedInputMappingConfig& mappings, const ButtonFactory& factory);

  [[nodiscard]] hid::Action getCurrentAction() const;
  [[nodiscard]] bool isMenuGroupSelected() const;

  void nextRow();
  void prevRow();
  void nextColumn();
  void prevColumn();

  [[nodiscard]] glm::ivec2 getPosition() const override;
  [[nodiscard]] glm::ivec2 getSize() const override;
  void setPosition(const glm::ivec2& position) override;
  void setSize(const glm::ivec2& size) override;
  void update(bool hasFocus) override;
  // Lines the three groups' name columns up on one right edge and their binding columns on one left edge.
  void fitToContent() override;
  void draw(ui::Ui& ui, const ui::FontSource& presenter) const override;

private:
  [[nodiscard]] ui::widgets::GridBox& getCurrentControlGroup() const;
  [[nodiscard]] bool selectedCellFilled() const;

  gsl_lite::not_null<std::shared_ptr<ui::widgets::GridBox>> m_content;
  gsl_lite::not_null<std::shared_ptr<ui::widgets::GroupBox>> m_container;
  std::vector<gsl_lite::not_null<std::shared_ptr<ui::widgets::GridBox>>> m_controlGroups;
};
} // namespace menu
