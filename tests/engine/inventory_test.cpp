#include "engine/engineconfig.h"
#include "engine/gameplayrules.h"
#include "engine/inventory.h"
#include "engine/player.h"
#include "hid/inputhandler.h"
#include "hid/inputsystem.h"
#include "serialization/exception.h"
#include "support/logcapture.h"
#include "support/yamltext.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{
using engine::QX1ItemId;
using engine::QX1SoundEffect;
using engine::WeaponType;
using engine::objects::HandStatus;

// Reports no joystick for any id and gives null names and a default gamepad state, so the input
// handler over it sees no devices.
class NoJoysticks final : public hid::Joysticks
{
public:
  [[nodiscard]] bool isPresent(int /*jid*/) const override
  {
    return false;
  }
  [[nodiscard]] bool isGamepad(int /*jid*/) const override
  {
    return false;
  }
  [[nodiscard]] const char* getGamepadName(int /*jid*/) const override
  {
    return nullptr;
  }
  [[nodiscard]] const char* getJoystickName(int /*jid*/) const override
  {
    return nullptr;
  }
  [[nodiscard]] hid::GamepadState getGamepadState(int /*jid*/) const override
  {
    return {};
  }
};

// Owns a NoJoysticks, reports the window as unfocused and ignores mapping data and callback
// requests, so an InputHandler can be built from it in a test.
class NoInputSystem final : public hid::InputSystem
{
public:
  [[nodiscard]] const hid::Joysticks& getJoysticks() const override
  {
    return m_joysticks;
  }
  [[nodiscard]] bool isFocused() const override
  {
    return false;
  }
  void updateGamepadMappings(const std::string& /*gameControllerDbData*/) override
  {
  }
  void installJoystickCallback() override
  {
  }
  void setKeyCallback(bool /*enabled*/) override
  {
  }

private:
  NoJoysticks m_joysticks;
};

// The level's pickups: records every replacement asked for.
class FakeLevel final : public engine::PickupReplacer
{
public:
  // Appends in call order, so a test can compare the exact sequence of source and target pairs; an
  // empty vector shows that no replacement was asked for.
  void replaceItemSprites(QX1ItemId source, QX1ItemId target) override
  {
    replacements.emplace_back(source, target);
  }

  std::vector<std::pair<QX1ItemId, QX1ItemId>> replacements;
};

// The player character with its world's player record and the engine's configuration.
class FakeVesk final : public engine::ItemUser
{
public:
  [[nodiscard]] core::Health getHealth() const override
  {
    return health;
  }
  void setHealth(core::Health value) override
  {
    health = value;
  }
  [[nodiscard]] HandStatus getHandStatus() const override
  {
    return handStatus;
  }
  void setHandStatus(HandStatus status) override
  {
    handStatus = status;
  }
  // Stores the handler's address with the hand status at the moment of the call, so a test can
  // tell whether hands were changed before the weapons update ran.
  void updateVeskWeaponsStatus(const hid::InputHandler& input) override
  {
    weaponSteps.emplace_back(&input, handStatus);
  }
  // Sounds are only recorded in order, and the tests compare the whole vector, so an extra or
  // missing sound fails a case.
  void playSoundEffect(QX1SoundEffect id) override
  {
    sounds.emplace_back(id);
  }
  // Returns the owned player, so the fixture's inventory() and tryUse reach the same Inventory.
  [[nodiscard]] engine::Player& getPlayer() override
  {
    return player;
  }
  [[nodiscard]] const engine::EngineConfig& getEngineConfig() const override
  {
    return config;
  }

  // The Medipacks cases expect no use at this value and never heal above it: 700 plus a small pack
  // ends at 1000.
  core::Health health{1000};
  HandStatus handStatus = HandStatus::None;
  std::vector<std::pair<const hid::InputHandler*, HandStatus>> weaponSteps; // input and hand status of each step
  std::vector<QX1SoundEffect> sounds;
  engine::Player player;
  engine::EngineConfig config;
};

// Each test gets a new InputHandler over NoInputSystem, a FakeVesk and default GameplayRules; the
// handler's address is what FakeVesk records as a weapon step.
class InventoryUse : public testing::Test
{
protected:
  hid::InputHandler input{gsl_lite::not_null<std::shared_ptr<hid::InputSystem>>{std::make_shared<NoInputSystem>()},
    "missing-gamecontrollerdb.txt"};
  FakeVesk vesk;
  engine::GameplayRules rules;

