/*
 * Builds the settings screen through a PageBuilder whose rows read and write the engine
 * configuration through accessor functions, and routes each tick's input to the current page's
 * list, the tab box and the selected row's value selector. The help boxes are kept per page in the
 * same order as the rows, so a row's index also finds its help box. constructUi lays everything
 * out on each draw: it rewraps help boxes to the viewport, caps every list to the height left
 * over, and steps the UI scale row's hint to shorter forms while the pages are too wide. The
 * hint's form is a shared counter read by that row's text function and written by constructUi.
 */
#include "settingsmenustate.h"

#include "core/i18n.h"
#include "engine/engineconfig.h"
#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "hid/inputstate.h"
#include "menuworld.h"
#include "ui/qxfont.h"
#include "ui/ui.h"
#include "ui/widgets/checklistbox.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/screenfit.h"
#include "ui/widgets/tabbox.h"
#include "ui/widgets/textbox.h"
#include "ui/widgets/valueselector.h"
#include "worldfont.h"

#include <algorithm>
#include <array>
#include <boost/format.hpp>
#include <boost/throw_exception.hpp>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ios>
#include <stdexcept>
#include <string>
#include <utility>

namespace menu
{
namespace
{
using engine::EngineConfig;

// Also the starting m_helpWidth, so constructUi rewraps the help boxes only when fitWidth gives
// another width.
constexpr int32_t HelpBoxWidth = 500;
// The screen's block, from the help box's frame to the tab frame: the help frame's top lies this far plus the help
// box's height above the tab box's anchor, the tab frame's bottom this far below its list, and where there is room
// the frame's bottom this far above the UI's bottom.
constexpr int32_t HelpTopAboveTabs = 29;
constexpr int32_t TabFrameBelowList = 43;
constexpr int32_t PreferredBottomGap = 63;

// AtOnce calls the target's applySettings after each change; WhenNextNeeded only writes the
// configuration and calls nothing.
enum class Push : uint8_t
{
  AtOnce,
  WhenNextNeeded,
};

// A plain function pointer returning a reference into the configuration: captureless lambdas
// convert to it, and one accessor serves both reading and writing a member.
template<typename T>
using Field = T& (*)(EngineConfig&);

// The lighting modes and FXAA presets by the names the rows show, under their translation contexts.
constexpr std::array<std::pair<int32_t, core::ContextText>, 3> LightingModeNames{{
  {1, core::NC_("lighting", "Partially")},
  {2, core::NC_("lighting", "Mostly")},
  {3, core::NC_("lighting", "Full")},
}};
// Compares the names' keys, in order, with RenderSettings::LightingModes, so a mode added there
// without a name here fails to compile.
static_assert(std::ranges::equal(
  LightingModeNames, render::RenderSettings::LightingModes, {}, [](const auto& named) { return named.first; }));
// Not checked against a table: the FXAA row lists the same four keys itself.
constexpr std::array<std::pair<uint8_t, core::ContextText>, 4> FxaaPresetNames{{
  {10, core::NC_("FXAA", "Low")},
  {15, core::NC_("FXAA", "Medium")},
  {29, core::NC_("FXAA", "High")},
  {39, core::NC_("FXAA", "Extreme")},
}};

std::string formatNumber(const char* format, int value)
{
  return core::translateFormat(format, value);
}

std::string formatSigned(const char* format, int value)
{
  // std::showpos gives every value a sign, e.g. 5 shows as "+5" and 0 as "+0".
  return core::translateFormat(format, boost::io::group(std::showpos, value));
}

// ngettext picks the singular or plural form for the value, e.g. 1 the "Minute" form and 5 the
// "Minutes" form; %1% is then filled with the number.
std::string formatCount(const core::PluralText& text, int value)
{
  boost::format formatter{core::ngettext(text, static_cast<unsigned long>(value))};
  formatter % value;
  return formatter.str();
}

// Linear search returning the first pair with the key, or nullptr when there is none.
template<typename Key, std::size_t N>
const core::ContextText* findName(const std::array<std::pair<Key, core::ContextText>, N>& names, Key key)
{
  for(const auto& [value, name] : names)
    if(value == key)
      return &name;
  return nullptr;
}

// Takes a const reference to match the selector's text signature; a mode missing from the table
// throws std::domain_error.
std::string lightingModeText(const int32_t& mode)
{
  const auto* name = findName(LightingModeNames, mode);
  if(name == nullptr)
    BOOST_THROW_EXCEPTION(std::domain_error{"invalid lighting mode"});
  return core::translateFormat("\x1fl %1% \x1fm Dynamic Lighting", core::pgettext(*name));
}

// A preset missing from the table throws std::out_of_range.
std::string fxaaPresetText(const uint8_t& preset)
{
  const auto* name = findName(FxaaPresetNames, preset);
  if(name == nullptr)
    BOOST_THROW_EXCEPTION(std::out_of_range{"invalid fxaa preset"});
  return core::translateFormat("FXAA \x1fl %1% \x1fm", core::pgettext(*name));
}

// The forms of the UI scale row's text where the window is too small for its value, the longest first: the first
// whose page fits into the UI is shown.
constexpr std::array<const char*, 2> UiScaleHints{
  core::N_("\x1fl %1%x \x1fm UI Scale: %2%x fits this window"),
  core::N_("\x1fl %1%x \x1fm UI Scale: %2%x"),
};

// The UI scale row's text: the value, and where the window is too small for it, the largest scale that fits, which
// the UI is drawn at, in the words of the hint's form.
std::string uiScaleText(uint8_t value, const std::function<glm::ivec2()>& displaySize, std::size_t hint)
{
  // With no display size function the row shows only its value.
  if(displaySize)
  {
    // Example: value 3 with a largest fitting scale of 2 and hint 0 fills the first form with 3
    // and 2; a hint past the last form is clamped to the last.
    if(const auto fits = ui::fittingScale(displaySize(), value); fits < value)
      return core::translateFormat(
        UiScaleHints.at(std::min(hint, UiScaleHints.size() - 1)), static_cast<int>(value), static_cast<int>(fits));
  }
  return formatNumber(core::N_("\x1fl %1%x \x1fm UI Scale"), value);
}

// The values a row offers, from the table that also gives its key's range in the configuration.
template<typename T, std::size_t N>
std::vector<T> offered(const std::array<T, N>& values)
{
  // Copies the whole table; the row offers exactly the values its key may take.
  return {values.begin(), values.end()};
}

// 1, 2, 4, ... up to the driver's maximum rounded to the nearest integer; empty below 1.
std::vector<uint32_t> anisotropyLevels(float driverMaximum)
{
  // Rounded first, so 15.6 gives 16 and 0.4 gives 0; narrow throws where the rounded value does
  // not fit uint32_t.
  const auto maximum = gsl_lite::narrow<uint32_t>(std::lround(driverMaximum));
  std::vector<uint32_t> levels;
  // The 64-bit counter cannot wrap while doubling past a 32-bit maximum. Example: maximum 12 gives
  // 1, 2, 4, 8.
  for(uint64_t level = 1; level <= maximum; level *= 2)
    levels.emplace_back(static_cast<uint32_t>(level));
  return levels;
}
} // namespace

// Adds pages and their rows, each row with its help box.
class SettingsMenuState::PageBuilder
{
public:
  // Keeps a pointer to the screen and writes its list and help vectors; it lives only inside the
  // screen's constructor.
  PageBuilder(SettingsMenuState& screen, SettingsTarget target) : m_screen{&screen}, m_target{std::move(target)}
  {
    // Toggles and handlers call applySettings without checking it, so it must be set.
    gsl_Expects(m_target.applySettings);
  }

