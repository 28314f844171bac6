// Writes the seed corpora of the fuzz targets into <folder>/<target>/ with the project's own writers and the test-world
// kit: level files of all five generations, the configuration files, savegames of the savegame target's world, ghost
// streams and metadata, a ghost package (tar.xz), cue sheets, co-op server conversations and Glidos pack folders. The
// CD image and zip seeds come from xorriso and zip (see makeseeds.sh). Also writes, into <regressions>/savegame/,
// savegames that name an object or an active object twice, into <regressions>/coopstream/ a stream of 255 ghosts
// at the vertex limit, and into <regressions>/levelworld/ levels at the edge of what the world plays for what their
// creatures' models or their meshes lack. The savegames need GL: run under xvfb-run.
//
//   fuzz_seeds <corpus folder> <regressions folder>
#include "cooplevel.h"
#include "engine/animationids.h"
#include "engine/engineconfig.h"
#include "engine/ghosting/ghostframe.h"
#include "engine/ghosting/ghostmeta.h"
#include "engine/items_qx1.h"
#include "engine/objects/creaturemodels.h"
#include "engine/veskstateids.h"
#include "engine/world.h"
#include "engine/worldrun/everyobjectlevel.h"
#include "fuzzsupport.h"
#include "network/networkconfig.h"
#include "network/testserver.h"
#include "savegameworld.h"
#include "serialization/yamldocument.h"
#include "support/levelfile/level.h"
#include "support/testworld/levelbuilder.h"
#include "support/testworld/scriptedinput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using namespace networktest;
using testsupport::levelfile::Generation;

void writeText(const fs::path& path, const std::string& text)
{
  fs::create_directories(path.parent_path());
  std::ofstream out{path, std::ios::binary | std::ios::trunc};
  out << text;
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
  fs::create_directories(path.parent_path());
  fuzz::writeFile(path, bytes);
}

