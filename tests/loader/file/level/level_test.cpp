/*
 * Tests how level files are recognised and opened, using small byte files or whole sample levels
 * written into a fresh temporary folder. Level::probeVersion picks a game from the file extension
 * and the first four bytes. Level::createLoader either probes or takes the named game, returns the
 * matching reader class with nothing read yet, and may give back null or throw; loadFileData then
 * fills the level. Further tests cover case-insensitive lookup of the level and its MAIN.SFX,
 * reading each shared mesh offset once, and a full sample level for every generation. A global
 * environment captures log records for the whole run.
 */
#include "leveltesting.h"
#include "loader/file/level/qx1level.h"
#include "loader/file/level/qx2level.h"
#include "loader/file/level/qx3level.h"
#include "loader/file/level/qx4level.h"
#include "loader/file/level/qx5level.h"
#include "support/logcapture.h"

using namespace loader::file;
using namespace loader::file::level;
using namespace loader::file::level::testing;
using namespace testsupport::levelfile;

namespace
{
// Keeps the loader's debug records out of the test output.
class QuietLog final : public ::testing::Environment
{
public:
  // Starts capturing log records before the first test runs; the capture stays active for as long
  // as m_log owns it, which covers every test in the program.
  void SetUp() override
  {
    m_log = std::make_unique<testsupport::LogCapture>();
  }
  void TearDown() override
  {
    // Ends the capture after the last test by destroying the LogCapture.
    m_log.reset();
  }

private:
  std::unique_ptr<testsupport::LogCapture> m_log;
};
// The namespace-scope initializer registers the environment before RUN_ALL_TESTS starts; Google
// Test takes ownership of the object, and the returned pointer is not used again.
[[maybe_unused]] auto* const quietLog = ::testing::AddGlobalTestEnvironment(new QuietLog);

using Bytes = std::array<uint8_t, 4>;
using Rgba = std::array<uint8_t, 4>;

// Opens the file and asks Level::probeVersion for its game; the path goes along as well, because
// the expected result depends on the extension as much as on the leading bytes.
Game probe(const std::filesystem::path& path)
{
  io::SDLReader reader{path};
  return Level::probeVersion(reader, path);
}

// Names the concrete reader behind a Level by trying each QX class in turn with dynamic_cast; the
// first cast that succeeds decides, and any other type gives "?".
const char* className(const Level& level)
{
  if(dynamic_cast<const QX1Level*>(&level) != nullptr)
    return "QX1Level";
  if(dynamic_cast<const QX2Level*>(&level) != nullptr)
    return "QX2Level";
  if(dynamic_cast<const QX3Level*>(&level) != nullptr)
    return "QX3Level";
  if(dynamic_cast<const QX4Level*>(&level) != nullptr)
    return "QX4Level";
  if(dynamic_cast<const QX5Level*>(&level) != nullptr)
    return "QX5Level";
  return "?";
}
} // namespace