  // Every row goes into the last page added, so page must be called before the first row; each
  // page gets an empty help list that fills in step with its rows.
  void page(const char* title)
  {
    auto list = std::make_shared<ui::widgets::CheckListBox>();
    m_screen->m_listBoxes.emplace_back(list);
    m_screen->m_tabBox->addTab(gsl_lite::make_shared<ui::widgets::Tab>(core::gettext(title)), list);
    m_screen->m_descriptions.emplace_back();
  }

  // A row with only a check mark; its text is translated when the row is made.
  void label(const char* text, const char* help, Field<bool> flag, Push push)
  {
    currentList().addEntry(core::gettext(text), getter(flag), toggle(flag, push));
    addHelp(help);
  }

  // The check mark's changes are always pushed; push tells whether value changes are. Returns the row's selector.
  template<typename T>
  std::shared_ptr<ui::widgets::ValueSelector<T>> selector(const char* help,
    Field<bool> flag,
    Field<T> field,
    std::vector<T> values,
    std::function<std::string(const T&)> text,
    Push push)
  {
    // The config pointer and apply are captured by value, so the handler still works after the
    // builder is gone.
    auto handler = [config = m_target.config, apply = m_target.applySettings, field, push](const T& value)
    {
      field(*config) = value;
      if(push == Push::AtOnce)
        apply();
    };
    const auto selector
      = std::make_shared<ui::widgets::ValueSelector<T>>(std::move(text), std::move(handler), std::move(values));
    // The check mark always pushes; only value changes follow push.
    currentList().addEntry(
      gsl_lite::not_null<std::shared_ptr<ui::widgets::Widget>>{selector}, getter(flag), toggle(flag, Push::AtOnce));
    selector->select(field(*m_target.config));
    addHelp(help);
    // Returned so the constructor can keep the UI scale row for later text refreshes.
    return selector;
  }

