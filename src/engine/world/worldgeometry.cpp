/*
 * Builds a level's fixed drawing and animation data in a set order. Atlas tiles and sprites come
 * from the level's records first, then the textures through the texture cache, the sprite meshes
 * and the level meshes. Animated models and static meshes come last and find their meshes through
 * the level's mesh index table, resolved to pointers into m_meshes. A bad reference throws an
 * exception that names the record, while a model with unusable pose data or a short bone tree is
 * skipped. Lookups return an empty pointer, null or zero for unknown keys, and only the
 * room-geometry cache changes after construction.
 */
#include "worldgeometry.h"

#include "core/elementat.h"
#include "core/logging.h"
#include "loader/file/level/level.h"
#include "render/material/materialmanager.h"
#include "render/scene/mesh.h"
#include "render/scene/sprite.h"
#include "rendermeshdata.h"
#include "roomgeometry.h"
#include "serialization/settingsfile.h"
#include "texturecache.h"
#include "zemgl/gl/texture.h"

#include <boost/throw_exception.hpp>
#include <stdexcept>
#include <string>
#include <utility>

namespace engine::world
{
namespace
{
// Words of one bone-tree entry: flags, x, y, z.
constexpr std::size_t BoneTreeEntryWords = 4;
// An animation index of this value marks a model that has no animations.
constexpr uint16_t NoAnimation = 0xFFFF;

// Passed to toMesh as the smoothing predicate, so static meshes are always built unsmoothed.
[[nodiscard]] bool noSmoothing()
{
  return false;
}

// Wraps two raw level values as a length interval in the order given; callers pass a box's lower
// and upper value per axis.
[[nodiscard]] core::Interval<core::Length> interval(int32_t a, int32_t b)
{
  return {core::Length{a}, core::Length{b}};
}
} // namespace

WorldGeometry::WorldGeometry(const loader::file::level::Level& level, const WorldGeometrySetup& setup)
    : m_palette{level.m_palette != nullptr ? std::make_unique<loader::file::Palette>(*level.m_palette)
                                           : std::make_unique<loader::file::Palette>()},
      m_animationTables{level}
{
  // The order matters: initSpriteMeshes reads the sprites' uv and texture ids after initTextures
  // has passed the sprites to the texture build, and initMeshes hands m_atlasTiles and the palette
  // to RenderMeshData.
  initTextureTilesAndSprites(level);
  initTextures(level, setup);
  initSpriteMeshes(setup);
  initMeshes(level);

  // the level's mesh index table as pointers into m_meshes
  std::vector<const Mesh*> meshesByIndex;
  // Each table entry is a mesh number, and an entry past m_meshes throws out_of_range with a
  // message naming table position i.
  meshesByIndex.reserve(level.m_meshIndices.size());
  for(std::size_t i = 0; i < level.m_meshIndices.size(); ++i)
    meshesByIndex.emplace_back(&core::elementAt(m_meshes, level.m_meshIndices[i],
      [i] { return "mesh pointer " + std::to_string(i) + " names mesh"; }));

  initAnimatedModels(level, meshesByIndex);
  initStaticMeshes(level, meshesByIndex, setup);
}

WorldGeometry::~WorldGeometry() = default;

void WorldGeometry::initTextureTilesAndSprites(const loader::file::level::Level& level)
{
  m_atlasTiles.reserve(level.m_textureTiles.size());
  for(const auto& texture : level.m_textureTiles)
    m_atlasTiles.emplace_back(AtlasTile::fromLevel(texture));

  m_sprites.reserve(level.m_spriteTextures.size());
  for(const auto& texture : level.m_spriteTextures)
    m_sprites.emplace_back(Sprite::fromLevel(texture));

  // A sequence stores its sprite count negated, so a length of -3 means three sprites starting at
  // offset. A length of zero gives an empty span and a positive length is rejected.
  for(const auto& [type, sequence] : level.m_spriteSequences)
  {
    gsl_Assert(sequence != nullptr);
    if(sequence->length > 0)
      BOOST_THROW_EXCEPTION(
        std::runtime_error{"the sprite sequence of type " + std::to_string(type.get()) + " has the length " +
                           std::to_string(sequence->length) + ", which counts no sprites"});
    const auto count = static_cast<std::size_t>(-int32_t{sequence->length});
    // For example, offset 10 with count 3 needs at least 13 sprite textures, so 12 throws.
    if(std::size_t{sequence->offset} + count > m_sprites.size())
      BOOST_THROW_EXCEPTION(
        std::runtime_error{"the sprite sequence of type " + std::to_string(type.get()) + " names " +
                           std::to_string(count) + " sprites from sprite " + std::to_string(sequence->offset) +
                           " on, past the " + std::to_string(m_sprites.size()) + " sprite textures"});

    // an empty sequence at the end of the list has no first sprite to point at
    const auto sprites = std::span<const Sprite>{m_sprites}.subspan(sequence->offset, count);
    auto entry = std::make_unique<SpriteSequence>(SpriteSequence{sequence->type, sprites});
    // Keys come from the level's map, so each type is entered once.
    const bool distinct = m_spriteSequences.emplace(type, std::move(entry)).second;
    gsl_Assert(distinct);
  }
}

void WorldGeometry::initTextures(const loader::file::level::Level& level, const WorldGeometrySetup& setup)
{
  const auto cacheDir = getTextureCacheDir(setup.userDataDir, setup.gameflowId, setup.texturePack, level.m_filename);
  // told once per level: the first failure ends the keeping
  bool kept = true;
  // Wraps the caller's callback so only the first failure is reported. It stays empty when the
  // caller gave none, which later makes a filesystem error rethrow.
  TextureCacheUnkept unkept;
  if(setup.textureCacheUnkept != nullptr)
    unkept = [&kept, &setup](const std::string& reason)
    {
      if(std::exchange(kept, false))
        setup.textureCacheUnkept(reason);
    };
  // a copy that does not hold the user-data folder leaves the cache's files to the one that does
  const bool keep = !serialization::settingsFilesLeftAsTheyAre();
  const TextureSetup textureSetup{
    level, setup.texturePack, cacheDir, setup.placeIcons, setup.atlasPageSize, unkept, keep};
  const auto status = makeThrottledStatus(setup.showLoadingScreen);
  // The lambda builds the textures into the atlas that buildWithTextureCache provides and stores
  // the array in m_allTextures; fromCache reports whether the cache supplied the result.
  const bool fromCache = buildWithTextureCache(textureSetup, m_atlasTiles, m_sprites,
    [&](render::MultiTextureAtlas& atlas, std::vector<AtlasTile>& atlasTiles, std::vector<Sprite>& sprites,
      const std::filesystem::path& keptIn)
    { m_allTextures = buildTextures(level, setup.texturePack, atlas, atlasTiles, sprites, status, keptIn, unkept); });
  // the configured filtering replaces these when the engine applies its settings
  setup.materialManager->setGeometryTextures(gsl_lite::make_not_null(m_allTextures), false, std::nullopt);
  // The marker is written only after a fresh build that is being kept and has reported no failure.
  if(fromCache || !kept || !keep)
    return;
  try
  {
    writeTextureCacheMarker(cacheDir);
  }
  catch(const std::filesystem::filesystem_error& e)
  {
    // Without a callback the filesystem error propagates; with one it is logged and reported
    // instead, and loading continues.
    if(unkept == nullptr)
      throw;
    BOOST_LOG_TRIVIAL(warning) << "The texture cache is not kept: " << e.what();
    unkept(describeTextureCacheFailure(e));
  }
}

void WorldGeometry::initSpriteMeshes(const WorldGeometrySetup& setup)
{
  using render::material::SpriteMaterialMode;
  auto& materialManager = *setup.materialManager;
  for(std::size_t i = 0; i < m_sprites.size(); ++i)
  {
    auto& sprite = m_sprites[i];
    // Y is flipped between the sprite's render corners and mesh space. All three meshes share
    // these corners and the same uv rectangle.
    const auto x0 = static_cast<float>(sprite.render0.x);
    const auto y0 = -static_cast<float>(sprite.render0.y);
    const auto x1 = static_cast<float>(sprite.render1.x);
    const auto y1 = -static_cast<float>(sprite.render1.y);
    const auto label = "sprite-" + std::to_string(i);
    sprite.yBoundMesh = render::scene::createSpriteMesh(x0, y0, x1, y1, sprite.uv0, sprite.uv1,
      materialManager.getSprite(SpriteMaterialMode::YAxisBound, setup.lightingMode), sprite.textureId,
      label + "-ybound");
    sprite.billboardMesh = render::scene::createSpriteMesh(x0, y0, x1, y1, sprite.uv0, sprite.uv1,
      materialManager.getSprite(SpriteMaterialMode::Billboard, setup.lightingMode), sprite.textureId,
      label + "-billboard");
    // The instanced mesh comes paired with its instance matrices, and both are stored on the
    // sprite.
    auto [matrices, instanced] = render::scene::createInstancedSpriteMesh(x0, y0, x1, y1, sprite.uv0, sprite.uv1,
      materialManager.getSprite(SpriteMaterialMode::InstancedBillboard, setup.lightingMode), sprite.textureId,
      label + "-instanced");
    sprite.instancedBillboardMesh = instanced;
    sprite.instancedBillboardMatrices = matrices;
  }
}

void WorldGeometry::initMeshes(const loader::file::level::Level& level)
{
  m_meshes.reserve(level.m_meshes.size());
  for(std::size_t i = 0; i < level.m_meshes.size(); ++i)
  {
    const auto& mesh = level.m_meshes[i];
    try
    {
      // RenderMeshData needs the atlas tiles and the palette, so both must exist before this runs.
      m_meshes.emplace_back(Mesh{mesh.center, core::Length{mesh.collisionSize},
        std::make_shared<RenderMeshData>(mesh, std::span<const AtlasTile>{m_atlasTiles}, *m_palette)});
    }
    catch(const std::out_of_range& e)
    {
      // Rethrows with the mesh number prefixed, for example "mesh 7's invalid vector subscript".
      BOOST_THROW_EXCEPTION(std::out_of_range{"mesh " + std::to_string(i) + "'s " + e.what()});
    }
  }
}

void WorldGeometry::initAnimatedModels(
  const loader::file::level::Level& level, const std::vector<const Mesh*>& meshesByIndex)
{
  const auto& boneTrees = level.m_boneTrees;
  for(const auto& [type, model] : level.m_skeletalModelTypes)
  {
    gsl_Assert(model != nullptr);
    // logs the pose data out of range
    const auto frames = m_animationTables.findKeyframe(model->poseDataOffset);
    if(!frames)
      continue;

    // A negative mesh count is clamped to 0. Models with 0 or 1 mesh need no bone tree.
    const auto meshCount = static_cast<std::size_t>(std::max<int16_t>(model->meshCount, 0));
    if(meshCount > 1)
    {
      // Ensures boneIndex is below the size, so the subtraction below cannot wrap.
      core::checkSubscript(model->boneIndex, boneTrees.size(),
        [&] { return "the model of type " + std::to_string(model->type.get()) + " starts at bone tree word"; });
      // the bone tree must not be read past its data
      const auto words = (meshCount - 1) * BoneTreeEntryWords;
      if(words > boneTrees.size() - model->boneIndex)
      {
        BOOST_LOG_TRIVIAL(warning) << "Bone tree of model " << type << " at " << model->boneIndex << " needs "
                                   << words << " words, available " << boneTrees.size() - model->boneIndex;
        continue;
      }
    }

    auto result = std::make_unique<SkeletalModelType>();
    result->type = model->type;
    result->meshBaseIndex = static_cast<int16_t>(model->meshBaseIndex);
    result->frames = frames;
    // Resolved to a pointer into the animation table; an index past the table throws out_of_range
    // with the model's type in the message.
    result->animations = model->animationIndex == NoAnimation
                           ? nullptr
                           : &core::elementAt(m_animationTables.getAnimations(), model->animationIndex,
                               [&] { return "the model of type " + std::to_string(model->type.get()) + " starts at animation"; });
    // Checked before the loop, so every elementAt lookup below is in range.
    if(std::size_t{model->meshBaseIndex} + meshCount > meshesByIndex.size())
      BOOST_THROW_EXCEPTION(
        std::runtime_error{"the model of type " + std::to_string(type.get()) + " has " + std::to_string(meshCount) +
                           " meshes from mesh pointer " + std::to_string(model->meshBaseIndex) + " on, past the " +
                           std::to_string(meshesByIndex.size()) + " mesh pointers"});
    result->bones.reserve(meshCount);
    for(std::size_t i = 0; i < meshCount; ++i)
    {
      const auto* mesh = core::elementAt(meshesByIndex, model->meshBaseIndex + i);
      Bone bone{mesh->meshData.get(), mesh->collisionCenter, mesh->collisionRadius};
      // The first bone keeps its default position and flags, and bone i reads bone-tree entry i −
      // 1.
      if(i > 0)
      {
        const auto* entry = &boneTrees[model->boneIndex + (i - 1) * BoneTreeEntryWords];
        const core::GenericVec<core::Length> offset{core::Length{entry[1]}, core::Length{entry[2]},
          core::Length{entry[3]}};
        bone.position = offset.toRenderSystem();
        // Bit 1 of the entry's flag word sets push and bit 0 sets pop.
        bone.pushMatrix = (entry[0] & 0x02) != 0;
        bone.popMatrix = (entry[0] & 0x01) != 0;
      }
      result->bones.emplace_back(std::move(bone));
    }
    // a type already present keeps its first model
    m_animatedModels.emplace(type, std::move(result));
  }
}

void WorldGeometry::initStaticMeshes(const loader::file::level::Level& level,
  const std::vector<const Mesh*>& meshesByIndex, const WorldGeometrySetup& setup)
{
  // Bits of a static mesh's flags: 0x02 draws the mesh and 0x01 turns collision off.
  constexpr uint16_t Visible = 0x02;
  constexpr uint16_t NoCollision = 0x01;
  for(const auto& staticMesh : level.m_staticMeshes)
  {
    // An invisible static mesh still gets a render mesh built from empty data, so renderMesh is
    // set for every entry.
    RenderMeshData data;
    if((staticMesh.flags & Visible) != 0)
    {
      if(staticMesh.mesh >= meshesByIndex.size())
        BOOST_THROW_EXCEPTION(std::runtime_error{
          "the static mesh " + std::to_string(staticMesh.id) + " names mesh pointer " +
          std::to_string(staticMesh.mesh) + ", past the " + std::to_string(meshesByIndex.size()) + " mesh pointers"});
      data.append(*meshesByIndex[staticMesh.mesh]->meshData, glm::u8vec4{0});
    }
    auto renderMesh =
      data.toMesh(*setup.materialManager, false, false, noSmoothing, setup.lightingMode, "static-mesh");
    renderMesh->getRenderState().setScissorTest(false);

    const auto& box = staticMesh.collisionBox;
    // The six box values are lower and upper bounds for x, y and z in turn.
    StaticMesh entry{core::BoundingBox{interval(box[0], box[1]), interval(box[2], box[3]), interval(box[4], box[5])},
      (staticMesh.flags & NoCollision) != 0, renderMesh};
    // A second static mesh with the same id throws instead of replacing the first.
    if(!m_staticMeshes.emplace(staticMesh.id, std::move(entry)).second)
      BOOST_THROW_EXCEPTION(std::runtime_error{"two static meshes have the id " + std::to_string(staticMesh.id)});
  }
}

const std::unique_ptr<SkeletalModelType>& WorldGeometry::findAnimatedModelForType(core::TypeId type) const
{
  // A static empty pointer lets the function return a reference even when the type is absent.
  static const std::unique_ptr<SkeletalModelType> none;
  const auto it = m_animatedModels.find(type);
  return it == m_animatedModels.end() ? none : it->second;
}

const std::unique_ptr<SpriteSequence>& WorldGeometry::findSpriteSequenceForType(core::TypeId type) const
{
  static const std::unique_ptr<SpriteSequence> none;
  const auto it = m_spriteSequences.find(type);
  return it == m_spriteSequences.end() ? none : it->second;
}

std::size_t WorldGeometry::getAnimationCount(const SkeletalModelType& model) const
{
  if(model.animations == nullptr)
    return 0;
  // Counts up to the closest later start of another model. For example, with starts 10 and 25 in a
  // table of 40, the model at 10 gets 15 and the one at 25 gets 15.
  const auto& animations = m_animationTables.getAnimations();
  const auto* end = animations.data() + animations.size();
  for(const auto& [type, other] : m_animatedModels)
    if(other->animations != nullptr && other->animations > model.animations && other->animations < end)
      end = other->animations;
  return static_cast<std::size_t>(end - model.animations);
}

core::TypeId WorldGeometry::find(const SkeletalModelType* model) const
{
  // A linear search by pointer identity over all models.
  for(const auto& [type, candidate] : m_animatedModels)
  {
    if(candidate.get() == model)
      return type;
  }
  BOOST_THROW_EXCEPTION(std::runtime_error{"Cannot find model"});
}

gsl_lite::not_null<std::shared_ptr<RenderMeshData>> WorldGeometry::getMesh(std::size_t index) const
{
  // A number past the meshes throws out_of_range through elementAt.
  return core::elementAt(m_meshes, index).meshData;
}

const StaticMesh* WorldGeometry::findStaticMesh(uint32_t id) const
{
  const auto it = m_staticMeshes.find(id);
  return it == m_staticMeshes.end() ? nullptr : &it->second;
}

std::shared_ptr<RoomGeometry> WorldGeometry::getRoomGeometry(std::size_t roomId) const
{
  const auto it = m_roomGeometries.find(roomId);
  // Returns null for a room whose geometry has not been cached yet.
  return it == m_roomGeometries.end() ? nullptr : it->second.get();
}

void WorldGeometry::setRoomGeometry(
  std::size_t roomId, const gsl_lite::not_null<std::shared_ptr<RoomGeometry>>& roomGeometry)
{
  // Caching a second geometry for the same room fails the assertion.
  gsl_Assert(m_roomGeometries.try_emplace(roomId, roomGeometry).second);
}
} // namespace engine::world
