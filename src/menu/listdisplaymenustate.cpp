/*
 * Runs a list screen over the ring. The entries are widgets in a list box framed by a titled group
 * box. tick turns menu input into selection moves and into the subclass hooks onSelected and
 * onAborted. constructUi places and draws the frame each frame, with a page caption when the list
 * spans pages. Movement reacts only to a change of an axis since the previous input state, so a
 * held direction moves the selection once.
 */
#include "listdisplaymenustate.h"

#include "core/i18n.h"
#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "hid/inputstate.h"
#include "menuworld.h"
#include "ui/ui.h"
#include "ui/widgets/groupbox.h"
#include "ui/widgets/label.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/screenfit.h"
#include "worldfont.h"

#include <boost/format.hpp>

namespace menu
{
namespace
{
// The page caption's box reaches this far below the frame's bottom.
constexpr int32_t CaptionBelowFrame = 23;
} // namespace

ListDisplayMenuState::ListDisplayMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, const std::string& title, std::size_t pageSize)
    : SelectedMenuState{std::move(ringTransform)}
    , m_listBox{std::make_shared<ui::widgets::ListBox>(pageSize)}
    , m_groupBox{std::make_unique<ui::widgets::GroupBox>(title, m_listBox)}
    , m_pageSize{pageSize}
{
  gsl_Expects(pageSize > 0);
}

ListDisplayMenuState::~ListDisplayMenuState() = default;

std::size_t ListDisplayMenuState::addEntry(const std::shared_ptr<ui::widgets::Widget>& widget)
{
  return m_listBox->addEntry(widget);
}

void ListDisplayMenuState::clearEntries()
{
  m_listBox->clear();
}

void ListDisplayMenuState::setSelectedEntry(std::size_t index)
{
  m_listBox->setSelected(index);
}

std::unique_ptr<MenuState> ListDisplayMenuState::tick(MenuWorld& world, MenuDisplay& display)
{
  const auto& input = world.getInputHandler();
  const auto& state = input.getInputState();

  if(const auto& vertical = state.menuZMovement; vertical.current != vertical.previous)
  {
    // Menu up is the positive Z movement and steps back to the previous entry.
    if(vertical.current == hid::AxisMovement::Positive)
      std::ignore = m_listBox->prevEntry();
    else if(vertical.current == hid::AxisMovement::Negative)
      std::ignore = m_listBox->nextEntry();
  }

  const auto pageSize = m_pageSize;
  const auto count = m_listBox->getEntries().size();
  const auto selected = m_listBox->getSelected();
  if(const auto& horizontal = state.menuXMovement; horizontal.current != horizontal.previous)
  {
    if(horizontal.current == hid::AxisMovement::Negative)
    {
      // A page jump happens only when the target exists: with 5 per page and 12 entries, entry 8
      // goes left to 3 but stays put going right, since 13 is past the end.
      if(selected >= pageSize)
        m_listBox->setSelected(selected - pageSize);
      // A horizontal change ends the tick even when the jump is refused, so a pick in the same
      // tick is not handled.
      return nullptr;
    }
    if(horizontal.current == hid::AxisMovement::Positive)
    {
      if(selected + pageSize < count)
        m_listBox->setSelected(selected + pageSize);
      return nullptr;
    }
  }

  if(input.hasDebouncedAction(hid::Action::PrimaryInteraction))
  {
    // a list without entries has nothing to pick
    if(count == 0)
      return nullptr;
    return onSelected(m_listBox->getSelected(), world, display);
  }
  if(input.hasDebouncedAction(hid::Action::Return))
    return onAborted();
  return nullptr;
}

void ListDisplayMenuState::constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& /*display*/)
{
  const WorldFont font{world.getQxFont()};
  // Only a list of two or more pages gets the caption, and only then does the frame leave
  // CaptionBelowFrame pixels free under itself.
  const bool paged = m_listBox->getTotalPages() >= 2;
  ui::widgets::placeListFrame(*m_groupBox, *m_listBox, ui.getSize(), paged ? CaptionBelowFrame : 0);
  const auto groupSize = m_groupBox->getSize();
  m_groupBox->update(true);
  // the list box cannot draw an empty page
  if(!m_listBox->getEntries().empty())
    m_groupBox->draw(ui, font);

  if(!paged)
    return;

  ui::widgets::Label caption{
    (boost::format(core::pgettext("PagedList", "Page %1% of %2%")) % (m_listBox->getCurrentPage() + 1)
     % m_listBox->getTotalPages())
      .str(),
    ui::widgets::Label::Alignment::Center};
  const auto groupPosition = m_groupBox->getPosition();
  caption.setPosition({groupPosition.x, groupPosition.y + groupSize.y});
  caption.setSize({groupSize.x, 16});
  // The near-opaque black backing runs from 16 pixels above the frame's bottom edge to 4 below it.
  ui.drawBox(caption.getPosition() - glm::ivec2{0, 16}, caption.getSize() + glm::ivec2{0, 4}, {0, 0, 0, 240});
  caption.draw(ui, font);
}
} // namespace menu
