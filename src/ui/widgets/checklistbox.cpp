#include "checklistbox.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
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
  const auto selected = m_listBox->getSelected();
  if(selected >= m_entries.size())
    BOOST_THROW_EXCEPTION(std::out_of_range{"invalid vector subscript"});
  return m_entries[selected];
}

void CheckListBox::fitToContent()
{
  for(const auto& entry : m_entries)
    entry.checkbox->fitToContent();
  m_listBox->fitToContent();
}
} // namespace ui::widgets
