/*
 * Tests how engine::Player folds level statistics into totals, keeps copies independent, saves to
 * YAML, loads back, rejects faulty records and rebuilds weapon data after a load. FakeWorld is the
 * owner the deserializer is given. When its findVesk returns a FakeVesk, deserializing queues one
 * lazy call to initWeaponAnimData. That call runs only when the queue is processed, which a
 * whole-document load does after reading everything. FakeVesk logs the player's selectedWeaponType
 * at that moment, so the log shows the loaded value rather than the value before loading.
 */
#include "engine/player.h"
#include "serialization/exception.h"
#include "serialization/yamldocument.h"
#include "support/logcapture.h"
#include "support/yamltext.h"

#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using engine::QX1ItemId;
using engine::WeaponType;

// The player character: records the selected weapon it saw whenever it rebuilt its weapon state.
struct FakeVesk
{
  // Read when the queued rebuild runs, so it must point at the Player being loaded by then; the
  // last test repoints it before reusing the same vesk.
  engine::Player* player = nullptr;
  std::vector<WeaponType> weaponInits;

  // Records the weapon at call time; an entry taken before the load finished would show the fresh
  // record's weapon instead of the loaded one.
  void initWeaponAnimData()
  {
    weaponInits.emplace_back(player->selectedWeaponType);
  }
};

// The world a player record is loaded into; it may hold a player character.
struct FakeWorld
{
  FakeVesk* vesk = nullptr;

  // With the default null, a load queues no rebuild, as the first block of the last test checks.
  [[nodiscard]] FakeVesk* findVesk() const noexcept
  {
    return vesk;
  }
};

// Whole records are compared through this text, so two saves are equal only if every saved key and
// value match.
std::string save(const engine::Player& player)
{
  return testsupport::saveYaml(player, "player");
}

// Loads the record under "player" into player with world as the owner.
void load(const std::string& yaml, engine::Player& player, FakeWorld& world)
{
  // The world goes in as the owner of the load; the test with a whole document shows the queued
  // rebuild has already run by the time this returns.
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  doc.deserialize("player", &world, player);
}

// Indented two spaces to sit under "player:"; a faulty case also removes this exact text to drop
// the inventory key.
const std::string emptyInventory = "  inventory:\n    inventory: []\n    pistolsAmmo: {hits: 0, misses: 0}\n"
                                   "    magnumsAmmo: {hits: 0, misses: 0}\n    uzisAmmo: {hits: 0, misses: 0}\n"
                                   "    shotgunAmmo: {hits: 0, misses: 0}\n";

// A player map with the required keys only, with kills left out when asked.
std::string requiredKeys(bool withKills = true)
{
  // Weapon type 4 loads as Shotgun and 2 as Magnums, as the optional-keys test expects; leaving
  // out kills gives the "Node kills not defined" case.
  return "player:\n" + emptyInventory +
         "  veskHealth: !<hp> 420\n  selectedWeaponType: 4\n  requestedWeaponType: 2\n  pickups: 3\n" +
         (withKills ? "  kills: 4\n" : "") + "  secrets: 1\n  timeSpent: !<frame> 99\n";
}