  // Fetched through vesk.player on every call, so it follows vesk being reassigned at the start of
  // each case.
  engine::Inventory& inventory()
  {
    return vesk.player.getInventory();
  }
};

// Serializes under the root key inventory; the tests compare these strings whole to detect any
// change to the inventory.
std::string save(const engine::Inventory& inventory)
{
  return testsupport::saveYaml(inventory, "inventory");
}

// Loads into a default Inventory; a malformed document throws, and the savegame tests catch and
// inspect that exception.
engine::Inventory load(const std::string& yaml)
{
  engine::Inventory inventory;
  testsupport::loadYaml(yaml, inventory, "inventory");
  return inventory;
}

// Each case puts quantity units of one id into a new inventory and expects put to return the held
// count. Pistols stay at 1: 3 pistol sprites give 1, and a second put still gives 1. Every other
// id adds up: 5 small medipack sprites give 5, then 10.
TEST(Inventory, PutTakesEachAcceptedTypeIntoItsHeldForm)
{
  struct Case
  {
    QX1ItemId given;
    std::uint64_t quantity;
    std::uint64_t result;
    QX1ItemId held; // count expected to equal result
  };
  // Sprite ids and held ids land on the same held id; Item141 lands on Item148, Item142 on
  // Item149, and both scion pieces here on ScionPieceCounter.
  const Case cases[] = {
    {QX1ItemId::PistolsSprite, 3, 1, QX1ItemId::Pistols},
    {QX1ItemId::Pistols, 1, 1, QX1ItemId::Pistols},
    {QX1ItemId::SmallMedipackSprite, 5, 5, QX1ItemId::SmallMedipack},
    {QX1ItemId::LargeMedipack, 2, 2, QX1ItemId::LargeMedipack},
    {QX1ItemId::Puzzle1Sprite, 1, 1, QX1ItemId::Puzzle1},
    {QX1ItemId::Puzzle4, 2, 2, QX1ItemId::Puzzle4},
    {QX1ItemId::LeadBarSprite, 1, 1, QX1ItemId::LeadBar},
    {QX1ItemId::Key1Sprite, 3, 3, QX1ItemId::Key1},
    {QX1ItemId::Key4, 1, 1, QX1ItemId::Key4},
    {QX1ItemId::Item141, 2, 2, QX1ItemId::Item148},
    {QX1ItemId::Item149, 1, 1, QX1ItemId::Item149},
    {QX1ItemId::Item142, 1, 1, QX1ItemId::Item149},
    {QX1ItemId::ScionPiece1, 1, 1, QX1ItemId::ScionPieceCounter},
    {QX1ItemId::ScionPiece2, 1, 1, QX1ItemId::ScionPieceCounter},
  };
  for(const auto& c : cases)
  {
    engine::Inventory inventory;
    EXPECT_EQ(inventory.put(c.given, nullptr, c.quantity), c.result) << static_cast<int>(c.given);
    EXPECT_EQ(inventory.count(c.held), c.result) << static_cast<int>(c.given);
    // Key1Sprite with 3, for example, returns 3 and then 6.
    EXPECT_EQ(inventory.put(c.given, nullptr, c.quantity), c.held == QX1ItemId::Pistols ? 1 : 2 * c.result)
      << "a second put adds to the count, except for the pistols";
  }
}

// Ammunition is counted in shots, not units, and put returns the weapon's total. For the shotgun 3
// units give 3 * 2 = 6, and one more unit, the default quantity, gives 4 * 2 = 8, the same as
// getAmmo's shots.
TEST(Inventory, AmmunitionAddsClipsToItsWeapon)
{
  struct Case
  {
    QX1ItemId given;
    WeaponType weapon;
    std::uint64_t shotsPerUnit;
  };
  const Case cases[] = {
    {QX1ItemId::ShotgunAmmoSprite, WeaponType::Shotgun, 2},
    {QX1ItemId::ShotgunAmmo, WeaponType::Shotgun, 2},
    {QX1ItemId::MagnumAmmoSprite, WeaponType::Magnums, 50},
    {QX1ItemId::MagnumAmmo, WeaponType::Magnums, 50},
    {QX1ItemId::UziAmmoSprite, WeaponType::Uzis, 100},
    {QX1ItemId::UziAmmo, WeaponType::Uzis, 100},
  };
  for(const auto& c : cases)
  {
    engine::Inventory inventory;
    EXPECT_EQ(inventory.put(c.given, nullptr, 3), 3 * c.shotsPerUnit);
    EXPECT_EQ(inventory.put(c.given, nullptr), 4 * c.shotsPerUnit);
    EXPECT_EQ(inventory.getAmmo(c.weapon).shots, 4 * c.shotsPerUnit);
    EXPECT_EQ(inventory.count(c.given), 0) << "ammunition is no item";
  }
}

