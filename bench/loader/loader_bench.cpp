// Loads a synthetic first-generation level of realistic size: about a
// hundred rooms, several hundred meshes and sixteen tiles, a couple of
// megabytes in all.
//
// Rows: the whole load as the engine does it (file, records, textures); a
// memcpy of the file's bytes for scale; reading the file into memory; the
// parse of the records alone from the bytes in memory; and the two texture
// steps, the palette conversion and the tiles' MD5 keys, apart.
#include "loader/file/level/level.h"
#include "loader/file/level/qx1level.h"
#include "support/levelfile/level.h"

#include <benchmark/benchmark.h>
#include <boost/log/core.hpp>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

namespace
{
using namespace testsupport::levelfile;

constexpr int RoomCount = 100;
constexpr int MeshCount = 400;
constexpr int TileCount = 16;

RoomData makeRoom(int index, std::mt19937& random)
{
  RoomData r;
  r.x = (index % 10) * 8 * 1024;
  r.z = (index / 10) * 8 * 1024;
  r.yTop = -4096;
  std::uniform_int_distribution<int> coordinate(0, 8 * 1024);
  for(int i = 0; i < 120; ++i)
    r.vertices.push_back({{static_cast<int16_t>(coordinate(random)), static_cast<int16_t>(-coordinate(random) / 2),
                            static_cast<int16_t>(coordinate(random))},
      static_cast<int16_t>(random() % 8192)});
  for(uint16_t i = 0; i + 3 < 120; i += 1)
    r.rectangles.push_back(
      {{i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2), static_cast<uint16_t>(i + 3)},
        static_cast<uint16_t>(random() % 300)});
  for(uint16_t i = 0; i + 2 < 60; i += 2)
    r.triangles.push_back({{i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)}, 3});
  r.sprites = {{1, 0}, {5, 0}};
  r.portals = {{static_cast<uint16_t>((index + 1) % RoomCount), {1, 0, 0}, {}},
    {static_cast<uint16_t>((index + RoomCount - 1) % RoomCount), {-1, 0, 0}, {}}};
  r.sectorCountX = 8;
  r.sectorCountZ = 8;
  r.sectors.resize(64, SectorData{0, 0, 255, 0, 255, -16});
  r.ambient1 = 4096;
  r.lights.resize(4, LightData{{r.x + 1024, -2048, r.z + 1024}, 4096, 0, 8192});
  r.staticMeshes.resize(6, RoomStaticMeshData{{r.x + 2048, 0, r.z + 2048}, 0x4000, 4096, 4096, 1});
  return r;
}

MeshData makeMesh(std::mt19937& random, bool withNormals)
{
  MeshData m;
  m.collisionSize = 256;
  std::uniform_int_distribution<int> coordinate(-512, 512);
  for(int i = 0; i < 48; ++i)
    m.vertices.push_back({static_cast<int16_t>(coordinate(random)), static_cast<int16_t>(coordinate(random)),
      static_cast<int16_t>(coordinate(random))});
  if(withNormals)
    m.normals = std::vector<Short3>(m.vertices.size(), Short3{0, -16384, 0});
  else
    m.lights = std::vector<int16_t>(m.vertices.size(), 4096);
  for(uint16_t i = 0; i + 3 < 48; ++i)
    m.texturedRectangles.push_back(
      {{i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2), static_cast<uint16_t>(i + 3)},
        static_cast<uint16_t>(i % 200)});
  for(uint16_t i = 0; i + 2 < 48; i += 3)
    m.texturedTriangles.push_back({{i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)}, 7});
  return m;
}

LevelData makeLevel()
{
  std::mt19937 random{1234};
  auto level = makeSampleLevel(Generation::Qx1);
  level.rooms.clear();
  for(int i = 0; i < RoomCount; ++i)
    level.rooms.push_back(makeRoom(i, random));
  level.boxes.clear();
  level.overlaps.clear();
  for(int i = 0; i < RoomCount; ++i)
  {
    const auto x = (i % 10) * 8 * 1024;
    const auto z = (i / 10) * 8 * 1024;
    level.boxes.push_back({z + 1024, z + 7167, x + 1024, x + 7167, 0, static_cast<uint16_t>(i)});
    level.overlaps.push_back(static_cast<uint16_t>(0x8000 | ((i + 1) % RoomCount)));
  }
  level.baseZones = {
    std::vector<uint16_t>(RoomCount, 1), std::vector<uint16_t>(RoomCount, 1), std::vector<uint16_t>(RoomCount, 1)};
  level.alternateZones = level.baseZones;

  level.meshes.clear();
  for(int i = 0; i < MeshCount; ++i)
    level.meshes.push_back(makeMesh(random, i % 2 == 0));
  std::vector<uint32_t> pointers;
  for(uint32_t i = 0; i < MeshCount + 100; ++i)
    pointers.push_back(i % MeshCount);
  level.meshPointers = pointers;

  level.tiles8.clear();
  for(int t = 0; t < TileCount; ++t)
  {
    Tile8 tile(TilePixels);
    for(auto& index : tile)
      index = static_cast<uint8_t>(random());
    level.tiles8.push_back(std::move(tile));
  }
  level.objectTextures.resize(400, level.objectTextures[0]);
  level.animations.resize(300, level.animations[0]);
  level.poseFrames.resize(40000, 0);
  level.items.resize(200, level.items[1]);
  level.sampleData.resize(300000, 0x80);
  return level;
}

