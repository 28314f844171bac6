/*
 * Runs the controls screen on m_editing, a copy of the input handler's mapping sets, showing one
 * set at a time through ControlsWidget. getButtonFactory turns each binding into a key name, a
 * gamepad icon or "N/A". tick is a mode machine: Display handles navigation and the hold keys,
 * ChangeKey captures the next input, and Return either leaves, asks for confirmation or shows the
 * missing-binding error. Apply writes the copy to the engine configuration and the controls input
 * handler. constructUi rewraps the texts for the UI width first, then fits and places the layout
 * and draws any open dialog over it.
 */
#include "controlsmenustate.h"

#include "core/elementat.h"
#include "core/i18n.h"
#include "hid/inputhandler.h"
#include "hid/names.h"
#include "menuworld.h"
#include "ui/text.h"
#include "ui/ui.h"
#include "ui/widgets/gridbox.h"
#include "ui/widgets/label.h"
#include "ui/widgets/screenfit.h"
#include "ui/widgets/selectionbox.h"
#include "ui/widgets/sprite.h"
#include "worldfont.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace menu
{
namespace
{
using hid::Action;

// Every set needs a binding for each of these, or the menus could not be left or driven.
constexpr std::array RequiredMenuActions{Action::MenuLeft, Action::MenuRight, Action::MenuUp, Action::MenuDown,
  Action::PrevScreen, Action::NextScreen, Action::PrimaryInteraction, Action::SecondaryInteraction, Action::Return};

// The error message is broken into lines of this width where the UI is wide enough; its frame reaches
// DialogFrameSide pixels beyond the lines on either side and DialogFrameAbove above the first line's anchor.
constexpr int32_t ErrorMessageWidth = 500;
constexpr int32_t DialogFrameSide = 16;
constexpr int32_t DialogFrameAbove = 32;
// The dialogs' frames end this far above the UI's bottom where there is room.
constexpr int32_t DialogBottomGap = 200;
// The bindings' frame title reaches this far above the layout's anchor; where there is room the last help line
// ends LayoutBottomGap pixels above the UI's bottom.
constexpr int32_t LayoutTitleAbove = 15;
constexpr int32_t LayoutBottomGap = 105;
// Pixel gap between the help's lines. placeLayout also counts it between the bindings and the help
// when measuring the height.
constexpr int32_t HelpLineSeparation = 2;
// Where the whole help would leave fewer rows of bindings than this, the help shows as many of its lines as leave
// them, scrolling through its lines one line every HelpScrollInterval.
constexpr std::size_t FewestBindingRows = 3;
constexpr std::chrono::seconds HelpScrollInterval{3};

// The message is broken to messageWidth and the box is fitted to its content. wrapTexts rebuilds
// the box whenever the UI width changes, so the caller must carry the selection over itself.
[[nodiscard]] std::shared_ptr<ui::widgets::SelectionBox> makeErrorBox(int32_t messageWidth)
{
  auto box = std::make_shared<ui::widgets::SelectionBox>(
    ui::breakLines(core::gettext("Ensure your menu mapping is fully configured."), messageWidth),
    std::vector<std::string>{core::gettext("OK"), core::gettext("Discard changes")});
  box->fitToContent();
  return box;
}

// True when any input in the map, of any kind, is bound to the action.
[[nodiscard]] bool hasBinding(const engine::InputMappingConfig& map, Action action)
{
  return std::any_of(map.begin(), map.end(), [action](const auto& entry) { return entry.second.get() == action; });
}

// Removes every input bound to the action, so an emplace that follows leaves the action with
// exactly one input in this map.
void eraseBindings(engine::InputMappingConfig& map, Action action)
{
  std::erase_if(map, [action](const auto& entry) { return entry.second.get() == action; });
}

[[nodiscard]] std::shared_ptr<ui::widgets::Widget> notAvailable()
{
  return std::make_shared<ui::widgets::Label>(
    core::pgettext("ButtonAssignment", "N/A"), ui::widgets::Label::Alignment::Left);
}

// Names the direction a gamepad axis is pushed: right or left for X axes, down or up for Y axes,
// and an empty text for triggers. Any direction value other than positive or negative throws
// std::domain_error before the axis is looked at.
[[nodiscard]] std::string directionText(hid::GlfwAxis axis, hid::GlfwAxisDir direction)
{
  if(direction != hid::GlfwAxisDir::Positive && direction != hid::GlfwAxisDir::Negative)
    BOOST_THROW_EXCEPTION(std::domain_error{"axis direction"});
  const bool positive = direction == hid::GlfwAxisDir::Positive;
  switch(axis)
  {
  case hid::GlfwAxis::LeftX:
  case hid::GlfwAxis::RightX:
    return core::pgettext(positive ? core::NC_("GamepadAxis", "Right") : core::NC_("GamepadAxis", "Left"));
  case hid::GlfwAxis::LeftY:
  case hid::GlfwAxis::RightY:
    return core::pgettext(positive ? core::NC_("GamepadAxis", "Down") : core::NC_("GamepadAxis", "Up"));
  case hid::GlfwAxis::LeftTrigger:
  case hid::GlfwAxis::RightTrigger:
    return {};
  }
  return {};
}

// A dialog's step: menu up and down move its selection once per change; the option taken with the primary action.
[[nodiscard]] std::optional<std::size_t> chooseOption(const MenuWorld& world, ui::widgets::SelectionBox& dialog)
{
  const auto& vertical = world.getInputHandler().getInputState().menuZMovement;
  if(vertical.current != vertical.previous && vertical.current != hid::AxisMovement::Null)
  {
    // Negative movement steps down the list and positive steps up. A tick that moves never also
    // takes an option, even if the primary action was pressed.
    if(vertical.current == hid::AxisMovement::Negative)
      dialog.nextEntry();
    else
      dialog.prevEntry();
    return std::nullopt;
  }
  if(!world.getInputHandler().hasDebouncedAction(Action::PrimaryInteraction))
    return std::nullopt;
  // Returns the index of the selected entry. handleConfirmInput and handleErrorInput map it by the
  // order of the options given to the box.
  return dialog.getSelected();
}
} // namespace

// Tracks press edges itself: the start time is taken only when the key goes from released to held,
// so a long hold keeps one start. For example, with a 2 s duration and a press at t = 10 s, update
// returns true on every poll from t = 12 s until release. Release clears m_held, so the next press
// starts the count again.
bool HoldKey::update(const hid::InputHandler& input, std::chrono::steady_clock::time_point now)
{
  if(m_held)
  {
    if(!input.hasKey(m_key))
      m_held = false;
  }
  else if(input.hasKey(m_key))
  {
    m_pressedSince = now;
    m_held = true;
  }
  return m_held && now - m_pressedSince >= m_duration;
}

// The returned factory keeps a reference to world, so it must not outlive it; the layout name is
// copied into the lambda.
ButtonFactory getButtonFactory(MenuWorld& world, const std::string& controllerLayoutName)
{
  return [&world, controllerLayoutName](
           const engine::NamedInputMappingConfig& mappings, Action action) -> std::shared_ptr<ui::widgets::Widget>
  {
    // Game bindings are gathered before menu bindings, so for an action bound in both maps the
    // game binding is the one shown.
    std::vector<hid::Input> keys;
    for(const auto* map : {&mappings.gameMappings, &mappings.menuMappings})
      for(const auto& [input, bound] : *map)
        if(bound.get() == action)
          keys.emplace_back(input);
    // a hand-edited configuration may bind an action more than once in a set: the first binding is shown
    if(keys.empty())
      return notAvailable();

    // Looks the icon up in the icon map of the set's named layout. If either lookup misses, the
    // result is nullptr, which the callers show as "N/A".
    const auto findIcon = [&](const engine::ControllerButtonInput& icon) -> const engine::world::Sprite*
    {
      const auto& layouts = world.getControllerButtonIcons();
      const auto layout = layouts.find(controllerLayoutName);
      if(layout == layouts.end())
        return nullptr;
      const auto it = layout->second.find(icon);
      return it == layout->second.end() ? nullptr : &it->second;
    };

    return std::visit(
      [&](const auto& input) -> std::shared_ptr<ui::widgets::Widget>
      {
        using T = std::decay_t<decltype(input)>;
        if constexpr(std::is_same_v<T, hid::NamedEnum<hid::GlfwKey>>)
        {
          return std::make_shared<ui::widgets::Label>(hid::getName(input.get()), ui::widgets::Label::Alignment::Left);
        }
        else if constexpr(std::is_same_v<T, hid::NamedEnum<hid::GlfwGamepadButton>>)
        {
          const auto* icon = findIcon(input);
          if(icon == nullptr)
            return notAvailable();
          return std::make_shared<ui::widgets::Sprite>(*icon);
        }
        else
        {
          // An axis binding is a pair of axis and direction. The icon is found by the axis alone,
          // and the direction text sits in the grid cell to its right.
          const auto axis = input.first.get();
          const auto* icon = findIcon(hid::NamedEnum<hid::GlfwAxis>{axis});
          if(icon == nullptr)
            return notAvailable();
          // A two-by-one grid with no spacing: icon in column 0, direction label in column 1.
          auto grid = std::make_shared<ui::widgets::GridBox>(glm::ivec2{0, 0});
          grid->setExtents(2, 1);
          auto sprite = std::make_shared<ui::widgets::Sprite>(*icon);
          sprite->fitToContent();
          grid->set(0, 0, sprite);
          auto direction = std::make_shared<ui::widgets::Label>(
            directionText(axis, input.second.get()), ui::widgets::Label::Alignment::Left);
          direction->fitToContent();
          grid->set(1, 0, direction);
          grid->fitToContent();
          return grid;
        }
      },
      keys.front());
  };
}

ControlsMenuState::ControlsMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> previous, MenuWorld& world)
    : SelectedMenuState{std::move(ringTransform)}, m_previous{std::move(previous)},
      m_editing{world.getInputHandler().getMappings()}, m_layout{
                                                          std::make_shared<ui::widgets::GridBox>(glm::ivec2{2, 2})}
{
  gsl_Expects(m_previous != nullptr);
  // elementAt on index 0 requires at least one mapping set; its name becomes the frame's first
  // title.
  m_controls = std::make_shared<ControlsWidget>(core::elementAt(m_editing, 0).name);
  m_confirmApply = std::make_shared<ui::widgets::SelectionBox>(core::gettext("Apply changes?"),
    std::vector<std::string>{core::gettext("Yes"), core::gettext("No"), core::gettext("Return")});
  m_error = makeErrorBox(ErrorMessageWidth);
  // Fills the widget with set 0's bindings before it is put into the layout.
  refresh(world);

  const auto keyName = [](hid::GlfwKey key)
  {
    return hid::getName(key);
  };
  // The hold durations in these texts, 2 and 5 seconds, must match the HoldKey members
  // m_removeMapping, m_resetToModern and m_resetToClassic, or the help misstates them.
  const std::array helpLines{
    core::translateFormat(
      "Switch Profile: %1% and %2%", hid::getName(Action::PrevScreen), hid::getName(Action::NextScreen)),
    core::translateFormat("Edit Mapping: %1%", hid::getName(Action::PrimaryInteraction)),
    core::translateFormat("Change Button Images: %1%", hid::getName(Action::SecondaryInteraction)),
    core::translateFormat("Remove Mapping: Hold %1% for %2% seconds", keyName(hid::GlfwKey::Delete), 2),
    core::translateFormat(
      "Reset All Mappings to Modern: Hold %1% for %2% seconds", keyName(hid::GlfwKey::Backspace), 5),
    core::translateFormat("Reset All Mappings to Classic: Hold %1% for %2% seconds", keyName(hid::GlfwKey::C), 5),
  };
  // The texts are kept unbroken here; wrapTexts breaks them once the UI width is known and fills
  // m_help with one label per line.
  m_helpTexts.assign(helpLines.begin(), helpLines.end());
  m_help = std::make_shared<ui::widgets::GridBox>(glm::ivec2{2, HelpLineSeparation});
  // The layout is a single column: the bindings' frame in row 0 and the help in row 1.
  m_layout->setExtents(1, 2);
  m_layout->set(0, 0, m_controls);
  m_layout->set(0, 1, m_help);
  // no help line takes the focus
  m_help->setSelected({1, 0});
  m_confirmApply->fitToContent();
}

