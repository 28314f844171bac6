// World savegames: a saved world loaded into a fresh one plays on alike, the files and their sidecars, the listing,
// and savegames that cannot be loaded.
#include "core/quoted.h"
#include "engine/ghosting/ghostrecorder.h"
#include "engine/objects/veskobject.h"
#include "engine/savegame.h"
#include "engine/skeletalmodelnode.h"
#include "loader/file/level/level.h"
#include "render/scene/node.h"
#include "serialization/exception.h"
#include "serialization/settingsfile.h"
#include "support/asplayer.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/namedpipe.h"
#include "worldtesting.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace worldtest
{
namespace
{
using engine::world::World;
using Severity = boost::log::trivial::severity_level;

// Two rooms, the second the first's alternate; a box; a camera.
LevelBuilder swapLevel()
{
  LevelBuilder b;
  const auto room = b.addRoom(0, 0, 5, 5);
  const auto alternate = b.addRoom(0, 0, 5, 5, -256, -2048);
  b.setAlternate(room, alternate);
  (void)b.addBox(room, 1, 1, 3, 3);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  return b;
}

// The text with the first occurrence of what replaced; the test fails when it is not there.
std::string replaced(std::string text, const std::string& what, const std::string& with)
{
  const auto pos = text.find(what);
  EXPECT_NE(pos, std::string::npos) << what;
  if(pos != std::string::npos)
    text.replace(pos, what.size(), with);
  return text;
}

} // namespace

// What a test can compare of an object's state between two worlds.
struct ObjectSnapshot
{
  std::size_t physicalRoom;
  core::GenericVec<core::Length> position;
  core::QXRotation rotation;
  core::Health health;
  engine::objects::TriggerState triggerState;
  core::Frame timer;
  engine::floordata::ActivationState activationState;
  core::AnimStateId goalAnimState;
  bool isActive;
  bool hasParent;

  [[nodiscard]] bool operator==(const ObjectSnapshot&) const = default;
};

std::map<uint16_t, ObjectSnapshot> snapshot(const World& world)
{
  std::map<uint16_t, ObjectSnapshot> result;
  for(const auto& [id, object] : world.getObjectManager().getObjects())
  {
    const auto& state = object->m_state;
    result.emplace(id,
      ObjectSnapshot{state.location.room->physicalId, state.location.position, state.rotation, state.health,
        state.triggerState, state.timer, state.activationState, state.goalAnimState, object->isActive,
        object->getNode() != nullptr && object->getNode()->getParent() != nullptr});
  }
  return result;
}

TEST_F(WorldTest, ALoadedWorldPlaysOnLikeTheSavedOne)
{
  auto level = swapLevel();
  const auto vesk = level.addItem(0, 0, 2, 2);
  const auto door = level.addItem(7, 0, 3, 3);
  (void)level.addItem(7, 1, 1, 3);
  auto& original = build(level);
  original.setActiveEffect(16);
  for(int i = 0; i < 40; ++i)
    original.gameTick(false);
  ASSERT_TRUE(original.getActiveEffect().has_value());
  auto& doorObject = *original.getObjectManager().getObject(static_cast<uint16_t>(door));
  doorObject.m_state.activationState.activationSet.set();
  doorObject.m_state.triggerState = engine::objects::TriggerState::Active;
  doorObject.m_state.timer = core::Frame{60};
  doorObject.m_state.location.position.x += core::Length{100};
  doorObject.m_state.goalAnimState = core::AnimStateId{uint16_t{3}};
  original.getObjectManager().getObject(static_cast<uint16_t>(vesk))->m_state.rotation.y = core::Angle{0x4000};
  original.getMapFlipActivationStates()[2].activationSet.set();
  original.getMapFlipActivationStates()[9].oneshot = true;
  original.getMapFlipActivationStates()[9].locked = true;
  original.getCameraSinks()[0].flags = 1;
  original.nextGhostFrame();
  player->veskHealth = core::Health{321};
  player->kills = 7;
  standIn->rules.noMeds = true;

  original.save(std::optional<std::size_t>{4});
  const auto folder = standIn->getUserData() / "saves" / "test";
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "save_4.yaml"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "save_4.meta.yaml"));
  EXPECT_EQ(standIn->saveReminderResets, 2);
  EXPECT_EQ(standIn->overlayClears, 2);

  // a fresh world of the same level file, built for loading, with other rules in force
  standIn->rules = {};
  auto loadedPlayer = std::make_shared<engine::Player>();
  World loaded{*standIn, load(level), "Test", std::nullopt, false, {}, loadedPlayer,
    std::make_shared<engine::Player>(), true, nullptr, "levels/test.phd"};
  ASSERT_TRUE(loaded.getObjectManager().getObjects().empty());
  loaded.load(std::optional<std::size_t>{4});

  EXPECT_EQ(standIn->loadingScreens.back(), "Loading...");
  EXPECT_TRUE(standIn->rules.noMeds);
  EXPECT_EQ(loadedPlayer->veskHealth.get(), 321);
  EXPECT_EQ(loaded.getObjectManager().getVesk().m_state.health.get(), 321);
  EXPECT_EQ(loadedPlayer->kills, 7u);
  EXPECT_EQ(loaded.getGhostFrame().get(), 1);
  EXPECT_EQ(loaded.getCameraSinks()[0].flags, 1u);
  EXPECT_EQ(loaded.getMapFlipActivationStates()[2], original.getMapFlipActivationStates()[2]);
  EXPECT_EQ(loaded.getMapFlipActivationStates()[9], original.getMapFlipActivationStates()[9]);
  for(const auto* room : {&loaded.getRooms()[0], &loaded.getRooms()[1]})
    EXPECT_EQ(room->node->getParent(), standIn->root.get());
  // the original's health comes from the record when it is saved and loaded, not from the object
  original.getObjectManager().getVesk().m_state.health = core::Health{321};
  ASSERT_EQ(snapshot(loaded).size(), 3u);

  for(int i = 0; i < 150; ++i)
  {
    SCOPED_TRACE(i);
    ASSERT_EQ(snapshot(loaded), snapshot(original));
    ASSERT_EQ(loaded.getActiveEffect(), original.getActiveEffect());
    ASSERT_EQ(loaded.getEffectTimer(), original.getEffectTimer());
    ASSERT_EQ(loaded.roomsAreSwapped(), original.roomsAreSwapped());
    for(std::size_t r = 0; r < 2; ++r)
    {
      ASSERT_EQ(loaded.getRooms()[r].physicalId, original.getRooms()[r].physicalId);
      ASSERT_EQ(loaded.getRooms()[r].node->isVisible(), original.getRooms()[r].node->isVisible());
      ASSERT_EQ(loaded.getRooms()[r].sectors[12].floorHeight, original.getRooms()[r].sectors[12].floorHeight);
      ASSERT_EQ(loaded.getRooms()[r].alternateRoom == nullptr, original.getRooms()[r].alternateRoom == nullptr);
    }
    original.gameTick(false);
    loaded.gameTick(false);
  }
  EXPECT_FALSE(loaded.getActiveEffect().has_value());
}