// A weapon sprite put with a level asks that level once to replace the weapon's pickups with its
// ammunition pickup, holds one weapon and returns one clip of shots. Magnums, for example, give 50
// shots.
TEST(Inventory, WeaponPickupTurnsTheLevelsPickupsIntoAmmunition)
{
  struct Case
  {
    QX1ItemId pickup;
    QX1ItemId held;
    WeaponType weapon;
    QX1ItemId ammoPickup;
    std::uint64_t clip;
  };
  const Case cases[] = {
    {QX1ItemId::ShotgunSprite, QX1ItemId::Shotgun, WeaponType::Shotgun, QX1ItemId::ShotgunAmmoSprite, 2},
    {QX1ItemId::MagnumsSprite, QX1ItemId::Magnums, WeaponType::Magnums, QX1ItemId::MagnumAmmoSprite, 50},
    {QX1ItemId::UzisSprite, QX1ItemId::Uzis, WeaponType::Uzis, QX1ItemId::UziAmmoSprite, 100},
  };
  for(const auto& c : cases)
  {
    engine::Inventory inventory;
    FakeLevel level;
    EXPECT_EQ(inventory.put(c.pickup, &level), c.clip);
    EXPECT_EQ(inventory.count(c.held), 1);
    EXPECT_EQ(level.replacements, (std::vector<std::pair<QX1ItemId, QX1ItemId>>{{c.pickup, c.ammoPickup}}));

    // the same weapon again through a game-flow change: no world, the count stays 1, one more clip
    EXPECT_EQ(inventory.put(c.held, nullptr), 2 * c.clip);
    EXPECT_EQ(inventory.count(c.held), 1);
    EXPECT_EQ(inventory.getAmmo(c.weapon).shots, 2 * c.clip);
    // Still one replacement, because the second put had no level to ask.
    EXPECT_EQ(level.replacements.size(), 1);
  }

  // Pistols give a count of 1 and ask for no replacement, even when a level is passed.
  engine::Inventory inventory;
  FakeLevel level;
  EXPECT_EQ(inventory.put(QX1ItemId::PistolsSprite, &level), 1);
  EXPECT_TRUE(level.replacements.empty()) << "pistol pickups stay";
}

// Key1 and uzi ammunition are put first, so the final comparison covers a non-empty inventory.
// Each refused id must return 0, log exactly one warning, leave the level alone and leave the
// saved text unchanged.
TEST(Inventory, PutRefusesTypesItDoesNotTake)
{
  engine::Inventory inventory;
  inventory.put(QX1ItemId::Key1, nullptr, 2);
  inventory.put(QX1ItemId::UziAmmo, nullptr);
  const auto before = save(inventory);

  for(const auto type : {QX1ItemId::PistolAmmoSprite, QX1ItemId::PistolAmmo, QX1ItemId::ExplosiveSprite,
        QX1ItemId::Explosive, QX1ItemId::ScionPiece3, QX1ItemId::ScionPiece4, QX1ItemId::Vesk})
  {
    // A new capture for each id, so each id's messages are checked on their own.
    testsupport::LogCapture log;
    FakeLevel level;
    EXPECT_EQ(inventory.put(type, &level, 4), 0);
    const std::string name = engine::EnumUtil<QX1ItemId>::toString(type);
    // The debug line is logged even for a refused id, so only the warning marks the refusal.
    EXPECT_EQ(log.messages(boost::log::trivial::warning),
      std::vector<std::string>{"Cannot add object " + name + " to inventory"});
    EXPECT_EQ(
      log.messages(boost::log::trivial::debug), std::vector<std::string>{"Object " + name + " added to inventory"});
    EXPECT_TRUE(level.replacements.empty());
  }
  EXPECT_EQ(save(inventory), before);
}

