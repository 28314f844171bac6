/*
 * Exercises MenuDisplay without GL through the menutest world. It checks which rings and objects
 * the display builds for each mode, inventory and set of available models, and what draw and
 * drawQuantity put into a ui batch. It also checks how doOptions reacts to an item type and the
 * Return action, and runs a whole scripted session that heals with a medi pack. Drawn text is
 * compared as a sequence of glyph indices: drawnLayers reads the layer of each quad in the batch,
 * and layersOf lays the expected text out the same way. Each case builds a fresh TestWorld, so
 * inventory, models and input never carry over between cases.
 */
#include "hid/names.h"
#include "menu/idleringmenustate.h"
#include "menutestworld.h"

#include <gtest/gtest.h>

using engine::QX1ItemId;
using hid::Action;
using menu::MenuDisplay;
using menu::MenuDisplayMode;
using menu::MenuResult;
using menutest::ringTypes;
using menutest::tick;
using menutest::TestWorld;
using Types = std::vector<QX1ItemId>;

namespace
{
std::unique_ptr<MenuDisplay> open(TestWorld& world, MenuDisplayMode mode)
{
  // The closable flag is true only in the in-level mode, which the isClosable check below expects
  // to see again.
  return std::make_unique<MenuDisplay>(mode, menu::PassportPageMode::None, mode == MenuDisplayMode::InLevel, world,
    glm::ivec2{64, 64});
}

// The glyph indices of the text drawn into the batch.
std::vector<float> drawnLayers(const ui::Ui& ui)
{
  std::vector<float> layers;
  // Each drawn quad carries its glyph index as its texture layer, so this list can be compared
  // with layersOf.
  for(const auto& quad : uitest::quads(ui))
    layers.emplace_back(quad.layer);
  return layers;
}

std::vector<float> layersOf(const std::string& text)
{
  std::vector<float> layers;
  // Laying out the text gives the glyph indices the ui would draw for it, without needing a ui.
  const ui::Text laidOut{text};
  for(const auto& glyph : laidOut.getGlyphs())
    layers.emplace_back(static_cast<float>(glyph.index));
  return layers;
}
} // namespace