// Each case writes four bytes under a file name and expects probeVersion to return the Game paired
// with that extension and those bytes.
TEST(Level, ProbeTable)
{
  struct Case
  {
    const char* name;
    Bytes bytes;
    Game game;
  };
  // The extension is matched without regard to case (PHD, phd and Phd all give QX1). For .QX2 the
  // bytes decide between QX2 and QX3, and the last byte of 'Q','X','4' may be 0 or lowercase 'c'
  // but not 'C'. .QXC accepts both 'QXC' and 'QX4' followed by 0, but not the 0xF0 0xFF 0xFF 0xFF
  // header that .QX4 accepts. Bytes that are valid for a different extension give Unknown. So does
  // a name whose extension is missing, is longer (PHDX), or is the whole name (".phd", whose
  // std::filesystem extension is empty).
  const Case cases[] = {
    {"level1.PHD", {0x20, 0, 0, 0}, Game::QX1},
    {"level1.phd", {0x20, 0, 0, 0}, Game::QX1},
    {"level1.Phd", {0x20, 0, 0, 0}, Game::QX1},
    {"expansion.QXS", {0x20, 0, 0, 0}, Game::QX1Sequelon},
    {"wall.QX2", {0x2D, 0, 0, 0}, Game::QX2},
    {"scotland.qx2", {0x38, 0, 0x18, 0xFF}, Game::QX3},
    {"nevada.QX2", {0x38, 0, 0x08, 0xFF}, Game::QX3},
    {"palette.QX2", {0x34, 0, 0x18, 0xFF}, Game::QX3},
    {"older.QX2", {0x34, 0, 0x08, 0xFF}, Game::QX3},
    {"level.QX4", {'Q', 'X', '4', 0}, Game::QX4},
    {"level.qx4", {'Q', 'X', '4', 'c'}, Game::QX4},
    {"encrypted.QX4", {0xF0, 0xFF, 0xFF, 0xFF}, Game::QX4},
    {"coastal.QXC", {'Q', 'X', 'C', 0}, Game::QX5},
    {"coastal.qxc", {'Q', 'X', '4', 0}, Game::QX5},
    // no match
    {"level1.PHD", {0x2D, 0, 0, 0}, Game::Unknown},
    {"level1.PHD", {0x20, 0, 0, 1}, Game::Unknown},
    {"level1.QX2", {0x20, 0, 0, 0}, Game::Unknown},
    {"wall.QX2", {0x2D, 1, 0, 0}, Game::Unknown},
    {"wall.QX2", {0x38, 0, 0x18, 0xFE}, Game::Unknown},
    {"wall.QX2", {0x36, 0, 0x18, 0xFF}, Game::Unknown},
    {"level.QX4", {'Q', 'X', '4', 'C'}, Game::Unknown},
    {"level.QX4", {'Q', 'X', '5', 0}, Game::Unknown},
    {"level.QX4", {'Q', 'X', 'C', 0}, Game::Unknown},
    {"coastal.QXC", {'Q', 'X', '4', 'c'}, Game::Unknown},
    {"coastal.QXC", {'Q', 'X', 'C', 'c'}, Game::Unknown},
    {"coastal.QXC", {0xF0, 0xFF, 0xFF, 0xFF}, Game::Unknown},
    {"level1.txt", {0x20, 0, 0, 0}, Game::Unknown},
    {"level1", {0x20, 0, 0, 0}, Game::Unknown},
    {".phd", {0x20, 0, 0, 0}, Game::Unknown},
    {"level1.PHDX", {0x20, 0, 0, 0}, Game::Unknown},
  };
  const auto dir = fixtureDir();
  for(const auto& c : cases)
  {
    // Every case is written, probed and deleted on its own, so a name shared by several cases,
    // such as level1.PHD or wall.QX2, holds only the current bytes.
    const auto path = saveBytes(dir / c.name, {c.bytes.begin(), c.bytes.end()});
    // The first byte is streamed as an int because a uint8_t would be printed as a character.
    EXPECT_EQ(probe(path), c.game) << c.name << " " << int{c.bytes[0]};
    std::filesystem::remove(path);
  }

  // A directory yields Unknown instead of an exception.
  EXPECT_EQ(probe(dir), Game::Unknown) << "a directory";
  // Three bytes under a recognised extension are too few for the four-byte header, so the probe
  // throws the reader's EOF error and does not answer Unknown.
  const auto tiny = saveBytes(dir / "tiny.PHD", {0x20, 0, 0});
  EXPECT_EQ(failureOf([&] { (void)probe(tiny); }), "EOF unexpectedly reached");
}

// Checks which reader createLoader builds and the state that reader starts in, both when the game
// is probed and when the caller names it.
TEST(Level, CreateLoaderPicksTheReader)
{
  struct Case
  {
    const char* name;
    Bytes bytes;
    Game requested;
    const char* reader;
    Game game;
    bool demoLayout;
  };
  // With Game::Unknown the file is probed. A named game skips probing entirely: g.dat holds only
  // zeros yet becomes QX1Demo, and l.QX4, which would probe as QX4, is read by QX5Level because
  // QX5 was requested. Only QX1Sequelon and the first two demo games set the demo layout; QX4Demo
  // does not.
  const Case cases[] = {
    {"a.PHD", {0x20, 0, 0, 0}, Game::Unknown, "QX1Level", Game::QX1, false},
    {"b.phd", {0x20, 0, 0, 0}, Game::Unknown, "QX1Level", Game::QX1, false},
    {"c.QXS", {0x20, 0, 0, 0}, Game::Unknown, "QX1Level", Game::QX1Sequelon, true},
    {"d.QX2", {0x2D, 0, 0, 0}, Game::Unknown, "QX2Level", Game::QX2, false},
    {"e.QX2", {0x38, 0, 0x18, 0xFF}, Game::Unknown, "QX3Level", Game::QX3, false},
    {"f.QX4", {'Q', 'X', '4', 0}, Game::Unknown, "QX4Level", Game::QX4, false},
    {"j.QXC", {'Q', 'X', 'C', 0}, Game::Unknown, "QX5Level", Game::QX5, false},
    {"k.QXC", {'Q', 'X', '4', 0}, Game::Unknown, "QX5Level", Game::QX5, false},
    // a named generation is not probed
    {"g.dat", {0, 0, 0, 0}, Game::QX1Demo, "QX1Level", Game::QX1Demo, true},
    {"h.dat", {0, 0, 0, 0}, Game::QX2Demo, "QX2Level", Game::QX2Demo, true},
    {"i.PHD", {0x20, 0, 0, 0}, Game::QX4Demo, "QX4Level", Game::QX4Demo, false},
    {"l.QX4", {'Q', 'X', '4', 0}, Game::QX5, "QX5Level", Game::QX5, false},
  };
  const auto dir = fixtureDir();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto path = saveBytes(dir / c.name, {c.bytes.begin(), c.bytes.end()});
    const auto level = Level::createLoader(path, c.requested);
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(className(*level), c.reader);
    EXPECT_EQ(level->m_gameVersion, c.game);
    EXPECT_EQ(level->m_demoLayout, c.demoLayout);
    EXPECT_EQ(level->m_filename, path);
    // The sound path is expected to be MAIN.SFX in the level's folder even though no such file was
    // written here, so createLoader must not require it to exist.
    EXPECT_EQ(level->m_sfxPath, dir / "MAIN.SFX");
    // createLoader only opens the file and picks the reader: the stream is still at offset 0, and
    // rooms, atlases and palette stay empty until loadFileData runs.
    EXPECT_EQ(level->m_reader.tell(), 0u);
    EXPECT_TRUE(level->m_rooms.empty() && level->m_atlases.empty() && level->m_palette == nullptr);
  }
}