// The raw type id 999 appears in the log as its number, while Key2 appears by its name. tryTake on
// an id never put logs its taking line and returns false.
TEST(Inventory, LogTextsNameTheItemOrItsNumber)
{
  engine::Inventory inventory;
  testsupport::LogCapture log;
  EXPECT_EQ(inventory.put(core::TypeId{uint16_t{999}}, nullptr), 0);
  EXPECT_FALSE(inventory.tryTake(QX1ItemId::Key2));
  EXPECT_EQ(log.messages(boost::log::trivial::debug),
    (std::vector<std::string>{"Object 999 added to inventory", "Taking object Key2 from inventory"}));
  EXPECT_EQ(log.messages(boost::log::trivial::warning), std::vector<std::string>{"Cannot add object 999 to inventory"});
}

// tryTake removes one unit per call and returns false once none is left. The last unit removes the
// entry, so the saved item map has no keys. drop removes the whole count, 7 here, and dropping an
// id never put is accepted.
TEST(Inventory, TakeCountAndDrop)
{
  engine::Inventory inventory;
  inventory.put(QX1ItemId::Key1Sprite, nullptr, 2);
  EXPECT_TRUE(inventory.tryTake(QX1ItemId::Key1));
  EXPECT_EQ(inventory.count(QX1ItemId::Key1), 1);
  EXPECT_TRUE(inventory.tryTake(QX1ItemId::Key1));
  EXPECT_EQ(inventory.count(QX1ItemId::Key1), 0);
  EXPECT_FALSE(inventory.tryTake(QX1ItemId::Key1));
  EXPECT_EQ(testsupport::mapKeys(save(inventory), {"inventory", "inventory"}).size(), 0)
    << "the last unit removes the entry";

  inventory.put(QX1ItemId::Puzzle2, nullptr, 7);
  inventory.drop(QX1ItemId::Puzzle2);
  inventory.drop(QX1ItemId::Puzzle3);
  EXPECT_EQ(inventory.count(QX1ItemId::Puzzle2), 0);

  // an entry that holds 0 gives nothing and stays
  auto withZero = load("inventory:\n  inventory: !<map>\n    - {key: 133, value: 0}\n"
                       "  pistolsAmmo: {hits: 0, misses: 0}\n  magnumsAmmo: {hits: 0, misses: 0}\n"
                       "  uzisAmmo: {hits: 0, misses: 0}\n  shotgunAmmo: {hits: 0, misses: 0}\n");
  // An entry loaded with a count of 0 refuses the take but is not erased by it, unlike the entry
  // emptied by tryTake above.
  EXPECT_FALSE(withZero.tryTake(QX1ItemId::Key1));
  EXPECT_NE(save(withZero).find("key: 133"), std::string::npos);
}

// The pistol shots are set to 3 through the returned reference, yet a later getAmmo reads 1000.
// Other weapons return their constants, for example magnums with their item id and 50 rounds per
// clip.
TEST(Inventory, GetAmmoRefillsThePistols)
{
  engine::Inventory inventory;
  inventory.getAmmo(WeaponType::Pistols).shots = 3;
  auto& magnums = inventory.getAmmo(WeaponType::Magnums);
  EXPECT_EQ(magnums.weaponItemType, QX1ItemId::Magnums);
  EXPECT_EQ(magnums.roundsPerClip, 50);
  EXPECT_EQ(inventory.getAmmo(WeaponType::Pistols).shots, 1000);

  // None, 5 and 255 must each throw std::domain_error with the text weaponType. The shotgun read
  // afterwards shows that the inventory still answers after the throw.
  for(const auto weapon : {WeaponType::None, static_cast<WeaponType>(5), static_cast<WeaponType>(255)})
  {
    inventory.getAmmo(WeaponType::Pistols).shots = 3;
    try
    {
      static_cast<void>(inventory.getAmmo(weapon));
      ADD_FAILURE() << "no failure for weapon " << static_cast<int>(weapon);
    }
    catch(const std::domain_error& e)
    {
      EXPECT_STREQ(e.what(), "weaponType");
    }
    EXPECT_EQ(inventory.getAmmo(WeaponType::Shotgun).roundsPerShot, 6);
  }
}

