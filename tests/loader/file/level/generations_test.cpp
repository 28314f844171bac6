/*
 * Builds sample levels of each generation with the test support writers, saves them into a fixture
 * directory and loads them through Level. Each test checks either what a good file produces or the
 * exact message a broken one fails with. loadFailure runs createLoader and loadFileData and
 * returns the failure text, while load returns the loaded level. A LogCapture is declared just
 * before the loads whose warnings or debug messages are checked. Broken inputs are made by editing
 * a written byte vector in place: a version tag, a count, a chunk header or a truncation.
 */
#include "leveltesting.h"
#include "support/logcapture.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace loader::file;
using namespace loader::file::level;
using namespace loader::file::level::testing;
using namespace testsupport::levelfile;
using namespace core::literals;

namespace
{
using Rgba = std::array<uint8_t, 4>;

// The warning-level messages captured so far, which the tests compare as an ordered list.
std::vector<std::string> warnings(const testsupport::LogCapture& log)
{
  return log.messages(boost::log::trivial::warning);
}

// Returns the failure text of a load that is expected to fail. The ASSERT_NE inside the lambda
// stops it early if no loader is created for the game.
std::string loadFailure(const std::filesystem::path& path, Game game)
{
  return failureOf(
    [&]
    {
      auto level = Level::createLoader(path, game);
      ASSERT_NE(level, nullptr);
      level->loadFileData();
    });
}
} // namespace

TEST(LevelGenerations, MislabelledAndBrokenFiles)
{
  auto qx1 = makeSampleLevel(Generation::Qx1);
  // Repeating the first model or sprite sequence gives two entries with the same type id.
  auto duplicateModels = qx1;
  duplicateModels.models.push_back(duplicateModels.models[0]);
  auto duplicateSprites = makeSampleLevel(Generation::Qx2);
  duplicateSprites.spriteSequences.push_back(duplicateSprites.spriteSequences[0]);
  // A fourth-generation sample for the cases that replace its version tag or its section markers.
  auto emptySamples = makeSampleLevel(Generation::Qx4);

  struct Case
  {
    const char* name;
    std::vector<uint8_t> bytes;
    Game game;
    const char* error;
  };
  // Overwrites the first four bytes with version in little-endian order, so 33 gives 21 00 00 00.
  const auto withVersion = [](std::vector<uint8_t> bytes, uint32_t version)
  {
    for(int i = 0; i < 4; ++i)
      bytes[i] = static_cast<uint8_t>(version >> (8 * i));
    return bytes;
  };
  // A file of one generation loaded as another fails the version check of the generation that was
  // asked for, not the one that was written.
  const Case cases[] = {
    {"qx1 version", withVersion(writeQx1(qx1), 33), Game::QX1, "QX1 Level: Wrong level version"},
    {"qx2 read as qx1", writeQx2(makeSampleLevel(Generation::Qx2)), Game::QX1, "QX1 Level: Wrong level version"},
    {"qx2 version", withVersion(writeQx2(makeSampleLevel(Generation::Qx2)), 44), Game::QX2,
      "QX2 Level: Wrong level version"},
    {"qx3 version", withVersion(writeQx3(makeSampleLevel(Generation::Qx3)), 0xFF180036), Game::QX3,
      "QX3 Level: Wrong level version"},
    {"qx1 read as qx3", writeQx1(qx1), Game::QX3, "QX3 Level: Wrong level version"},
    {"qx4 c-variant", writeQx4(emptySamples, {{'Q', 'X', '4', 'c'}}), Game::QX4, "QX4 Level: Wrong level version"},
    {"qx4 encrypted", writeQx4(emptySamples, {{'\xF0', '\xFF', '\xFF', '\xFF'}}), Game::QX4,
      "QX4 Level: Wrong level version"},
    {"duplicate model", writeQx1(duplicateModels), Game::QX1, "Duplicate type id"},
    {"duplicate sprite sequence", writeQx2(duplicateSprites), Game::QX2, "Duplicate type id"},
    {"qx4 sprite marker", writeQx4(emptySamples, {.spriteMarker = {'S', 'P', 'Q'}}), Game::QX4,
      "QX4 Level: 'SPR' not found"},
    {"qx4 texture marker", writeQx4(emptySamples, {.textureMarker = {'X', 'E', 'X'}}), Game::QX4,
      "QX4 Level: 'TEX' not found"},
  };
  const auto dir = fixtureDir();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Every case reuses one file name, so each save replaces the previous case's file.
    EXPECT_EQ(loadFailure(saveBytes(dir / "level.dat", c.bytes), c.game), c.error);
  }
}

