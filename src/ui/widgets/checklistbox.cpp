/*
 * Keeps the check boxes in a single-page list box and a parallel vector of entries in the same
 * order, so the list box's selected index also indexes m_entries. addEntry reads the getter once
 * for the first mark; later marks change only when owners set them.
 */
#include "checklistbox.h"

#include "core/elementat.h"

#include <utility>

namespace ui::widgets
{
CheckListBox::CheckListBox() : m_listBox{gsl_lite::make_shared<ListBox>(0)}
{
}

gsl_lite::not_null<std::shared_ptr<Checkbox>> CheckListBox::addEntry(
  gsl_lite::not_null<std::shared_ptr<Widget>> content, std::function<bool()> getter, std::function<void()> toggle)
{
  auto checkbox = gsl_lite::make_shared<Checkbox>(std::move(content));
  checkbox->setChecked(getter());
  checkbox->fitToContent();
  m_listBox->addEntry(checkbox);
  // Appended right after the list box entry so both sequences stay index-aligned.
  m_entries.emplace_back(Entry{checkbox, std::move(toggle), std::move(getter)});
  return checkbox;
}

gsl_lite::not_null<std::shared_ptr<Checkbox>> CheckListBox::addEntry(
  std::string_view text, std::function<bool()> getter, std::function<void()> toggle)
{
  return addEntry(gsl_lite::not_null<std::shared_ptr<Widget>>{gsl_lite::make_shared<Label>(text, Label::Alignment::Left)}, std::move(getter), std::move(toggle));
}

const CheckListBox::Entry& CheckListBox::getSelectedEntry() const
{
  return core::elementAt(m_entries, m_listBox->getSelected());
}

void CheckListBox::fitToContent()
{
  for(const auto& entry : m_entries)
    entry.checkbox->fitToContent();
  m_listBox->fitToContent();
}
} // namespace ui::widgets
