/*
 * Opens a level file and hands it to the reader class of its generation, and holds the parsing
 * steps those readers share. createLoader() finds the file and the sample file beside it, ignoring
 * case. It opens an SDLReader, asks probeVersion() for the generation when none is given, rewinds,
 * and builds the matching subclass, and the caller then runs loadFileData(). The protected helpers
 * each start at their section and leave the reader after it, so subclasses must call them in the
 * file's section order.
 */
#include "level.h"

#include "compressedchunk.h"
#include "core/filefailure.h"
#include "core/logging.h"
#include "core/regularfile.h"
#include "qx1level.h"
#include "qx2level.h"
#include "qx3level.h"
#include "qx4level.h"
#include "qx5level.h"
#include "util/filelookup.h"
#include "util/helpers.h"

#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <locale>
#include <stdexcept>
#include <string>
#include <system_error>

namespace loader::file::level
{
namespace
{
// The level file itself: as given, or its name spelled as on disk.
std::filesystem::path resolveLevelFile(const std::filesystem::path& filename)
{
  if(!filename.has_filename())
    return filename;
  // An empty result means no entry matched under any spelling, so the name as given is kept and
  // the existence check in createLoader() reports it.
  auto found = util::findEntryIgnoringCase(filename.parent_path(), filename.filename());
  return found.empty() ? filename : found;
}

// Upper-cases the extension, dot included, using a copy of the global locale; "a.phd" gives
// ".PHD", and a name without extension gives an empty string that matches no rule.
std::string upperExtension(const std::filesystem::path& filename)
{
  auto extension = filename.extension().string();
  const std::locale locale;
  for(auto& c : extension)
    c = std::toupper(c, locale);
  return extension;
}

// One row of the probe table: an extension and a test of the first bytes.
struct ProbeRule
{
  const char* extension;
  // Captureless lambdas convert to this plain function pointer, which is what lets the table below
  // be constexpr.
  bool (*matches)(const std::array<uint8_t, 4>& b);
  Game game;
};

// Rules are tried in order and the first whose extension and bytes both match wins, so one
// extension can lead to different generations by content, as the two ".QX2" rows do.
constexpr std::array<ProbeRule, 7> ProbeRules{{
  {".PHD",
    [](const std::array<uint8_t, 4>& b) {
      return b == std::array<uint8_t, 4>{0x20, 0, 0, 0};
    },
    Game::QX1},
  {".QXS",
    [](const std::array<uint8_t, 4>& b) {
      return b == std::array<uint8_t, 4>{0x20, 0, 0, 0};
    },
    Game::QX1Sequelon},
  {".QX2",
    [](const std::array<uint8_t, 4>& b) {
      return b == std::array<uint8_t, 4>{0x2D, 0, 0, 0};
    },
    Game::QX2},
  {".QX2",
    [](const std::array<uint8_t, 4>& b)
    { return (b[0] == 0x34 || b[0] == 0x38) && b[1] == 0 && (b[2] == 0x08 || b[2] == 0x18) && b[3] == 0xFF; },
    Game::QX3},
  {".QX4",
    [](const std::array<uint8_t, 4>& b)
    { return b[0] == 'Q' && b[1] == 'X' && b[2] == '4' && (b[3] == 0 || b[3] == 'c'); },
    Game::QX4},
  {".QX4",
    [](const std::array<uint8_t, 4>& b) {
      return b == std::array<uint8_t, 4>{0xF0, 0xFF, 0xFF, 0xFF};
    },
    Game::QX4},
  // Fifth-generation files carry their own word or the fourth generation's.
  {".QXC",
    [](const std::array<uint8_t, 4>& b)
    { return b[0] == 'Q' && b[1] == 'X' && (b[2] == 'C' || b[2] == '4') && b[3] == 0; },
    Game::QX5},
}};
} // namespace

Level::Level(Game gameVersion, io::SDLReader&& reader, std::filesystem::path filename)
    : m_gameVersion{gameVersion}, m_sfxPath{"MAIN.SFX"}, m_reader{std::move(reader)}, m_filename{std::move(filename)}
{
}

Level::~Level() = default;

std::unique_ptr<Level> Level::createLoader(const std::filesystem::path& filename, Game gameVersion)
{
  const auto levelFile = util::ensureFileExists(resolveLevelFile(filename));
  const auto directory = levelFile.parent_path();
  // Defaults to "MAIN.SFX" next to the level file, replaced below by an entry spelled differently
  // on disk when one exists.
  auto sfxPath = levelFile;
  sfxPath.replace_filename("MAIN.SFX");
  if(auto found = util::findEntryIgnoringCase(directory, "MAIN.SFX"); !found.empty())
    sfxPath = std::move(found);

  io::SDLReader reader{levelFile};
  // A failure recorded while opening is thrown rather than turned into a null result, so callers
  // can tell a refused file from an unrecognised one.
  if(const auto& failure = reader.failure(); failure.has_value())
  {
    // what stands there instead of a file is told as it is; a file the system refused, as any file read
    if(failure->code() == std::errc::invalid_argument)
      BOOST_THROW_EXCEPTION(*failure);
    BOOST_THROW_EXCEPTION(core::FileFailure(
      core::FileOperation::Read, std::filesystem::filesystem_error{failure->what(), failure->path(), failure->code()}));
  }
  if(reader.bad())
    return nullptr;

  if(gameVersion == Game::Unknown)
    gameVersion = probeVersion(reader, levelFile);
  if(gameVersion == Game::Unknown)
    return nullptr;

  // Probing consumed the first four bytes, and every loadFileData() starts by reading from offset
  // 0.
  reader.seek(0);
  if(reader.bad())
    return nullptr;

  std::unique_ptr<Level> result;
  switch(gameVersion)
  {
  case Game::QX1:
  case Game::QX1Demo:
  case Game::QX1Sequelon:
    result = std::make_unique<QX1Level>(gameVersion, std::move(reader), filename);
    // Both the demo and the Sequelon editions take the alternative layout, in which the palette
    // comes before the cameras.
    result->m_demoLayout = gameVersion != Game::QX1;
    break;
  case Game::QX2:
  case Game::QX2Demo:
    result = std::make_unique<QX2Level>(gameVersion, std::move(reader), filename);
    // Only the second generation's demo edition takes the alternative layout, which moves the
    // lightmap before the cameras.
    result->m_demoLayout = gameVersion == Game::QX2Demo;
    break;
  case Game::QX3:
    result = std::make_unique<QX3Level>(gameVersion, std::move(reader), filename);
    break;
  case Game::QX4:
  case Game::QX4Demo:
    result = std::make_unique<QX4Level>(gameVersion, std::move(reader), filename);
    break;
  case Game::QX5:
    result = std::make_unique<QX5Level>(gameVersion, std::move(reader), filename);
    break;
  // The gold editions have no reader and reach the throw below; Unknown already returned before
  // the switch and is listed only to cover the enum.
  case Game::QX2Gold:
  case Game::QX3Gold:
  case Game::Unknown:
    break;
  }
  if(result == nullptr)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Invalid game version"});

  result->m_sfxPath = sfxPath;
  return result;
}

Game Level::probeVersion(io::SDLReader& reader, const std::filesystem::path& filename)
{
  std::error_code ec;
  // The error_code overload keeps a failing status query from throwing; such a path counts as not
  // regular and gives Unknown.
  if(reader.bad() || !std::filesystem::is_regular_file(filename, ec))
    return Game::Unknown;

  const auto extension = upperExtension(filename);
  reader.seek(0);
  std::array<uint8_t, 4> bytes{};
  reader.readBytes(bytes.data(), bytes.size());

  for(const auto& rule : ProbeRules)
  {
    if(extension == rule.extension && rule.matches(bytes))
      return rule.game;
  }
  return Game::Unknown;
}

void Level::readMeshData(io::SDLReader& reader)
{
  const auto wordCount = reader.read<uint32_t>();
  const auto basePosition = reader.tell();
  reader.skip(std::size_t{2} * wordCount);

  std::vector<uint32_t> offsets;
  // Mesh pointers may repeat; sorting and removing duplicates gives one entry per mesh to read, so
  // pointers {40, 0, 40} become {0, 40}.
  reader.readVector(offsets, reader.read<uint32_t>());
  auto uniqueOffsets = offsets;
  std::sort(uniqueOffsets.begin(), uniqueOffsets.end());
  uniqueOffsets.erase(std::unique(uniqueOffsets.begin(), uniqueOffsets.end()), uniqueOffsets.end());

  const auto endPosition = reader.tell();

  // Generations up to the third's gold edition use the older mesh layout; the comparison relies on
  // the enum values rising with the generation.
  const auto readMesh =
    static_cast<uint8_t>(m_gameVersion) <= static_cast<uint8_t>(Game::QX3Gold) ? &Mesh::readQx1 : &Mesh::readQx4;
  // Meshes at distinct offsets may overlap, but no more of them can be read
  // than the block has room for the smallest mesh.
  constexpr std::size_t SmallestMeshBytes = 18;
  m_meshes.clear();
  // The cap keeps a large pointer count from reserving more than the block could hold: 90 words
  // are 180 bytes, 180 / 18 + 1 = 11, so 3 distinct offsets reserve 3 and 5000 reserve 11.
  m_meshes.reserve(std::min(uniqueOffsets.size(), std::size_t{2} * wordCount / SmallestMeshBytes + 1));
  for(const auto offset : uniqueOffsets)
  {
    reader.seek(basePosition + offset);
    m_meshes.emplace_back(readMesh(reader));
  }
  gsl_Ensures(m_meshes.size() == uniqueOffsets.size());

  m_meshIndices.clear();
  m_meshIndices.reserve(offsets.size());
  // With pointers {40, 0, 40} and distinct offsets {0, 40}, m_meshIndices becomes {1, 0, 1}, so
  // equal pointers share one mesh.
  for(const auto offset : offsets)
    m_meshIndices.emplace_back(getMeshIndex(offset, uniqueOffsets));

  reader.seek(endPosition);
}

uint32_t Level::getMeshIndex(uint32_t offset, const std::vector<uint32_t>& uniqueOffsets)
{
  const auto it = std::lower_bound(uniqueOffsets.begin(), uniqueOffsets.end(), offset);
  gsl_Assert(it != uniqueOffsets.end());
  gsl_Assert(*it == offset);
  return gsl_lite::narrow<uint32_t>(std::distance(uniqueOffsets.begin(), it));
}

void Level::convertTiles16(const std::vector<TextureTile16>& tiles)
{
  // Never shrinks m_atlases: atlases past tiles.size() stay as they are and only the first
  // tiles.size() are overwritten.
  m_atlases.resize(std::max(m_atlases.size(), tiles.size()));
  for(std::size_t i = 0; i < tiles.size(); ++i)
    convertTexture(tiles[i], m_atlases[i]);
}

void Level::readModelSections(io::SDLReader& reader, bool lateralAnimations,
  SkeletalModelType (*readModelType)(io::SDLReader&), const boost::source_location& site)
{
  // Each count word sits directly before its records, so these calls must follow the file order
  // exactly or counts would be read from record data.
  reader.readVector(m_floorData, reader.read<uint32_t>());
  readMeshData(reader);
  reader.readVector(m_animations, reader.read<uint32_t>(),
    [lateralAnimations](io::SDLReader& r) { return Animation::read(r, lateralAnimations); });
  reader.readVector(m_transitions, reader.read<uint32_t>(), &Transition::read);
  reader.readVector(m_transitionCases, reader.read<uint32_t>(), &TransitionCase::read);
  reader.readVector(m_animCommands, reader.read<uint32_t>());
  reader.readVector(m_boneTrees, reader.read<uint32_t>());
  reader.readVector(m_poseFrames, reader.read<uint32_t>());
  readTypedRecords(reader, reader.read<uint32_t>(), m_skeletalModelTypes, readModelType, site);
  reader.readVector(m_staticMeshes, reader.read<uint32_t>(), &StaticMesh::read);
}

void Level::readCompressedTiles(io::SDLReader& reader, const std::string& generation, std::size_t miscTileCount)
{
  const auto prefix = generation + " Level: ";
  std::size_t tileCount = 0;
  // The tile count is the sum of three 16-bit words, so 10 + 4 + 2 expects 16 tiles in the 32-bit
  // or 16-bit chunk.
  for(int i = 0; i < 3; ++i)
    tileCount += reader.read<uint16_t>();

  const auto textiles32 = detail::readChunk(reader, prefix + "textiles32 is empty");
  const bool haveTiles32 = !textiles32.compressed.empty();
  if(haveTiles32)
  {
    auto tiles = detail::inflate(textiles32);
    tiles.readVector(m_atlases, tileCount, &TextureTile32::read);
  }

  // The 16-bit tiles only stand in for missing 32-bit tiles.
  std::vector<TextureTile16> tiles16;
  // When 32-bit tiles exist, this chunk's data are skipped, but its size words are still read so
  // the reader stays aligned for the misc chunk.
  const auto textiles16 = detail::readChunk(reader, prefix + "textiles16 is empty", !haveTiles32);
  if(!haveTiles32 && !textiles16.compressed.empty())
  {
    auto tiles = detail::inflate(textiles16);
    tiles.readVector(tiles16, tileCount, &TextureTile16::read);
  }

  const auto textiles32d = detail::readChunk(reader, prefix + "textiles32d is empty");
  std::vector<TextureTile32> miscTiles;
  if(!textiles32d.compressed.empty())
  {
    constexpr std::size_t Tile32Bytes = TilePixels * sizeof(TextureTile32::Pixel);
    // If the chunk's uncompressed size holds five tiles and miscTileCount is 3, then 5 > 3 and a
    // warning is logged; only 3 tiles are read either way.
    if(textiles32d.uncompressedSize / Tile32Bytes > miscTileCount)
      BOOST_LOG_TRIVIAL(warning) << prefix << "number of misc textiles > " << miscTileCount;
    auto tiles = detail::inflate(textiles32d);
    tiles.readVector(miscTiles, miscTileCount, &TextureTile32::read);
  }

  // Converted only now, so the misc tiles appended next land after the level's own tiles.
  if(!haveTiles32)
    convertTiles16(tiles16);
  for(auto& tile : miscTiles)
    m_atlases.emplace_back(std::move(tile));
}

std::vector<TextureTile16> Level::readPalettesAndTiles(io::SDLReader& reader)
{
  m_palette = Palette::read(reader);
  (void)Palette::readWithAlpha(reader);
  const auto tileCount = reader.read<uint32_t>();
  // Skips the 8-bit tiles at one byte per pixel, leaving the reader at the 16-bit tiles, which use
  // the same count.
  reader.skip(std::size_t{tileCount} * TilePixels);
  std::vector<TextureTile16> tiles16;
  reader.readVector(tiles16, tileCount, &TextureTile16::read);
  return tiles16;
}

void Level::loadSamples(const char* messagePrefix)
{
  // Sample values at or past m_sampleIndices.size() are left unchanged; the rest become the index
  // stored at that position.
  for(auto& properties : m_soundEffectProperties)
  {
    if(properties.sample < m_sampleIndices.size())
      properties.sample = m_sampleIndices[properties.sample];
  }

  io::SDLReader sampleFile{m_sfxPath};
  if(sampleFile.bad())
  {
    BOOST_LOG_TRIVIAL(warning) << messagePrefix << "failed to open '" << m_sfxPath << "', no samples loaded.";
    m_sampleData.clear();
    return;
  }
  sampleFile.readBytes(m_sampleData, sampleFile.size());
}

void Level::throwDuplicateTypeId(const boost::source_location& site)
{
  // Thrown with the caller's site, so the report points at the reader that met the repeated id
  // rather than at this helper.
  boost::throw_exception(std::runtime_error{"Duplicate type id"}, site);
}
} // namespace loader::file::level