ControlsMenuState::~ControlsMenuState() = default;

// Rebuilds every binding widget for the current set, using that set's controller layout. It must
// run after any change to m_editing, m_currentConfig or a set's controller type, or the screen
// shows stale widgets.
void ControlsMenuState::refresh(MenuWorld& world)
{
  const auto& set = m_editing.at(m_currentConfig);
  m_controls->updateBindings(set, getButtonFactory(world, set.controllerType));
}

// This is the map the cursor edits: the current set's menu mappings when the cursor is in the menu
// navigation group, else its game mappings.
engine::InputMappingConfig& ControlsMenuState::selectedGroupMap()
{
  auto& set = m_editing.at(m_currentConfig);
  return m_controls->isMenuGroupSelected() ? set.menuMappings : set.gameMappings;
}

std::unique_ptr<MenuState> ControlsMenuState::tick(MenuWorld& world, MenuDisplay& /*display*/)
{
  auto& config = world.getEngineConfig();
  // Return is only taken in Display mode; in the dialogs and while capturing, the mode's own
  // handler deals with input.
  if(m_mode == Mode::Display && world.getInputHandler().hasDebouncedAction(Action::Return))
  {
    const auto complete = [](const engine::NamedInputMappingConfig& set)
    {
      return std::all_of(RequiredMenuActions.begin(), RequiredMenuActions.end(),
        [&set](Action action) { return hasBinding(set.menuMappings, action); });
    };
    // Unchanged sets leave without asking. Changed sets must bind every required menu action in
    // every set before confirmation is offered; otherwise the error dialog opens.
    if(m_editing == config.inputMappings)
      m_mode = Mode::Exit;
    else if(std::all_of(m_editing.begin(), m_editing.end(), complete))
      m_mode = Mode::ConfirmApply;
    else
      m_mode = Mode::Error;
  }

  // A mode set by the Return check is handled in the same tick. For example, Exit hands back the
  // previous state at once.
  switch(m_mode)
  {
  case Mode::Display:
    handleDisplayInput(world);
    break;
  case Mode::ChangeKey:
    handleCaptureInput(world);
    break;
  case Mode::ConfirmApply:
    handleConfirmInput(world);
    break;
  case Mode::Apply:
    // The copy is written to the engine configuration and to the controls input handler, and then
    // the previous state takes over.
    config.inputMappings = m_editing;
    world.getControlsInputHandler().setMappings(m_editing);
    return std::move(m_previous);
  case Mode::Exit:
    return std::move(m_previous);
  case Mode::Error:
    handleErrorInput(world);
    break;
  }

  // This switch runs on the mode after input handling, so the widget updated is the one that mode
  // shows.
  switch(m_mode)
  {
  case Mode::Display:
    m_layout->update(true);
    break;
  case Mode::ChangeKey:
  {
    // the selected binding flashes twice a second while waiting for the new input
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(world.now().time_since_epoch()).count();
    // Focus is on for 250 ms of every 500 ms. For example, at 1730 ms the remainder is 230, below
    // 250, so the binding shows as focused.
    m_layout->update(ms % 500 < 250);
    break;
  }
  case Mode::ConfirmApply:
    m_confirmApply->update(true);
    break;
  case Mode::Error:
    m_error->update(true);
    break;
  case Mode::Apply:
  case Mode::Exit:
    break;
  }
  return nullptr;
}