TEST(LevelGenerations, NormalCountsBelowTheVertexCountAreRefusedInTheFirstThreeGenerationsOnly)
{
  // the sample level's first mesh with normals loses its last normal, and a face uses that vertex: the first three
  // generations compare the counts; the later two read the normals as they are, and leave the faces to the world
  struct Case
  {
    Generation generation;
    std::vector<uint8_t> (*write)(const LevelData&);
    Game game;
    bool countsCompared;
  };
  const Case cases[] = {
    {Generation::Qx1, [](const LevelData& l) { return writeQx1(l); }, Game::QX1, true},
    {Generation::Qx2, [](const LevelData& l) { return writeQx2(l); }, Game::QX2, true},
    {Generation::Qx3, [](const LevelData& l) { return writeQx3(l); }, Game::QX3, true},
    {Generation::Qx4, [](const LevelData& l) { return writeQx4(l); }, Game::QX4, false},
    {Generation::Qx5, [](const LevelData& l) { return writeQx5(l); }, Game::QX5, false},
  };
  const auto dir = fixtureDir();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(static_cast<int>(c.generation));
    auto data = makeSampleLevel(c.generation);
    // Takes the first mesh that has normals, since a mesh without normals would not reach the
    // count comparison.
    const auto mesh
      = std::find_if(data.meshes.begin(), data.meshes.end(), [](const MeshData& m) { return !m.normals.empty(); });
    ASSERT_NE(mesh, data.meshes.end());
    const auto vertices = mesh->vertices.size();
    ASSERT_GE(vertices, 3u);
    // With 5 vertices, last is 4. The mesh keeps 4 normals and the new triangle {0, 1, 4} uses the
    // vertex that lost its normal, so the expected error reads "5 vertices but 4 normals".
    const auto last = static_cast<uint16_t>(vertices - 1);
    mesh->normals.resize(vertices - 1);
    mesh->texturedTriangles.push_back({{0, 1, last}, 0, 0});
    const auto path = saveBytes(dir / "level.dat", c.write(data));
    if(c.countsCompared)
    {
      EXPECT_EQ(loadFailure(path, c.game),
        "a mesh has " + std::to_string(vertices) + " vertices but " + std::to_string(vertices - 1) + " normals");
      continue;
    }
    const auto level = load(path, c.game);
    ASSERT_NE(level, nullptr);
    // The mesh is found again by its vertex and normal counts, and its appended triangle must
    // still be the last one.
    const auto read = std::find_if(level->m_meshes.begin(), level->m_meshes.end(),
      [&](const Mesh& m) { return m.vertices.size() == vertices && m.normals.size() == vertices - 1; });
    ASSERT_NE(read, level->m_meshes.end()) << "read with one normal fewer than its vertices";
    EXPECT_EQ(read->texturedTriangles.back().vertices, (std::array<uint32_t, 3>{0, 1, last}));
  }
}

