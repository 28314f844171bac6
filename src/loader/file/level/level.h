// The in-memory record of one level file, and the entry that opens a level
// file with the reader of its generation.
#pragma once

#include "core/id.h"
#include "game.h"
#include "loader/file/animation.h"
#include "loader/file/datatypes.h"
#include "loader/file/definitions.h"
#include "loader/file/io/sdlreader.h"
#include "loader/file/item.h"
#include "loader/file/mesh.h"
#include "loader/file/texture.h"

#include <boost/assert/source_location.hpp>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace loader::file::level
{
// Everything a level file holds, converted into one form for all
// generations. createLoader() picks the generation's reader class; after its
// loadFileData() has filled the record, users read the members directly and
// the loader does not touch it again. A record whose loadFileData() threw is
// only partly filled and must be discarded.
class Level
{
public:
  // Stores the three; m_sfxPath is "MAIN.SFX", everything else empty.
  Level(Game gameVersion, io::SDLReader&& reader, std::filesystem::path filename);
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;
  virtual ~Level();

  // Fills the record from m_reader or throws.
  virtual void loadFileData() = 0;

  // The reader for the file at the path, not loaded yet; none when, for
  // Game::Unknown, its generation is not recognised. The file and "MAIN.SFX"
  // beside it are found ignoring case where the exact name does not exist. A
  // path that names no file fails with "required file not found"; a file the
  // system refuses to open or read with a core::FileFailure of
  // FileOperation::Read naming it; an entry that is no regular file with its
  // core::FileError; a generation without a reader with "Invalid game
  // version".
  [[nodiscard]] static std::unique_ptr<Level> createLoader(const std::filesystem::path& filename, Game gameVersion);

  // The generation from the file name's extension and the first four bytes;
  // Unknown when they match no known kind of level file.
  [[nodiscard]] static Game probeVersion(io::SDLReader& reader, const std::filesystem::path& filename);

  Game m_gameVersion;
  std::vector<TextureTile32> m_atlases;
  // generations 1 to 3
  std::unique_ptr<Palette> m_palette;
  std::vector<Room> m_rooms;
  // one index into m_meshes per mesh pointer of the file
  std::vector<uint32_t> m_meshIndices;
  std::vector<Animation> m_animations;
  std::vector<Transition> m_transitions;
  std::vector<TransitionCase> m_transitionCases;
  std::vector<int16_t> m_animCommands;
  std::map<core::TypeId, std::unique_ptr<SkeletalModelType>> m_skeletalModelTypes;
  std::vector<ObjectTexture> m_textureTiles;
  // the byte after the animated textures (generations 4 and 5)
  std::size_t m_animatedTexturesExtra = 0;
  std::vector<SpriteTexture> m_spriteTextures;
  std::map<core::TypeId, std::unique_ptr<SpriteSequence>> m_spriteSequences;
  std::vector<Camera> m_cameras;
  // generations 4 and 5
  std::vector<FlybyCamera> m_flybyCameras;
  std::vector<SoundSource> m_soundSources;
  std::vector<Box> m_boxes;
  std::vector<uint16_t> m_overlaps;
  Zones m_baseZones;
  Zones m_alternateZones;
  std::vector<Item> m_items;
  // generations 1 to 3
  std::unique_ptr<LightMap> m_lightmap;
  // generations 4 and 5
  std::vector<AIObject> m_aiObjects;
  // generations 1 to 3
  std::vector<CinematicFrame> m_cinematicFrames;
  std::vector<uint8_t> m_demoData;
  // sound id -> index into m_soundEffectProperties
  std::vector<int16_t> m_soundEffects;
  std::vector<SoundEffectProperties> m_soundEffectProperties;
  std::vector<uint8_t> m_sampleData;
  std::vector<uint32_t> m_sampleIndices;
  std::vector<int16_t> m_poseFrames;
  std::vector<int32_t> m_boneTrees;
  // the sample file beside the level file
  std::filesystem::path m_sfxPath;
  std::vector<uint16_t> m_floorData;
  // one mesh per distinct mesh offset, in ascending offset order
  std::vector<Mesh> m_meshes;
  std::vector<StaticMesh> m_staticMeshes;
  std::vector<uint16_t> m_animatedTextures;
  // fifth generation
  uint16_t m_headerWord1 = 0;
  uint16_t m_headerWord2 = 0;
  io::SDLReader m_reader;
  bool m_demoLayout = false;
  // as createLoader received it
  std::filesystem::path m_filename;

protected:
  // The mesh data section: a block of mesh words and the file's mesh
  // pointers into it. Reads one mesh per distinct pointer and maps every
  // pointer to its mesh; the reader ends up after the pointers.
  void readMeshData(io::SDLReader& reader);

  // The position of offset in the ascending uniqueOffsets.
  [[nodiscard]] static uint32_t getMeshIndex(uint32_t offset, const std::vector<uint32_t>& uniqueOffsets);

  // Reads count records into a map by their type id; a repeated id throws
  // "Duplicate type id" from the given site.
  template <typename T, typename F>
  static void readTypedRecords(io::SDLReader& reader, std::size_t count,
    std::map<core::TypeId, std::unique_ptr<T>>& destination, F&& readRecord, const boost::source_location& site)
  {
    for(std::size_t i = 0; i < count; ++i)
    {
      auto record = std::make_unique<T>(readRecord(reader));
      const auto type = record->type;
      if(!destination.emplace(type, std::move(record)).second)
        throwDuplicateTypeId(site);
    }
  }

  // The 16-bit tiles converted into m_atlases[0 .. tiles.size()).
  void convertTiles16(const std::vector<TextureTile16>& tiles);

  // The sections from the floor data to the static meshes, which all later
  // generations store alike: floor data, mesh data, animations (with lateral
  // values from the fourth generation on), transitions, transition cases,
  // animation commands, bone trees, pose frames, skeletal model types and
  // static meshes.
  void readModelSections(io::SDLReader& reader, bool lateralAnimations,
    SkeletalModelType (*readModelType)(io::SDLReader&), const boost::source_location& site);

  // Second and third generation: both palettes (the one with alpha is
  // dropped) and the 8-bit tiles (dropped); returns the 16-bit tiles.
  [[nodiscard]] std::vector<TextureTile16> readPalettesAndTiles(io::SDLReader& reader);

  // Fourth and fifth generation: the three compressed tile chunks into
  // m_atlases. The level's own tiles come first, so that object textures
  // find them at their indices: the 32-bit tiles, or when that chunk holds
  // no data the 16-bit tiles converted; then miscTileCount misc tiles. A
  // misc chunk announcing more tiles is logged, and only miscTileCount are
  // taken. `generation` ("QX4") starts every message.
  void readCompressedTiles(io::SDLReader& reader, const std::string& generation, std::size_t miscTileCount);

  // Second and third generation: every sound effect's sample field that
  // indexes m_sampleIndices is replaced by the index found there; then the
  // whole sample file is the sample data. A sample file that cannot be
  // opened is logged as "<prefix>failed to open ..." and leaves no samples.
  void loadSamples(const char* messagePrefix);

private:
  [[noreturn]] static void throwDuplicateTypeId(const boost::source_location& site);
};
} // namespace loader::file::level