TEST(Player, AccumulateLevelStatsFoldsTheLevelIntoTheTotals)
{
  engine::Player player;
  player.pickups = 3;
  player.pickupsTotal = 10;
  player.kills = 4;
  player.secrets = 1;
  player.secretsTotal = 2;
  player.smallMedipacks = 5;
  player.largeMedipacks = 6;
  player.largeMedipacksTotal = 1;
  player.timeSpent = core::Frame{900};
  player.timeSpentTotal = core::Frame{100};
  player.veskHealth = core::Health{321};
  player.selectedWeaponType = WeaponType::Uzis;
  player.usedCheats = true;
  auto& inventory = player.getInventory();
  inventory.put(QX1ItemId::Key1, nullptr, 2);
  inventory.put(QX1ItemId::Uzis, nullptr);
  auto& pistols = inventory.getAmmo(WeaponType::Pistols);
  pistols.hits = 5;
  pistols.hitsTotal = 2;
  pistols.shots = 3;
  auto& shotgun = inventory.getAmmo(WeaponType::Shotgun);
  shotgun.misses = 12;
  shotgun.missesTotal = 6;
  inventory.getAmmo(WeaponType::Magnums).hits = 1;

  // Each level counter is added to its total and then zeroed, e.g. pickups 3 + pickupsTotal 10
  // gives 13, and timeSpent 900 + timeSpentTotal 100 gives 1000.
  player.accumulateLevelStats();

  EXPECT_EQ(player.pickups, 0u);
  EXPECT_EQ(player.pickupsTotal, 13u);
  EXPECT_EQ(player.kills, 0u);
  EXPECT_EQ(player.killsTotal, 4u);
  EXPECT_EQ(player.secretsTotal, 3u);
  EXPECT_EQ(player.smallMedipacksTotal, 5u);
  EXPECT_EQ(player.largeMedipacks, 0u);
  // 1 + 6 = 7.
  EXPECT_EQ(player.largeMedipacksTotal, 7u);
  EXPECT_EQ(player.timeSpent, core::Frame{0});
  EXPECT_EQ(player.timeSpentTotal, core::Frame{1000});
  EXPECT_EQ(pistols.hits, 0u);
  EXPECT_EQ(pistols.hitsTotal, 7u);
  // Shots are not summed into a total: the pistols' 3 shots read 1000 afterwards.
  EXPECT_EQ(pistols.shots, 1000u);
  EXPECT_EQ(shotgun.misses, 0u);
  EXPECT_EQ(shotgun.missesTotal, 18u);
  EXPECT_EQ(inventory.getAmmo(WeaponType::Magnums).hitsTotal, 1u);
  // what is no statistic stays
  EXPECT_EQ(player.veskHealth, core::Health{321});
  EXPECT_EQ(player.selectedWeaponType, WeaponType::Uzis);
  EXPECT_TRUE(player.usedCheats);
  EXPECT_EQ(inventory.count(QX1ItemId::Key1), 2u);
  EXPECT_EQ(inventory.getAmmo(WeaponType::Uzis).shots, 100u);
}

TEST(Player, CopiesShareNothing)
{
  auto current = std::make_shared<engine::Player>();
  current->getInventory().put(QX1ItemId::Key2, nullptr);
  current->kills = 2;
  // Taken through the copy constructor; the later changes to current must leave this copy's saved
  // text unchanged, including the inventory items and ammo counters.
  const auto levelStart = std::make_shared<engine::Player>(*current);
  const auto atStart = save(*levelStart);

  current->getInventory().put(QX1ItemId::Key2, nullptr);
  current->getInventory().put(QX1ItemId::ShotgunAmmo, nullptr);
  current->getInventory().getAmmo(WeaponType::Magnums).hits = 3;
  current->kills = 7;
  EXPECT_EQ(save(*levelStart), atStart);

  // a restart goes on with a copy of the level-start record
  current = std::make_shared<engine::Player>(*levelStart);
  EXPECT_EQ(save(*current), atStart);
  EXPECT_EQ(current->getInventory().count(QX1ItemId::Key2), 1u);
  EXPECT_EQ(current->kills, 2u);
  *current = *levelStart;
  EXPECT_EQ(save(*current), atStart);
}