// Covers the three ways createLoader can refuse a file: a missing file, an unknown version and a
// game that has no reader.
TEST(Level, CreateLoaderFailures)
{
  const auto dir = fixtureDir();
  const auto phd = saveBytes(dir / "level.PHD", {0x20, 0, 0, 0});
  const auto unknown = saveBytes(dir / "level.txt", {0x20, 0, 0, 0});

  {
    testsupport::LogCapture log;
    // A missing level file throws even when a game is named, and it also logs a message naming the
    // file it could not find.
    EXPECT_EQ(failureOf([&] { (void)Level::createLoader(dir / "missing.PHD", Game::QX1); }), "required file not found");
    EXPECT_TRUE(log.contains("Could not find required file"));
  }
  // An unprobeable file with Game::Unknown is not an error: the result is null.
  EXPECT_EQ(Level::createLoader(unknown, Game::Unknown), nullptr);
  // Games without a reader, and the plain numbers 12 and 200 cast to Game, all throw "Invalid game
  // version" on a file that QX1 could read.
  for(const auto game : {Game::QX2Gold, Game::QX3Gold, static_cast<Game>(12), static_cast<Game>(200)})
  {
    EXPECT_EQ(failureOf([&] { (void)Level::createLoader(phd, game); }), "Invalid game version")
      << static_cast<int>(game);
  }
}

// Looks files up by name without regard to case, but a file whose spelling matches exactly takes
// precedence.
TEST(Level, FilesAreFoundIgnoringCaseWithExactMatchesFirst)
{
  const auto dir = fixtureDir();
  const auto level = saveLevel(dir, "level1.phd", makeSampleLevel(Generation::Qx1), Generation::Qx1);
  saveBytes(dir / "main.sfx", {1});

  // Only level1.phd exists, so LEVEL1.PHD is found through the case-insensitive match; m_filename
  // keeps the caller's spelling, and the sound file resolves to the lowercase main.sfx that is
  // actually present.
  const auto upper = Level::createLoader(dir / "LEVEL1.PHD", Game::Unknown);
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->m_gameVersion, Game::QX1);
  EXPECT_EQ(upper->m_filename, dir / "LEVEL1.PHD") << "the name as the caller gave it";
  EXPECT_EQ(upper->m_sfxPath, dir / "main.sfx");
  // Loading succeeds through the mismatched spelling, so the real file is what gets opened.
  EXPECT_NO_THROW(upper->loadFileData());

  // Now LEVEL1.PHD exists under that exact spelling and starts with 0x2D. Because the exact match
  // is used, the .PHD probe fails and createLoader returns null.
  saveBytes(dir / "MAIN.SFX", {2});
  saveBytes(dir / "LEVEL1.PHD", {0x2D, 0, 0, 0});
  const auto exact = Level::createLoader(dir / "LEVEL1.PHD", Game::Unknown);
  EXPECT_EQ(exact, nullptr) << "the exact name wins: a .PHD file starting with 45 is unknown";
  // The lowercase level now resolves its sound file to MAIN.SFX, the exact spelling, rather than
  // to main.sfx.
  EXPECT_EQ(Level::createLoader(level, Game::Unknown)->m_sfxPath, dir / "MAIN.SFX");
}