std::string readText(const fs::path& path)
{
  std::ifstream in{path, std::ios::binary};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A level seed: the byte that chooses the extension, then the file.
std::vector<std::uint8_t> with(std::uint8_t extension, std::vector<std::uint8_t> file)
{
  file.insert(file.begin(), extension);
  return file;
}

// Animations of four states for an enemy's model: from the fifth animation on all of state 0, which keeps the
// transitions few.
std::vector<uint16_t> enemyStates()
{
  std::vector<uint16_t> states;
  for(uint16_t i = 0; i < 23; ++i)
    states.emplace_back(i < 4 ? i : 0);
  return states;
}

// A room of the player's, for the level seeds with many objects.
testsupport::testworld::LevelBuilder objectRoom()
{
  testsupport::testworld::LevelBuilder b;
  const auto room = b.addRoom(0, 0, 22, 22, 0, -4096);
  (void)b.addBox(room, 1, 1, 20, 20);
  b.addCamera({{2048, -512, 2048}, 0, 0});
  worldtest::addStandingPlayerModel(b);
  (void)b.addItem(0, room, 1, 1);
  return b;
}

// An item of every type the object factory makes, all of them active from the start: one level of the enemies'
// types (their models of 23 bones), split in two, and one of all the others. Every model's animations have one frame
// each, which keeps each file short enough to be mutated whole.
void everyObject(const fs::path& folder)
{
  namespace lf = testsupport::levelfile;
  using engine::objects::FactoryKind;
  std::vector<engine::QX1ItemId> enemies;
  auto others = objectRoom();
  for(const auto& [type, factory] : engine::objects::getFactoryTable())
  {
    const auto kind = engine::objects::getFactoryKind(type);
    if(type == engine::QX1ItemId::Vesk || kind == FactoryKind::Sprite)
      continue;
    if(worldtest::isFactoryEnemy(type))
    {
      // the walking mutants, the eggs and the statue here play the flying mutant's and the centaur's models
      enemies.emplace_back(type);
      worldtest::addStateModel(
        others, type, enemyStates(), 1, std::max(engine::objects::getCreatureBones(type), std::size_t{2}));
    }
    else
      worldtest::addStateModel(others, type, {0, 1, 2, 3, 4}, 1,
        kind == FactoryKind::Model ? worldtest::factoryObjectBoneCount(type) : 2);
  }
  if(!others.hasModel(static_cast<uint32_t>(engine::QX1ItemId::Skateboard)))
    worldtest::addStateModel(others, engine::QX1ItemId::Skateboard, enemyStates(), 1, 2);
  const auto ids = worldtest::addEveryFactoryObject(others, {0, 1, 3, 20}, 0x3E00);
  auto level = others.build(Generation::Qx1);
  // the enemies' items go into the levels of their own
  std::vector<lf::ItemData> items;
  for(std::size_t i = 0; i < level.items.size(); ++i)
    if(std::none_of(enemies.begin(), enemies.end(),
         [&ids, i](engine::QX1ItemId type) { return ids.contains(type) && ids.at(type) == i; }))
      items.emplace_back(level.items[i]);
  level.items = std::move(items);
  writeBytes(folder / "every-object.phd", with(0, lf::writeQx1(level)));

  for(std::size_t half = 0; half < 2; ++half)
  {
    auto b = objectRoom();
    for(std::size_t i = half; i < enemies.size(); i += 2)
    {
      if(!b.hasModel(worldtest::itemType(enemies[i])))
        worldtest::addStateModel(b, enemies[i], enemyStates(), 1, 23);
      // the kid's board plays the kid's animations; a crocodile or a rat changes into the other one's model
      for(const auto& [enemy, other, bones] :
        {std::tuple{engine::QX1ItemId::SkateboardKid, engine::QX1ItemId::Skateboard, std::size_t{2}},
          std::tuple{engine::QX1ItemId::CrocodileInWater, engine::QX1ItemId::CrocodileOnLand, std::size_t{23}},
          std::tuple{engine::QX1ItemId::CrocodileOnLand, engine::QX1ItemId::CrocodileInWater, std::size_t{23}},
          std::tuple{engine::QX1ItemId::RatInWater, engine::QX1ItemId::RatOnLand, std::size_t{23}},
          std::tuple{engine::QX1ItemId::RatOnLand, engine::QX1ItemId::RatInWater, std::size_t{23}}})
        if(enemies[i] == enemy && !b.hasModel(worldtest::itemType(other)))
          worldtest::addStateModel(b, other, enemyStates(), 1, bones);
      (void)b.addItem(worldtest::itemType(enemies[i]), 0, 1 + static_cast<int>(i / 2) % 20,
        3 + static_cast<int>(i / 2) / 20, 0, 0x3E00);
    }
    writeBytes(folder / ("enemies-" + std::to_string(half + 1) + ".phd"), with(0, lf::writeQx1(b.build(Generation::Qx1))));
  }
}

// The player standing still in every animation up to the solid stand.
void addStandingPlayer(testsupport::testworld::LevelBuilder& b)
{
  const std::vector<uint16_t> states(static_cast<std::size_t>(engine::AnimationId::STAY_SOLID) + 1,
    static_cast<uint16_t>(engine::VeskStateId::Stop));
  (void)b.addSimpleModel(0, 2, testsupport::testworld::permissiveAnimations(states, 2, 4));
}

// Two rooms with the player and a pickup beside it: a world is built.
testsupport::testworld::LevelBuilder playableLevel()
{
  testsupport::testworld::LevelBuilder b;
  const auto first = b.addRoom(0, 0, 4, 4);
  const auto second = b.addRoom(2048, 0, 4, 4);
  b.connect(first, second);
  (void)b.addBox(first, 1, 1, 2, 2);
  // the player and a pickup beside it: a world is built
  addStandingPlayer(b);
  b.addSpriteSequence(static_cast<uint32_t>(engine::QX1ItemId::PistolsSprite), 1);
  (void)b.addItem(0, first, 1, 1);
  (void)b.addItem(static_cast<uint16_t>(engine::QX1ItemId::PistolsSprite), second, 2, 2);
  b.addCamera({{1024, -512, 1024}, 0, 0});
  return b;
}

// Playable levels of every generation; the first byte chooses the extension: .PHD, .QXS, .QX2, .QX4, .QXC.
void levels(const fs::path& folder)
{
  const auto b = playableLevel();
  namespace lf = testsupport::levelfile;
  writeBytes(folder / "qx1.phd", with(0, lf::writeQx1(b.build(Generation::Qx1))));
  writeBytes(folder / "qx2.qx2", with(2, lf::writeQx2(b.build(Generation::Qx2))));
  writeBytes(folder / "qx3.qx2", with(2, lf::writeQx3(b.build(Generation::Qx3))));
  writeBytes(folder / "qx4.qx4", with(3, lf::writeQx4(b.build(Generation::Qx4))));
  writeBytes(folder / "qx5.qxc", with(4, lf::writeQx5(b.build(Generation::Qx5))));

  everyObject(folder);
}

// Levels at the edge of what the world plays: refused at their start, each for what one check finds, a creature whose
// model lacks a bone its code turns on every tick, the skateboard kid without its board, a doppelganger with other
// bones than the player's, and a fourth-generation mesh whose face uses a vertex without a normal; played, with a
// warning when it reaches the water, a crocodile without its water form.
void levelRegressions(const fs::path& folder)
{
  namespace lf = testsupport::levelfile;
  using engine::QX1ItemId;
  const auto creatureLevel = [](QX1ItemId type, QX1ItemId model, std::size_t bones)
  {
    auto b = objectRoom();
    worldtest::addStateModel(b, model, enemyStates(), 1, bones);
    (void)b.addItem(worldtest::itemType(type), 0, 3, 3, 0, 0x3E00);
    return with(0, lf::writeQx1(b.build(Generation::Qx1)));
  };
  // the wolf's head is bone 3; the player has one bone
  writeBytes(folder / "creature-bones.phd", creatureLevel(QX1ItemId::Wolf, QX1ItemId::Wolf, 3));
  writeBytes(folder / "crocodile-without-water-form.phd",
    creatureLevel(QX1ItemId::CrocodileOnLand, QX1ItemId::CrocodileOnLand, 10));
  writeBytes(folder / "skateboard-kid-without-board.phd",
    creatureLevel(QX1ItemId::SkateboardKid, QX1ItemId::SkateboardKid, 8));
  writeBytes(folder / "doppelganger-bones.phd", creatureLevel(QX1ItemId::Doppelganger, QX1ItemId::Doppelganger, 2));

  auto level = playableLevel().build(Generation::Qx4);
  const auto mesh = std::find_if(
    level.meshes.begin(), level.meshes.end(), [](const lf::MeshData& m) { return m.normals.size() > 1; });
  if(mesh == level.meshes.end())
  {
    std::fprintf(stderr, "the playable level has no mesh with normals\n");
    std::exit(1);
  }
  // every face of the kit's meshes uses all its vertices
  mesh->normals.pop_back();
  writeBytes(folder / "mesh-normals-short.qx4", with(3, lf::writeQx4(level)));
}

void configs(const fs::path& folder, const fs::path& scratch)
{
  engine::EngineConfig config;
  const auto path = scratch / "config.yaml";
  {
    serialization::YAMLDocument<false> document{path};
    document.serialize("config", gsl_lite::not_null<engine::EngineConfig*>{&config}, config);
    document.write();
  }
  writeText(folder / "config.yaml", readText(path));

  network::NetworkConfig network{"coop.example.org:1996", "Vesk", "0123456789abcdef0123456789abcdef",
    "fedcba9876543210fedcba9876543210", {10, 20, 30}, true};
  network.save(scratch / "network.yaml");
  writeText(folder / "network.yaml", readText(scratch / "network.yaml"));
}

// Savegames of the savegame target's kit world: after its objects ran for a second, and with its rooms swapped.
void savegames(const fs::path& folder, const fs::path& regressions)
{
  fuzz::SavegameWorld kit;
  const auto saved = [&kit](engine::world::World& world)
  {
    world.save(std::size_t{0});
    return readText(kit.savegamePath());
  };

  auto& running = kit.build(false);
  for(const auto& [id, object] : running.getObjectManager().getObjects())
    if(object->hasUpdateFunction && object.get() != running.getPlayerObject())
      object->activate();
  for(int tick = 0; tick < 30; ++tick)
  {
    kit.standIn().input.apply(testsupport::testworld::InputTick{});
    running.gameTick(false);
  }
  const auto text = saved(running);
  writeText(folder / "running.yaml", text);

  auto& swapped = kit.build(false);
  swapped.swapAllRooms();
  writeText(folder / "swapped.yaml", saved(swapped));

  // the element of object 1 repeated after itself, and the first active id repeated
  const auto begin = text.find("\n      - key: 1\n");
  const auto end = text.find("\n      - key: 2\n");
  if(begin == std::string::npos || end == std::string::npos)
    throw std::runtime_error{"unexpected savegame layout"};
  auto repeated = text;
  repeated.insert(end, text.substr(begin, end - begin));
  writeText(regressions / "repeated-object-id.yaml", repeated);
  const std::string list = "activeObjects:\n";
  const auto listAt = text.find(list);
  if(listAt == std::string::npos)
    throw std::runtime_error{"unexpected savegame layout"};
  const auto lineStart = listAt + list.size();
  const auto lineEnd = text.find('\n', lineStart) + 1;
  auto activeRepeated = text;
  activeRepeated.insert(lineEnd, text.substr(lineStart, lineEnd - lineStart));
  writeText(regressions / "repeated-active-id.yaml", activeRepeated);
}

engine::ghosting::GhostFrame frame(std::uint16_t room, std::size_t bones, std::uint16_t firstMesh)
{
  engine::ghosting::GhostFrame f;
  f.roomIndex = room;
  f.modelMatrix[3] = glm::vec4{100.0f * room, -256.0f, 512.0f, 1.0f};
  f.bones.resize(bones);
  for(std::size_t i = 0; i < bones; ++i)
  {
    f.bones[i].matrix[3] = glm::vec4{0, -128.0f * static_cast<float>(i), 0, 1};
    f.bones[i].meshIndex = static_cast<std::uint16_t>(firstMesh + i);
    f.bones[i].visible = i % 3 != 2;
  }
  return f;
}

void ghosts(const fs::path& corpus, const fs::path& scratch)
{
  const auto kept = scratch / "LEVEL1.bin";
  {
    const auto writer = engine::ghosting::createGhostWriter(kept);
    engine::ghosting::writeFrame(*writer, frame(0, 3, 0));
    engine::ghosting::writeFrame(*writer, frame(1, 3, 0));
    engine::ghosting::writeFrame(*writer, engine::ghosting::GhostFrame{});
    // a mesh the level lacks
    engine::ghosting::writeFrame(*writer, frame(1, 4, 2));
  }
  writeBytes(corpus / "ghoststream" / "four-frames.bin",
    [&kept]
    {
      const auto text = readText(kept);
      return std::vector<std::uint8_t>{text.begin(), text.end()};
    }());

  engine::ghosting::GhostMeta meta;
  meta.duration = core::Frame{4};
  meta.finishState = engine::ghosting::GhostFinishState::Completed;
  meta.level = "LEVEL1";
  meta.gameflow = "qx1";
  engine::ghosting::writeMetaAndPackage(kept, meta);
  writeText(corpus / "ghostmeta" / "LEVEL1.yml", readText(scratch / "LEVEL1.yml"));
  writeText(corpus / "archive" / "ghost-package.tar.xz", readText(scratch / "LEVEL1.tar.xz"));
}

void cueSheets(const fs::path& folder)
{
  writeText(folder / "one-data-track.cue", "FILE \"GAME.BIN\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  writeText(folder / "data-and-audio.cue",
    "REM a comment\nFILE \"GAME.BIN\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
    "    PREGAP 00:02:00\n    INDEX 00 10:00:00\n    INDEX 01 10:02:00\nFILE \"TRACK03.WAV\" WAVE\n  TRACK 03 AUDIO\n"
    "    INDEX 01 00:00:00\n");
  writeText(folder / "cooked.cue", "FILE GAME.BIN BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n");
}

std::vector<std::uint8_t> stateRecord(const engine::ghosting::GhostFrame& f, const std::string& name)
{
  std::ostringstream stream;
  f.write(stream);
  const auto bytes = stream.str();
  std::vector<std::uint8_t> record{bytes.begin(), bytes.end()};
  record.insert(record.end(), {200, 100, 50});
  record.emplace_back(static_cast<std::uint8_t>(name.size()));
  record.insert(record.end(), name.begin(), name.end());
  return record;
}

// A frame in the room whose bones show these meshes, all visible.
engine::ghosting::GhostFrame showing(std::uint16_t room, const std::vector<std::uint16_t>& meshes)
{
  engine::ghosting::GhostFrame f;
  f.roomIndex = room;
  f.modelMatrix[3] = glm::vec4{512.0f, -256.0f, 512.0f, 1.0f};
  for(const auto mesh : meshes)
    f.bones.push_back({glm::mat4{1.0f}, mesh, true});
  return f;
}

void coopConversations(const fs::path& folder, const fs::path& regressions)
{
  using namespace fuzz::coop;
  const auto join = [](std::initializer_list<Message> messages)
  {
    std::vector<std::uint8_t> bytes;
    for(const auto& message : messages)
      bytes.insert(bytes.end(), message.bytes().begin(), message.bytes().end());
    return bytes;
  };
  const auto bob = stateRecord(frame(0, 3, 0), "Bob");
  const auto al = stateRecord(frame(1, 2, 1), "Al");
  writeBytes(folder / "states.bin",
    join({serverInfo(3, 65535), ghostState(5, bob), ghostState(7, al),
      Message{3}.u8(2).u64(5).blob(bob).u64(7).blob(al), Message{3}.u8(0), failure("kicked")}));
  writeBytes(folder / "login-refused.bin", join({failure("bad token")}));

  // records at the vertex limit of one ghost mesh (see cooplevel.h): 255 bones of 256 vertices and the huge mesh
  // with one triangle (65,535) are taken; 16 bones of 4,096 and the huge mesh with two triangles are one and three
  // vertices too many
  const std::vector<std::uint16_t> smallBones(255, SmallMesh);
  const std::vector<std::uint16_t> mediumBones(16, MediumMesh);
  writeBytes(folder / "vertex-limit.bin",
    join({serverInfo(3, 65535), ghostState(1, stateRecord(showing(0, smallBones), "Many")),
      ghostState(2, stateRecord(showing(2, {HugeMesh, TriangleMesh}), "AtLimit")),
      ghostState(3, stateRecord(showing(0, mediumBones), "OneOver")),
      ghostState(4, stateRecord(showing(1, {TriangleMesh, HugeMesh, TriangleMesh}), "ThreeOver"))}));

  // ghosts in every room, a room the level lacks, meshes without faces, a mesh beyond the level's, a name that is
  // not UTF-8, a record replaced by one of the same meshes and an empty record
  const std::vector<std::uint16_t> mixed{CubeMesh, EmptyMesh, TriangleMesh, SmallMesh, CubeMesh};
  const std::uint16_t beyond = Meshes.size();
  writeBytes(folder / "rooms-and-meshes.bin",
    join({serverInfo(3, 65535), ghostState(1, stateRecord(showing(0, mixed), "Cube")),
      ghostState(2, stateRecord(showing(1, {EmptyMesh, EmptyMesh}), "Hidden")),
      ghostState(3, stateRecord(showing(9, {CubeMesh}), "Nowhere")),
      ghostState(4, stateRecord(showing(2, {CubeMesh, beyond}), "Beyond")),
      ghostState(5, stateRecord(showing(2, {TriangleMesh}), "\xff\xfe")),
      ghostState(1, stateRecord(showing(1, mixed), "Cube")), ghostState(6, {})}));

  // 255 ghosts at the vertex limit, every other one with another bone count: merged all in one pass and again in
  // every pass that changes them, they held gigabytes and stalled the frame for seconds
  std::vector<std::uint8_t> full{serverInfo(3, 65535).bytes()};
  for(std::uint64_t id = 0; id < 255; ++id)
  {
    const auto bones = id % 2 == 0 ? std::vector<std::uint16_t>{HugeMesh} : std::vector{HugeMesh, TriangleMesh};
    const auto message = ghostState(id, stateRecord(showing(0, bones), "Full"));
    full.insert(full.end(), message.bytes().begin(), message.bytes().end());
  }
  writeBytes(regressions / "255-ghosts-at-the-vertex-limit.bin", full);
}

void glidosPacks(const fs::path& folder)
{
  const std::string a(32, 'A');
  const std::string b(32, 'B');
  const std::string c(32, 'C');
  writeText(folder / "mapped.txt",
    "=== equiv.txt\nGLIDOS TEXTURE EQUIV\n// a comment\nBeginEquiv\n" + a + "/(0--8)(0--8)\n" + b +
      "\\(0--8)(0--8)\nEndEquiv\n=== a.txt\nGLIDOS TEXTURE MAPPING\nROOT: tex\nBASE: base\n" + a + " ka\n" + c +
      "\tkc\n=== tex/base/ka/(0--8)(0--8).png\nimg\n=== tex/base/kc/(0--16)(0--16).png\nimg\n=== tex/base/kc/link\n"
      "ka\n");
  writeText(folder / "folders.txt",
    "=== " + a + "/(0--64)(0--32).png\nimg\n=== " + a + "/(0--8)(8--16)\nimg\n=== " + b +
      "/(64--0)(0--32).png\nimg\n=== readme.md\nnot a mapping\n");
}
} // namespace

int main(int argc, char** argv)
{
  if(argc != 3)
  {
    std::fprintf(stderr, "usage: fuzz_seeds <corpus folder> <regressions folder>\n");
    return 2;
  }
  fuzz::prepareProcess();
  const fs::path corpus{argv[1]};
  const fs::path regressions{argv[2]};
  const auto scratch = fuzz::freshFolder("seeds");
  levels(corpus / "level");
  levelRegressions(regressions / "levelworld");
  configs(corpus / "config", scratch);
  savegames(corpus / "savegame", regressions / "savegame");
  ghosts(corpus, scratch);
  cueSheets(corpus / "cuesheet");
  coopConversations(corpus / "coopstream", regressions / "coopstream");
  glidosPacks(corpus / "glidos");
  return 0;
}