TEST(PlayerSavegame, NewRecordSavedForm)
{
  const auto yaml = save(engine::Player{});
  // mapKeys returns keys in order, so this also fixes the order in which the record is written.
  EXPECT_EQ(testsupport::mapKeys(yaml, {"player"}),
    (std::vector<std::string>{"inventory", "veskHealth", "selectedWeaponType", "requestedWeaponType", "pickups",
      "pickupsTotal", "kills", "killsTotal", "secrets", "secretsTotal", "smallMedipacks", "smallMedipacksTotal",
      "largeMedipacks", "largeMedipacksTotal", "timeSpent", "timeSpentTotal", "usedCheats"}));
  for(const char* line :
    {"  veskHealth: !<hp> 1000\n", "  selectedWeaponType: 0\n", "  requestedWeaponType: 0\n", "  pickups: 0\n",
      "  largeMedipacksTotal: 0\n", "  timeSpent: !<frame> 0\n", "  timeSpentTotal: !<frame> 0\n", "  usedCheats: 0\n"})
  {
    EXPECT_NE(yaml.find(line), std::string::npos) << line << yaml;
  }
  // An empty inventory list is expected to have no keys under player/inventory/inventory.
  EXPECT_TRUE(testsupport::mapKeys(yaml, {"player", "inventory", "inventory"}).empty()) << yaml;
}

