/*
 * Builds and runs the ring menu. The constructor fills the rings from fixed object tables, keeping
 * only the objects the player holds and whose models the level has, and starts the shared ring
 * transform in the opening state. Each frame, update lets the current state handle every object of
 * the current ring and then tick, and swaps in and begins any state that tick returns. draw adds
 * that state's UI, the ring arrows and the ring title. renderObjectsToFramebuffer draws the ring's
 * objects into an offscreen framebuffer, which renderToScreen puts on the window. doOptions and
 * drawQuantity decide how a selected object is used and which count shows under it.
 */
#include "menudisplay.h"

#include "angles.h"
#include "core/i18n.h"
#include "engine/inventory.h"
#include "engine/player.h"
#include "hid/inputhandler.h"
#include "hid/names.h"
#include "inflateringmenustate.h"
#include "itemtypes.h"
#include "menuworld.h"
#include "render/material/materialmanager.h"
#include "render/pass/framebuffer.h"
#include "render/scene/camera.h"
#include "ui/ui.h"
#include "zemgl/gl/renderstate.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <array>
#include <string>

namespace menu
{
namespace
{
constexpr float MenuFieldOfView = 1.0471976f; // 60 degrees

// One menu object's fixed setup, which makeObject copies field by field into a MenuObject.
struct ObjectRow
{
  const char* name;
  engine::QX1ItemId type;
  std::int32_t frameCount;
  std::int32_t openFrame;
  core::Angle selectedBaseRotationX;
  core::Angle selectedRotationX;
  core::Angle selectedRotationY;
  std::int32_t selectedPositionZ;
  std::uint32_t meshesSelected;
  std::uint32_t meshesDrawn;
};

// translate runs the name through gettext; item rows pass false, so their names are shown as
// written.
[[nodiscard]] MenuObject makeObject(const ObjectRow& row, bool translate)
{
  MenuObject object;
  object.name = translate ? core::gettext(row.name) : std::string{row.name};
  object.type = row.type;
  object.frameCount = row.frameCount;
  object.openFrame = row.openFrame;
  object.selectedBaseRotationX = row.selectedBaseRotationX;
  object.selectedRotationX = row.selectedRotationX;
  object.selectedRotationY = row.selectedRotationY;
  object.selectedPositionZ = core::Length{row.selectedPositionZ};
  object.meshesSelected = row.meshesSelected;
  object.meshesDrawn = row.meshesDrawn;
  return object;
}

using engine::QX1ItemId;

// clang-format off
const ObjectRow PassportRow    {core::N_("Game"),            QX1ItemId::PassportClosed,    30, 14, menuDegrees(25), menuDegrees(-24), core::Angle{0}, 384, 19, 19};
const ObjectRow ControlsRow    {core::N_("Controls"),        QX1ItemId::DirectionKeys,      1,  0, menuDegrees(30), menuDegrees(8),   core::Angle{0}, 352, AllMeshes, AllMeshes};
const ObjectRow SoundRow       {core::N_("Sound"),           QX1ItemId::CassettePlayer,     1,  0, menuDegrees(26), menuDegrees(-13), core::Angle{0}, 368, AllMeshes, AllMeshes};
const ObjectRow DetailRow      {core::N_("Detail Levels"),   QX1ItemId::Sunglasses,         1,  0, menuDegrees(23), menuDegrees(-37), core::Angle{0}, 424, AllMeshes, AllMeshes};
const ObjectRow GymRow         {core::N_("Gym"),             QX1ItemId::VesksHomePolaroid,  1,  0, menuDegrees(25), menuDegrees(-24), core::Angle{0}, 384, AllMeshes, AllMeshes};

const ObjectRow CompassRow     {core::N_("Compass"),         QX1ItemId::Compass,           25, 10, menuDegrees(24), menuDegrees(-45), core::Angle{0}, 456, 5, 5};
const ObjectRow PistolsRow     {core::N_("Pistols"),         QX1ItemId::Pistols,           12, 11, menuDegrees(18), menuDegrees(-21), core::Angle{0}, 296, AllMeshes, AllMeshes};
const ObjectRow ShotgunRow     {core::N_("Shotgun"),         QX1ItemId::Shotgun,           13, 12, menuDegrees(18), menuDegrees(0),   menuDegrees(-45), 296, AllMeshes, AllMeshes};
const ObjectRow ShotgunAmmoRow {core::N_("Shotgun Cells"),   QX1ItemId::ShotgunAmmo,        1,  0, menuDegrees(18), menuDegrees(-20), core::Angle{0}, 296, AllMeshes, AllMeshes};
const ObjectRow MagnumsRow     {core::N_("Magnums"),         QX1ItemId::Magnums,           12, 11, menuDegrees(18), menuDegrees(-20), core::Angle{0}, 296, AllMeshes, AllMeshes};
const ObjectRow MagnumAmmoRow  {core::N_("Magnum Clips"),    QX1ItemId::MagnumAmmo,         1,  0, menuDegrees(18), menuDegrees(-20), core::Angle{0}, 296, AllMeshes, AllMeshes};
const ObjectRow UzisRow        {core::N_("Uzis"),            QX1ItemId::Uzis,              13, 12, menuDegrees(18), menuDegrees(-20), core::Angle{0}, 296, AllMeshes, AllMeshes};
const ObjectRow UziAmmoRow     {core::N_("Uzi Clips"),       QX1ItemId::UziAmmo,            1,  0, menuDegrees(18), menuDegrees(-20), core::Angle{0}, 296, AllMeshes, AllMeshes};
const ObjectRow ExplosiveRow   {core::N_("Grenade"),         QX1ItemId::Explosive,         15, 14, menuDegrees(28), menuDegrees(0),   core::Angle{0}, 368, AllMeshes, AllMeshes};
const ObjectRow LargeMediRow   {core::N_("Large Medi Pack"), QX1ItemId::LargeMedipack,     20, 19, menuDegrees(20), menuDegrees(-45), DegMinus22_5, 352, AllMeshes, AllMeshes};
const ObjectRow SmallMediRow   {core::N_("Small Medi Pack"), QX1ItemId::SmallMedipack,     26, 25, menuDegrees(22), menuDegrees(-40), DegMinus22_5, 216, AllMeshes, AllMeshes};

constexpr auto KeyBaseX = menuDegrees(40);
constexpr auto KeyX = menuDegrees(-24);
// Item ring candidates in ring order. Their names are neither marked for translation nor
// translated.
const std::array ItemRows{
  ObjectRow{"Lead Bar", QX1ItemId::LeadBar,           1, 0, menuDegrees(20), menuDegrees(-45), DegMinus22_5,   352, AllMeshes, AllMeshes},
  ObjectRow{"Key",      QX1ItemId::Key1,              1, 0, KeyBaseX, KeyX, core::Angle{0}, 256, AllMeshes, AllMeshes},
  ObjectRow{"Key",      QX1ItemId::Key2,              1, 0, KeyBaseX, KeyX, core::Angle{0}, 256, AllMeshes, AllMeshes},
  ObjectRow{"Key",      QX1ItemId::Key3,              1, 0, KeyBaseX, KeyX, core::Angle{0}, 256, AllMeshes, AllMeshes},
  ObjectRow{"Key",      QX1ItemId::Key4,              1, 0, KeyBaseX, KeyX, core::Angle{0}, 256, AllMeshes, AllMeshes},
  ObjectRow{"Puzzle",   QX1ItemId::Puzzle4,           1, 0, KeyBaseX, KeyX, core::Angle{0}, 256, AllMeshes, AllMeshes},
  ObjectRow{"Puzzle",   QX1ItemId::Puzzle3,           1, 0, KeyBaseX, KeyX, core::Angle{0}, 256, AllMeshes, AllMeshes},
  ObjectRow{"Puzzle",   QX1ItemId::Puzzle2,           1, 0, KeyBaseX, KeyX, core::Angle{0}, 256, AllMeshes, AllMeshes},
  ObjectRow{"Puzzle",   QX1ItemId::Puzzle1,           1, 0, KeyBaseX, KeyX, core::Angle{0}, 256, AllMeshes, AllMeshes},
  ObjectRow{"Pickup",   QX1ItemId::Item149,           1, 0, KeyBaseX, KeyX, core::Angle{0}, 256, AllMeshes, AllMeshes},
  ObjectRow{"Pickup",   QX1ItemId::Item148,           1, 0, KeyBaseX, KeyX, core::Angle{0}, 256, AllMeshes, AllMeshes},
  ObjectRow{"Scion",    QX1ItemId::ScionPieceCounter, 1, 0, KeyBaseX, KeyX, core::Angle{0}, 256, AllMeshes, AllMeshes},
};
// clang-format on

// A weapon's ammunition item with its weapon.
struct WeaponRows
{
  engine::WeaponType weapon;
  const ObjectRow* weaponRow;
  const ObjectRow* ammoRow;
};

// A weapon is shown by itself when held; otherwise its ammunition is shown when at least one whole
// clip is left.
const std::array InventoryWeapons{
  WeaponRows{engine::WeaponType::Shotgun, &ShotgunRow, &ShotgunAmmoRow},
  WeaponRows{engine::WeaponType::Magnums, &MagnumsRow, &MagnumAmmoRow},
  WeaponRows{engine::WeaponType::Uzis, &UzisRow, &UziAmmoRow},
};

[[nodiscard]] bool hasClips(engine::Inventory& inventory, engine::WeaponType weapon)
{
  const auto& ammo = inventory.getAmmo(weapon);
  // Only whole clips count: at 6 rounds per clip, 5 shots count as none and 12 as two.
  return ammo.shots / ammo.roundsPerClip != 0;
}

[[nodiscard]] std::vector<MenuObject> makeOptionObjects(MenuWorld& world, MenuDisplayMode mode)
{
  std::vector<MenuObject> objects{makeObject(PassportRow, true), makeObject(ControlsRow, true),
    makeObject(SoundRow, true), makeObject(DetailRow, true)};
  // The Gym object joins the options only on the title screen, and only when the world has a home
  // sequence.
  if(mode == MenuDisplayMode::Title && world.hasHomeSequence())
    objects.emplace_back(makeObject(GymRow, true));
  return objects;
}

[[nodiscard]] std::vector<MenuObject> makeInventoryObjects(MenuWorld& world)
{
  auto& inventory = world.getPlayer().getInventory();
  const auto held = [&inventory](QX1ItemId type)
  {
    return inventory.count(type) > 0;
  };

  // The compass always leads the inventory candidates. After it come the pistols, then each other
  // weapon or its ammunition, then the grenade, then large and small medi packs. buildRing still
  // drops any whose model is missing.
  std::vector<MenuObject> objects{makeObject(CompassRow, true)};
  if(held(QX1ItemId::Pistols))
    objects.emplace_back(makeObject(PistolsRow, true));
  for(const auto& rows : InventoryWeapons)
  {
    if(held(rows.weaponRow->type))
      objects.emplace_back(makeObject(*rows.weaponRow, true));
    else if(hasClips(inventory, rows.weapon))
      objects.emplace_back(makeObject(*rows.ammoRow, true));
  }
  for(const auto* row : {&ExplosiveRow, &LargeMediRow, &SmallMediRow})
  {
    if(held(row->type))
      objects.emplace_back(makeObject(*row, true));
  }
  return objects;
}

[[nodiscard]] std::vector<MenuObject> makeItemObjects(MenuWorld& world)
{
  const auto& inventory = world.getPlayer().getInventory();
  std::vector<MenuObject> objects;
  for(const auto& row : ItemRows)
  {
    if(inventory.count(row.type) > 0)
      objects.emplace_back(makeObject(row, false));
  }
  return objects;
}

[[nodiscard]] engine::ShaderLight makeMenuLight()
{
  engine::ShaderLight light;
  light.position = {-500.0f, 50.0f, -5000.0f, 0.0f};
  light.color = {1.0f, 1.0f, 1.0f, 1.0f};
  light.fadeDistance = 8192.0f;
  return light;
}

[[nodiscard]] std::shared_ptr<render::pass::Framebuffer> makeFramebuffer(
  const std::shared_ptr<render::material::Material>& material, const glm::ivec2& size)
{
  return std::make_shared<render::pass::Framebuffer>(
    "menu-objects", gsl_lite::not_null<std::shared_ptr<render::material::Material>>{material}, render::scene::Translucency::Opaque, size);
}

void drawCentred(ui::Ui& ui, MenuWorld& world, const ui::Text& laidOut, std::int32_t y)
{
  // x is half the UI width less half the text width.
  laidOut.draw(ui, world.getQxFont(), {(ui.getSize().x - laidOut.getWidth()) / 2, y});
}

void drawCentred(ui::Ui& ui, MenuWorld& world, const std::string& text, std::int32_t y)
{
  drawCentred(ui, world, ui::Text{text}, y);
}

// The weapons and ammunition whose quantity is the weapon's ammunition, in held and pickup forms.
struct AmmoShown
{
  QX1ItemId type;
  engine::WeaponType weapon;
  bool isWeapon; // the shots; else the clips
};

constexpr std::array AmmoShownTypes{
  AmmoShown{QX1ItemId::Shotgun, engine::WeaponType::Shotgun, true},
  AmmoShown{QX1ItemId::ShotgunSprite, engine::WeaponType::Shotgun, true},
  AmmoShown{QX1ItemId::Magnums, engine::WeaponType::Magnums, true},
  AmmoShown{QX1ItemId::MagnumsSprite, engine::WeaponType::Magnums, true},
  AmmoShown{QX1ItemId::Uzis, engine::WeaponType::Uzis, true},
  AmmoShown{QX1ItemId::UzisSprite, engine::WeaponType::Uzis, true},
  AmmoShown{QX1ItemId::ShotgunAmmo, engine::WeaponType::Shotgun, false},
  AmmoShown{QX1ItemId::ShotgunAmmoSprite, engine::WeaponType::Shotgun, false},
  AmmoShown{QX1ItemId::MagnumAmmo, engine::WeaponType::Magnums, false},
  AmmoShown{QX1ItemId::MagnumAmmoSprite, engine::WeaponType::Magnums, false},
  AmmoShown{QX1ItemId::UziAmmo, engine::WeaponType::Uzis, false},
  AmmoShown{QX1ItemId::UziAmmoSprite, engine::WeaponType::Uzis, false},
};

constexpr std::array Medipacks{
  QX1ItemId::SmallMedipack, QX1ItemId::SmallMedipackSprite, QX1ItemId::LargeMedipack, QX1ItemId::LargeMedipackSprite};

// doOptions: items that wait for the use action without playing back, and items used at once.
constexpr std::array WaitingItems{QX1ItemId::ShotgunAmmo, QX1ItemId::MagnumAmmo, QX1ItemId::UziAmmo, QX1ItemId::Puzzle4};
constexpr std::array UsedAtOnce{QX1ItemId::Pistols, QX1ItemId::Shotgun, QX1ItemId::Magnums, QX1ItemId::Uzis,
  QX1ItemId::Explosive, QX1ItemId::SmallMedipack, QX1ItemId::LargeMedipack, QX1ItemId::Puzzle1, QX1ItemId::Key1,
  QX1ItemId::Key2, QX1ItemId::Key3, QX1ItemId::Key4, QX1ItemId::Item148, QX1ItemId::Item149,
  QX1ItemId::ScionPieceCounter};
} // namespace

MenuDisplay::MenuDisplay(MenuDisplayMode mode, PassportPageMode passportPageMode, bool allowPassportClose,
  MenuWorld& world, const glm::ivec2& size)
    : mode{mode}
    , isClosable{mode != MenuDisplayMode::Title && mode != MenuDisplayMode::GameOver}
    , passportPageMode{passportPageMode}
    , allowPassportClose{allowPassportClose}
    , ringTransform{std::make_shared<MenuRingTransform>()}
    , currentState{std::make_unique<InflateRingMenuState>(ringTransform, true)}
    , upArrow{hid::makeButtonIconText(80)}
    , downArrow{hid::makeButtonIconText(81)}
{
  // Without a material manager there is no framebuffer or lights buffer, and both render calls
  // return at once.
  if(auto* materialManager = world.getMaterialManager(); materialManager != nullptr)
  {
    material = materialManager->getFlat(false, false, false);
    framebuffer = makeFramebuffer(material, size);
    const std::array lights{makeMenuLight()};
    lightsBuffer = std::make_shared<engine::LightsBuffer>("lights-buffer", gl::api::BufferUsage::StaticDraw, lights);
  }

  // In a level the items ring comes first when any of its objects are left, then the inventory
  // ring, which becomes current; the options ring is always last.
  if(mode == MenuDisplayMode::InLevel)
  {
    if(auto items = buildRing(world, core::N_("ITEMS"), MenuRing::Type::Items, makeItemObjects(world));
       !items->list.empty())
      rings.emplace_back(std::move(items));
    currentRingIndex = rings.size();
    rings.emplace_back(buildRing(world, core::N_("INVENTORY"), MenuRing::Type::Inventory, makeInventoryObjects(world)));
  }
  // Game over shows the option objects under its own ring name.
  rings.emplace_back(buildRing(world, mode == MenuDisplayMode::GameOver ? core::N_("GAME OVER") : core::N_("OPTION"),
    MenuRing::Type::Options, makeOptionObjects(world, mode)));

  // A ring whose models the level lacks altogether has nothing to turn or select: leave it out. The current ring
  // stays current, or the nearest ring that is left takes its place.
  const auto* current = rings[currentRingIndex].get();
  std::erase_if(rings,
    [](const std::unique_ptr<MenuRing>& ring)
    {
      return ring->list.empty();
    });
  if(rings.empty())
    BOOST_THROW_EXCEPTION(NoMenuModels("the level has none of the models of the menu's objects"));
  const auto it = std::find_if(rings.begin(), rings.end(),
    [current](const std::unique_ptr<MenuRing>& ring)
    {
      return ring.get() == current;
    });
  // Example: items, inventory and options with an empty inventory ring leave items and options.
  // The old current ring is gone, so the index becomes min(1, 1) = 1, the options ring.
  currentRingIndex = it != rings.end() ? static_cast<std::size_t>(std::distance(rings.begin(), it))
                                       : std::min(currentRingIndex, rings.size() - 1);

  // The opening state was built as coming from a closed menu, so the camera starts 3000 further
  // out; begin runs here as update runs it for later states.
  currentState->begin(world);

  // With no camera the field of view is left alone.
  if(auto* camera = world.getCamera(); camera != nullptr)
    camera->setFieldOfView(MenuFieldOfView);
  world.playSoundEffect(engine::QX1SoundEffect::MenuOptionPopup);
}

MenuDisplay::~MenuDisplay() = default;

std::unique_ptr<MenuRing> MenuDisplay::buildRing(
  MenuWorld& world, std::string name, MenuRing::Type type, std::vector<MenuObject> candidates) const
{
  auto ring = std::make_unique<MenuRing>();
  // The name is translated here, so callers pass untranslated keys marked with N_.
  ring->name = core::gettext(name.c_str());
  ring->type = type;
  // Objects whose model the level lacks are dropped before any model is set up.
  std::erase_if(candidates,
    [&world](const MenuObject& object)
    {
      return !world.hasModel(object.type);
    });
  ring->list = std::move(candidates);
  for(auto& object : ring->list)
    object.initModel(world, lightsBuffer);
  return ring;
}

MenuRing& MenuDisplay::getCurrentRing()
{
  // at throws for an index out of range, and the entry must also be non-null.
  auto& ring = rings.at(currentRingIndex);
  gsl_Assert(ring != nullptr);
  return *ring;
}

bool MenuDisplay::isCurrentObject(const MenuObject& object)
{
  auto& ring = getCurrentRing();
  // Addresses are compared, so only that very object in the current ring's list matches; an index
  // past the end, as in an empty ring, matches nothing.
  return ring.currentObject < ring.list.size() && &ring.list[ring.currentObject] == &object;
}

void MenuDisplay::update(MenuWorld& world)
{
  // States see every object of the current ring before the tick runs.
  for(auto& object : getCurrentRing().list)
    currentState->handleObject(world, *this, object);

  auto next = currentState->tick(world, *this);
  if(next == nullptr)
    return;
  // The returned state replaces the old one, which is destroyed here, and begins before the next
  // update. The ring transform outlives both because they share it.
  currentState = std::move(next);
  currentState->begin(world);
}

void MenuDisplay::draw(ui::Ui& ui, MenuWorld& world)
{
  currentState->constructUi(ui, world, *this);

  const auto& font = world.getQxFont();
  const auto& uiSize = ui.getSize();
  // Up arrows go on both sides at the title line when a ring lies above; down arrows go 12 pixels
  // above the bottom when a ring lies below.
  if(currentRingIndex > 0)
  {
    upArrow.draw(ui, font, {20, RingTitleBaseline});
    upArrow.draw(ui, font, {uiSize.x - upArrow.getWidth() - 20, RingTitleBaseline});
  }
  if(currentRingIndex + 1 < rings.size())
  {
    downArrow.draw(ui, font, {20, uiSize.y - 12});
    downArrow.draw(ui, font, {uiSize.x - downArrow.getWidth() - 20, uiSize.y - 12});
  }
  // The ring title shows only when there is more than one ring. Its laid-out text is cached by
  // name, so each name is laid out once.
  if(rings.size() >= 2)
  {
    const auto& name = getCurrentRing().name;
    auto laidOut = m_laidOutRingNames.find(name);
    if(laidOut == m_laidOutRingNames.end())
      laidOut = m_laidOutRingNames.emplace(name, ui::Text{name}).first;
    drawCentred(ui, world, laidOut->second, RingTitleBaseline);
  }
}

void MenuDisplay::renderObjectsToFramebuffer(MenuWorld& world)
{
  auto* camera = world.getCamera();
  if(framebuffer == nullptr || camera == nullptr)
    return;

  const auto size = world.getRenderViewport();
  // A change of the render viewport replaces the framebuffer with one of the new size.
  if(framebuffer->getColorBuffer()->getTexture()->getSize() != size)
    framebuffer = makeFramebuffer(material, size);

  camera->setViewMatrix(ringTransform->getView());
  // The camera's field of view is swapped for the menu's during this render and restored after it.
  const auto fieldOfView = camera->getFieldOfView();
  camera->setFieldOfView(MenuFieldOfView);
  // Captured whole: a callback of two pointers is stored without allocating.
  const struct
  {
    MenuWorld& world;
    render::scene::Camera* camera;
    const glm::ivec2& size;
  } frame{world, camera, size};
  framebuffer->bind(
    [this, &frame]()
    {
      auto& [world, camera, size] = frame;
      // Colour is cleared to transparent black and depth to 1.0 on every render.
      framebuffer->getColorBuffer()->getTexture()->clear(gl::SRGBA8{0, 0, 0, 0});
      framebuffer->getDepthBuffer()->clear(gl::ScalarDepth<float>{1.0f});
      camera->setScreenSize(glm::vec2{size});

      auto& ring = getCurrentRing();
      if(ring.list.empty())
        return;
      // Objects are placed around the ring from angle 0, each anglePerItem further than the one
      // before: at 45 degrees apart the fourth object sits at 135.
      core::Angle itemAngle{0};
      const auto anglePerItem = ring.getAnglePerItem();
      for(auto& object : ring.list)
      {
        object.draw(world, *ringTransform, itemAngle);
        itemAngle = addAngles(itemAngle, anglePerItem);
      }
    });
  camera->setFieldOfView(fieldOfView);
}

void MenuDisplay::renderToScreen(MenuWorld& world)
{
  if(framebuffer == nullptr)
    return;
  // The framebuffer is rendered at the render viewport's size but drawn over the window viewport.
  gl::RenderState::getWantedState().setViewport(world.getWindowViewport());
  framebuffer->render();
}

bool MenuDisplay::doOptions(const MenuWorld& world, MenuObject& object)
{
  // Waiting items are never used here, and items used at once report true on the first call.
  if(isOneOf(object.type, WaitingItems))
    return false;
  if(isOneOf(object.type, UsedAtOnce))
    return true;

  const auto& input = world.getInputHandler();
  // Every other object is never used here; Return or the primary action sets its goal frame to 0
  // with a backward direction.
  if(input.hasDebouncedAction(hid::Action::Return) || input.hasDebouncedAction(hid::Action::PrimaryInteraction))
  {
    object.goalFrame = 0;
    object.animDirection = -1;
  }
  return false;
}

void MenuDisplay::drawQuantity(ui::Ui& ui, MenuWorld& world, const MenuObject& object)
{
  // Counts are centred 60 pixels above the UI's bottom.
  const auto y = ui.getSize().y - 60;
  auto& inventory = world.getPlayer().getInventory();

  const auto ammoShown = std::find_if(AmmoShownTypes.begin(), AmmoShownTypes.end(),
    [&object](const AmmoShown& entry)
    {
      return entry.type == object.type;
    });
  if(ammoShown != AmmoShownTypes.end())
  {
    const auto& ammo = inventory.getAmmo(ammoShown->weapon);
    // A weapon shows its ammunition's display string, in held and pickup forms alike.
    if(ammoShown->isWeapon)
    {
      drawCentred(ui, world, ui::makeAmmoString(ammo.getDisplayString()), y);
      return;
    }
    // Each whole clip counts twice, so the count is always even and shows only from one clip on:
    // 12 shots at 6 per clip give 4.
    const auto clips = 2 * (ammo.shots / ammo.roundsPerClip);
    if(clips > 1)
      drawCentred(ui, world, ui::makeAmmoString(std::to_string(clips) + " " + ammo.displayLetter), y);
    return;
  }

  // Medi packs also show the health bar, and they still fall through to the count below.
  if(isOneOf(object.type, Medipacks))
    world.showHealthBar(ui);

  // A single item shows no count; two or more show the number.
  if(const auto count = inventory.count(object.type); count > 1)
    drawCentred(ui, world, ui::makeAmmoString(std::to_string(count)), y);
}
} // namespace menu