  [[nodiscard]] const SettingsTarget& target() const noexcept
  {
    return m_target;
  }

private:
  // The list of the page added last.
  [[nodiscard]] ui::widgets::CheckListBox& currentList() const
  {
    return *m_screen->m_listBoxes.back();
  }

  void addHelp(const char* help)
  {
    // The help box is made at HelpBoxWidth and appended to the last page's help list, at the same
    // index as its row.
    m_screen->m_descriptions.back().emplace_back(
      std::make_shared<ui::widgets::TextBox>(core::gettext(help), HelpBoxWidth));
  }

  [[nodiscard]] std::function<bool()> getter(Field<bool> flag) const
  {
    // Reads the configuration on each call, so the check mark follows the stored flag.
    return [config = m_target.config, flag]() { return flag(*config); };
  }

  [[nodiscard]] std::function<void()> toggle(Field<bool> flag, Push push) const
  {
    return [config = m_target.config, apply = m_target.applySettings, flag, push]()
    {
      // Flips the flag in place through the accessor's reference.
      auto& value = flag(*config);
      value = !value;
      if(push == Push::AtOnce)
        apply();
    };
  }

  SettingsMenuState* m_screen;
  SettingsTarget m_target;
};

// The tab box is created before the builder adds pages to it.
SettingsMenuState::SettingsMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> previous, SettingsTarget target)
    : SelectedMenuState{std::move(ringTransform)},
      m_previous{std::move(previous)}, m_tabBox{std::make_unique<ui::widgets::TabBox>()}, m_helpWidth{HelpBoxWidth}
{
  PageBuilder rows{*this, std::move(target)};
  constexpr auto AtOnce = Push::AtOnce;
  constexpr auto Later = Push::WhenNextNeeded;
  // Adapts any selector type to formatNumber by converting the value to int.
  const auto number = [](const char* format)
  {
    return [format](const auto& v) { return formatNumber(format, static_cast<int>(v)); };
  };

  rows.page(core::N_("Effects"));
  // Shown one-based: stored version 0 shows as 1.
  rows.selector<uint8_t>(
    core::N_("Enables an old TV effect. You can choose between two different effect versions."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.crtActive; },
    [](EngineConfig& c) -> uint8_t& { return c.renderSettings.crtVersion; },
    offered(render::RenderSettings::CrtVersions),
    [](const uint8_t& v) { return formatNumber(core::N_("CRT Version \x1fl %1% \x1fm"), v + 1); },
    AtOnce);
  rows.label(core::N_("Depth-of-Field"),
    core::N_("Slightly blurs objects that are out of focus. The focus point is the center of the screen.\n\n"
             "PERFORMANCE: May have slight performance effects on lower-end graphics cards."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.dof; },
    AtOnce);
  rows.label(core::N_("Lens Distortion"),
    core::N_("Adds a slight distortion of the graphics to simulate cameras like, for example, a Go Pro."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.lensDistortion; },
    AtOnce);
  rows.label(core::N_("Film Grain"),
    core::N_("Adds a slight noise effect to simulate analog film."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.filmGrain; },
    AtOnce);
  rows.label(core::N_("Velvia"),
    core::N_("Adds a 'Fujifilm Velvia' effect to enhance colour saturation."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.velvia; },
    AtOnce);
  rows.label(core::N_("Bloom"),
    core::N_("Bright areas on screen will add a glow to surrounding areas, simulating real-world cameras."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.bloom; },
    AtOnce);
  rows.label(core::N_("Edge Outlines"),
    core::N_("Adds Borderland-like black lines to edges."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.edges; },
    AtOnce);
  rows.label(core::N_("Muzzle Flash Lighting"),
    core::N_("Firing your weapons will cast light on your environment."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.muzzleFlashLight; },
    AtOnce);
  // Signed values: brightness and contrast show "+" for positive values.
  rows.selector<int8_t>(
    core::N_("Configure your preferred overall brightness of the game."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.brightnessEnabled; },
    [](EngineConfig& c) -> int8_t& { return c.renderSettings.brightness; },
    offered(render::RenderSettings::Adjustments),
    [](const int8_t& v) { return formatSigned(core::N_("Brightness \x1fl %1% \x1fm"), v); },
    AtOnce);
  rows.selector<int8_t>(
    core::N_("Configure your preferred overall contrast of the game."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.contrastEnabled; },
    [](EngineConfig& c) -> int8_t& { return c.renderSettings.contrast; },
    offered(render::RenderSettings::Adjustments),
    [](const int8_t& v) { return formatSigned(core::N_("Contrast \x1fl %1% \x1fm"), v); },
    AtOnce);
  rows.selector<int32_t>(
    core::N_("Changes the lighting of the level between the static lighting baked into the level data, or dynamic "
             "lighting calculated only from the light sources placed in the levels."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.lightingModeActive; },
    [](EngineConfig& c) -> int32_t& { return c.renderSettings.lightingMode; },
    offered(render::RenderSettings::LightingModes),
    lightingModeText,
    AtOnce);

  rows.page(core::N_("Quality"));
  rows.label(core::N_("Bilinear Filtering"),
    core::N_("Change between pixelated textures and washed out textures."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.bilinearFiltering; },
    AtOnce);
  // Without a driver maximum there is no anisotropy row at all.
  if(const auto& maximum = rows.target().maxAnisotropy; maximum.has_value())
  {
    // A driver maximum below 1 offers no level, and a selector cannot show an empty list: the row is left out.
    if(auto levels = anisotropyLevels(*maximum); !levels.empty())
      rows.selector<uint32_t>(
        core::N_("Improves texture rendering of slanted geometry."),
        [](EngineConfig& c) -> bool& { return c.renderSettings.anisotropyActive; },
        [](EngineConfig& c) -> uint32_t& { return c.renderSettings.anisotropyLevel; },
        std::move(levels),
        number(core::N_("\x1fl %1%x \x1fm Anisotropic Filtering")),
        AtOnce);
  }
  rows.label(core::N_("Denoise Water Surface"),
    core::N_("Reduces the choppiness of the water surface."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.waterDenoise; },
    AtOnce);
  rows.label(core::N_("HBAO"),
    core::N_("Adds shadows to crevices.\n\nPERFORMANCE: Has a mild effect on performance. Disable if you experience "
             "constant low framerates."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.hbao; },
    AtOnce);
  // The inline keys must each be found by fxaaPresetText, or making the row's text throws.
  rows.selector<uint8_t>(
    core::N_("Smoothes out rendering edges.\n\nPERFORMANCE: Has a mild effect on performance. Disable if you "
             "experience constant low framerates."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.fxaaActive; },
    [](EngineConfig& c) -> uint8_t& { return c.renderSettings.fxaaPreset; },
    {10, 15, 29, 39},
    fxaaPresetText,
    AtOnce);
  rows.label(core::N_("High Quality Shadows"),
    core::N_("Switch between high and low resolution shadow maps.\n\nPERFORMANCE: Has a mild effect on performance. "
             "Disable if you experience constant low framerates."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.highQualityShadows; },
    AtOnce);
  rows.selector<uint8_t>(
    core::N_("Reduces render scale to lower resolutions.\n\nPERFORMANCE: Can greatly improve performance."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.renderResolutionDivisorActive; },
    [](EngineConfig& c) -> uint8_t& { return c.renderSettings.renderResolutionDivisor; },
    offered(render::RenderSettings::RenderResolutionDivisors),
    number(core::N_("\x1fl 1/%1% \x1fm Render Scale")),
    AtOnce);
  // Set before the UI scale row, whose text function copies m_displaySize and the shared hint when
  // it is made.
  m_displaySize = rows.target().displaySize;
  // Kept so constructUi can refresh this row's text when the window or hint changes.
  m_uiScaleSelector = rows.selector<uint8_t>(
    core::N_("Scales the UI text."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.uiScaleActive; },
    [](EngineConfig& c) -> uint8_t& { return c.renderSettings.uiScaleMultiplier; },
    offered(render::RenderSettings::UiScaleMultipliers),
    [displaySize = m_displaySize, hint = m_uiScaleHint](const uint8_t& v)
    { return uiScaleText(v, displaySize, *hint); },
    AtOnce);
  rows.label(core::N_("Smoother Animations"),
    core::N_("Smoothes out some choppy model animations."),
    [](EngineConfig& c) -> bool& { return c.animSmoothing; },
    AtOnce);

  rows.page(core::N_("Other"));
  rows.label(core::N_("Fullscreen"),
    core::N_("Enables windowed fullscreen."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.fullscreen; },
    AtOnce);
  rows.selector<uint8_t>(
    core::N_("Adds small dust particles to all levels.\n\nPERFORMANCE: Has a big effect on performance. Disable if you "
             "experience low framerates in large, open areas."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.dustActive; },
    [](EngineConfig& c) -> uint8_t& { return c.renderSettings.dustDensity; },
    offered(render::RenderSettings::DustDensities),
    [](const uint8_t& v) { return formatNumber(core::N_("\x1fl %1% \x1fm Percent Dust Particles"), 100 / v); },
    AtOnce);
  rows.label(core::N_("More Lights"),
    core::N_("Makes lighting changes between areas of levels smoother.\n\nThis adds lights of neighbouring areas to "
             "the lighting calculation. Disable if the game becomes too bright for you."),
    [](EngineConfig& c) -> bool& { return c.renderSettings.moreLights; },
    AtOnce);
  // From here on most rows store their change without calling applySettings.
  rows.label(core::N_("Ghost"),
    core::N_("Enables recording and playback of your local ghost."),
    [](EngineConfig& c) -> bool& { return c.displaySettings.ghost; },
    Later);
  // Without valid coop settings the row is skipped and the later rows on this page move up by one.
  if(rows.target().coopSettingsValid)
    rows.label(core::N_("Show Players' Names"),
      core::N_("Shows other player names when enabled."),
      [](EngineConfig& c) -> bool& { return c.displaySettings.showCoopNames; },
      Later);
  rows.label(core::N_("Restore Health on Level Start"),
    core::N_("Enable to restore your health on each level start. When disabled, your health won't get filled up "
             "after each level."),
    [](EngineConfig& c) -> bool& { return c.restoreHealth; },
    Later);
  rows.label(core::N_("Low Health: Pulse Health Bar"),
    core::N_("Enable to make the health bar pulse on low health. The lower your health, the faster it will pulse."),
    [](EngineConfig& c) -> bool& { return c.pulseLowHealthHealthBar; },
    Later);
  rows.label(core::N_("Low Health: Reduce Color"),
    core::N_("Enable to make the screen go black and white the lower your health is. This effect will only start to "
             "take effect on very low health."),
    [](EngineConfig& c) -> bool& { return c.lowHealthMonochrome; },
    Later);
  rows.label(core::N_("Water Bed Bubbles"),
    core::N_("Adds small bubbles to all water."),
    [](EngineConfig& c) -> bool& { return c.waterBedBubbles; },
    Later);
  rows.label(core::N_("Butt Bubbles"),
    core::N_("Give Vesk a bubbly personality."),
    [](EngineConfig& c) -> bool& { return c.buttBubbles; },
    Later);
  rows.selector<uint8_t>(
    core::N_("Adds a regular save reminder to the top of the screen."),
    [](EngineConfig& c) -> bool& { return c.saveReminderEnabled; },
    [](EngineConfig& c) -> uint8_t& { return c.saveReminderMinutes; },
    offered(EngineConfig::SaveReminderMinuteSteps),
    [](const uint8_t& v)
    {
      // The count picks the singular or plural form, e.g. 1 the "Minute" form.
      return formatCount(
        core::NP_("Save Reminder after \x1fl %1% \x1fm Minute", "Save Reminder after \x1fl %1% \x1fm Minutes"), v);
    },
    Later);
  rows.label(core::N_("Select First Free or Oldest Slot"),
    core::N_("When saving manually, automatically select the first free slot. If no more free slots are available, it "
             "will select the oldest save to be overwritten."),
    [](EngineConfig& c) -> bool& { return c.selectFirstFreeOrOldestSlot; },
    Later);
  rows.selector<uint8_t>(
    core::N_("When manually overwriting a save slot, you will need to confirm 'Yes' for some time to avoid accidental "
             "overwrites."),
    [](EngineConfig& c) -> bool& { return c.delaySaveEnabled; },
    [](EngineConfig& c) -> uint8_t& { return c.delaySaveDurationSeconds; },
    offered(EngineConfig::DelaySaveSecondSteps),
    [](const uint8_t& v)
    {
      return formatCount(
        core::NP_("Delay Overwrite for \x1fl %1% \x1fm Second", "Delay Overwrite for \x1fl %1% \x1fm Seconds"), v);
    },
    Later);
  rows.selector<uint8_t>(
    core::N_("When using Medi Packs, this setting prevents you from using them if you're practically wasting them."),
    [](EngineConfig& c) -> bool& { return c.mediPackPreservationEnabled; },
    [](EngineConfig& c) -> uint8_t& { return c.mediPackPreservation; },
    offered(EngineConfig::MediPackPreservationSteps),
    number(core::N_("Preserve \x1fl %1% \x1fm Percent of Medi Packs")),
    Later);

  // Each help box is fitted to its text and then widened back to HelpBoxWidth, so every box has
  // the same width and its own height.
  for(const auto& page : m_descriptions)
    for(const auto& help : page)
    {
      help->fitToContent();
      help->setSize({HelpBoxWidth, help->getSize().y});
    }
}

