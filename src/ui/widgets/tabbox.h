// A row of tab headers over the content of the active tab (settings screen).
#pragma once

#include "widget.h"

#include <cstddef>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace ui
{
class Text;
}

namespace ui::widgets
{
// One tab header: its title in a black box, with a mark while active.
class Tab final : public RectWidget
{
public:
  explicit Tab(std::string_view title);
  ~Tab() override;

  [[nodiscard]] bool isActive() const noexcept
  {
    return m_active;
  }

  // Active = flag, at once.
  void update(bool hasFocus) override
  {
    m_active = hasFocus;
  }
  // Width = title width + 26.
  void fitToContent() override;
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  bool m_active = false;
  std::unique_ptr<Text> m_title;
};

// Tabs left to right, each with its content; only the active tab's content is drawn, 34 pixels below the
// tab box position. The owner updates the active content itself.
class TabBox final : public RectWidget
{
public:
  // How much larger than the box's size its drawn frame is; the frame starts 2 pixels left of the box's position.
  static constexpr glm::ivec2 FrameGrowth{10, 34};

  TabBox() = default;

  void addTab(gsl_lite::not_null<std::shared_ptr<Tab>> tab, gsl_lite::not_null<std::shared_ptr<Widget>> content);

  [[nodiscard]] std::size_t getActiveTab() const noexcept
  {
    return m_activeTab;
  }
  // Move the active tab by one, stopping at the ends (no wrap-around).
  void prevTab() noexcept;
  void nextTab() noexcept;

  // Tab i gets i == active index; the flag and the contents are left alone.
  void update(bool hasFocus) override;
  // Fits every content; size = (widest content, tallest content + 16), (0, 0) without tabs.
  void fitToContent() override;
  // Requires at least one tab (the active index is always below the tab count then).
  void draw(Ui& ui, const FontSource& presenter) const override;

private:
  std::size_t m_activeTab = 0;
  std::vector<std::pair<gsl_lite::not_null<std::shared_ptr<Tab>>, gsl_lite::not_null<std::shared_ptr<Widget>>>> m_tabs;
};
} // namespace ui::widgets