TEST_F(WorldTest, SwappedRoomsAndSecretsComeBackFromTheDocument)
{
  auto& original = build(swapLevel());
  original.getRooms()[1].node->setVisible(false);
  original.swapAllRooms();
  original.save(std::optional<std::size_t>{});
  const auto path = standIn->getUserData() / "saves" / "test" / "quicksave.yaml";
  const auto text = readText(path);
  EXPECT_NE(text.find("roomsAreSwapped: 1"), std::string::npos);
  EXPECT_NE(text.find("activeEffect: !!null ~"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(standIn->getUserData() / "saves" / "test" / "quicksave.meta.yaml"));
  // secrets 0 and 3, the first character being secret 0
  writeText(path, replaced(text, "0000000000000000", "1001000000000000"));

  auto& w = build(load(swapLevel()), true);
  const auto freshNode = w.getRooms()[1].node;
  // the alternate room is hidden, as in play
  freshNode->setVisible(false);
  w.load(std::nullopt);
  EXPECT_TRUE(w.roomsAreSwapped());
  EXPECT_EQ(w.getRooms()[0].physicalId, 1u);
  EXPECT_EQ(w.getRooms()[0].node, freshNode);
  EXPECT_TRUE(w.getRooms()[0].node->isVisible());
  EXPECT_FALSE(w.getRooms()[1].node->isVisible());
  EXPECT_EQ(w.getRooms()[0].alternateRoom, &w.getRooms()[1]);
  EXPECT_EQ(w.getRooms()[0].sectors[12].floorHeight.get(), -256);
  EXPECT_EQ(w.getSecretsFound().to_ulong(), 0b1001u);
}

// A savegame naming an object id twice loads the first element only (the second is never made), one naming an
// active object twice gets it updated once per tick, and a ghost frame counter beyond ten hours of play is bounded.
TEST_F(WorldTest, RepeatedIdsLoadOnceAndTheGhostFrameIsBounded)
{
  auto level = swapLevel();
  (void)level.addItem(0, 0, 2, 2);
  (void)level.addItem(7, 0, 1, 1);
  const auto moving = level.addItem(7, 0, 3, 3);
  auto& original = build(level);
  original.getObjectManager().getObject(static_cast<uint16_t>(moving))->activate();
  original.save(std::optional<std::size_t>{6});
  const auto path = standIn->getUserData() / "saves" / "test" / "save_6.yaml";
  const auto good = readText(path);

  // the element of the moving object, repeated after itself with another position, and its active id repeated
  const auto key = "\n      - key: " + std::to_string(moving) + "\n";
  const auto begin = good.find(key);
  ASSERT_NE(begin, std::string::npos) << good;
  const auto end = good.find("\n    vesk:", begin);
  ASSERT_NE(end, std::string::npos);
  auto text = good;
  text.insert(end, replaced(replaced(good.substr(begin, end - begin), "x: !<u> 3584", "x: !<u> 3000"), "x: !<u> 3584", "x: !<u> 3000"));
  const auto active = "activeObjects:\n      - " + std::to_string(moving);
  text = replaced(text, active, active + "\n      - " + std::to_string(moving));
  text = replaced(text, "ghostFrame: !<frame> 0", "ghostFrame: !<frame> 2147483647");
  writeText(path, text);

  auto& w = build(load(level), true);
  testsupport::LogCapture log;
  w.load(std::optional<std::size_t>{6});
  ASSERT_EQ(w.getObjectManager().getObjects().size(), 3u);
  auto& object = dynamic_cast<KitObject&>(*w.getObjectManager().getObject(static_cast<uint16_t>(moving)));
  EXPECT_EQ(object.m_state.location.position.x.get(), 3584);
  EXPECT_EQ(object.node->getParent(), w.getRooms()[0].node);
  EXPECT_EQ(w.getObjectManager().getActiveObjects().size(), 1u);
  EXPECT_EQ(w.getGhostFrame(), engine::ghosting::MaxResumedGhostFrames);
  EXPECT_EQ(log.messages(Severity::warning).size(), 3u);

  for(int i = 0; i < 3; ++i)
    w.gameTick(false);
  EXPECT_EQ(object.updates, 3);
}

TEST_F(WorldTest, ALevelNameMatchesIgnoringCase)
{
  auto& original = build(swapLevel());
  original.save(std::optional<std::size_t>{1});
  const auto path = standIn->getUserData() / "saves" / "test" / "save_1.yaml";
  const auto text = readText(path);
  const auto level = original.getLevelFilename().filename().string();
  std::string otherCase = level;
  for(auto& c : otherCase)
    c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c))
                                                                    : std::tolower(static_cast<unsigned char>(c)));
  ASSERT_NE(otherCase, level);
  writeText(path, replaced(text, level, otherCase));

  auto& w = build(load(swapLevel()), true);
  EXPECT_NO_THROW(w.load(std::optional<std::size_t>{1}));
}