// The level file in a folder of its own, removed at exit.
struct LevelFile
{
  std::filesystem::path directory =
    std::filesystem::temp_directory_path() / ("queltengine-loader-bench-" + std::to_string(getpid()));
  std::filesystem::path path = saveLevel(directory, "BENCH.PHD", makeLevel(), Generation::Qx1);

  ~LevelFile()
  {
    std::error_code ec;
    std::filesystem::remove_all(directory, ec);
  }
};

const std::filesystem::path& levelFile()
{
  static const LevelFile file;
  return file.path;
}

const std::vector<uint8_t>& levelBytes()
{
  static const auto bytes = []
  {
    loader::file::io::SDLReader reader{levelFile()};
    std::vector<uint8_t> data;
    reader.readBytes(data, reader.size());
    return data;
  }();
  return bytes;
}

// Rates against the file's size, whatever part of the load a row times.
void countFileBytes(benchmark::State& state)
{
  const auto bytes = levelBytes().size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB/s"] =
    benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file MB"] = static_cast<double>(bytes) / 1e6;
}

// How far a level is loaded before a row times its step.
enum class Done
{
  Nothing,
  Records,
  Pixels
};

// A level over a copy of the file's bytes, loaded as far as `done`.
std::unique_ptr<loader::file::level::QX1Level> levelUpTo(Done done)
{
  auto level = std::make_unique<loader::file::level::QX1Level>(
    loader::file::level::Game::QX1, loader::file::io::SDLReader{std::vector<uint8_t>{levelBytes()}}, levelFile());
  if(done != Done::Nothing)
    level->readRecords();
  if(done == Done::Pixels)
    level->convertTextures();
  return level;
}

// The same, made with the timing paused.
std::unique_ptr<loader::file::level::QX1Level> untimedLevel(benchmark::State& state, Done done)
{
  state.PauseTiming();
  auto level = levelUpTo(done);
  state.ResumeTiming();
  return level;
}

// Destroys the level with the timing paused.
void untimedDrop(benchmark::State& state, std::unique_ptr<loader::file::level::QX1Level>& level)
{
  state.PauseTiming();
  level.reset();
  state.ResumeTiming();
}

void loadFirstGenerationLevel(benchmark::State& state)
{
  boost::log::core::get()->set_logging_enabled(false);
  const auto path = levelFile();
  for([[maybe_unused]] auto _ : state)
  {
    auto level = loader::file::level::Level::createLoader(path, loader::file::level::Game::QX1);
    level->loadFileData();
    benchmark::DoNotOptimize(level->m_atlases.data());
  }
  countFileBytes(state);
}
BENCHMARK(loadFirstGenerationLevel)->Unit(benchmark::kMillisecond);

// The scale of the rows: one copy of the file's bytes into a buffer of their size.
void memcpyOfTheFile(benchmark::State& state)
{
  const auto& bytes = levelBytes();
  std::vector<uint8_t> copy(bytes.size());
  for([[maybe_unused]] auto _ : state)
  {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  countFileBytes(state);
}
BENCHMARK(memcpyOfTheFile)->Unit(benchmark::kMillisecond);

void readFileIntoMemory(benchmark::State& state)
{
  for([[maybe_unused]] auto _ : state)
  {
    loader::file::io::SDLReader reader{levelFile()};
    benchmark::DoNotOptimize(reader.size());
  }
  countFileBytes(state);
}
BENCHMARK(readFileIntoMemory)->Unit(benchmark::kMillisecond);

// Every record from the bytes in memory, the tiles kept as palette indices.
void parseRecords(benchmark::State& state)
{
  boost::log::core::get()->set_logging_enabled(false);
  for([[maybe_unused]] auto _ : state)
  {
    auto level = untimedLevel(state, Done::Nothing);
    level->readRecords();
    benchmark::DoNotOptimize(level->m_rooms.data());
    untimedDrop(state, level);
  }
  countFileBytes(state);
}
BENCHMARK(parseRecords)->Unit(benchmark::kMillisecond);

// The palette-index tiles into RGBA atlases.
void convertTextures(benchmark::State& state)
{
  boost::log::core::get()->set_logging_enabled(false);
  for([[maybe_unused]] auto _ : state)
  {
    auto level = untimedLevel(state, Done::Records);
    level->convertTextures();
    benchmark::DoNotOptimize(level->m_atlases.data());
    untimedDrop(state, level);
  }
  countFileBytes(state);
  state.counters["tiles"] = static_cast<double>(levelUpTo(Done::Records)->getTiles8().size());
}
BENCHMARK(convertTextures)->Unit(benchmark::kMillisecond);

// The tiles' texture keys (MD5 of the palette indices).
void makeTextureKeys(benchmark::State& state)
{
  boost::log::core::get()->set_logging_enabled(false);
  for([[maybe_unused]] auto _ : state)
  {
    auto level = untimedLevel(state, Done::Pixels);
    level->makeTextureKeys();
    benchmark::DoNotOptimize(level->m_atlases.data());
    untimedDrop(state, level);
  }
  countFileBytes(state);
}
BENCHMARK(makeTextureKeys)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