void ControlsMenuState::handleDisplayInput(MenuWorld& world)
{
  auto& input = world.getControlsInputHandler();
  auto& config = world.getEngineConfig();
  const auto now = world.now();
  // A reset replaces the configuration's mappings, the copy and the handler's mappings at once,
  // with no confirmation, and returns to the first set. As HoldKey keeps triggering while held,
  // the reset repeats on each tick until the key is released.
  for(auto* reset : {&m_resetToModern, &m_resetToClassic})
  {
    if(!reset->update(input, now))
      continue;
    // true selects the modern defaults and false the classic ones.
    config.resetInputMappings(reset == &m_resetToModern);
    m_currentConfig = 0;
    m_editing = config.inputMappings;
    input.setMappings(m_editing);
    refresh(world);
  }
  // Erases every binding of the cursor's action in its group of the current set; like the resets,
  // it repeats while Delete stays held.
  if(m_removeMapping.update(input, now))
  {
    eraseBindings(selectedGroupMap(), m_controls->getCurrentAction());
    refresh(world);
  }

  if(world.getInputHandler().hasDebouncedAction(Action::PrevScreen))
  {
    // Adding size - 1 instead of subtracting 1 keeps the unsigned index from wrapping below zero.
    // For example, with 3 sets and the index at 0, (0 + 2) % 3 gives 2, the last set.
    m_currentConfig = (m_currentConfig + m_editing.size() - 1) % m_editing.size();
    refresh(world);
  }
  if(world.getInputHandler().hasDebouncedAction(Action::NextScreen))
  {
    m_currentConfig = (m_currentConfig + 1) % m_editing.size();
    refresh(world);
  }
  if(world.getInputHandler().hasDebouncedAction(Action::SecondaryInteraction))
  {
    // the next layout by name, wrapping; a set whose layout is not loaded starts over at the first
    const auto& layouts = world.getControllerButtonIcons();
    if(!layouts.empty())
    {
      auto& type = m_editing.at(m_currentConfig).controllerType;
      // The layouts are ordered by name, and upper_bound gives the first name after the current
      // type.
      auto next = layouts.upper_bound(type);
      if(const auto it = layouts.find(type); it == layouts.end() || next == layouts.end())
        next = layouts.begin();
      type = next->first;
      refresh(world);
    }
  }

  // At most one cursor move per tick, checked in the order down, up, right, left.
  if(world.getInputHandler().hasDebouncedAction(Action::MenuDown))
    m_controls->nextRow();
  else if(world.getInputHandler().hasDebouncedAction(Action::MenuUp))
    m_controls->prevRow();
  else if(world.getInputHandler().hasDebouncedAction(Action::MenuRight))
    m_controls->nextColumn();
  else if(world.getInputHandler().hasDebouncedAction(Action::MenuLeft))
    m_controls->prevColumn();

  if(world.getInputHandler().hasDebouncedAction(Action::PrimaryInteraction))
  {
    m_mode = Mode::ChangeKey;
    // only inputs pressed from now on are captured
    std::ignore = input.takeRecentlyPressedKey();
    std::ignore = input.takeRecentlyPressedButton();
    std::ignore = input.takeRecentlyPressedAxis();
  }
}