TEST(LevelGenerations, TruncatedFilesEndWithEof)
{
  struct Case
  {
    Generation generation;
    Game game;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
    {Generation::Qx1, Game::QX1, writeQx1(makeSampleLevel(Generation::Qx1))},
    {Generation::Qx2, Game::QX2, writeQx2(makeSampleLevel(Generation::Qx2))},
    {Generation::Qx3, Game::QX3, writeQx3(makeSampleLevel(Generation::Qx3))},
  };
  const auto dir = fixtureDir();
  for(const auto& c : cases)
  {
    // Cuts range from 3 bytes, inside the version, to one byte short of the end. Every cut must
    // end with the EOF error and no other message.
    for(const auto keep :
      {std::size_t{3}, std::size_t{100}, c.bytes.size() / 2, c.bytes.size() - 600, c.bytes.size() - 1})
    {
      auto bytes = c.bytes;
      bytes.resize(keep);
      EXPECT_EQ(loadFailure(saveBytes(dir / "cut.dat", bytes), c.game), "EOF unexpectedly reached")
        << static_cast<int>(c.generation) << " cut to " << keep;
    }
  }

  // A fourth-generation file cut inside a chunk, or with a chunk that
  // inflates to less than it announces.
  auto qx4 = makeSampleLevel(Generation::Qx4);
  qx4.sampleData.clear();
  const auto bytes = writeQx4(qx4);
  auto cut = bytes;
  cut.resize(bytes.size() - 20);
  EXPECT_EQ(loadFailure(saveBytes(dir / "cut.QX4", cut), Game::QX4), "EOF unexpectedly reached");
  auto noSampleCount = bytes;
  noSampleCount.resize(bytes.size() - 1);
  EXPECT_EQ(loadFailure(saveBytes(dir / "cut.QX4", noSampleCount), Game::QX4), "EOF unexpectedly reached");
  auto announced = bytes;
  // Flipping bit 0 changes the announced size by one, so inflation yields a different number of
  // bytes than the header states.
  announced[10] ^= 0x01; // textiles32's uncompressed size, low byte
  EXPECT_EQ(loadFailure(saveBytes(dir / "size.QX4", announced), Game::QX4), "Decompressed size mismatch");
}

TEST(LevelGenerations, CorruptCountsFailBeforeAllocating)
{
  // Rooms and tiles with counts near their type's limit in a small file.
  auto bytes = writeQx1(makeSampleLevel(Generation::Qx1));
  const auto dir = fixtureDir();
  auto tiles = bytes;
  // Bytes 4 to 7 become 0xFFFFFFFF, a count far beyond what the small file holds. The expected
  // outcome is the EOF error, not a failure to allocate that many entries.
  tiles[4] = tiles[5] = tiles[6] = tiles[7] = 0xFF;
  EXPECT_EQ(loadFailure(saveBytes(dir / "tiles.PHD", tiles), Game::QX1), "EOF unexpectedly reached");

  auto qx4 = makeSampleLevel(Generation::Qx4);
  qx4.tiles32.clear();
  // Only one 16-bit tile is written, so the count patched below points far past the data that
  // exists.
  qx4.tiles16.resize(1);
  auto huge = writeQx4(qx4);
  huge[4] = huge[5] = 0xFF; // tile count 65535 with one tile of data
  EXPECT_EQ(loadFailure(saveBytes(dir / "huge.QX4", huge), Game::QX4), "EOF unexpectedly reached");
}

TEST(LevelGenerations, FirstGenerationLayoutsAndPalette)
{
  auto data = makeSampleLevel(Generation::Qx1);
  // Colour 0 is given non-black values so the check below shows that the loader replaces it with
  // opaque black.
  data.palette[0] = {10, 20, 30, 40};
  // A nonzero 'unused' value logs one warning per load, hence two identical warnings for the two
  // files.
  data.unused = 7;
  const auto dir = fixtureDir();

  testsupport::LogCapture log;
  const auto normal = load(saveBytes(dir / "normal.PHD", writeQx1(data)), Game::QX1);
  const auto demo = load(saveBytes(dir / "demo.PHD", writeQx1(data, true)), Game::QX1Demo);
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(demo, nullptr);
  for(const auto* level : {normal.get(), demo.get()})
  {
    EXPECT_EQ(level->m_palette->colors[0], (ByteColor{0, 0, 0, 255})) << "colour 0 is black";
    EXPECT_EQ(level->m_palette->colors[7], (ByteColor{28, 4, 224, 255}));
    EXPECT_EQ(level->m_cameras.size(), 1u);
    EXPECT_EQ(level->m_animatedTexturesExtra, 0u);
  }
  EXPECT_EQ(warnings(log),
    (std::vector<std::string>{"QX1 Level: Bad value for 'unused'", "QX1 Level: Bad value for 'unused'"}));

  // Each section is logged as it starts; the demo layout reads its palette
  // right after the sprite sequences.
  const auto debug = log.messages(boost::log::trivial::debug);
  // Each load logs 33 debug messages: the normal file's come first, then the demo's from offset
  // 33.
  ASSERT_EQ(debug.size(), 2 * 33u);
  EXPECT_EQ(debug[0], "Start. File size = " + std::to_string(std::filesystem::file_size(dir / "normal.PHD")));
  EXPECT_EQ(debug[1], "Reading textures");
  EXPECT_EQ(debug[2], "Reading rooms");
  EXPECT_EQ(debug[15], "Reading sprite sequences");
  EXPECT_EQ(debug[16], "Reading cameras");
  // The normal layout reads the palette eight sections after the cameras (16, then 24). The demo
  // reads the palette at 16 and the cameras at 17.
  EXPECT_EQ(debug[24], "Reading palette");
  EXPECT_EQ(debug[31], "Converting textures");
  // The final position equals the file size, so the whole file was consumed.
  EXPECT_EQ(debug[32], "Done. File position = " + std::to_string(std::filesystem::file_size(dir / "normal.PHD")));
  EXPECT_EQ(debug[33 + 16], "Reading palette");
  EXPECT_EQ(debug[33 + 17], "Reading cameras");

  data.tiles8.clear();
  const auto untextured = load(saveBytes(dir / "untextured.PHD", writeQx1(data)), Game::QX1);
  ASSERT_NE(untextured, nullptr);
  // Clearing the 8-bit tiles leaves the level with no atlases at all.
  EXPECT_TRUE(untextured->m_atlases.empty());
}