// Each broken savegame fails its load with an error naming the file; those found before anything changes leave the
// world as it was built, with the rules and the save reminder untouched.
TEST_F(WorldTest, BrokenSavegamesFailTheLoadAndNameTheFile)
{
  auto& original = build(swapLevel());
  original.swapAllRooms();
  original.save(std::optional<std::size_t>{2});
  const auto path = standIn->getUserData() / "saves" / "test" / "save_2.yaml";
  const auto good = readText(path);

  struct Case
  {
    const char* name;
    std::string text;
    bool untouched;
  };
  const std::vector<Case> cases{
    {"cut in half", good.substr(0, good.size() / 2), true},
    {"no meta", replaced(good, "meta:", "nometa:"), true},
    {"another level", replaced(good, "filename: ", "filename: other/"), true},
    {"room out of range", replaced(good, "- 1\n    - 0", "- 7\n    - 0"), true},
    {"not an order", replaced(good, "- 1\n    - 0", "- 1\n    - 1"), true},
    {"one room id", replaced(good, "- 1\n    - 0", "- 0"), false},
    {"no rooms key", replaced(good, "  rooms:", "  nooms:"), false},
    {"15 secrets", replaced(good, "0000000000000000", "000000000000000"), false},
    {"17 secrets", replaced(good, "0000000000000000", "00000000000000000"), false},
    {"secret 2", replaced(good, "0000000000000000", "0000000200000000"), false},
    {"bad room reference", replaced(good, "alternateRoom: !<element> 1", "alternateRoom: !<element> 9"), false},
    {"bad object reference", replaced(good, "    lookAtObject: !!null ~", "    lookAtObject: !<objectref> {id: 999}"),
      false},
    {"bad rules", replaced(good, "noLoads: 0", "noLoads: perhaps"), true},
    // a level camera's mode steers to its camera at the next tick; any mode names -1 or one of the level's cameras
    {"a level camera's mode without a camera", replaced(good, "    mode: 0\n", "    mode: 1\n"), false},
    {"a cinematic naming a camera past the level's one",
      replaced(replaced(good, "    mode: 0\n", "    mode: 4\n"), "    fixedCameraId: -1", "    fixedCameraId: 1"), false},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    writeText(path, c.text);
    standIn->rules = {};
    auto& w = build(load(swapLevel()), true);
    const auto resets = standIn->saveReminderResets;
    try
    {
      w.load(std::optional<std::size_t>{2});
      ADD_FAILURE() << "loaded";
    }
    catch(const engine::SavegameLoadError& ex)
    {
      EXPECT_TRUE(std::string{ex.what()}.starts_with("Cannot load savegame " + core::quoted(path) + ": ")) << ex.what();
    }
    EXPECT_EQ(standIn->rules, engine::GameplayRules{});
    EXPECT_EQ(standIn->saveReminderResets, resets);
    if(c.untouched)
    {
      EXPECT_FALSE(w.roomsAreSwapped());
      EXPECT_EQ(w.getRooms()[0].physicalId, 0u);
    }
  }
}