SettingsMenuState::~SettingsMenuState() = default;

std::size_t SettingsMenuState::getCurrentPage() const noexcept
{
  return m_tabBox->getActiveTab();
}

// Both indices go through at, which throws std::out_of_range.
const ui::widgets::TextBox& SettingsMenuState::getHelpBox(std::size_t page, std::size_t row) const
{
  return *m_descriptions.at(page).at(row);
}

std::unique_ptr<MenuState> SettingsMenuState::tick(MenuWorld& world, MenuDisplay& /*display*/)
{
  // Every page's list is updated, but only the current page's list as the active one.
  const auto currentPage = m_tabBox->getActiveTab();
  for(std::size_t page = 0; page < m_listBoxes.size(); ++page)
    m_listBoxes[page]->update(page == currentPage);
  m_tabBox->update(true);

  const auto& input = world.getInputHandler();
  auto& list = *m_listBoxes.at(currentPage);

  // Reacting only when the axis changes moves one row per push, not one per tick while held.
  const auto& vertical = input.getInputState().menuZMovement;
  if(vertical.current != vertical.previous)
  {
    switch(vertical.current)
    {
    // prevEntry returns false at the first row; the selection then wraps to the last, e.g. from
    // row 0 of five to row 4.
    case hid::AxisMovement::Positive:
      if(!list.prevEntry())
        list.setSelected(list.getEntryCount() - 1);
      // Returning null stays in this state and skips the other input for this tick.
      return nullptr;
    case hid::AxisMovement::Negative:
      // At the last row nextEntry fails and the selection wraps to row 0.
      if(!list.nextEntry())
        list.setSelected(0);
      return nullptr;
    case hid::AxisMovement::Null:
      break;
    }
  }

  // One action per tick: page switching is checked before the check mark, Return and value
  // changes.
  if(input.hasDebouncedAction(hid::Action::PrevScreen))
  {
    m_tabBox->prevTab();
    return nullptr;
  }
  if(input.hasDebouncedAction(hid::Action::NextScreen))
  {
    m_tabBox->nextTab();
    return nullptr;
  }
  if(input.hasDebouncedAction(hid::Action::PrimaryInteraction))
  {
    const auto& entry = list.getSelectedEntry();
    // The check mark is reset from the getter after the toggle, so it always shows what the
    // configuration now holds.
    entry.toggle();
    entry.checkbox->setChecked(entry.getter());
    return nullptr;
  }
  // Leaves the screen; m_previous is null afterwards.
  if(input.hasDebouncedAction(hid::Action::Return))
    return std::move(m_previous);

  // Only a row whose content is a value selector reacts to left and right; other row contents fail
  // the cast and give null.
  if(auto* selector = dynamic_cast<ui::widgets::ValueSelectorBase*>(list.getSelectedEntry().checkbox->getContent().get().get());
     selector != nullptr)
  {
    if(input.hasDebouncedAction(hid::Action::MenuLeft))
      selector->selectPrevious();
    else if(input.hasDebouncedAction(hid::Action::MenuRight))
      selector->selectNext();
  }
  return nullptr;
}