TEST(PlayerSavegame, SavedRecordLoadsBack)
{
  engine::Player player;
  // Extreme values: a negative health and the largest 64-bit total must survive the round trip
  // unchanged.
  player.veskHealth = core::Health{-16384};
  player.selectedWeaponType = WeaponType::Shotgun;
  player.requestedWeaponType = WeaponType::Magnums;
  player.pickups = 1;
  player.pickupsTotal = 2;
  player.kills = 3;
  player.killsTotal = 4;
  player.secrets = 5;
  player.secretsTotal = 6;
  player.smallMedipacks = 7;
  player.smallMedipacksTotal = 8;
  player.largeMedipacks = 9;
  player.largeMedipacksTotal = 0xFFFFFFFFFFFFFFFFull;
  player.timeSpent = core::Frame{11};
  player.timeSpentTotal = core::Frame{12};
  player.usedCheats = true;
  // The two put under LeadBarSprite are expected back under LeadBar after the load.
  player.getInventory().put(QX1ItemId::LeadBarSprite, nullptr, 2);
  player.getInventory().getAmmo(WeaponType::Uzis).missesTotal = 13;

  const auto yaml = save(player);
  engine::Player loaded;
  FakeWorld world;
  load(yaml, loaded, world);
  EXPECT_EQ(save(loaded), yaml);
  EXPECT_EQ(loaded.largeMedipacksTotal, 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(loaded.getInventory().count(QX1ItemId::LeadBar), 2u);
}

TEST(PlayerSavegame, OptionalKeysKeepTheFreshValues)
{
  engine::Player player;
  FakeWorld world;
  // A null killsTotal is treated like a missing key, so it keeps its fresh 0 like the other totals
  // that are left out.
  load(requiredKeys() + "  killsTotal: !!null ~\n", player, world);
  EXPECT_EQ(player.veskHealth, core::Health{420});
  EXPECT_EQ(player.selectedWeaponType, WeaponType::Shotgun);
  EXPECT_EQ(player.requestedWeaponType, WeaponType::Magnums);
  EXPECT_EQ(player.pickups, 3u);
  EXPECT_EQ(player.kills, 4u);
  EXPECT_EQ(player.secrets, 1u);
  EXPECT_EQ(player.timeSpent, core::Frame{99});
  for(const auto value : {player.pickupsTotal, player.killsTotal, player.secretsTotal, player.smallMedipacks,
        player.smallMedipacksTotal, player.largeMedipacks, player.largeMedipacksTotal})
  {
    EXPECT_EQ(value, 0u);
  }
  EXPECT_EQ(player.timeSpentTotal, core::Frame{0});
  EXPECT_FALSE(player.usedCheats);
}

TEST(PlayerSavegame, FaultyRecordsFailTheLoad)
{
  struct Case
  {
    std::string yaml;
    std::string message;
    // Empty for a missing key; those cases check only the exception text and not the log.
    std::string member; // named in the fatal record
  };
  const auto replace = [](std::string text, const std::string& from, const std::string& to)
  {
    const auto at = text.find(from);
    // Flags a case whose edit does not match the template, so that case does not quietly test the
    // valid record.
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const auto valid = requiredKeys();
  // Covers missing required keys, a missing or wrong tag, 256 and -1 outside the 0 to 255 range, 5
  // inside that range but not a weapon type, a word where a number belongs and a value that is not
  // a boolean.
  const Case cases[] = {
    {requiredKeys(false), "Node kills not defined", ""},
    {replace(valid, emptyInventory, ""), "Node inventory not defined", ""},
    {replace(valid, "!<hp> 420", "420"), "Expected tag \"!<hp>\", but got no tag", "veskHealth"},
    {replace(valid, "!<frame> 99", "!<u> 99"), "Expected tag \"!<frame>\", but got \"!<u>\"", "timeSpent"},
    {valid + "  timeSpentTotal: 5\n", "Expected tag \"!<frame>\", but got no tag", "timeSpentTotal"},
    {replace(valid, "selectedWeaponType: 4", "selectedWeaponType: 256"), "256 is not in the range 0 to 255",
      "selectedWeaponType"},
    {replace(valid, "requestedWeaponType: 2", "requestedWeaponType: 5"), "invalid weapon type 5",
      "requestedWeaponType"},
    {replace(valid, "requestedWeaponType: 2", "requestedWeaponType: -1"), "-1 is not in the range 0 to 255",
      "requestedWeaponType"},
    {replace(valid, "pickups: 3", "pickups: three"), "expected a whole number from 0 to 18446744073709551615",
      "pickups"},
    {valid + "  usedCheats: perhaps\n", "expected on or off (1 or 0)", "usedCheats"},
  };
  for(const auto& c : cases)
  {
    testsupport::LogCapture log;
    engine::Player player;
    FakeWorld world;
    try
    {
      load(c.yaml, player, world);
      // Reached only if a faulty record was loaded without throwing.
      ADD_FAILURE() << "no failure for " << c.yaml;
    }
    catch(const serialization::Exception& e)
    {
      EXPECT_EQ(std::string{e.what()}, c.message) << c.yaml;
      if(!c.member.empty())
      {
        // The log names the member whose value failed, in addition to the thrown message.
        EXPECT_TRUE(log.contains("Error while serializing \"" + c.member + "\"")) << c.yaml;
      }
    }
  }
}

TEST(PlayerSavegame, LoadingRebuildsThePlayerCharactersWeaponsOnceTheDocumentIsRead)
{
  const auto doc = serialization::YAMLDocument<true>::fromText(requiredKeys());
  const auto node = doc.root().find_child("player");

  // no player character: nothing is queued
  {
    engine::Player player;
    FakeWorld world;
    // Built by hand so that its lazyQueue can be inspected before anything processes it.
    const serialization::Deserializer<FakeWorld> ser{node, &world};
    player.deserialize(ser);
    EXPECT_TRUE(ser.lazyQueue->empty());
  }

  engine::Player player;
  FakeVesk vesk{&player};
  FakeWorld world{&vesk};
  const serialization::Deserializer<FakeWorld> ser{node, &world};
  player.deserialize(ser);
  EXPECT_TRUE(vesk.weaponInits.empty()) << "waits for the rest of the document";
  // Exactly one entry: the queued weapon rebuild for the vesk that findVesk returned.
  EXPECT_EQ(ser.lazyQueue->size(), 1u);
  ser.processLazyQueue();
  // Shotgun is the selectedWeaponType 4 from the document, seen because the rebuild ran after
  // deserialize had set it.
  EXPECT_EQ(vesk.weaponInits, std::vector<WeaponType>{WeaponType::Shotgun});

  // through a whole document
  engine::Player again;
  vesk.player = &again;
  // A whole-document load processes its own queue, so a second Shotgun is logged without an
  // explicit call.
  load(requiredKeys(), again, world);
  EXPECT_EQ(vesk.weaponInits, (std::vector<WeaponType>{WeaponType::Shotgun, WeaponType::Shotgun}));
}
} // namespace
