// What a level draws and animates without changing during play: meshes, animated models and their bones, sprites
// with their meshes, sprite sequences, static meshes, the texture tiles and texture array, the palette, the
// animation tables, and the render geometry of the rooms once built.
#pragma once

#include "core/boundingbox.h"
#include "core/id.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/world/animation.h"
#include "render/texture/atlastile.h"
#include "engine/world/skeletalmodeltype.h"
#include "render/texture/sprite.h"
#include "engine/world/texturebuilding.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace loader::file
{
struct Palette;
}

namespace loader::qxx
{
class Glidos;
}

namespace render
{
class MultiTextureAtlas;
}

namespace render::material
{
class MaterialManager;
}

namespace render::scene
{
class Mesh;
}

namespace engine::world
{
class RenderMeshData;
class RoomGeometry;

// One level mesh: its collision sphere and its render data. Its index in the geometry is its mesh number.
struct Mesh
{
  core::GenericVec<core::Length> collisionCenter;
  core::Length collisionRadius{0};
  gsl_lite::not_null<std::shared_ptr<RenderMeshData>> meshData;
};

struct SpriteSequence
{
  core::TypeId type{uint16_t{0}};
  std::span<const Sprite> sprites;
};

struct StaticMesh
{
  core::BoundingBox collisionBox;
  bool doNotCollide = false;
  // drawn without the portals' scissor rectangles; never null once built
  std::shared_ptr<render::scene::Mesh> renderMesh;
};

// What building the geometry needs of the engine.
struct WorldGeometrySetup
{
  gsl_lite::not_null<render::material::MaterialManager*> materialManager;
  // the render settings' lighting mode while lighting modes are active, else 0; asked whenever a material is bound
  std::function<int32_t()> lightingMode;
  // the texture cache lives below the user data folder, per game flow, texture pack and level file
  std::filesystem::path userDataDir;
  std::string gameflowId;
  // none without a pack
  loader::qxx::Glidos* texturePack = nullptr;
  // places the controller button icons into a fresh atlas before any level texture and keeps the layouts it read
  // (engine::makeControllerIconPlacement)
  std::function<void(render::MultiTextureAtlas&)> placeIcons;
  // draws the loading screen with a message
  std::function<void(const std::string&)> showLoadingScreen;
  int atlasPageSize = AtlasPageSize;
  // told at most once per level when its texture cache cannot be kept (the reason, naming the path); the level is
  // built without keeping it. Without it, such a failure is thrown.
  std::function<void(const std::string& reason)> textureCacheUnkept = {};
};

// Built once per level file and shared by every world of that level; nothing changes after construction except the
// cache of room geometries. Every pointer and span between the records points into this object's containers, which
// are never resized after construction. Needs the GL context.
class WorldGeometry final
{
public:
  // Throws std::out_of_range "invalid vector subscript" for a mesh, bone-tree, animation or sprite reference out of
  // range, std::runtime_error "Offset not a multiple of element size" for an odd pose-data offset, and what the
  // texture build throws. A model whose pose data or bone tree lies outside the level's data is left out with a
  // warning.
  WorldGeometry(const loader::file::level::Level& level, const WorldGeometrySetup& setup);
  ~WorldGeometry();
  WorldGeometry(const WorldGeometry&) = delete;
  WorldGeometry& operator=(const WorldGeometry&) = delete;

  // The model of that type, or a reference to an empty pointer.
  [[nodiscard]] const std::unique_ptr<SkeletalModelType>& findAnimatedModelForType(core::TypeId type) const;
  // The sequence of that type, or a reference to an empty pointer.
  [[nodiscard]] const std::unique_ptr<SpriteSequence>& findSpriteSequenceForType(core::TypeId type) const;
  // The model's animations: from its first up to the next model's first in the animation table, or to the table's
  // end; 0 for a model without animations.
  [[nodiscard]] std::size_t getAnimationCount(const SkeletalModelType& model) const;
  // The type under which the model is kept; std::runtime_error "Cannot find model" when it is none of ours.
  [[nodiscard]] core::TypeId find(const SkeletalModelType* model) const;
  // Mesh number index's render data; std::out_of_range "invalid vector subscript" beyond the meshes.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<RenderMeshData>> getMesh(std::size_t index) const;
  [[nodiscard]] const std::vector<Mesh>& getMeshes() const noexcept
  {
    return m_meshes;
  }
  // The static mesh of that id, or null.
  [[nodiscard]] const StaticMesh* findStaticMesh(uint32_t id) const;

  [[nodiscard]] const AnimationTables& getAnimationTables() const noexcept
  {
    return m_animationTables;
  }
  [[nodiscard]] const Animation& getAnimation(uint16_t id) const
  {
    return m_animationTables.getAnimation(id);
  }
  [[nodiscard]] const std::vector<int16_t>& getAnimCommands() const noexcept
  {
    return m_animationTables.getAnimCommands();
  }
  [[nodiscard]] bool isValid(const Keyframe& keyframe) const noexcept
  {
    return m_animationTables.isValid(keyframe);
  }

  [[nodiscard]] const std::vector<AtlasTile>& getAtlasTiles() const noexcept
  {
    return m_atlasTiles;
  }
  [[nodiscard]] const std::vector<Sprite>& getSprites() const noexcept
  {
    return m_sprites;
  }
  [[nodiscard]] const loader::file::Palette& getPalette() const noexcept
  {
    return *m_palette;
  }
  [[nodiscard]] const std::shared_ptr<AtlasTextureArray>& getAllTextures() const noexcept
  {
    return m_allTextures;
  }

  // The cached geometry of a room, or null.
  [[nodiscard]] std::shared_ptr<RoomGeometry> getRoomGeometry(std::size_t roomId) const;
  // Caches a room's geometry; the room must not have one cached yet.
  void setRoomGeometry(std::size_t roomId, const gsl_lite::not_null<std::shared_ptr<RoomGeometry>>& roomGeometry);

private:
  void initTextureTilesAndSprites(const loader::file::level::Level& level);
  void initTextures(const loader::file::level::Level& level, const WorldGeometrySetup& setup);
  void initSpriteMeshes(const WorldGeometrySetup& setup);
  void initMeshes(const loader::file::level::Level& level);
  void initAnimatedModels(const loader::file::level::Level& level, const std::vector<const Mesh*>& meshesByIndex);
  void initStaticMeshes(const loader::file::level::Level& level, const std::vector<const Mesh*>& meshesByIndex,
    const WorldGeometrySetup& setup);

  std::unique_ptr<loader::file::Palette> m_palette;
  std::unordered_map<uint32_t, StaticMesh> m_staticMeshes;
  std::vector<Mesh> m_meshes;
  std::map<core::TypeId, std::unique_ptr<SkeletalModelType>> m_animatedModels;
  std::vector<Sprite> m_sprites;
  std::map<core::TypeId, std::unique_ptr<SpriteSequence>> m_spriteSequences;
  std::vector<AtlasTile> m_atlasTiles;
  AnimationTables m_animationTables;
  std::shared_ptr<AtlasTextureArray> m_allTextures;
  std::map<std::size_t, gsl_lite::not_null<std::shared_ptr<RoomGeometry>>> m_roomGeometries;
};
} // namespace engine::world