namespace
{
// The text with the value after the n-th (from 1) "key: " replaced up to the line's end; the test fails when there
// is none.
std::string withValue(std::string text, const std::string& key, const std::string& value, int n = 1)
{
  std::size_t pos = 0;
  for(int i = 0; i < n; ++i)
  {
    pos = text.find(key + ": ", i == 0 ? 0 : pos + 1);
    EXPECT_NE(pos, std::string::npos) << key;
    if(pos == std::string::npos)
      return text;
  }
  const auto begin = pos + key.size() + 2;
  return text.replace(begin, text.find('\n', begin) - begin, value);
}
} // namespace

// Savegames of a world of two rooms with the player standing in the first.
class PlayerSavegameTest : public WorldTest
{
protected:
  // The world built from level and played one tick, saved into the slot: the savegame's path.
  std::filesystem::path savePlayerWorld(std::size_t slot)
  {
    addPlayerModel(level);
    (void)level.addItem(0, 0, 2, 2);
    standIn->factory.realObjects = true;
    auto& original = build(level);
    original.gameTick(false);
    original.save(std::optional<std::size_t>{slot});
    return standIn->getUserData() / "saves" / "test" / ("save_" + std::to_string(slot) + ".yaml");
  }

  LevelBuilder level = swapLevel();
};