// A key wins over a button, and a button over an axis, when several are pending. With none
// pending, the mode stays ChangeKey and the next tick tries again.
void ControlsMenuState::handleCaptureInput(MenuWorld& world)
{
  auto& input = world.getControlsInputHandler();
  if(const auto key = input.takeRecentlyPressedKey(); key.has_value())
    bind(hid::makeInput(*key));
  else if(const auto button = input.takeRecentlyPressedButton(); button.has_value())
    bind(hid::makeInput(*button));
  else if(const auto axis = input.takeRecentlyPressedAxis(); axis.has_value())
    bind(hid::makeInput(axis->first, axis->second));
  else
    return;
  refresh(world);
}

// Binds the captured input to the cursor's action in the selected group and returns to Display
// mode.
void ControlsMenuState::bind(const hid::Input& input)
{
  const bool menuGroup = m_controls->isMenuGroupSelected();
  // an input serves one action per group across all sets
  for(auto& set : m_editing)
    (menuGroup ? set.menuMappings : set.gameMappings).erase(input);
  const auto action = m_controls->getCurrentAction();
  auto& map = selectedGroupMap();
  // The action keeps only the new input in this group. For example, rebinding Jump to J first
  // drops Jump's old input; J has already been taken from whatever it served in the same group of
  // every set.
  eraseBindings(map, action);
  map.emplace(input, action);
  m_mode = Mode::Display;
}