// The display string is the shot count, a space and a letter for the weapon. 6 shotgun units make
// 12 shots and "12 A", one magnum unit makes "50 B", and uzis with no ammunition show "0 C".
TEST(Inventory, AmmoDisplayString)
{
  engine::Inventory inventory;
  inventory.put(QX1ItemId::ShotgunAmmo, nullptr, 6);
  inventory.put(QX1ItemId::MagnumAmmo, nullptr, 1);
  EXPECT_EQ(inventory.getAmmo(WeaponType::Shotgun).getDisplayString(), "12 A");
  EXPECT_EQ(inventory.getAmmo(WeaponType::Magnums).getDisplayString(), "50 B");
  EXPECT_EQ(inventory.getAmmo(WeaponType::Uzis).getDisplayString(), "0 C");
  EXPECT_EQ(inventory.getAmmo(WeaponType::Pistols).getDisplayString(), "1000 ") << "no letter, and no NUL character";
}

// Each row sets up a fresh FakeVesk, may hold the used weapon, and sets pistolsOnly, the selected
// weapon and the hand status. It then checks tryUse's result, the requested and selected weapon,
// the hands, the weapon step and the sounds. An allowed held weapon is always requested. When it
// is already selected, free hands clear the selection and combat hands switch to Holster, and any
// other hand status is left as it is.
TEST_F(InventoryUse, Weapons)
{
  struct Case
  {
    const char* what;
    QX1ItemId used;
    bool held;
    bool pistolsOnly;
    WeaponType selected;
    HandStatus hands;
    bool result;
    WeaponType requestedAfter;
    WeaponType selectedAfter;
    HandStatus handsAfter;
    bool weaponStep;
    bool saysNo;
  };
  using enum WeaponType;
  constexpr auto Free = HandStatus::None;
  constexpr auto Grabbing = HandStatus::Grabbing;
  constexpr auto DrawWeapon = HandStatus::DrawWeapon;
  constexpr auto Holster = HandStatus::Holster;
  constexpr auto Combat = HandStatus::Combat;
  // clang-format off
  const Case cases[] = {
    {"not held",                 QX1ItemId::Uzis,          false, false, None,    Free,       false, None,    None,    Free,       false, false},
    {"another weapon requested", QX1ItemId::UzisSprite,    true,  false, Pistols, Combat,     true,  Uzis,    Pistols, Combat,     false, false},
    {"selected, hands free",     QX1ItemId::Pistols,       true,  false, Pistols, Free,       true,  Pistols, None,    Free,       false, false},
    {"selected and drawn",       QX1ItemId::Shotgun,       true,  false, Shotgun, Combat,     true,  Shotgun, Shotgun, Holster,    true,  false},
    {"selected while drawing",   QX1ItemId::Magnums,       true,  false, Magnums, DrawWeapon, true,  Magnums, Magnums, DrawWeapon, false, false},
    {"selected while holstering",QX1ItemId::Magnums,       true,  false, Magnums, Holster,    true,  Magnums, Magnums, Holster,    false, false},
    {"selected while grabbing",  QX1ItemId::Pistols,       true,  false, Pistols, Grabbing,   true,  Pistols, Pistols, Grabbing,   false, false},
    {"pistols only: uzis",       QX1ItemId::Uzis,          true,  true,  None,    Free,       false, None,    None,    Free,       false, true},
    {"pistols only: pistols",    QX1ItemId::PistolsSprite, true,  true,  None,    Free,       true,  Pistols, None,    Free,       false, false},
  };
  // clang-format on
  for(const auto& c : cases)
  {
    // Resets the whole fake, player and inventory included, so no case sees another case's items
    // or recorded calls.
    vesk = {};
    if(c.held)
      inventory().put(c.used, nullptr);
    // Under pistolsOnly a held uzi is refused with VeskNo and nothing is requested, while pistols
    // still work.
    rules.pistolsOnly = c.pistolsOnly;
    vesk.player.selectedWeaponType = c.selected;
    vesk.handStatus = c.hands;

    EXPECT_EQ(inventory().tryUse(vesk, c.used, rules, input), c.result) << c.what;
    EXPECT_EQ(vesk.player.requestedWeaponType, c.requestedAfter) << c.what;
    EXPECT_EQ(vesk.player.selectedWeaponType, c.selectedAfter) << c.what;
    EXPECT_EQ(vesk.handStatus, c.handsAfter) << c.what;
    // The only expected step records Holster, so updateVeskWeaponsStatus runs after the hands were
    // switched, and only in the drawn-weapon case.
    const std::vector<std::pair<const hid::InputHandler*, HandStatus>> steps =
      c.weaponStep ? decltype(steps){{&input, Holster}} : decltype(steps){};
    EXPECT_EQ(vesk.weaponSteps, steps) << c.what;
    EXPECT_EQ(
      vesk.sounds, c.saysNo ? std::vector<QX1SoundEffect>{QX1SoundEffect::VeskNo} : std::vector<QX1SoundEffect>{})
      << c.what;
    const auto& held = vesk.player.getInventory();
    // Sums all four weapon ids, so a use that removed or added a weapon changes the total.
    EXPECT_EQ(held.count(QX1ItemId::Pistols) + held.count(QX1ItemId::Shotgun) + held.count(QX1ItemId::Magnums) +
                held.count(QX1ItemId::Uzis),
      c.held ? 1 : 0)
      << "weapons are never used up: " << c.what;
  }
}