// Values of the player object that would fail a contract while loading or at the next tick are data errors of the
// savegame: the load fails naming the file and the key.
TEST_F(PlayerSavegameTest, DamagedPlayerValuesFailTheLoadNamingTheKey)
{
  const auto path = savePlayerWorld(3);
  const auto good = readText(path);

  struct Case
  {
    const char* name;
    std::string text;
    std::string error;
  };
  // the player is the first object; its "@location" comes before its state's location
  const std::vector<Case> cases{
    {"no room", withValue(good, "room", "!!null ~"), ".@location.room: expected a room, but got the null value"},
    {"off its room", withValue(withValue(good, "x", "!<u> 65535", 2), "x", "!<u> 65535"),
      ".state.location: the player's position (65535, 2560) lies outside its room's sectors"},
    {"a state without handler", withValue(good, "currentAnimState", "!<id> 65535"),
      ".state.currentAnimState: the player's state 65535 is no state of the player"},
    {"no animation", withValue(good, "anim", "!!null ~"),
      ".skeleton.anim: a node with parts needs an animation, but got none"},
    {"a frame before its animation", withValue(good, "frame", "!<frame> -1"),
      ".skeleton.frame: frame -1 lies outside its animation's frames"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    writeText(path, c.text);
    auto& w = build(load(level), true);
    try
    {
      w.load(std::optional<std::size_t>{3});
      ADD_FAILURE() << "loaded";
    }
    catch(const engine::SavegameLoadError& ex)
    {
      const std::string message = ex.what();
      const auto prefix = "Cannot load savegame " + core::quoted(path) + ": key data.objectManager.objects[0].value";
      EXPECT_TRUE(message.starts_with(prefix)) << message;
      EXPECT_NE(message.find(c.error), std::string::npos) << message;
    }
  }
}

// A savegame may hold the player drawing, holstering or holding weapons, with or without a weapon chosen. Without a
// weapon the hands are free at the next tick. With the pistols, on a player model without the weapon bones (posed by
// its keyframes alone) in a level without the weapon models, the hands keep their meshes and the world plays on.
TEST_F(PlayerSavegameTest, APlayerHandlingWeaponsLoadsAndPlaysOn)
{
  using engine::objects::HandStatus;
  const auto path = savePlayerWorld(4);
  const auto good = readText(path);

  struct Case
  {
    HandStatus saved;
    engine::WeaponType weapon;
    HandStatus afterThreeTicks;
  };
  // drawing the pistols reaches its first mesh change at frame 12, from frame 5 on: three ticks stay drawing
  const std::vector<Case> cases{
    {HandStatus::DrawWeapon, engine::WeaponType::None, HandStatus::None},
    {HandStatus::Holster, engine::WeaponType::None, HandStatus::None},
    {HandStatus::Combat, engine::WeaponType::None, HandStatus::None},
    {HandStatus::DrawWeapon, engine::WeaponType::Pistols, HandStatus::DrawWeapon},
    {HandStatus::Combat, engine::WeaponType::Pistols, HandStatus::Combat},
  };
  for(const auto& c : cases)
  {
    const auto handStatus = std::to_string(static_cast<int>(c.saved));
    const auto weapon = std::to_string(static_cast<int>(c.weapon));
    SCOPED_TRACE("hand status " + handStatus + ", weapon " + weapon);
    writeText(path, withValue(withValue(withValue(good, "handStatus", handStatus), "selectedWeaponType", weapon),
                      "requestedWeaponType", weapon));
    auto& w = build(load(level), true);
    w.load(std::optional<std::size_t>{4});
    auto* vesk = w.findVesk();
    ASSERT_NE(vesk, nullptr);
    ASSERT_EQ(vesk->handStatus, c.saved);
    const auto* mesh = vesk->getSkeleton()->getMeshPart(0).mesh.get();
    for(int i = 0; i < 3; ++i)
      w.gameTick(false);
    EXPECT_EQ(vesk->handStatus, c.afterThreeTicks);
    EXPECT_EQ(vesk->getSkeleton()->getMeshPart(0).mesh.get(), mesh);
  }
}

TEST_F(WorldTest, AMismatchIsLoggedAndAMissingSavegameFails)
{
  auto& original = build(swapLevel());
  original.save(std::optional<std::size_t>{3});
  const auto path = standIn->getUserData() / "saves" / "test" / "save_3.yaml";
  writeText(path, replaced(readText(path), "filename: ", "filename: other/"));

  auto& w = build(load(swapLevel()), true);
  testsupport::LogCapture log;
  EXPECT_THROW(w.load(std::optional<std::size_t>{3}), engine::SavegameLoadError);
  const auto errors = log.messages(Severity::error);
  ASSERT_FALSE(errors.empty());
  EXPECT_TRUE(errors.front().starts_with("Savegame mismatch. File is for other/")) << errors.front();
  EXPECT_TRUE(errors.front().ends_with(", but current level is " + w.getLevelFilename().string())) << errors.front();
  EXPECT_THROW(w.load(std::optional<std::size_t>{5}), engine::SavegameLoadError);
}

TEST_F(WorldTest, ListingSavegames)
{
  auto& w = build(swapLevel());
  const auto folder = standIn->getUserData() / "saves" / "test";
  EXPECT_FALSE(w.hasSavedGames());
  w.save(std::optional<std::size_t>{});
  EXPECT_TRUE(w.hasSavedGames());
  auto [slots, quick] = w.getSavedGames();
  EXPECT_TRUE(slots.empty());
  ASSERT_TRUE(quick.has_value());
  EXPECT_EQ(quick->saveTime, std::filesystem::last_write_time(folder / "quicksave.yaml"));

  w.save(std::optional<std::size_t>{4});
  w.save(std::optional<std::size_t>{98});
  std::filesystem::copy_file(folder / "save_4.yaml", folder / "save_99.yaml");
  std::filesystem::create_directory(folder / "save_1.yaml");
  writeText(folder / "save_7.yaml", "meta: [broken");
  const auto sidecar = folder / "save_4.meta.yaml";
  const auto meta = readText(sidecar);
  std::filesystem::remove(sidecar);

  testsupport::LogCapture log;
  std::tie(slots, quick) = w.getSavedGames();
  std::vector<std::size_t> listed;
  for(const auto& [slot, info] : slots)
    listed.emplace_back(slot);
  EXPECT_EQ(listed, (std::vector<std::size_t>{4, 98}));
  EXPECT_EQ(slots.at(4).meta.filename, quick->meta.filename);
  EXPECT_EQ(readText(sidecar), meta);
  EXPECT_TRUE(log.contains("save_7.yaml")) << "the broken savegame is reported";
}

TEST_F(WorldTest, ASaveThatCannotBeKeptIsRefusedWithItsReasonAndThePreviousOneStays)
{
  namespace fs = std::filesystem;
  auto& w = build(swapLevel());
  const auto folder = standIn->getUserData() / "saves" / "test";
  const auto quick = folder / "quicksave.yaml";
  const auto sidecar = folder / "quicksave.meta.yaml";
  const auto elsewhere = standIn->getUserData() / "player.txt";
  struct Case
  {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> restore;
    std::string message;
  };
  const Case cases[] = {
    {"a folder that takes no files",
      [&folder] { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
      [&folder] { fs::permissions(folder, fs::perms::owner_all); },
      "The folder " + core::quoted(folder) + " cannot be written: Permission denied"},
    {"another copy holding the user-data folder", [] { serialization::setSettingsFilesLeftAsTheyAre(true); },
      [] { serialization::setSettingsFilesLeftAsTheyAre(false); },
      "Saves are not kept in " + core::quoted(folder) +
        ": another copy of the game is using the user-data folder, or its lock could not be taken"},
    {"a link in the savegame's place",
      [&]
      {
        fs::rename(quick, elsewhere);
        fs::create_symlink(elsewhere, quick);
      },
      [&]
      {
        fs::remove(quick);
        fs::rename(elsewhere, quick);
      },
      core::quoted(quick) + " is a symbolic link; savegames are never written through one, so it is left as it is"},
    {"a link in the sidecar's place",
      [&]
      {
        fs::rename(sidecar, elsewhere);
        fs::create_symlink(elsewhere, sidecar);
      },
      [&]
      {
        fs::remove(sidecar);
        fs::rename(elsewhere, sidecar);
      },
      core::quoted(sidecar) + " is a symbolic link; savegames are never written through one, so it is left as it is"},
  };
  w.save(std::optional<std::size_t>{});
  const auto before = readText(quick);
  const auto sidecarBefore = readText(sidecar);
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    c.arrange();
    {
      const testsupport::AsPlayer asPlayer;
      try
      {
        w.save(std::optional<std::size_t>{});
        ADD_FAILURE() << "saved";
      }
      catch(const engine::SavegameSaveError& ex)
      {
        EXPECT_EQ(ex.what(), c.message);
      }
    }
    c.restore();
    EXPECT_EQ(readText(quick), before);
    EXPECT_EQ(readText(sidecar), sidecarBefore);
    EXPECT_EQ(std::distance(fs::directory_iterator{folder}, fs::directory_iterator{}), 2) << "no leftovers";
  }
  // a link the player made elsewhere in the folder's place is never written through either
  writeText(elsewhere, "the player's text");
  fs::remove(quick);
  fs::create_symlink(elsewhere, quick);
  EXPECT_THROW(w.save(quick), engine::SavegameSaveError);
  EXPECT_EQ(readText(elsewhere), "the player's text");
}

namespace
{
// Each entry of the folder by name: a file's text with its inode and time (a file written anew has others), or what
// else it is.
std::map<std::string, std::string> entriesOf(const std::filesystem::path& folder)
{
  std::map<std::string, std::string> entries;
  for(const auto& entry : std::filesystem::directory_iterator{folder})
  {
    struct ::stat status
    {
    };
    ::lstat(entry.path().c_str(), &status);
    entries.emplace(entry.path().filename().string(),
      S_ISREG(status.st_mode) ? readText(entry.path()) + " @" + std::to_string(status.st_ino) + " " +
                                  std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec)
                              : "<entry of type " + std::to_string(status.st_mode & S_IFMT) + ">");
  }
  return entries;
}

// The player's time in a savegame's text ("timeSpent"); -1 without one.
long savedTime(const std::filesystem::path& savegame)
{
  const auto text = readText(savegame);
  const std::string key = "timeSpent: !<frame> ";
  const auto at = text.find(key);
  return at == std::string::npos ? -1 : std::stol(text.substr(at + key.size()));
}
} // namespace