void SettingsMenuState::constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& /*display*/)
{
  const WorldFont font{world.getQxFont()};
  const auto viewport = ui.getSize();
  const auto page = m_tabBox->getActiveTab();

  // the window may have changed its size since the UI scale row's text was made: the hint starts again from its
  // longest form
  if(m_displaySize)
  {
    // The hint goes back to its longest form whenever the window size or UI width has changed, so
    // a larger window can show the long form again.
    if(const auto display = m_displaySize(); m_uiScaleTextDisplay != display || m_uiScaleTextWidth != viewport.x)
    {
      *m_uiScaleHint = 0;
      m_uiScaleSelector->refreshText();
      m_uiScaleTextDisplay = display;
      m_uiScaleTextWidth = viewport.x;
    }
  }

  // help boxes narrower than the viewport; the page's tallest one decides the room left for the rows
  if(const auto helpWidth = ui::widgets::fitWidth(viewport.x, HelpBoxWidth); helpWidth != m_helpWidth)
  {
    for(const auto& pageHelp : m_descriptions)
      for(const auto& help : pageHelp)
        help->wrapTo(helpWidth);
    m_helpWidth = helpWidth;
  }
  // Only the current page's help boxes count: its tallest one sets the room taken above the tabs.
  int32_t helpHeight = 0;
  for(const auto& help : m_descriptions.at(page))
    helpHeight = std::max(helpHeight, help->getSize().y);

  // The limit is lifted before fitting so each list measures its whole content; the tallest page
  // sets one height for all pages.
  int32_t listHeight = 0;
  for(const auto& list : m_listBoxes)
  {
    list->setMaxHeight(ui::widgets::ListBox::NoHeightLimit);
    list->fitToContent();
    listHeight = std::max(listHeight, list->getSize().y);
  }
  // The height reserved above the lists is the help box plus both gaps; fit gives the block's top
  // and the lists' height limit.
  const auto fit = ui::widgets::fitVertically(
    viewport.y, helpHeight + HelpTopAboveTabs + TabFrameBelowList, listHeight, PreferredBottomGap);
  // Every list gets the same limit, so switching pages keeps the layout.
  for(const auto& list : m_listBoxes)
    list->setMaxHeight(fit.listHeight);

  // a UI scale hint that makes the pages wider than the UI takes a shorter form
  m_tabBox->fitToContent();
  // Bounded by the number of hint forms, so the loop stops at the shortest form even if the pages
  // are still too wide.
  while(m_tabBox->getSize().x + ui::widgets::TabBox::FrameGrowth.x > viewport.x - 2 * ui::widgets::ScreenMargin
        && *m_uiScaleHint + 1 < UiScaleHints.size())
  {
    ++*m_uiScaleHint;
    m_uiScaleSelector->refreshText();
    m_tabBox->fitToContent();
  }
  const auto tabSize = m_tabBox->getSize();
  // Centred horizontally; placed below the help box and its gap from the block's top.
  m_tabBox->setPosition({(viewport.x - tabSize.x) / 2, fit.top + helpHeight + HelpTopAboveTabs});
  m_tabBox->draw(ui, font);

  // The selected row's index in the current list picks its help box, since help boxes were added
  // in step with the rows.
  auto& help = *m_descriptions.at(page).at(m_listBoxes.at(page)->getSelected());
  // Centred at the wrapped width and set above the current list's top by its own height plus a
  // fixed gap.
  help.setPosition({(viewport.x - m_helpWidth) / 2, m_listBoxes[page]->getPosition().y - help.getSize().y - 48});
  help.draw(ui, font);
}
} // namespace menu