// A successful use consumes one of two held packs and plays VeskSigh; a small pack lifts 300 to
// 800, and 700 is capped at 1000. With preservation on, a pack is refused with VeskNo when too
// little health is missing. At 50 a small pack is refused at 760, with 240 missing, and used at
// 750, with 250 missing. A large pack is refused at 501 and used at 500. No held pack, zero or
// full health without preservation, and noMeds with nothing held all refuse silently.
TEST_F(InventoryUse, Medipacks)
{
  struct Case
  {
    QX1ItemId used;
    int health;
    bool held;
    bool noMeds;
    bool preservationEnabled;
    std::uint8_t preservation;
    bool result;
    int healthAfter;
    std::vector<QX1SoundEffect> sounds;
  };
  constexpr auto Small = QX1ItemId::SmallMedipack;
  // The large cases use the sprite id while the small ones use the held id, so both forms of the
  // id are tried with tryUse.
  constexpr auto Large = QX1ItemId::LargeMedipackSprite;
  const std::vector<QX1SoundEffect> no{QX1SoundEffect::VeskNo};
  const std::vector<QX1SoundEffect> sigh{QX1SoundEffect::VeskSigh};
  // clang-format off
  const Case cases[] = {
    {Small, 300,  false, false, false, 50,  false, 300,  {}},
    {Small, 300,  true,  false, false, 50,  true,  800,  sigh},
    {Small, 700,  true,  false, false, 50,  true,  1000, sigh},
    {Small, 1000, true,  false, false, 50,  false, 1000, {}},
    {Small, 1000, true,  false, true,  50,  false, 1000, no},
    {Small, 0,    true,  false, false, 50,  false, 0,    {}},
    {Small, -5,   true,  false, true,  50,  false, -5,   no},
    {Small, 760,  true,  false, true,  50,  false, 760,  no},
    {Small, 750,  true,  false, true,  50,  true,  1000, sigh},
    {Large, 501,  true,  false, true,  50,  false, 501,  no},
    {Large, 500,  true,  false, true,  50,  true,  1000, sigh},
    {Large, 999,  true,  false, false, 50,  true,  1000, sigh},
    {Large, 999,  true,  false, true,  0,   true,  1000, sigh},
    {Large, 1,    true,  false, true,  100, false, 1,    no},
    {Small, 500,  true,  false, true,  100, true,  1000, sigh},
    {Small, 100,  true,  true,  false, 50,  false, 100,  no},
    {Small, 100,  false, true,  false, 50,  false, 100,  {}},
  };
  // clang-format on
  for(const auto& c : cases)
  {
    // Preservation is shown as -1 when it is disabled, so the label tells the enabled and disabled
    // rows apart.
    const auto label = testing::Message() << "health " << c.health << " preservation "
                                          << (c.preservationEnabled ? static_cast<int>(c.preservation) : -1)
                                          << " noMeds " << c.noMeds << " held " << c.held;
    vesk = {};
    vesk.health = core::Health{c.health};
    vesk.config.mediPackPreservationEnabled = c.preservationEnabled;
    vesk.config.mediPackPreservation = c.preservation;
    rules.noMeds = c.noMeds;
    // Both the small id and the large sprite map to the held id that is put and counted.
    const auto held = c.used == Small ? QX1ItemId::SmallMedipack : QX1ItemId::LargeMedipack;
    if(c.held)
      inventory().put(held, nullptr, 2);

    EXPECT_EQ(inventory().tryUse(vesk, c.used, rules, input), c.result) << label;
    EXPECT_EQ(vesk.health, core::Health{c.healthAfter}) << label;
    // Two packs are put, so a successful use leaves 1 and a refusal leaves 2.
    EXPECT_EQ(inventory().count(held), c.held ? (c.result ? 1 : 2) : 0) << label;
    EXPECT_EQ(vesk.sounds, c.sounds) << label;
    EXPECT_EQ(vesk.player.smallMedipacks + vesk.player.largeMedipacks, 0) << "the caller counts medipacks used";
  }
}