// A save is one thing. On every save path (a quick save, a save over a slot, the first save in an empty folder) a
// failure at any of its writes leaves the earlier savegame and its sidecar exactly as they were, is told as a refusal
// naming the file, and restarts no save reminder; once the cause is gone, the same save puts both in place.
TEST_F(WorldTest, ASaveThatFailsAtAnyWriteLeavesTheEarlierSaveWholeAndSaysSo)
{
  namespace fs = std::filesystem;
  auto& w = build(swapLevel());
  const auto folder = standIn->getUserData() / "saves" / "test";
  struct SavePath
  {
    const char* name;
    std::optional<std::size_t> slot;
    bool earlier;
  };
  const SavePath savePaths[] = {
    {"a quick save over an earlier one", std::nullopt, true},
    {"a save over slot 3", std::size_t{3}, true},
    {"the first save in an empty folder", std::size_t{5}, false},
  };
  struct Failure
  {
    const char* name;
    std::function<void(const fs::path& savegame, const fs::path& sidecar)> arrange;
    std::function<void(const fs::path& savegame, const fs::path& sidecar)> remove;
    bool namesSidecar;
    std::string told;
    // the disk takes no file beyond this size (the sidecar is far smaller than the savegame)
    std::optional<rlim_t> fullDisk = std::nullopt;
  };
  const Failure failures[] = {
    {"a folder under the sidecar's name",
      [](const fs::path&, const fs::path& sidecar)
      {
        fs::remove(sidecar);
        fs::create_directory(sidecar);
      },
      [](const fs::path&, const fs::path& sidecar) { fs::remove(sidecar); }, true,
      " is a folder; savegames are never written over one, so it is left as it is"},
    {"a named pipe under the sidecar's name",
      [](const fs::path&, const fs::path& sidecar)
      {
        fs::remove(sidecar);
        testsupport::makeNamedPipe(sidecar);
      },
      [](const fs::path&, const fs::path& sidecar) { fs::remove(sidecar); }, true,
      " is a named pipe; savegames are never written over one, so it is left as it is"},
    {"a folder under the savegame's name",
      [](const fs::path& savegame, const fs::path&)
      {
        fs::remove(savegame);
        fs::create_directory(savegame);
      },
      [](const fs::path& savegame, const fs::path&) { fs::remove(savegame); }, false,
      " is a folder; savegames are never written over one, so it is left as it is"},
    {"a disk without room for the savegame", [](const fs::path&, const fs::path&) {},
      [](const fs::path&, const fs::path&) {}, false, " cannot be written: File too large", rlim_t{1024}},
  };
  for(const auto& savePath : savePaths)
  {
    for(const auto& failure : failures)
    {
      SCOPED_TRACE(std::string{savePath.name} + ", " + failure.name);
      fs::remove_all(folder);
      fs::create_directories(folder);
      const auto savegame = standIn->getSavegamePath(savePath.slot);
      const auto sidecar = engine::getMetaFilePath(savegame);
      if(savePath.earlier)
        w.save(savePath.slot);
      const auto earlierTime = player->timeSpent;
      player->timeSpent += core::Frame{1000};
      failure.arrange(savegame, sidecar);
      const auto before = entriesOf(folder);
      const auto resets = standIn->saveReminderResets;
      try
      {
        std::optional<testsupport::FileSizeLimit> disk;
        if(failure.fullDisk.has_value())
          disk.emplace(*failure.fullDisk);
        w.save(savePath.slot);
        ADD_FAILURE() << "saved";
      }
      catch(const engine::SavegameSaveError& ex)
      {
        EXPECT_EQ(ex.what(), core::quoted(failure.namesSidecar ? sidecar : savegame) + failure.told);
      }
      catch(const std::exception& ex)
      {
        ADD_FAILURE() << "not told as a refused save: " << ex.what();
      }
      EXPECT_EQ(entriesOf(folder), before);
      EXPECT_EQ(standIn->saveReminderResets, resets) << "a refused save restarts no reminder";

      if(savePath.earlier && fs::is_regular_file(savegame))
      {
        EXPECT_EQ(savedTime(savegame), earlierTime.get()) << "the earlier moment";
      }

      // once the cause is gone, both files are the new save's
      failure.remove(savegame, sidecar);
      w.save(savePath.slot);
      EXPECT_EQ(standIn->saveReminderResets, resets + 1);
      EXPECT_EQ(entriesOf(folder).size(), 2u) << "no leftovers";
      EXPECT_EQ(savedTime(savegame), player->timeSpent.get());
      EXPECT_EQ(engine::readSavegameInfo(savegame)->meta.filename, engine::readSavegameMeta(savegame)->filename)
        << "the sidecar agrees with its savegame";
    }
  }
}