TEST(LevelGenerations, SecondAndThirdGenerationSamples)
{
  const auto dir = fixtureDir();
  auto data = makeSampleLevel(Generation::Qx2);
  data.soundEffectProperties[0].sample = 2; // not a sample index: kept
  const auto path = saveLevel(dir, "level.QX2", data, Generation::Qx2);
  // With the sample file gone, the load logs one warning with the quoted path and leaves the
  // sample data empty, but reads everything else.
  std::filesystem::remove(dir / "MAIN.SFX");

  testsupport::LogCapture log;
  const auto level = load(path, Game::QX2);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(warnings(log), std::vector<std::string>{"QX2 Level: failed to open '\"" + (dir / "MAIN.SFX").string() +
                                                    "\"', no samples loaded."});
  EXPECT_TRUE(level->m_sampleData.empty());
  EXPECT_EQ(level->m_soundEffectProperties[0].sample, 2u);
  // Property 1's sample is looked up through sampleIndices, while property 0's value, not a sample
  // index, stays 2.
  EXPECT_EQ(level->m_soundEffectProperties[1].sample, data.sampleIndices[1]);
  EXPECT_EQ(level->m_rooms.size(), 3u) << "everything else loads";
}

TEST(LevelGenerations, SecondGenerationDemoLightMapAndThirdGenerationPaletteOnlyFile)
{
  const auto dir = fixtureDir();
  auto data = makeSampleLevel(Generation::Qx2);
  data.lightMap[5] = 77;
  saveBytes(dir / "MAIN.SFX", data.sampleData);
  // The demo layout is written and loaded as QX2Demo. Light map entry 5 must come back in place
  // and both items must load.
  const auto demo = load(saveBytes(dir / "demo.QX2", writeQx2(data, true)), Game::QX2Demo);
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->m_lightmap->data[5], 77);
  EXPECT_EQ(demo->m_items.size(), 2u);

  testsupport::LogCapture log;
  // Written with a different version value, the third-generation file loads only its palette: no
  // rooms, meshes or atlases, and no warnings.
  const auto paletteOnly =
    load(saveBytes(dir / "palette.QX2", writeQx3(makeSampleLevel(Generation::Qx3), 0xFF180034)), Game::QX3);
  ASSERT_NE(paletteOnly, nullptr);
  EXPECT_NE(paletteOnly->m_palette, nullptr);
  EXPECT_TRUE(paletteOnly->m_rooms.empty());
  EXPECT_TRUE(paletteOnly->m_meshes.empty());
  EXPECT_TRUE(paletteOnly->m_atlases.empty());
  EXPECT_TRUE(warnings(log).empty());
}