// The options Yes, No and Return map to Apply, Exit without applying, and back to editing.
void ControlsMenuState::handleConfirmInput(MenuWorld& world)
{
  const auto choice = chooseOption(world, *m_confirmApply);
  if(!choice.has_value())
    return;
  switch(*choice)
  {
  case 0:
    m_mode = Mode::Apply;
    break;
  case 1:
    m_mode = Mode::Exit;
    break;
  case 2:
    m_mode = Mode::Display;
    break;
  default:
    BOOST_THROW_EXCEPTION(std::domain_error{"invalid selection"});
  }
}

// The options OK and Discard changes map to back to editing, and Exit without applying.
void ControlsMenuState::handleErrorInput(MenuWorld& world)
{
  const auto choice = chooseOption(world, *m_error);
  if(!choice.has_value())
    return;
  switch(*choice)
  {
  case 0:
    m_mode = Mode::Display;
    break;
  case 1:
    m_mode = Mode::Exit;
    break;
  default:
    BOOST_THROW_EXCEPTION(std::domain_error{"invalid selection"});
  }
}

// Cached per UI width: when the width is unchanged it returns at once, so constructUi's call on
// every pass rebuilds only after a resize. m_wrappedFor starts at 0, so the first nonzero width
// always builds.
void ControlsMenuState::wrapTexts(int32_t uiWidth)
{
  if(uiWidth == m_wrappedFor)
    return;
  m_wrappedFor = uiWidth;

  // Help lines are broken to the width fitWidth gives for the UI with no upper limit of their own.
  const auto width = ui::widgets::fitWidth(uiWidth, std::numeric_limits<int32_t>::max());
  std::vector<std::string> lines;
  for(const auto& text : m_helpTexts)
    for(auto& line : ui::breakLines(text, width))
      lines.emplace_back(std::move(line));
  m_help->setExtents(1, lines.size());
  for(std::size_t i = 0; i < lines.size(); ++i)
    m_help->set(0, i, std::make_shared<ui::widgets::Label>(lines[i], ui::widgets::Label::Alignment::Left));

  // Rebuilding the error box resets its selection, so the old index is restored by stepping
  // forward from the first entry that many times.
  const auto selected = m_error->getSelected();
  // The frame takes DialogFrameSide on each side, so the text gets the fitted box width less 32.
  // Where fitWidth allows the full 532 pixels, the text gets 500.
  m_error = makeErrorBox(ui::widgets::fitWidth(uiWidth, ErrorMessageWidth + 2 * DialogFrameSide) - 2 * DialogFrameSide);
  for(std::size_t i = 0; i < selected; ++i)
    m_error->nextEntry();
}