// These ids have no use effect: tryUse returns true without changing the saved inventory, playing
// a sound or requesting a weapon. The list holds Key1, which is held, and Explosive, PistolAmmo
// and ScionPiece3, which put refuses.
TEST_F(InventoryUse, ItemsWithoutUseAreAcceptedAndUntouched)
{
  inventory().put(QX1ItemId::Key1, nullptr);
  const auto before = save(inventory());
  for(const auto type : {QX1ItemId::Explosive, QX1ItemId::Key1, QX1ItemId::PistolAmmo, QX1ItemId::ScionPiece3})
  {
    EXPECT_TRUE(inventory().tryUse(vesk, type, rules, input));
  }
  EXPECT_EQ(save(inventory()), before);
  EXPECT_TRUE(vesk.sounds.empty());
  EXPECT_EQ(vesk.player.requestedWeaponType, WeaponType::None);
}

// Saves a mixed inventory and checks the key order of the record and of one ammunition record. It
// also checks that the item map is written as key and value pairs in ascending type order. The uzi
// pickup shows as 100 uzi shots after loading, one clip.
TEST(InventorySavegame, SavedFormLoadsBack)
{
  engine::Inventory inventory;
  inventory.put(QX1ItemId::Key2Sprite, nullptr, 2);
  inventory.put(QX1ItemId::SmallMedipack, nullptr, 1);
  inventory.put(QX1ItemId::UzisSprite, nullptr);
  auto& shotgun = inventory.getAmmo(WeaponType::Shotgun);
  shotgun.shots = 17;
  shotgun.hits = 1;
  shotgun.hitsTotal = 2;
  shotgun.misses = 3;
  shotgun.missesTotal = 4;

  const auto yaml = save(inventory);
  EXPECT_EQ(testsupport::mapKeys(yaml, {"inventory"}),
    (std::vector<std::string>{"inventory", "pistolsAmmo", "magnumsAmmo", "uzisAmmo", "shotgunAmmo"}));
  EXPECT_EQ(testsupport::mapKeys(yaml, {"inventory", "shotgunAmmo"}),
    (std::vector<std::string>{"shots", "hits", "hitsTotal", "misses", "missesTotal"}));
  // the item map: a sequence of key and value maps in ascending type order
  EXPECT_NE(yaml.find("inventory:\n    - key: 102\n      value: 1\n    - key: 108\n      value: 1\n"
                      "    - key: 134\n      value: 2\n"),
    std::string::npos)
    << yaml;

  auto loaded = load(yaml);
  // Saving the loaded inventory gives the same text, so nothing was lost or reordered on the way.
  EXPECT_EQ(save(loaded), yaml);
  EXPECT_EQ(loaded.count(QX1ItemId::Key2), 2);
  EXPECT_EQ(loaded.getAmmo(WeaponType::Shotgun).shots, 17);
  EXPECT_EQ(loaded.getAmmo(WeaponType::Shotgun).roundsPerShot, 6) << "constants are kept";
  EXPECT_EQ(loaded.getAmmo(WeaponType::Uzis).shots, 100);
}