TEST(MenuDisplayRings, BuiltByModeInventoryAndModels)
{
  struct Case
  {
    const char* name;
    MenuDisplayMode mode;
    std::vector<std::pair<QX1ItemId, std::uint64_t>> carried;
    std::vector<QX1ItemId> missingModels;
    bool homeSequence;
    // Each ring's object types, top ring first; current is the ring the display opens on.
    std::vector<Types> rings;
    std::size_t current;
  };
  // The options ring that every mode ends with; withGym is that ring plus the home polaroid, which
  // only the title with a home sequence adds.
  const Types options{
    QX1ItemId::PassportClosed, QX1ItemId::DirectionKeys, QX1ItemId::CassettePlayer, QX1ItemId::Sunglasses};
  auto withGym = options;
  withGym.emplace_back(QX1ItemId::VesksHomePolaroid);
  for(const auto& c : {
        // With key items, an items ring sits above the inventory and the display starts on the
        // inventory at index 1. Shotgun ammunition is not listed beside a carried shotgun. Weapons
        // follow the compass in pistols, magnums, uzis order, then the medi packs, large before
        // small.
        Case{"a level without key items: two rings", MenuDisplayMode::InLevel, {{QX1ItemId::SmallMedipackSprite, 1}},
          {}, false, {{QX1ItemId::Compass, QX1ItemId::SmallMedipack}, options}, 0},
        Case{"items ring above the inventory", MenuDisplayMode::InLevel,
          {{QX1ItemId::Key2Sprite, 1}, {QX1ItemId::Puzzle1Sprite, 1}, {QX1ItemId::LeadBarSprite, 1}}, {}, false,
          {{QX1ItemId::LeadBar, QX1ItemId::Key2, QX1ItemId::Puzzle1}, {QX1ItemId::Compass}, options}, 1},
        Case{"the shotgun replaces its cells", MenuDisplayMode::InLevel,
          {{QX1ItemId::ShotgunSprite, 1}, {QX1ItemId::ShotgunAmmoSprite, 3}, {QX1ItemId::UziAmmoSprite, 1},
            {QX1ItemId::MagnumAmmoSprite, 1}},
          {}, false,
          {{QX1ItemId::Compass, QX1ItemId::Shotgun, QX1ItemId::MagnumAmmo, QX1ItemId::UziAmmo}, options}, 0},
        Case{"weapon order and medi packs", MenuDisplayMode::InLevel,
          {{QX1ItemId::UzisSprite, 1}, {QX1ItemId::PistolsSprite, 1}, {QX1ItemId::MagnumsSprite, 1},
            {QX1ItemId::LargeMedipackSprite, 1},
            {QX1ItemId::SmallMedipackSprite, 1}},
          {}, false,
          {{QX1ItemId::Compass, QX1ItemId::Pistols, QX1ItemId::Magnums, QX1ItemId::Uzis, QX1ItemId::LargeMedipack, QX1ItemId::SmallMedipack},
            options},
          0},
        Case{"a type without a model never appears", MenuDisplayMode::InLevel,
          {{QX1ItemId::PistolsSprite, 1}, {QX1ItemId::Key1Sprite, 1}}, {QX1ItemId::Pistols, QX1ItemId::Key1,
            QX1ItemId::Sunglasses},
          false,
          {{QX1ItemId::Compass},
            {QX1ItemId::PassportClosed, QX1ItemId::DirectionKeys, QX1ItemId::CassettePlayer}},
          0},
        Case{"a ring without any model is left out", MenuDisplayMode::InLevel, {}, {QX1ItemId::Compass}, false,
          {options}, 0},
        Case{"the title: one ring", MenuDisplayMode::Title, {{QX1ItemId::Key1Sprite, 1}}, {}, false, {options}, 0},
        Case{"the title with a home sequence", MenuDisplayMode::Title, {}, {}, true, {withGym}, 0},
        Case{"the title without the gym model", MenuDisplayMode::Title, {}, {QX1ItemId::VesksHomePolaroid}, true,
          {options}, 0},
        Case{"game over: no gym", MenuDisplayMode::GameOver, {}, {}, true, {options}, 0},
      })
  {
    TestWorld world;
    world.homeSequence = c.homeSequence;
    for(const auto& [type, count] : c.carried)
      world.player.getInventory().put(type, nullptr, count);
    for(const auto type : c.missingModels)
      world.models.erase(type);

    const auto display = open(world, c.mode);
    std::vector<Types> rings;
    for(const auto& ring : display->rings)
      rings.emplace_back(ringTypes(*ring));
    EXPECT_EQ(rings, c.rings) << c.name;
    EXPECT_EQ(display->currentRingIndex, c.current) << c.name;
    // Only the in-level menu may be closed.
    EXPECT_EQ(display->isClosable, c.mode == MenuDisplayMode::InLevel) << c.name;
  }
}

TEST(MenuDisplayRings, NoModelsAtAllIsAClearError)
{
  TestWorld world;
  // With no model for any type, not even the options ring can be built, so construction throws.
  world.models.clear();
  EXPECT_THROW(open(world, MenuDisplayMode::Title), std::runtime_error);
}

