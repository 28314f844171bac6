// The settings screen: its pages and conditional rows, each row's field and push, the selector texts and lists,
// stored values outside a list, navigation, the texts in the run's language, and opening it from the sunglasses.
#include "engine/engineconfig.h"
#include "menu/idleringmenustate.h"
#include "menu/menuringtransform.h"
#include "menu/settingsmenustate.h"
#include "menutestworld.h"
#include "support/scopedlanguage.h"
#include "ui/text.h"
#include "ui/widgets/checklistbox.h"
#include "ui/widgets/textbox.h"
#include "ui/widgets/valueselector.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace
{
using engine::EngineConfig;
using hid::Action;
using menu::SettingsMenuState;
using menutest::TestWorld;

// Indices of the screen's three pages, as getPages() and getCurrentPage() count them. The row
// numbers in the tables below count from 0 within each page.
constexpr std::size_t Effects = 0;
constexpr std::size_t Quality = 1;
constexpr std::size_t Other = 2;

// Builds settings screens over one shared config and counts each call of the push callback, so a
// test can read the config's fields and the number of pushes right after a press.
class SettingsScreen : public testing::Test
{
protected:
  // The defaults give the layout with every conditional row: an anisotropy maximum of 16 and
  // coopValid true. The idle ring state becomes the screen's previous state. Its raw pointer is
  // kept before ownership moves into the screen, so a test can compare it with what Return hands
  // back. A test that needs a window size sets displaySize before calling open.
  std::unique_ptr<SettingsMenuState> open(std::optional<float> maxAnisotropy = 16.0f, bool coopValid = true)
  {
    auto previous = std::make_unique<menu::IdleRingMenuState>(transform, false);
    previousState = previous.get();
    return std::make_unique<SettingsMenuState>(transform, std::move(previous),
      menu::SettingsTarget{gsl_lite::not_null<std::shared_ptr<EngineConfig>>{config}, [this]() { ++pushes; },
        maxAnisotropy, coopValid, displaySize});
  }

  // One tick with the actions held; a tick without input follows, so that the next press counts again.
  std::unique_ptr<menu::MenuState> press(SettingsMenuState& screen, std::vector<Action> held)
  {
    // The first tick sees the actions held, and its returned state is what the caller gets. The
    // second tick, with nothing held, releases them so that a repeat press counts again instead of
    // being read as still held. The second tick's result is dropped, so a transition on that tick
    // would go unseen.
    world.input.apply({std::move(held), {}});
    auto next = screen.tick(world, *display);
    world.input.apply({});
    std::ignore = screen.tick(world, *display);
    return next;
  }

  // Pages change only through NextScreen and PrevScreen presses, one page per press. The row is
  // then set directly on the page's list, with no press and so with no push and no field change.
  void selectRow(SettingsMenuState& screen, std::size_t page, std::size_t row)
  {
    while(screen.getCurrentPage() < page)
      press(screen, {Action::NextScreen});
    while(screen.getCurrentPage() > page)
      press(screen, {Action::PrevScreen});
    screen.getPages()[page]->setSelected(row);
  }

  // The text the row shows beside its check mark.
  static std::vector<ui::Glyph> shown(const SettingsMenuState& screen, std::size_t page, std::size_t row)
  {
    // The entry is reached only through the list's selection, so the row is selected briefly and
    // the old selection is put back. This leaves the screen as the caller had it.
    auto& list = *screen.getPages().at(page);
    const auto selected = list.getSelected();
    list.setSelected(row);
    const auto& content = *list.getSelectedEntry().checkbox->getContent();
    list.setSelected(selected);
    // A row's content is expected to be a plain label or a value selector over one of four integer
    // types. Anything else records a failure and yields no glyphs, which then also fails the
    // caller's comparison.
    if(const auto* label = dynamic_cast<const ui::widgets::Label*>(&content))
      return label->getText().getGlyphs();
    if(const auto* s = dynamic_cast<const ui::widgets::ValueSelector<uint8_t>*>(&content))
      return s->getLabel().getText().getGlyphs();
    if(const auto* s = dynamic_cast<const ui::widgets::ValueSelector<int8_t>*>(&content))
      return s->getLabel().getText().getGlyphs();
    if(const auto* s = dynamic_cast<const ui::widgets::ValueSelector<int32_t>*>(&content))
      return s->getLabel().getText().getGlyphs();
    if(const auto* s = dynamic_cast<const ui::widgets::ValueSelector<uint32_t>*>(&content))
      return s->getLabel().getText().getGlyphs();
    ADD_FAILURE() << "row " << page << "/" << row << " shows no text";
    return {};
  }

  // Input is applied to this world, and each tick of a screen reads it.
  TestWorld world;
  // The display each tick receives. The screens under test are driven directly, not through it.
  std::unique_ptr<menu::MenuDisplay> display = std::make_unique<menu::MenuDisplay>(
    menu::MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false, world, glm::ivec2{64, 64});
  std::shared_ptr<menu::MenuRingTransform> transform = std::make_shared<menu::MenuRingTransform>();
  // Shared with every screen opened: values set before open are what the screen starts from, and
  // the screen's writes show up here.
  std::shared_ptr<EngineConfig> config = std::make_shared<EngineConfig>();
  // Counts calls of the push callback that open installs.
  int pushes = 0;
  // Null until open runs.
  const menu::MenuState* previousState = nullptr;
  // the window's size as the screens see it; empty: not known
  std::function<glm::ivec2()> displaySize;
};

// Which rows exist depends on the anisotropy maximum and coopValid. With 16, the Quality page has
// 9 rows and row 1 is anisotropic filtering. With none or 0.4, it has 8 rows and the water row
// moves up to row 1. With coopValid true, the Other page has 14 rows and row 4 shows player names.
// With false, it has 13 rows and row 4 is health restore. Effects has 11 rows in every case.
TEST_F(SettingsScreen, ConditionalRowsAndTheirHelpBoxes)
{
  struct Case
  {
    std::optional<float> maxAnisotropy;
    bool coopValid;
    std::vector<std::size_t> rows;
    const char* qualityRow1Help;
  };
  for(const auto& c : {
        Case{16.0f, true, {11, 9, 14}, "Improves texture rendering of slanted geometry."},
        Case{std::nullopt, false, {11, 8, 13}, "Reduces the choppiness of the water surface."},
        Case{0.4f, true, {11, 8, 14}, "Reduces the choppiness of the water surface."},
      })
  {
    const auto screen = open(c.maxAnisotropy, c.coopValid);
    ASSERT_EQ(screen->getPages().size(), 3u);
    for(std::size_t page = 0; page < 3; ++page)
    {
      EXPECT_EQ(screen->getPages()[page]->getEntryCount(), c.rows[page]);
      // Each row has a help box 500 wide, and asking for one past the last row throws. So help
      // boxes and rows match one to one.
      EXPECT_EQ(screen->getHelpBox(page, c.rows[page] - 1).getSize().x, 500);
      EXPECT_THROW(std::ignore = screen->getHelpBox(page, c.rows[page]), std::out_of_range);
    }
    EXPECT_EQ(screen->getHelpBox(Quality, 1).getText(), c.qualityRow1Help);
    EXPECT_EQ(screen->getHelpBox(Other, 4).getText(),
      c.coopValid ? "Shows other player names when enabled."
                  : "Enable to restore your health on each level start. When disabled, your health won't get filled "
                    "up after each level.");
  }
  // A negative anisotropy maximum makes construction throw a narrowing error.
  EXPECT_THROW(std::ignore = open(-3.0f), gsl_lite::narrowing_error);
}

// The table relies on open's default layout, so Quality row 1 is anisotropy and Other row 4 is the
// player names. Each entry's last field marks whether flipping that row calls the push callback.
TEST_F(SettingsScreen, EachCheckMarkFlipsItsFieldAndPushesAsListed)
{
  using Flag = bool (*)(const EngineConfig&);
  struct Row
  {
    std::size_t page;
    std::size_t row;
    Flag flag;
    bool pushes;
  };
  const std::vector<Row> rows{
    {Effects, 0, [](const EngineConfig& c) { return c.renderSettings.crtActive; }, true},
    {Effects, 1, [](const EngineConfig& c) { return c.renderSettings.dof; }, true},
    {Effects, 2, [](const EngineConfig& c) { return c.renderSettings.lensDistortion; }, true},
    {Effects, 3, [](const EngineConfig& c) { return c.renderSettings.filmGrain; }, true},
    {Effects, 4, [](const EngineConfig& c) { return c.renderSettings.velvia; }, true},
    {Effects, 5, [](const EngineConfig& c) { return c.renderSettings.bloom; }, true},
    {Effects, 6, [](const EngineConfig& c) { return c.renderSettings.edges; }, true},
    {Effects, 7, [](const EngineConfig& c) { return c.renderSettings.muzzleFlashLight; }, true},
    {Effects, 8, [](const EngineConfig& c) { return c.renderSettings.brightnessEnabled; }, true},
    {Effects, 9, [](const EngineConfig& c) { return c.renderSettings.contrastEnabled; }, true},
    {Effects, 10, [](const EngineConfig& c) { return c.renderSettings.lightingModeActive; }, true},
    {Quality, 0, [](const EngineConfig& c) { return c.renderSettings.bilinearFiltering; }, true},
    {Quality, 1, [](const EngineConfig& c) { return c.renderSettings.anisotropyActive; }, true},
    {Quality, 2, [](const EngineConfig& c) { return c.renderSettings.waterDenoise; }, true},
    {Quality, 3, [](const EngineConfig& c) { return c.renderSettings.hbao; }, true},
    {Quality, 4, [](const EngineConfig& c) { return c.renderSettings.fxaaActive; }, true},
    {Quality, 5, [](const EngineConfig& c) { return c.renderSettings.highQualityShadows; }, true},
    {Quality, 6, [](const EngineConfig& c) { return c.renderSettings.renderResolutionDivisorActive; }, true},
    {Quality, 7, [](const EngineConfig& c) { return c.renderSettings.uiScaleActive; }, true},
    {Quality, 8, [](const EngineConfig& c) { return c.animSmoothing; }, true},
    {Other, 0, [](const EngineConfig& c) { return c.renderSettings.fullscreen; }, true},
    {Other, 1, [](const EngineConfig& c) { return c.renderSettings.dustActive; }, true},
    {Other, 2, [](const EngineConfig& c) { return c.renderSettings.moreLights; }, true},
    {Other, 3, [](const EngineConfig& c) { return c.displaySettings.ghost; }, false},
    {Other, 4, [](const EngineConfig& c) { return c.displaySettings.showCoopNames; }, false},
    {Other, 5, [](const EngineConfig& c) { return c.restoreHealth; }, false},
    {Other, 6, [](const EngineConfig& c) { return c.pulseLowHealthHealthBar; }, false},
    {Other, 7, [](const EngineConfig& c) { return c.lowHealthMonochrome; }, false},
    {Other, 8, [](const EngineConfig& c) { return c.waterBedBubbles; }, false},
    {Other, 9, [](const EngineConfig& c) { return c.buttBubbles; }, false},
    {Other, 10, [](const EngineConfig& c) { return c.saveReminderEnabled; }, true},
    {Other, 11, [](const EngineConfig& c) { return c.selectFirstFreeOrOldestSlot; }, false},
    {Other, 12, [](const EngineConfig& c) { return c.delaySaveEnabled; }, true},
    {Other, 13, [](const EngineConfig& c) { return c.mediPackPreservationEnabled; }, true},
  };
  const auto screen = open();
  for(const auto& r : rows)
  {
    selectRow(*screen, r.page, r.row);
    // The whole config is copied so that, after the second flip, the test can show that no other
    // field moved.
    const auto before = *config;
    const auto pushesBefore = pushes;
    const auto shownBefore = shown(*screen, r.page, r.row);
    // A check mark press keeps this screen: it returns no next state.
    EXPECT_EQ(press(*screen, {Action::PrimaryInteraction}), nullptr);

    EXPECT_EQ(r.flag(*config), !r.flag(before)) << r.page << "/" << r.row;
    EXPECT_EQ(pushes - pushesBefore, r.pushes ? 1 : 0) << r.page << "/" << r.row;
    // The entry's check mark follows the field. The row's text stays the same, even on rows whose
    // content is a value selector.
    EXPECT_EQ(screen->getPages()[r.page]->getSelectedEntry().checkbox->isChecked(), r.flag(*config));
    EXPECT_EQ(shown(*screen, r.page, r.row), shownBefore) << "the value stays";
    // The second press flips the field back. Its push is not counted, but the config must then
    // equal the snapshot.
    press(*screen, {Action::PrimaryInteraction});
    EXPECT_EQ(*config, before) << "only the row's flag changed: " << r.page << "/" << r.row;
  }
}

// The values chosen put the CRT version, UI scale, delay and medi pack rows on their last value,
// so those rows do not move on a right press.
TEST_F(SettingsScreen, SelectorTextsValuesAndPushes)
{
  config->renderSettings.crtVersion = 2;
  config->renderSettings.brightness = 0;
  config->renderSettings.contrast = -100;
  config->renderSettings.lightingMode = 2;
  config->renderSettings.anisotropyLevel = 4;
  config->renderSettings.fxaaPreset = 29;
  config->renderSettings.renderResolutionDivisor = 3;
  config->renderSettings.uiScaleMultiplier = 8;
  config->renderSettings.dustDensity = 3;
  config->saveReminderMinutes = 1;
  config->delaySaveDurationSeconds = 5;
  config->mediPackPreservation = 90;
  // A maximum of 8.4 makes 8x the last anisotropy step. coopValid false drops the player names
  // row, so the Other page's later rows sit one lower than in the flag test: save reminder at 9,
  // delay at 11, medi packs at 12. The snapshot is taken after open, so any write made while
  // building the screen is part of it.
  const auto screen = open(8.4f, false);
  const auto before = *config;
  // Nine is the number of rows marked as pushing in the table below.
  EXPECT_EQ(pushes, 9) << "each selector row that pushes its value, once while the screen is built";

  struct Row
  {
    std::size_t page;
    std::size_t row;
    const char* text;
    const char* afterRight; // the text after one step right (the last values stay)
    bool pushes;
  };
  for(const auto& r : {
        Row{Effects, 0, "CRT Version \x1fl 3 \x1fm", "CRT Version \x1fl 3 \x1fm", true},
        Row{Effects, 8, "Brightness \x1fl +0 \x1fm", "Brightness \x1fl +5 \x1fm", true},
        Row{Effects, 9, "Contrast \x1fl -100 \x1fm", "Contrast \x1fl -95 \x1fm", true},
        Row{Effects, 10, "\x1fl Mostly \x1fm Dynamic Lighting", "\x1fl Full \x1fm Dynamic Lighting", true},
        Row{Quality, 1, "\x1fl 4x \x1fm Anisotropic Filtering", "\x1fl 8x \x1fm Anisotropic Filtering", true},
        Row{Quality, 4, "FXAA \x1fl High \x1fm", "FXAA \x1fl Extreme \x1fm", true},
        Row{Quality, 6, "\x1fl 1/3 \x1fm Render Scale", "\x1fl 1/4 \x1fm Render Scale", true},
        Row{Quality, 7, "\x1fl 8x \x1fm UI Scale", "\x1fl 8x \x1fm UI Scale", true},
        Row{Other, 1, "\x1fl 33 \x1fm Percent Dust Particles", "\x1fl 50 \x1fm Percent Dust Particles", true},
        Row{Other, 9, "Save Reminder after \x1fl 1 \x1fm Minute", "Save Reminder after \x1fl 2 \x1fm Minutes", false},
        Row{Other, 11, "Delay Overwrite for \x1fl 5 \x1fm Seconds", "Delay Overwrite for \x1fl 5 \x1fm Seconds", false},
        Row{Other, 12, "Preserve \x1fl 90 \x1fm Percent of Medi Packs", "Preserve \x1fl 90 \x1fm Percent of Medi Packs",
          false},
      })
  {
    // The text is checked before the row is selected; shown leaves the selection alone.
    EXPECT_EQ(shown(*screen, r.page, r.row), ui::Text::layout(r.text)) << r.text;
    selectRow(*screen, r.page, r.row);
    const auto pushesBefore = pushes;
    press(*screen, {Action::MenuRight});
    EXPECT_EQ(shown(*screen, r.page, r.row), ui::Text::layout(r.afterRight)) << r.text;
    // A row whose text does not change on the right press stood on its last value and must not
    // push. A row that moved pushes once if it is marked so. For example, brightness goes from +0
    // to +5 with one push, while the save reminder goes from 1 to 2 minutes with none.
    const bool moved = std::string{r.text} != r.afterRight;
    EXPECT_EQ(pushes - pushesBefore, moved && r.pushes ? 1 : 0) << r.text;
    // The left press undoes a move. On a row that did not move, it steps one value down, which the
    // final comparison accounts for.
    press(*screen, {Action::MenuLeft});
    if(moved)
    {
      EXPECT_EQ(shown(*screen, r.page, r.row), ui::Text::layout(r.text)) << r.text;
    }
  }
  // Values stepped right and left are back; those that stood on their last value went one place down.
  auto expected = before;
  // These are the four rows that stood still on the right press and then stepped left: CRT version
  // 2 to 1, UI scale 8 to 7, delay 5 to 4 seconds, medi packs 90 to 80 percent.
  expected.renderSettings.crtVersion = 1;
  expected.renderSettings.uiScaleMultiplier = 7;
  expected.delaySaveDurationSeconds = 4;
  expected.mediPackPreservation = 80;
  EXPECT_EQ(*config, expected);
}

TEST_F(SettingsScreen, RowsAndHelpTextsReadInTheRunsLanguage)
{
  // These values make the rows under test show a named level or a count. Lighting mode 2 and FXAA
  // 15 show named levels, and 1 minute and 5 seconds test the singular and plural forms.
  config->renderSettings.lightingMode = 2;
  config->renderSettings.fxaaPreset = 15;
  config->saveReminderMinutes = 1;
  config->delaySaveDurationSeconds = 5;
  struct Case
  {
    const char* locale;
    // rows: Effects 1 and 10, Quality 4, Other 10 and 12
    std::vector<const char*> rows;
    // the help of Effects 1 and Other 4
    std::vector<const char*> helps;
  };
  for(const auto& c : {
        Case{"de_DE.UTF-8",
          {"Tiefenschärfe", "\x1fl Überwiegend \x1fm dynamische Beleuchtung", "FXAA \x1fl Mittel \x1fm",
            "Speicherhinweis nach \x1fl 1 \x1fm Minute", "Überschreiben nach \x1fl 5 \x1fm Sekunden"},
          {"Zeichnet Dinge außerhalb des Fokus leicht unscharf. Der Fokus liegt in der Bildschirmmitte.\n\nLEISTUNG: "
           "Kann sich auf schwächeren Grafikkarten leicht auf die Leistung auswirken.",
            "Zeigt die Namen der anderen Spieler."}},
        Case{"fr_FR.UTF-8",
          {"Profondeur de champ", "Éclairage dynamique \x1fl Majoritairement \x1fm", "FXAA \x1fl Moyen \x1fm",
            "Rappel après \x1fl 1 \x1fm minute", "Délai d'écrasement \x1fl 5 \x1fm secondes"},
          {"Floute légèrement les objets hors de la mise au point. La mise au point se fait au centre de "
           "l'écran.\n\nPERFORMANCES : Peut légèrement affecter les performances sur les cartes graphiques modestes.",
            "Affiche les noms des autres joueurs."}},
      })
  {
    // The language object lives across open, so the screen builds its texts in that language. It
    // ends with each case.
    const testsupport::ScopedLanguage language{c.locale};
    const auto screen = open();
    // In open's default layout, Effects row 1 is depth of field and Other rows 10 and 12 are the
    // save reminder and the delay, the same indices as in the flag test.
    const std::vector<std::pair<std::size_t, std::size_t>> rows{
      {Effects, 1}, {Effects, 10}, {Quality, 4}, {Other, 10}, {Other, 12}};
    for(std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(shown(*screen, rows[i].first, rows[i].second), ui::Text::layout(c.rows[i]))
        << c.locale << ": " << c.rows[i];
    EXPECT_EQ(screen->getHelpBox(Effects, 1).getText(), c.helps[0]) << c.locale;
    EXPECT_EQ(screen->getHelpBox(Other, 4).getText(), c.helps[1]) << c.locale;
  }
}

// Values not in a row's list are replaced while the screen opens and are written back into the
// config. Dust 7 becomes 10, brightness 3 becomes -100, lighting mode 0 becomes 1, anisotropy 12
// becomes 1, FXAA 11 becomes 10, and a reminder of 0 minutes becomes 1.
TEST_F(SettingsScreen, StoredValuesOutsideTheListsBecomeTheFirstValue)
{
  config->renderSettings.dustDensity = 7;
  config->renderSettings.brightness = 3;
  config->renderSettings.lightingMode = 0;
  config->renderSettings.anisotropyLevel = 12;
  config->renderSettings.fxaaPreset = 11;
  config->saveReminderMinutes = 0;
  const auto screen = open(16.0f);
  EXPECT_EQ(config->renderSettings.dustDensity, 10);
  EXPECT_EQ(shown(*screen, Other, 1), ui::Text::layout("\x1fl 10 \x1fm Percent Dust Particles"));
  EXPECT_EQ(config->renderSettings.brightness, -100);
  EXPECT_EQ(config->renderSettings.lightingMode, 1);
  EXPECT_EQ(config->renderSettings.anisotropyLevel, 1u);
  EXPECT_EQ(config->renderSettings.fxaaPreset, 10);
  EXPECT_EQ(config->saveReminderMinutes, 1);

  // The dust row steps from 10 up to 100 percent, storing 10, 5, 4, 3, 2, 1.
  selectRow(*screen, Other, 1);
  // The value is read before each right press, so the six readings cover the start value and five
  // steps up. The sixth press finds the row on its last value, where it stays at 100 percent.
  std::vector<int> stored;
  for(int i = 0; i < 6; ++i)
  {
    stored.emplace_back(config->renderSettings.dustDensity);
    press(*screen, {Action::MenuRight});
  }
  EXPECT_EQ(stored, (std::vector{10, 5, 4, 3, 2, 1}));
  EXPECT_EQ(shown(*screen, Other, 1), ui::Text::layout("\x1fl 100 \x1fm Percent Dust Particles"));
}

TEST_F(SettingsScreen, NavigationWrapsRowsButNotPages)
{
  const auto screen = open();
  auto& effects = *screen->getPages()[Effects];

  // Held up moves once, then wraps from the first row to the last; down wraps back.
  world.input.apply({{Action::MenuUp}, {}});
  std::ignore = screen->tick(world, *display);
  world.input.apply({{Action::MenuUp}, {}});
  std::ignore = screen->tick(world, *display);
  EXPECT_EQ(effects.getSelected(), 10u);
  press(*screen, {Action::MenuDown});
  EXPECT_EQ(effects.getSelected(), 0u);
  press(*screen, {Action::MenuDown});
  EXPECT_EQ(effects.getSelected(), 1u);

  // Left and right on a label row change nothing.
  const auto before = *config;
  // The left and right presses on row 1 must leave both the config and the push count untouched.
  const auto pushesBefore = pushes;
  press(*screen, {Action::MenuLeft});
  press(*screen, {Action::MenuRight});
  EXPECT_EQ(*config, before);
  EXPECT_EQ(pushes, pushesBefore);

  // PrevScreen on the first page stays put, and three NextScreen presses from it end on the last
  // page. So page changes stop at both ends instead of wrapping.
  press(*screen, {Action::PrevScreen});
  EXPECT_EQ(screen->getCurrentPage(), Effects);
  for(int i = 0; i < 3; ++i)
    press(*screen, {Action::NextScreen});
  EXPECT_EQ(screen->getCurrentPage(), Other);
  press(*screen, {Action::MenuDown});
  press(*screen, {Action::PrevScreen});
  press(*screen, {Action::PrevScreen});
  EXPECT_EQ(effects.getSelected(), 1u) << "each page keeps its row";
  EXPECT_EQ(screen->getPages()[Other]->getSelected(), 1u);

  // Return hands back the same previous state that open built, compared by pointer.
  auto next = press(*screen, {Action::Return});
  EXPECT_EQ(next.get(), previousState);
}

TEST_F(SettingsScreen, DrawsThePageAndTheSelectedRowsHelp)
{
  const auto screen = open();
  // the window's size, where the screen has room for its whole layout; narrower UIs narrow the help boxes
  auto ui = uitest::makeUi({1280, 800});
  screen->constructUi(ui, world, *display);
  const auto& help = screen->getHelpBox(Effects, 0);
  const auto& list = *screen->getPages()[Effects];
  // The 500-wide help box is centred, so at 1280 wide it starts at x 390. Its bottom lies 48
  // pixels above the page list.
  EXPECT_EQ(help.getPosition().x, (ui.getSize().x - 500) / 2);
  EXPECT_EQ(help.getPosition().y, list.getPosition().y - help.getSize().y - 48);
  // the tab box, as tall as the tallest page and its headers, 90 pixels above the bottom; the page 34 below it
  int32_t tallest = 0;
  for(const auto& page : screen->getPages())
    tallest = std::max(tallest, page->getSize().y);
  // The 16 is the headers' height added to the tallest page. The page list starts 34 pixels below
  // the tab box's top. For example, with a tallest page of 300, the list starts at 800 - 316 - 90
  // + 34 = 428.
  EXPECT_EQ(list.getPosition().y, 800 - (tallest + 16) - 90 + 34);
}

TEST_F(SettingsScreen, AUiScaleLargerThanTheWindowFitsTellsTheScaleTheUiIsDrawnAt)
{
  glm::ivec2 window{1280, 800};
  // The lambda reads window by reference, so later assignments to window change what the open
  // screen sees.
  displaySize = [&window]()
  {
    return window;
  };
  config->renderSettings.uiScaleActive = true;
  config->renderSettings.uiScaleMultiplier = 2;
  const auto screen = open();
  // In open's default layout, Quality row 7 is the UI scale row.
  selectRow(*screen, Quality, 7);

  // the UI keeps at least 400 x 250 pixels: 1280 x 800 fits 3x
  const std::vector<std::string> afterEachRight{
    "\x1fl 3x \x1fm UI Scale",
    "\x1fl 4x \x1fm UI Scale: 3x fits this window",
    "\x1fl 5x \x1fm UI Scale: 3x fits this window",
    "\x1fl 6x \x1fm UI Scale: 3x fits this window",
    "\x1fl 7x \x1fm UI Scale: 3x fits this window",
    "\x1fl 8x \x1fm UI Scale: 3x fits this window",
  };
  // Starting from 2x, six right presses go through 3x up to 8x. 1280 x 800 divided by 3 is 426 x
  // 266, which is within the limit. Divided by 4 it is 320 x 200, which is too small, so from 4x
  // on the row names 3x as the scale the UI is drawn at.
  for(const auto& expected : afterEachRight)
  {
    press(*screen, {Action::MenuRight});
    EXPECT_EQ(shown(*screen, Quality, 7), ui::Text::layout(expected)) << expected;
  }
  EXPECT_EQ(config->renderSettings.uiScaleMultiplier, 8) << "the value chosen is kept";

  // the window changes its size while the screen is open
  struct Case
  {
    glm::ivec2 window;
    const char* shown;
  };
  // After constructUi, the text follows the current window size. 3840 x 2160 over 8 is 480 x 270,
  // so 8x fits and no note appears. 1000 x 600 fits 2x (500 x 300) but not 3x (333 x 200). 320 x
  // 200 is below 400 x 250 even at 1x.
  for(const auto& c : {
        Case{{3840, 2160}, "\x1fl 8x \x1fm UI Scale"},
        Case{{1000, 600}, "\x1fl 8x \x1fm UI Scale: 2x fits this window"},
        // smaller than the smallest layout at any scale: no scale fits better
        Case{{320, 200}, "\x1fl 8x \x1fm UI Scale"},
      })
  {
    window = c.window;
    auto ui = uitest::makeUi({400, 250});
    screen->constructUi(ui, world, *display);
    EXPECT_EQ(shown(*screen, Quality, 7), ui::Text::layout(c.shown)) << c.shown;
  }
}

TEST(SettingsFromTheRing, SunglassesOpenTheScreenAndReturnPutsThemBack)
{
  TestWorld world;
  auto config = std::make_shared<EngineConfig>();
  int pushes = 0;
  // No anisotropy maximum and coopValid false, so the Quality page lacks the anisotropy row, while
  // its row 0 is still bilinear filtering.
  world.settingsTarget = menu::SettingsTarget{
    gsl_lite::not_null<std::shared_ptr<EngineConfig>>{config}, [&pushes]() { ++pushes; }, std::nullopt, false};
  auto display = std::make_unique<menu::MenuDisplay>(
    menu::MenuDisplayMode::Title, menu::PassportPageMode::NewGame, false, world, glm::ivec2{64, 64});
  // The test waits for the idle ring before searching its items.
  menutest::tickUntil<menu::IdleRingMenuState>(world, *display);
  bool found = false;
  // Every ring and item is searched. The last Sunglasses item found becomes the current item, and
  // its ring becomes the current ring.
  for(std::size_t r = 0; r < display->rings.size(); ++r)
    for(std::size_t i = 0; i < display->rings[r]->list.size(); ++i)
      if(display->rings[r]->list[i].type == engine::QX1ItemId::Sunglasses)
      {
        display->currentRingIndex = r;
        display->rings[r]->currentObject = i;
        found = true;
      }
  ASSERT_TRUE(found);
  // Primary interaction on the sunglasses must open the settings screen within 100 ticks.
  menutest::tick(world, *display, {{Action::PrimaryInteraction}, {}});
  EXPECT_LT(menutest::tickUntil<SettingsMenuState>(world, *display), 100);

  // NextScreen moves to the Quality page, and the empty tick releases it so the next press counts.
  // That press flips row 0, the selected row of a page not yet visited, so bilinear filtering
  // leaves its default.
  menutest::tick(world, *display, {{Action::NextScreen}, {}});
  menutest::tick(world, *display);
  menutest::tick(world, *display, {{Action::PrimaryInteraction}, {}});
  EXPECT_FALSE(config->renderSettings.bilinearFiltering == EngineConfig{}.renderSettings.bilinearFiltering);
  menutest::tick(world, *display);
  menutest::tick(world, *display, {{Action::Return}, {}});
  // Return goes back to the idle ring, and the menu reports no result, so visiting settings ends
  // nothing.
  EXPECT_LT(menutest::tickUntil<menu::IdleRingMenuState>(world, *display), 100);
  EXPECT_EQ(display->result, menu::MenuResult::None);
}
} // namespace