// Loading replaces the item map and keeps the first entry of a repeated type, 2 rather than 7.
// Each ammunition record sets hits and misses, while keys it lacks keep their current values:
// pistol hitsTotal stays 9, and magnum shots stay 50 with missesTotal 4.
TEST(InventorySavegame, LoadRules)
{
  const std::string ammoKeys = "  magnumsAmmo: {hits: 0, misses: 0}\n  uzisAmmo: {hits: 0, misses: 0}\n"
                               "  shotgunAmmo: {hits: 0, misses: 0}\n";
  // the first entry of a type wins; absent optional ammunition keys keep the current values
  engine::Inventory inventory;
  inventory.getAmmo(WeaponType::Pistols).hitsTotal = 9;
  inventory.getAmmo(WeaponType::Magnums).shots = 50;
  inventory.getAmmo(WeaponType::Magnums).missesTotal = 4;
  inventory.put(QX1ItemId::Puzzle1, nullptr, 5);
  // The pistols record gives shots as an explicit null, and the load accepts it without throwing.
  testsupport::loadYaml("inventory:\n  inventory: !<map>\n    - {key: 133, value: 2}\n    - {key: 133, value: 7}\n"
                        "  pistolsAmmo: {hits: 1, misses: 2, shots: !!null ~}\n" +
                          ammoKeys,
    inventory, "inventory");
  EXPECT_EQ(inventory.count(QX1ItemId::Key1), 2);
  EXPECT_EQ(inventory.count(QX1ItemId::Puzzle1), 0) << "loading empties the item map";
  const auto& pistols = inventory.getAmmo(WeaponType::Pistols);
  EXPECT_EQ(pistols.hits, 1);
  EXPECT_EQ(pistols.misses, 2);
  EXPECT_EQ(pistols.hitsTotal, 9);
  const auto& magnums = inventory.getAmmo(WeaponType::Magnums);
  EXPECT_EQ(magnums.shots, 50) << "absent shots keep their value";
  EXPECT_EQ(magnums.missesTotal, 4);

  // Each document must throw serialization::Exception with exactly this message. It covers a
  // missing inventory or pistolsAmmo, missing hits or misses, a negative hits and a count that is
  // not a number.
  struct Case
  {
    std::string yaml;
    std::string message;
    const char* member; // the member named in the fatal record, or null for the record's own keys
  };
  const Case cases[] = {
    {"inventory:\n  pistolsAmmo: {hits: 0, misses: 0}\n" + ammoKeys, "Node inventory not defined", nullptr},
    {"inventory:\n  inventory: []\n" + ammoKeys, "Node pistolsAmmo not defined", nullptr},
    {"inventory:\n  inventory: []\n  pistolsAmmo: {shots: 5, misses: 0}\n" + ammoKeys, "Node hits not defined",
      "pistolsAmmo"},
    {"inventory:\n  inventory: []\n  pistolsAmmo: {hits: 0}\n" + ammoKeys, "Node misses not defined", "pistolsAmmo"},
    {"inventory:\n  inventory: []\n  pistolsAmmo: {hits: -1, misses: 0}\n" + ammoKeys,
      "-1 is not in the range 0 to 4294967295", "hits"},
    {"inventory:\n  inventory: !<map>\n    - {key: 133, value: many}\n  pistolsAmmo: {hits: 0, misses: 0}\n" + ammoKeys,
      "expected a whole number from 0 to 18446744073709551615", "inventory"},
  };
  for(const auto& c : cases)
  {
    testsupport::LogCapture log;
    try
    {
      static_cast<void>(load(c.yaml));
      ADD_FAILURE() << "no failure for " << c.yaml;
    }
    catch(const serialization::Exception& e)
    {
      EXPECT_EQ(std::string{e.what()}, c.message) << c.yaml;
      // The log is checked only when a member is named; missing keys of the record itself are
      // checked by the message alone.
      if(c.member != nullptr)
      {
        EXPECT_TRUE(log.contains(std::string{"Error while serializing \""} + c.member + "\"")) << c.yaml;
      }
    }
  }
}

// An item entry must be a map of exactly key and value. A bare number, a map with an extra key and
// a map lacking value all fail, and the phrase is looked for in the text failureText builds from
// the exception and the captured log.
TEST(InventorySavegame, MalformedItemEntriesAreDataErrors)
{
  const std::string ammoKeys = "  pistolsAmmo: {hits: 0, misses: 0}\n  magnumsAmmo: {hits: 0, misses: 0}\n"
                               "  uzisAmmo: {hits: 0, misses: 0}\n  shotgunAmmo: {hits: 0, misses: 0}\n";
  const std::pair<std::string, std::string> cases[] = {
    {"    - 133\n", "expected a map of the two keys key and value"},
    {"    - {key: 133, value: 1, extra: 2}\n", "expected a map of the two keys key and value"},
    {"    - {key: 133, count: 1}\n", "Node value not defined"},
  };
  for(const auto& [entry, expression] : cases)
  {
    testsupport::LogCapture log;
    try
    {
      static_cast<void>(load("inventory:\n  inventory: !<map>\n" + entry + ammoKeys));
      ADD_FAILURE() << "no failure for " << entry;
    }
    catch(const std::exception& e)
    {
      EXPECT_NE(testsupport::failureText(e, log).find(expression), std::string::npos)
        << testsupport::failureText(e, log);
    }
  }
}
} // namespace
