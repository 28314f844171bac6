/*
 * Builds the level selection's rows from the game flow's level sequence and turns a chosen row
 * into the states that close the passport and request that level. Sequence entries without titles
 * get no row, so m_levelSequenceIndices maps each row back to its sequence index. Aborting hands
 * back the state given to the constructor.
 */
#include "selectlevelmenustate.h"

#include "closepassportmenustate.h"
#include "core/i18n.h"
#include "menudisplay.h"
#include "menuworld.h"
#include "requestloadmenustate.h"
#include "ui/text.h"
#include "ui/widgets/label.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace menu
{
SelectLevelMenuState::SelectLevelMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> previous, const MenuWorld& world)
    : ListDisplayMenuState{std::move(ringTransform), core::gettext("Select Level"), 20}
    , m_previous{std::move(previous)}
{
  gsl_Expects(m_previous != nullptr);
  const auto locale = world.getLocale();
  // The locale up to its first '.', e.g. "de_DE.UTF-8" gives "de_DE"; with no '.' find yields npos
  // and substr keeps the whole string.
  const auto language = locale.substr(0, locale.find('.'));
  const auto sequence = world.getLevelSequenceTitles();
  for(std::size_t i = 0; i < sequence.size(); ++i)
  {
    // An empty entry gets neither a row nor an index, so with entry 2 empty, row 2 stands for
    // sequence entry 3.
    if(!sequence[i].has_value())
      continue;
    const auto& titles = *sequence[i];
    auto title = titles.find(language);
    if(title == titles.end())
      title = titles.find("en_GB");
    if(title == titles.end())
      BOOST_THROW_EXCEPTION(std::runtime_error("level " + std::to_string(i) + " of the game flow has no title for "
                                               + language + " and none for en_GB"));
    // a title may be a file's name ("X (Y).PHD"): what the font draws as accent marks is shown escaped
    addEntry(std::make_shared<ui::widgets::Label>(
      ui::escapeAccentMarks(title->second), ui::widgets::Label::Alignment::Center));
    // Pushed only after the row is added, which keeps rows and indices in step.
    m_levelSequenceIndices.emplace_back(i);
  }
}

std::unique_ptr<MenuState>
  SelectLevelMenuState::onSelected(std::size_t index, MenuWorld& /*world*/, MenuDisplay& display)
{
  // at(index) throws std::out_of_range for a row past the list; the level request is the state the
  // closing passport hands on to.
  return std::make_unique<ClosePassportMenuState>(ringTransform(),
    display.getCurrentRing().getCurrentObject(),
    std::make_unique<RequestLevelMenuState>(ringTransform(), m_levelSequenceIndices.at(index)));
}

std::unique_ptr<MenuState> SelectLevelMenuState::onAborted()
{
  // Moving out leaves m_previous null.
  return std::move(m_previous);
}
} // namespace menu