TEST(MenuDisplayDraw, ArrowsAndRingTitleFollowTheRings)
{
  struct Case
  {
    const char* name;
    MenuDisplayMode mode;
    bool keyItem;
    std::size_t ringIndex;
    bool up;
    bool down;
    const char* title;
  };
  for(const auto& c : {
        Case{"inventory with options below", MenuDisplayMode::InLevel, false, 0, false, true, "INVENTORY"},
        Case{"options at the bottom", MenuDisplayMode::InLevel, false, 1, true, false, "OPTION"},
        Case{"between items and options", MenuDisplayMode::InLevel, true, 1, true, true, "INVENTORY"},
        Case{"title: nothing", MenuDisplayMode::Title, false, 0, false, false, nullptr},
      })
  {
    TestWorld world;
    if(c.keyItem)
      world.player.getInventory().put(QX1ItemId::Key1Sprite, nullptr);
    const auto display = open(world, c.mode);
    // Setting the ring index directly picks which ring's arrows and title are drawn.
    display->currentRingIndex = c.ringIndex;
    auto ui = uitest::makeUi({320, 200});
    display->draw(ui, world); // the opening state draws nothing itself

    std::vector<float> expected;
    // Button icon texts 80 and 81 give the glyphs expected for the up and down arrows; each arrow
    // is drawn twice, ups before downs, followed by the ring title.
    const auto up = layersOf(hid::makeButtonIconText(80));
    const auto down = layersOf(hid::makeButtonIconText(81));
    // A nullptr entry skips that arrow, so a ring with nothing above or below adds no glyphs for
    // that direction.
    for(const auto* arrow : {c.up ? &up : nullptr, c.up ? &up : nullptr, c.down ? &down : nullptr,
          c.down ? &down : nullptr})
    {
      if(arrow != nullptr)
        expected.insert(expected.end(), arrow->begin(), arrow->end());
    }
    // The title mode draws no ring title at all.
    if(c.title != nullptr)
    {
      const auto title = layersOf(c.title);
      expected.insert(expected.end(), title.begin(), title.end());
    }
    EXPECT_EQ(drawnLayers(ui), expected) << c.name;
  }
}

TEST(MenuDisplayDraw, QuantityTexts)
{
  struct Case
  {
    const char* name;
    QX1ItemId type;
    std::vector<std::pair<QX1ItemId, std::uint64_t>> carried;
    std::string text; // before the ammunition glyph mapping; empty: nothing drawn
    int healthBar;
  };
  for(const auto& c : {
        // Counts show only from two upwards. Ammunition shows its shot count with a trailing
        // letter, so three magnum clips give "6 B". Medi packs also show the health bar, which
        // healthBarShown counts.
        Case{"held once: no count", QX1ItemId::Key1, {{QX1ItemId::Key1Sprite, 1}}, "", 0},
        Case{"held twice", QX1ItemId::Key1, {{QX1ItemId::Key1Sprite, 2}}, "2", 0},
        Case{"pistols: no ammunition text", QX1ItemId::Pistols, {{QX1ItemId::PistolsSprite, 1}}, "", 0},
        Case{"shotgun shots", QX1ItemId::Shotgun, {{QX1ItemId::ShotgunSprite, 1}}, "2 A", 0},
        Case{"uzi shots of the pickup type", QX1ItemId::UzisSprite, {{QX1ItemId::UzisSprite, 1}}, "100 C", 0},
        Case{"magnum clips counted twice", QX1ItemId::MagnumAmmo, {{QX1ItemId::MagnumAmmoSprite, 3}}, "6 B", 0},
        Case{"less than one clip: nothing", QX1ItemId::ShotgunAmmo, {}, "", 0},
        Case{"medi pack: health bar and count", QX1ItemId::LargeMedipack, {{QX1ItemId::LargeMedipackSprite, 3}},
          "3", 1},
        Case{"medi pack held once: health bar only", QX1ItemId::SmallMedipack,
          {{QX1ItemId::SmallMedipackSprite, 1}}, "", 1},
      })
  {
    TestWorld world;
    for(const auto& [type, count] : c.carried)
      world.player.getInventory().put(type, nullptr, count);
    menu::MenuObject object;
    object.type = c.type;
    auto ui = uitest::makeUi({320, 200});
    // Static: the quantity depends only on the world's inventory and the object's type.
    MenuDisplay::drawQuantity(ui, world, object);
    EXPECT_EQ(drawnLayers(ui), c.text.empty() ? std::vector<float>{} : layersOf(ui::makeAmmoString(c.text)))
      << c.name;
    EXPECT_EQ(world.healthBarShown, c.healthBar) << c.name;
    if(!c.text.empty())
    {
      const ui::Text text{ui::makeAmmoString(c.text)};
      // The quantity text's quads start 60 units above the bottom of the 320 x 200 ui.
      EXPECT_EQ(uitest::quads(ui).front().p1.y, 200 - 60) << c.name;
    }
  }
}