TEST_F(WorldTest, AFolderThatTakesNoFilesListsItsSavegamesAndIsLeftAsItIs)
{
  namespace fs = std::filesystem;
  auto& w = build(swapLevel());
  const auto folder = standIn->getUserData() / "saves" / "test";
  w.save(std::optional<std::size_t>{4});
  fs::remove(folder / "save_4.meta.yaml");

  // read-only: the sidecar cannot be written, and the savegame is listed all the same
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  {
    const testsupport::AsPlayer asPlayer;
    EXPECT_TRUE(w.getSavedGames().first.contains(4));
    EXPECT_TRUE(w.hasSavedGames());
  }
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(folder / "save_4.meta.yaml"));

  // another copy's folder: listed, and nothing written there
  serialization::setSettingsFilesLeftAsTheyAre(true);
  EXPECT_TRUE(w.getSavedGames().first.contains(4));
  serialization::setSettingsFilesLeftAsTheyAre(false);
  EXPECT_FALSE(fs::exists(folder / "save_4.meta.yaml"));
}

TEST_F(WorldTest, TheTolvanReferenceHoldsOnlyLevelObjectsAndIsSaved)
{
  auto level = swapLevel();
  (void)level.addItem(0, 0, 2, 2);
  const auto enemy = level.addItem(7, 0, 3, 3);
  auto& original = build(level);
  const auto enemyObject = original.getObjectManager().getObject(static_cast<uint16_t>(enemy));
  ASSERT_NE(enemyObject, nullptr);

  original.setTolvan(enemyObject.get());
  EXPECT_EQ(original.getTolvan(), enemyObject);
  original.setTolvan(nullptr);
  EXPECT_EQ(original.getTolvan(), nullptr);

  // an object made during play has no id, so it cannot be the level's Tolvan
  const auto extra = std::make_shared<KitObject>(
    original, engine::Location{&original.getRooms()[0], core::GenericVec<core::Length>{}});
  original.getObjectManager().registerDynamicObject(gsl_lite::make_not_null(extra));
  original.setTolvan(enemyObject.get());
  original.setTolvan(extra.get());
  EXPECT_EQ(original.getTolvan(), nullptr);

  original.setTolvan(enemyObject.get());
  original.save(std::optional<std::size_t>{2});
  auto& loaded = build(load(level), true);
  loaded.load(std::optional<std::size_t>{2});
  EXPECT_EQ(loaded.getTolvan(), loaded.getObjectManager().getObject(static_cast<uint16_t>(enemy)));
  EXPECT_NE(loaded.getTolvan(), nullptr);
}
} // namespace worldtest

namespace
{
TEST(SavegameNames, SlotsSidecarsAndCase)
{
  EXPECT_EQ(engine::makeSavegameFileName(0), "save_0.yaml");
  EXPECT_EQ(engine::makeSavegameFileName(98), "save_98.yaml");
  const std::pair<std::filesystem::path, std::filesystem::path> sidecars[] = {
    {"saves/x/save_4.yaml", "saves/x/save_4.meta.yaml"},
    {"quicksave.yaml", "quicksave.meta.yaml"},
    {"saves/x/save", "saves/x/save.meta.yaml"},
  };
  for(const auto& [path, sidecar] : sidecars)
    EXPECT_EQ(engine::getMetaFilePath(path), sidecar) << path;
  EXPECT_TRUE(engine::pathsEqualIgnoringCase("LEVEL2.PHD", "level2.phd"));
  EXPECT_TRUE(engine::pathsEqualIgnoringCase("Data/Level2.phd", "data/LEVEL2.PHD"));
  EXPECT_FALSE(engine::pathsEqualIgnoringCase("level2.phd", "level2.phd2"));
  EXPECT_FALSE(engine::pathsEqualIgnoringCase("level2.phd", "level3.phd"));
}
} // namespace