// Mesh pointers may repeat and arrive out of order. The loader is expected to read each distinct
// mesh once, in offset order, and to map every pointer to its mesh.
TEST(Level, MeshDataReadsEachDistinctOffsetOnce)
{
  auto data = makeSampleLevel(Generation::Qx1);
  auto third = data.meshes[0];
  // The third mesh is cut to three vertices so that it can be told apart from the others if it is
  // read.
  third.vertices.resize(3);
  third.normals.resize(3);
  data.meshes = {data.meshes[0], data.meshes[1], third};
  // mesh 2 is never named; pointers share mesh 1 and come out of order
  data.meshPointers = std::vector<uint32_t>{1, 0, 1, 1};
  // Keeps the model and static mesh references inside the four pointers.
  data.models[0].meshCount = 2;
  data.staticMeshes[0].mesh = 3;

  const auto level = load(saveBytes(fixtureDir() / "meshes.PHD", writeQx1(data)));
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->m_meshes.size(), 2u);
  // Mesh 0 has the lower offset, so it comes first even though the first pointer names mesh 1.
  EXPECT_EQ(level->m_meshes[0].vertices.size(), 8u) << "ascending offset order";
  EXPECT_EQ(level->m_meshes[1].vertices.size(), 5u);
  // Each pointer keeps its own index into m_meshes; because the offsets are ascending, the indices
  // equal the pointer values here.
  EXPECT_EQ(level->m_meshIndices, (std::vector<uint32_t>{1, 0, 1, 1}));
  // One animation read after the meshes shows that the stream resumes at the right position once
  // the unread mesh 2 is skipped.
  EXPECT_EQ(level->m_animations.size(), 1u) << "reading goes on after the pointers";
}