TEST(MenuDisplayOptions, UseAtOnceOrWaitForInput)
{
  struct Case
  {
    QX1ItemId type;
    bool pressed; // Return on this tick
    bool result;
    bool playsBack;
  };
  for(const auto& c : {
        // A true result means the item is used at once. With Return on this tick, Puzzle2, LeadBar
        // and the home polaroid play back to goal frame 0 with direction -1. Puzzle2 without input
        // waits and returns false, and ShotgunAmmo and Puzzle4 return false without playing back.
        Case{QX1ItemId::ShotgunAmmo, true, false, false},
        Case{QX1ItemId::Puzzle4, true, false, false},
        Case{QX1ItemId::Pistols, false, true, false},
        Case{QX1ItemId::Explosive, false, true, false},
        Case{QX1ItemId::LargeMedipack, false, true, false},
        Case{QX1ItemId::Puzzle1, false, true, false},
        Case{QX1ItemId::Key4, false, true, false},
        Case{QX1ItemId::ScionPieceCounter, false, true, false},
        Case{QX1ItemId::Puzzle2, false, false, false},
        Case{QX1ItemId::Puzzle2, true, false, true},
        Case{QX1ItemId::LeadBar, true, false, true},
        Case{QX1ItemId::VesksHomePolaroid, true, false, true},
      })
  {
    TestWorld world;
    // Return is held on this tick only when the case asks for it.
    world.input.apply({c.pressed ? std::vector{Action::Return} : std::vector<Action>{}, {}});
    menu::MenuObject object;
    object.type = c.type;
    // Goal 5 and the default direction 1 are the values expected to stay untouched when nothing
    // plays back.
    object.goalFrame = 5;
    EXPECT_EQ(MenuDisplay::doOptions(world, object), c.result) << static_cast<int>(c.type);
    EXPECT_EQ(object.goalFrame, c.playsBack ? 0 : 5) << static_cast<int>(c.type);
    EXPECT_EQ(object.animDirection, c.playsBack ? -1 : 1) << static_cast<int>(c.type);
  }
}

// The inventory opens, scripted input turns the ring to the medi pack, selects it, and the menu closes having
// used it.
TEST(MenuDisplayRun, TurnToTheMedipackSelectItAndUseIt)
{
  TestWorld world;
  world.player.getInventory().put(QX1ItemId::PistolsSprite, nullptr);
  world.player.getInventory().put(QX1ItemId::SmallMedipackSprite, nullptr, 2);
  // 400 plus the 500 a small medi pack heals gives the 900 expected at the end.
  world.player.veskHealth = core::Health{400};
  auto display = open(world, MenuDisplayMode::InLevel);
  ASSERT_EQ(ringTypes(display->getCurrentRing()),
    (Types{QX1ItemId::Compass, QX1ItemId::Pistols, QX1ItemId::SmallMedipack}));

  int ticks = 0;
  const auto run = [&](const testsupport::testworld::InputTick& input)
  {
    tick(world, *display, input);
    ++ticks;
  };
  // These 13 ticks run the opening until the ring is idle.
  for(int i = 0; i < 13; ++i)
    run({});
  // right turns towards the previous object: from the compass to the last one
  run({{Action::MenuRight}, {}});
  // Twelve more ticks finish the turn started by the right press.
  for(int i = 0; i < 12; ++i)
    run({});
  EXPECT_EQ(display->getCurrentRing().getCurrentObject().type, QX1ItemId::SmallMedipack);

  // Selecting the medi pack uses it; the loop then ticks until a result appears, with at most 200
  // ticks.
  run({{Action::PrimaryInteraction}, {}});
  for(int i = 0; i < 200 && display->result == MenuResult::None; ++i)
    run({});

  EXPECT_EQ(display->result, MenuResult::Closed);
  EXPECT_EQ(display->itemToUse, QX1ItemId::SmallMedipack);
  EXPECT_EQ(world.player.veskHealth, core::Health{900});
  // Using one of two medi packs leaves one in the inventory and counts one in smallMedipacks.
  EXPECT_EQ(world.player.getInventory().count(QX1ItemId::SmallMedipack), 1u);
  EXPECT_EQ(world.player.smallMedipacks, 1u);
  EXPECT_EQ(display->ringTransform->radius.get(), 0) << "the ring closed";
  // The whole session, from opening to the closed ring, stays under 100 ticks.
  EXPECT_LT(ticks, 100);
}