TEST(LevelGenerations, FourthGenerationTiles)
{
  const auto tileOf = [](const Level& level, std::size_t i)
  {
    // Colour of pixel (3, 3) of atlas i, used to tell which source filled that atlas.
    return level.m_atlases.at(i).at(3, 3).channels;
  };
  const Rgba own32{0, 255, 0, 255};
  const Rgba own16{248, 0, 0, 255};
  const Rgba misc{255, 255, 255, 128};

  struct Case
  {
    const char* name;
    bool tiles32;
    std::size_t miscTiles;
    std::vector<Rgba> secondAndLater;
    std::vector<std::string> warnings;
  };
  // Atlas 0 is not checked. Atlas 1 comes from the 32-bit tiles when present and from the 16-bit
  // tiles otherwise, and misc tiles add two more atlases. A third misc tile only adds a warning,
  // and the number of atlases after the first stays at three.
  const Case cases[] = {
    {"32-bit and misc", true, 2, {own32, misc, {0, 0, 255, 255}}, {}},
    {"16-bit only", false, 0, {own16}, {}},
    {"16-bit and misc", false, 2, {own16, misc, {0, 0, 255, 255}}, {}},
    {"three misc tiles", true, 3, {own32, misc, {0, 0, 255, 255}}, {"QX4 Level: number of misc textiles > 2"}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto data = makeSampleLevel(Generation::Qx4);
    if(!c.tiles32)
      data.tiles32.clear();
    data.miscTiles32.resize(c.miscTiles, filledTile32(0xFF000000));
    testsupport::LogCapture log;
    const auto level = load(saveBytes(fixtureDir() / "tiles.QX4", writeQx4(data)), Game::QX4);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(warnings(log), c.warnings);
    ASSERT_EQ(level->m_atlases.size(), 1 + c.secondAndLater.size());
    for(std::size_t i = 0; i < c.secondAndLater.size(); ++i)
      EXPECT_EQ(tileOf(*level, i + 1), c.secondAndLater[i]) << i + 1;
    // No atlas of a fourth-generation level carries an md5.
    for(const auto& tile : level->m_atlases)
      EXPECT_TRUE(tile.md5.empty());
  }
}

TEST(LevelGenerations, FourthGenerationChunksAndSampleTail)
{
  auto data = makeSampleLevel(Generation::Qx4);
  // A nonzero 'unused' gives one warning, and animatedTexturesExtra is kept as written.
  data.unused = 1;
  data.animatedTexturesExtra = 9;
  const auto dir = fixtureDir();

  testsupport::LogCapture log;
  const auto level = load(saveBytes(dir / "level.QX4", writeQx4(data)), Game::QX4);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(warnings(log), std::vector<std::string>{"QX4 Level: Bad value for 'unused'"});
  EXPECT_EQ(level->m_animatedTexturesExtra, 9u);
  EXPECT_EQ(level->m_sampleData, data.sampleData);
  EXPECT_EQ(level->m_soundEffectProperties[1].sample, 1u) << "not resolved through the sample indices";

  // With a sample count of 0, the sample bytes still follow in the file but are not read.
  data.sampleCount = 0;
  const auto silent = load(saveBytes(dir / "silent.QX4", writeQx4(data)), Game::QX4);
  ASSERT_NE(silent, nullptr);
  EXPECT_TRUE(silent->m_sampleData.empty()) << "a count of 0 ignores the bytes that follow";

  // An empty chunk size, for each of the four chunks in turn.
  auto bytes = writeQx4(makeSampleLevel(Generation::Qx4));
  // Finds the header of chunk index. Chunks start at offset 10, and each has an 8-byte header
  // whose bytes 4 to 7 hold the little-endian compressed size, followed by that many bytes. If
  // chunk 0 has 100 compressed bytes, chunk 1 starts at 10 + 8 + 100 = 118.
  const auto chunkAt = [&bytes](std::size_t index)
  {
    std::size_t at = 10;
    for(std::size_t i = 0; i < index; ++i)
    {
      const auto compressed = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | bytes[at + 7] << 24;
      at += 8 + static_cast<std::size_t>(compressed);
    }
    return at;
  };
  const char* messages[] = {"QX4 Level: textiles32 is empty", "QX4 Level: textiles16 is empty",
    "QX4 Level: textiles32d is empty", "QX4 Level: packed geometry (decompressed) is empty"};
  for(std::size_t chunk = 0; chunk < 4; ++chunk)
  {
    auto broken = bytes;
    const auto at = chunkAt(chunk);
    // Zeroing the header's first four bytes, the announced uncompressed size, makes that chunk
    // empty.
    std::fill_n(broken.begin() + static_cast<std::ptrdiff_t>(at), 4, 0);
    EXPECT_EQ(loadFailure(saveBytes(dir / "empty.QX4", broken), Game::QX4), messages[chunk]);
  }
  auto noGeometry = bytes;
  const auto geometry = chunkAt(3);
  // Zeroing bytes 4 to 7 sets the compressed size to 0 instead, which the geometry chunk reports
  // with its own message.
  std::fill_n(noGeometry.begin() + static_cast<std::ptrdiff_t>(geometry) + 4, 4, 0);
  EXPECT_EQ(loadFailure(saveBytes(dir / "empty.QX4", noGeometry), Game::QX4),
    "QX4 Level: packed geometry (compressed) is empty");
}

namespace
{
// A fifth-generation room of the given layers: each layer has its vertex
// count of vertices along x (layer * 100 + index) and one rectangle and one
// triangle on its own first vertices.
Qx5RoomData layeredRoom(int32_t x, std::initializer_list<uint16_t> vertexCounts)
{
  Qx5RoomData r;
  r.position = {x, 0, 0};
  r.yTop = -1024;
  r.color = {0, 0, 0, 0xFF};
  uint16_t layerIndex = 0;
  for(const auto count : vertexCounts)
  {
    LayerData layer;
    for(uint16_t i = 0; i < count; ++i)
      layer.vertices.push_back({{static_cast<float>(layerIndex * 100 + i), 0, 0}, {0, -1, 0}, {1, 2, 3, 4}});
    // Indices are local to the layer, and the loader shifts them by the vertices of the earlier
    // layers.
    layer.rectangles = {{{0, 1, 2, 3}, 7, 0}};
    layer.triangles = {{{1, 2, 3}, 8, 0}};
    r.layers.push_back(layer);
    ++layerIndex;
  }
  return r;
}

// The fifth-generation sample with two layered rooms; the second room's
// header says 0xCDCDCDCD triangles and its layer has none.
LevelData twoRoomLevel()
{
  auto data = makeSampleLevel(Generation::Qx5);
  auto second = layeredRoom(4096, {4});
  second.layers[0].triangles.clear();
  second.triangleCount = 0xCDCDCDCD;
  data.qx5Rooms = {layeredRoom(0, {10, 5}), second};
  data.sampleData.clear();
  return data;
}
} // namespace

TEST(LevelGenerations, FifthGenerationLevel)
{
  auto data = twoRoomLevel();
  data.headerWord1 = 0x1234;
  data.headerWord2 = 0xABCD;
  // Nonzero values at positions 2 and 7, counting from 1, produce the warnings "value 2" and
  // "value 7".
  data.headerValues = {0, 5, 0, 0, 0, 0, 0xFFFFFFFF};
  data.unused = 1;
  data.animatedTexturesExtra = 9;
  data.sampleData = {1, 2, 3, 4, 5};
  const auto dir = fixtureDir();

  // Both tags load as the fifth generation. load gets no game here, so the generation comes from
  // the file itself.
  for(const auto& version : {std::array<char, 4>{'Q', 'X', 'C', '\0'}, std::array<char, 4>{'Q', 'X', '4', '\0'}})
  {
    SCOPED_TRACE(version[2]);
    testsupport::LogCapture log;
    const auto level = load(saveBytes(dir / "coastal.QXC", writeQx5(data, {version})));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->m_gameVersion, Game::QX5);
    EXPECT_EQ(warnings(log), (std::vector<std::string>{"QX5 Level: Bad value (value 2)",
                               "QX5 Level: Bad value (value 7)", "QX5 Level: Bad value for 'unused'"}));
    EXPECT_EQ(level->m_headerWord1, 0x1234);
    EXPECT_EQ(level->m_headerWord2, 0xABCD);

    ASSERT_EQ(level->m_rooms.size(), 2u);
    const auto& layered = level->m_rooms[0];
    // Room 0 merges its layers of 10 and 5 vertices. Vertex 13 is layer 1's index 3, at x = 1 *
    // 100 + 3 = 103, and layer 1's rectangle {0, 1, 2, 3} and triangle {1, 2, 3} shift by 10.
    ASSERT_EQ(layered.vertices.size(), 15u);
    EXPECT_EQ(layered.vertices[13].position, (core::GenericVec{core::Length{103}, 0_len, 0_len}));
    EXPECT_EQ(layered.vertices[13].color, glm::vec4(3, 2, 1, 4));
    ASSERT_EQ(layered.rectangles.size(), 2u);
    EXPECT_EQ(layered.rectangles[1].vertices, (std::array<uint32_t, 4>{10, 11, 12, 13}));
    ASSERT_EQ(layered.triangles.size(), 2u);
    EXPECT_EQ(layered.triangles[1].vertices, (std::array<uint32_t, 3>{11, 12, 13}));
    const auto& second = level->m_rooms[1];
    EXPECT_EQ(second.position.x, 4096_len);
    EXPECT_EQ(second.vertices.size(), 4u);
    // Only the layer contents count, so the second room's large header triangle count produces no
    // triangles.
    EXPECT_TRUE(second.triangles.empty());
    EXPECT_EQ(second.rectangles.size(), 1u);

    // textures: the level's 2 tiles, then 3 misc tiles
    ASSERT_EQ(level->m_atlases.size(), 5u);
    EXPECT_EQ(level->m_atlases[4].at(3, 3).channels, (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(level->m_textureTiles.size(), 3u);
    EXPECT_EQ(level->m_spriteTextures.size(), 1u);

    // everything after the rooms, read from the same stream
    EXPECT_EQ(level->m_meshes.size(), 2u);
    EXPECT_EQ(level->m_skeletalModelTypes.size(), 1u);
    EXPECT_EQ(level->m_spriteSequences.size(), 1u);
    EXPECT_EQ(level->m_flybyCameras.size(), 1u);
    EXPECT_EQ(level->m_boxes.size(), 3u);
    EXPECT_EQ(level->m_animatedTexturesExtra, 9u);
    EXPECT_EQ(level->m_items.size(), 2u);
    EXPECT_EQ(level->m_aiObjects.size(), 1u);
    EXPECT_EQ(level->m_demoData, data.demoData);
    ASSERT_EQ(level->m_soundEffects.size(), 450u);
    EXPECT_EQ(level->m_soundEffects[449], -1);
    EXPECT_EQ(level->m_soundEffectProperties.size(), 2u);
    EXPECT_EQ(level->m_sampleIndices, data.sampleIndices);
    EXPECT_EQ(level->m_sampleData, data.sampleData);
    EXPECT_EQ(level->m_soundEffectProperties[1].sample, 1u) << "not resolved through the sample indices";
    // A fifth-generation level has no palette, no light map and no cinematic frames.
    EXPECT_TRUE(level->m_palette == nullptr && level->m_lightmap == nullptr && level->m_cinematicFrames.empty());
  }

  data.sampleCount = 0;
  const auto silent = load(saveBytes(dir / "silent.QXC", writeQx5(data)));
  ASSERT_NE(silent, nullptr);
  EXPECT_TRUE(silent->m_sampleData.empty()) << "a count of 0 ignores the bytes that follow";
}

TEST(LevelGenerations, FifthGenerationTiles)
{
  const Rgba own16{248, 0, 0, 255};
  const Rgba misc{255, 255, 255, 128};
  struct Case
  {
    const char* name;
    bool tiles32;
    std::size_t miscTiles;
    std::vector<Rgba> secondAndLater;
    std::vector<std::string> warnings;
  };
  // Up to three misc tiles become atlases. A fourth only adds a warning and gets no atlas, so both
  // cases end with five atlases.
  const Case cases[] = {
    {"16-bit and misc", false, 3, {own16, misc, misc, misc}, {}},
    {"four misc tiles", true, 4, {{0, 255, 0, 255}, misc, misc, misc}, {"QX5 Level: number of misc textiles > 3"}},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto data = twoRoomLevel();
    if(!c.tiles32)
      data.tiles32.clear();
    data.miscTiles32.assign(c.miscTiles, filledTile32(0x80FFFFFF));
    testsupport::LogCapture log;
    const auto level = load(saveBytes(fixtureDir() / "tiles.QXC", writeQx5(data)), Game::QX5);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(warnings(log), c.warnings);
    ASSERT_EQ(level->m_atlases.size(), 1 + c.secondAndLater.size());
    for(std::size_t i = 0; i < c.secondAndLater.size(); ++i)
      EXPECT_EQ(level->m_atlases[i + 1].at(3, 3).channels, c.secondAndLater[i]) << i + 1;
  }
}

TEST(LevelGenerations, FifthGenerationErrors)
{
  const auto data = twoRoomLevel();
  auto oversized = data;
  // Room 0's two layers hold one rectangle each, two in all, while its header now announces one.
  oversized.qx5Rooms[0].rectangleCount = 1;
  auto duplicateModels = data;
  duplicateModels.models.push_back(duplicateModels.models[0]);
  const auto bytes = writeQx5(data);
  // Chunk offsets are found by the same walk as in the fourth-generation test.
  const auto chunkAt = [&bytes](std::size_t index)
  {
    std::size_t at = 10;
    for(std::size_t i = 0; i < index; ++i)
    {
      const auto compressed = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | bytes[at + 7] << 24;
      at += 8 + static_cast<std::size_t>(compressed);
    }
    return at;
  };
  // Zeroes the announced uncompressed size in the chunk header at at.
  const auto emptyChunk = [&bytes](std::size_t at)
  {
    auto broken = bytes;
    std::fill_n(broken.begin() + static_cast<std::ptrdiff_t>(at), 4, 0);
    return broken;
  };
  const auto cut = [&bytes](std::size_t keep)
  {
    // Keeps only the first keep bytes of the good file.
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
  };

  struct Case
  {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // The sprite and texture markers must match all four bytes, including the trailing zero, so a
  // fourth letter in place of the zero fails too.
  const Case cases[] = {
    {"fourth generation's c-variant", writeQx5(data, {{'Q', 'X', '4', 'c'}}), "QX5 Level: Wrong level version"},
    {"no version", writeQx5(data, {{'Q', 'X', '5', '\0'}}), "QX5 Level: Wrong level version"},
    {"sprite marker without its zero", writeQx5(data, {.spriteMarker = {'S', 'P', 'R', 'R'}}),
      "QX5 Level: 'SPR\\0' not found"},
    {"sprite marker", writeQx5(data, {.spriteMarker = {'S', 'P', 'Q', '\0'}}), "QX5 Level: 'SPR\\0' not found"},
    {"texture marker without its zero", writeQx5(data, {.textureMarker = {'T', 'E', 'X', 'T'}}),
      "QX5 Level: 'TEX\\0' not found"},
    {"oversized layer", writeQx5(oversized), "QX5 Room: layers hold more rectangles than the room header announces"},
    {"duplicate model", writeQx5(duplicateModels), "Duplicate type id"},
    {"empty textiles32", emptyChunk(chunkAt(0)), "QX5 Level: textiles32 is empty"},
    {"empty textiles16", emptyChunk(chunkAt(1)), "QX5 Level: textiles16 is empty"},
    {"empty textiles32d", emptyChunk(chunkAt(2)), "QX5 Level: textiles32d is empty"},
    {"cut in the tiles", cut(chunkAt(1) - 5), "EOF unexpectedly reached"},
    {"cut in the rooms", cut(chunkAt(3) + 60), "EOF unexpectedly reached"},
    {"cut in the sound map", cut(bytes.size() - 500), "EOF unexpectedly reached"},
    {"cut in the sample count", cut(bytes.size() - 1), "EOF unexpectedly reached"},
  };
  const auto dir = fixtureDir();
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loadFailure(saveBytes(dir / "level.QXC", c.bytes), Game::QX5), c.error);
  }
}