// Writes the same sample level in each generation's format and checks every section that comes
// back, so the differences between forms are listed in the case table.
TEST(Level, EachGenerationLoadsTheSampleLevel)
{
  struct Case
  {
    Generation generation;
    const char* name;
    Game game;
    std::size_t atlases;
    Rgba secondTile;
    std::size_t soundMap;
    bool palette;
    uint32_t secondSample;
  };
  // For QX2 and QX3 the second sound effect's sample is expected to equal the sample level's
  // second sampleIndices entry; the other generations keep 1.
  const auto firstWavSize = makeSampleLevel(Generation::Qx1).sampleIndices[1];
  // Generations differ in atlas count (2, 4 or 5), sound map length (256, 370 or 450), the
  // presence of a palette (first three only) and the colour of one pixel in the second atlas.
  const Case cases[] = {
    {Generation::Qx1, "sample.PHD", Game::QX1, 2, {28, 4, 224, 255}, 256, true, 1},
    {Generation::Qx2, "sample.QX2", Game::QX2, 2, {248, 0, 0, 255}, 370, true, firstWavSize},
    {Generation::Qx3, "sample3.QX2", Game::QX3, 2, {248, 0, 0, 255}, 370, true, firstWavSize},
    {Generation::Qx4, "sample.QX4", Game::QX4, 4, {0, 255, 0, 255}, 370, false, 1},
    {Generation::Qx5, "sample.QXC", Game::QX5, 5, {0, 255, 0, 255}, 450, false, 1},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto data = makeSampleLevel(c.generation);
    const auto dir = fixtureDir();
    const auto level = load(saveLevel(dir, c.name, data, c.generation));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->m_gameVersion, c.game);

    // textures
    ASSERT_EQ(level->m_atlases.size(), c.atlases);
    // A single pixel at (17, 200) of the second atlas shows which colour decoding was applied.
    EXPECT_EQ(level->m_atlases[1].at(17, 200).channels, c.secondTile);
    // Only the first generation's first atlas gets an md5 value.
    EXPECT_EQ(level->m_atlases[0].md5.empty(), c.generation != Generation::Qx1);
    EXPECT_EQ(level->m_palette != nullptr, c.palette);
    EXPECT_EQ(level->m_textureTiles.size(), 3u);
    EXPECT_EQ(level->m_textureTiles[2].tileAndFlag, 1);
    ASSERT_EQ(level->m_spriteTextures.size(), 1u);
    EXPECT_EQ(level->m_spriteTextures[0].atlasId, 1);
    EXPECT_EQ(level->m_animatedTextures, data.animatedTextures);

    // rooms
    ASSERT_EQ(level->m_rooms.size(), 3u);
    const auto& middle = level->m_rooms[1];
    EXPECT_EQ(middle.position.x, core::Length{2048});
    EXPECT_EQ(middle.vertices.size(), 8u);
    EXPECT_EQ(middle.rectangles.size(), 2u);
    EXPECT_EQ(middle.portals.size(), 2u);
    EXPECT_EQ(middle.portals[1].adjoiningRoom, 2);
    EXPECT_EQ(middle.sectors.size(), 12u);
    // The sector at index 4 is expected to hold box index 1.
    EXPECT_EQ(middle.sectors[1 * 3 + 1].boxIndex, 1);
    EXPECT_EQ(middle.lights.size(), 1u);
    EXPECT_EQ(middle.static_meshes.size(), 1u);
    EXPECT_EQ(level->m_rooms[2].flags, 1);
    EXPECT_EQ(level->m_floorData, data.floorData);

    // models
    EXPECT_EQ(level->m_meshes.size(), 2u);
    EXPECT_EQ(level->m_meshIndices, (std::vector<uint32_t>{0, 1, 1}));
    EXPECT_EQ(level->m_meshes[0].normals.size(), 8u);
    EXPECT_EQ(level->m_meshes[1].lights.size(), 5u);
    EXPECT_EQ(level->m_animations.size(), 1u);
    EXPECT_EQ(level->m_transitions.size(), 1u);
    EXPECT_EQ(level->m_transitionCases.size(), 1u);
    EXPECT_EQ(level->m_animCommands, data.animCommands);
    EXPECT_EQ(level->m_boneTrees, data.boneTrees);
    EXPECT_EQ(level->m_poseFrames, data.poseFrames);
    ASSERT_EQ(level->m_skeletalModelTypes.count(core::TypeId{uint16_t{0}}), 1u);
    EXPECT_EQ(level->m_skeletalModelTypes.at(core::TypeId{uint16_t{0}})->meshCount, 2);
    EXPECT_EQ(level->m_staticMeshes.size(), 1u);
    ASSERT_EQ(level->m_spriteSequences.count(core::TypeId{uint16_t{150}}), 1u);
    EXPECT_EQ(level->m_spriteSequences.at(core::TypeId{uint16_t{150}})->length, -1);

    // placements, boxes
    EXPECT_EQ(level->m_cameras.size(), 1u);
    EXPECT_EQ(level->m_soundSources.size(), 1u);
    ASSERT_EQ(level->m_boxes.size(), 3u);
    EXPECT_EQ(level->m_boxes[2].xmin, core::Length{5 * 1024});
    EXPECT_EQ(level->m_boxes[2].overlapIndex, 3);
    EXPECT_EQ(level->m_overlaps, data.overlaps);
    EXPECT_EQ(level->m_baseZones.flyZone.size(), 3u);
    EXPECT_EQ(level->m_alternateZones.groundZone2.size(), 3u);
    ASSERT_EQ(level->m_items.size(), 2u);
    EXPECT_EQ(level->m_items[0].rotation, core::Angle{0x40000000});
    EXPECT_EQ(level->m_items[1].type, core::TypeId{uint16_t{150}});
    // From QX4 on, the sample has one flyby camera and one AI object and no cinematic frames or
    // lightmap; earlier forms are the other way round.
    const bool fourth = c.generation >= Generation::Qx4;
    EXPECT_EQ(level->m_flybyCameras.size(), fourth ? 1u : 0u);
    EXPECT_EQ(level->m_aiObjects.size(), fourth ? 1u : 0u);
    EXPECT_EQ(level->m_cinematicFrames.size(), fourth ? 0u : 2u);
    EXPECT_EQ(level->m_lightmap != nullptr, !fourth);
    EXPECT_EQ(level->m_demoData, data.demoData);

    // sounds
    ASSERT_EQ(level->m_soundEffects.size(), c.soundMap);
    // In the sound map, entry 1 points to effect 1 and the last entry is -1 in every generation.
    EXPECT_EQ(level->m_soundEffects[1], 1);
    EXPECT_EQ(level->m_soundEffects.back(), -1);
    ASSERT_EQ(level->m_soundEffectProperties.size(), 2u);
    EXPECT_EQ(level->m_soundEffectProperties[1].sample, c.secondSample);
    EXPECT_EQ(level->m_sampleIndices, data.sampleIndices);
    EXPECT_EQ(level->m_sampleData, data.sampleData);
    // Sound data is still expected next to the level as MAIN.SFX after a full load.
    EXPECT_EQ(level->m_sfxPath, dir / "MAIN.SFX");
  }
}
