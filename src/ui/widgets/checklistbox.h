// A list of check boxes bound to boolean settings (gameplay rules, settings screen).
#pragma once

#include "checkbox.h"
#include "label.h"
#include "listbox.h"
#include "widget.h"

#include <cstddef>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string_view>
#include <vector>

namespace ui::widgets
{
// Owners switch the selected setting by calling the entry's toggle and then setting its check box from the
// entry's getter. Geometry, update and draw go to the inner list box (one page).
class CheckListBox final : public Widget
{
public:
  struct Entry
  {
    gsl_lite::not_null<std::shared_ptr<Checkbox>> checkbox;
    // Flips the bound setting.
    std::function<void()> toggle;
    // Reads the bound setting.
    std::function<bool()> getter;
  };

  CheckListBox();

  // Makes a check box in front of the content (a label or a value selector) showing getter(), fits it, appends
  // it; returns the check box.
  gsl_lite::not_null<std::shared_ptr<Checkbox>> addEntry(
    gsl_lite::not_null<std::shared_ptr<Widget>> content, std::function<bool()> getter, std::function<void()> toggle);
  // As above with a left-aligned label of text.
  gsl_lite::not_null<std::shared_ptr<Checkbox>> addEntry(
    std::string_view text, std::function<bool()> getter, std::function<void()> toggle);

  // The entry at the selected index; std::out_of_range "invalid vector subscript" when there is none.
  [[nodiscard]] const Entry& getSelectedEntry() const;
  [[nodiscard]] std::size_t getSelected() const noexcept
  {
    return m_listBox->getSelected();
  }
  [[nodiscard]] std::size_t getEntryCount() const noexcept
  {
    return m_entries.size();
  }
  // Requires idx < getEntryCount().
  void setSelected(std::size_t idx)
  {
    m_listBox->setSelected(idx);
  }
  bool nextEntry() noexcept
  {
    return m_listBox->nextEntry();
  }
  bool prevEntry() noexcept
  {
    return m_listBox->prevEntry();
  }
  // See ListBox::setMaxHeight.
  void setMaxHeight(int32_t height) noexcept
  {
    m_listBox->setMaxHeight(height);
  }

  [[nodiscard]] glm::ivec2 getPosition() const override
  {
    return m_listBox->getPosition();
  }
  [[nodiscard]] glm::ivec2 getSize() const override
  {
    return m_listBox->getSize();
  }
  void setPosition(const glm::ivec2& position) override
  {
    m_listBox->setPosition(position);
  }
  void setSize(const glm::ivec2& size) override
  {
    m_listBox->setSize(size);
  }
  void update(bool hasFocus) override
  {
    m_listBox->update(hasFocus);
  }
  // Fits every check box, then the list box.
  void fitToContent() override;
  void draw(Ui& ui, const FontSource& presenter) const override
  {
    m_listBox->draw(ui, presenter);
  }

private:
  gsl_lite::not_null<std::shared_ptr<ListBox>> m_listBox;
  std::vector<Entry> m_entries;
};
} // namespace ui::widgets