void ControlsMenuState::placeLayout(const glm::ivec2& viewport, std::chrono::steady_clock::time_point now)
{
  const auto width = ui::widgets::fitWidth(viewport.x, std::numeric_limits<int32_t>::max());
  const auto height = viewport.y - 2 * ui::widgets::ScreenMargin;

  // Starts from the whole help and unlimited height for the bindings, to measure what both need at
  // full size.
  m_help->setRowWindow(0, std::numeric_limits<std::size_t>::max());
  for(std::size_t row = 0; row < m_help->getExtents().second; ++row)
    m_help->get(0, row)->fitToContent();
  m_help->fitToContent();
  m_controls->setRoom({width, std::numeric_limits<int32_t>::max()});
  m_controls->fitToContent();

  // The help only gives way when the bindings, the gap and the whole help together are taller than
  // the UI less its margins.
  if(m_controls->getSize().y + HelpLineSeparation + m_help->getSize().y > height)
  {
    // the help gives way as far as the bindings need, one line shown at least
    const auto lines = m_help->getExtents().second;
    const auto steps = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()) / HelpScrollInterval;
    for(auto shown = lines; shown >= 1; --shown)
    {
      m_help->setRowWindow(gsl_lite::narrow_cast<std::size_t>(steps) % (lines - shown + 1), shown);
      m_help->recalculateTotalSize();
      m_controls->setRoom({width, height - HelpLineSeparation - m_help->getSize().y});
      m_controls->fitToContent();
      if(m_controls->getShownRows() >= FewestBindingRows)
        break;
    }
  }

  m_layout->fitToContent();
  const auto size = m_layout->getSize();
  // The title reaches LayoutTitleAbove above the anchor, so the layout is placed that far below
  // the fitted top and centred horizontally.
  const auto fit = ui::widgets::fitVertically(viewport.y, size.y, 0, LayoutBottomGap);
  m_layout->setPosition({(viewport.x - size.x) / 2, fit.top + LayoutTitleAbove});
}

void ControlsMenuState::constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& /*display*/)
{
  const WorldFont font{world.getQxFont()};
  const auto viewport = ui.getSize();
  // The order matters: wrapTexts may replace m_error and m_help's lines before placeLayout
  // measures them.
  wrapTexts(viewport.x);
  placeLayout(viewport, world.now());

  std::shared_ptr<ui::widgets::SelectionBox> dialog;
  switch(m_mode)
  {
  case Mode::Display:
  case Mode::ChangeKey:
    break;
  case Mode::ConfirmApply:
    dialog = m_confirmApply;
    break;
  case Mode::Error:
    dialog = m_error;
    break;
  // Nothing is drawn once the state is leaving; tick has already handed back the previous state.
  case Mode::Apply:
  case Mode::Exit:
    return;
  }
  m_layout->draw(ui, font);
  if(dialog != nullptr)
  {
    const auto dialogSize = dialog->getSize();
    // DialogFrameAbove is added to the height so the frame above the anchor falls inside the
    // fitted area; the dialog is centred horizontally.
    const auto fit = ui::widgets::fitVertically(viewport.y, dialogSize.y + DialogFrameAbove, 0, DialogBottomGap);
    dialog->setPosition({(viewport.x - dialogSize.x) / 2, fit.top + DialogFrameAbove});
    dialog->draw(ui, font);
  }
}
} // namespace menu
