// Rooms: the blocks of a level's map with their floor grid, lights, static
// meshes, portals and alternate room.
#pragma once

#include "core/angle.h"
#include "core/units.h"
#include "core/vec.h"
#include "portal.h"
#include "sector.h"
#include "shaderlight.h"
#include "serialization/serialization.h"
#include "serialization/vector.h"
#include "serialization/vector_element.h"
#include "zemgl/gl/glenums.h"
#include "zemgl/gl/program.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace loader::file
{
struct Room;
}

namespace render::material
{
class DrawnNode;
class Material;
class MaterialManager;
class MaterialParameterOverrider;
} // namespace render::material

namespace render::scene
{
class Mesh;
class Node;
} // namespace render::scene

namespace engine
{
struct Location;
} // namespace engine

namespace engine::world
{
class LevelRecords;
class RoomGeometry;
struct StaticMesh;
class WorldGeometry;

// What giving a room its scene node needs of the engine.
struct RoomSceneSetup
{
  gsl_lite::not_null<render::material::MaterialManager*> materialManager;
  // the render settings' lighting mode while lighting modes are active, else 0; asked whenever a material is bound
  std::function<int32_t()> lightingMode;
  // whether lighting modes are active; asked whenever a node's lights are bound
  std::function<bool()> lightingModeActive;
  // lights of the rooms two portals away instead of one
  bool moreLights = false;
  bool dustActive = false;
  uint8_t dustDensity = 1;
  std::function<void(const std::string&)> showLoadingScreen;
  // bound as "b_lights" where a node takes no room lights
  gsl_lite::not_null<std::shared_ptr<LightsBuffer>> emptyLightsBuffer;
  // binds "b_dynLights": the player's lit dynamic lights, or the empty buffer without any (the engine's one
  // dynamic-lights binder)
  std::function<void(const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
    const gl::ShaderStorageBlock&)>
    dynamicLights;
};

// A light of a room, as stored in the level.
struct Light
{
  // world coordinates
  core::GenericVec<core::Length> position;
  // 4096 is full brightness
  int16_t intensity = 0;
  core::Length fadeDistance{0};
};

// A static mesh placed in a room.
struct RoomStaticMesh
{
  // world coordinates
  core::GenericVec<core::Length> position;
  // about the vertical axis
  core::Angle rotation{0};
  int16_t shade = 0;
  // the world geometry's static mesh of the placement's id
  gsl_lite::not_null<const StaticMesh*> staticMesh;
};

// One room of the level. The world owns every room in one vector in the
// order of the level's room records; everything else points to rooms with
// plain pointers that stay valid while the world lives. Swapping a room with
// its alternate exchanges the whole records.
//
// The sector at column dx, row dz is sectors[dz + dx * sectorCountZ].
struct Room
{
  // index of the room's record in the level = its index in the room vector
  std::size_t physicalId = 0;
  bool isWaterRoom = false;
  // the room's origin
  core::GenericVec<core::Length> position;
  // sectors along z; the stride of the sector grid
  int32_t sectorCountZ = 0;
  int32_t sectorCountX = 0;
  // brightness 2 - ambientShade / 4096
  int16_t ambientShade = 0;
  std::vector<Light> lights;
  // the lights that reach the room as the shaders read them, shared with every lighting in the room; made
  // with the room's scene node
  std::shared_ptr<LightsBuffer> lightsBuffer;
  // the lights last written to lightsBuffer
  std::vector<ShaderLight> bufferLights;
  std::vector<Portal> portals;
  std::vector<Sector> sectors;
  std::vector<RoomStaticMesh> staticMeshes;
  // the room swapped in for this one; null when there is none
  const Room* alternateRoom = nullptr;

  // scene graph and render data, made by the room's scene-node building
  std::shared_ptr<render::scene::Node> node;
  // the nodes of the room's static meshes and sprites, in creation order
  std::vector<std::shared_ptr<render::scene::Node>> sceneryNodes;
  // of the room's vertices in room-local render coordinates: min, max
  std::pair<glm::vec3, glm::vec3> verticesBBox{glm::vec3{FLT_MAX}, glm::vec3{-FLT_MAX}};
  std::shared_ptr<render::scene::Node> dust;
  std::shared_ptr<RoomGeometry> roomGeometry;

  Room() = default;
  // The fields that come from the record alone: sectors, lights, portals,
  // static meshes and the alternate room are filled by buildRooms().
  Room(std::size_t physicalId, const loader::file::Room& record);

  // "Room:" and the physical id: the name of the room's scene node.
  [[nodiscard]] std::string getName() const;

  // sector lookups

  // The sector at sector coordinates relative to the room; null, with a
  // warning, outside the grid.
  [[nodiscard]] const Sector* getSectorByIndex(int dx, int dz) const;
  // The sector at (x - position.x) / 1024, (z - position.z) / 1024, both
  // truncating toward zero (so 1..1023 units before the origin is column or
  // row 0); null, with a warning, outside the grid.
  [[nodiscard]] const Sector* getSectorByAbsolutePosition(const core::GenericVec<core::Length>& worldPosition) const;

  // Gives the room its scene node "Room:<id>" at the room's origin: the room mesh (taken from the geometry's cache,
  // or built with a new texture animator over the level's animated-texture words, none meaning no sequences, and
  // cached), child nodes for the static meshes that draw something and for the sprites of known sprite textures (a
  // sprite's vertex index out of range throws std::out_of_range), the light bindings of every node, the portals'
  // water-surface meshes, the lights buffer, the vertex bounding box and the dust. Once per room and world; needs
  // the GL context.
  void createSceneNode(const loader::file::Room& record, WorldGeometry& geometry,
    std::span<const uint16_t> animatedTextures, const RoomSceneSetup& setup);

  // The rooms whose lights reach this one: itself and the rooms up to depth portals away, each once, in room
  // vector order. A room without lights of its own takes none from its neighbours and gets the empty set.
  [[nodiscard]] std::vector<const Room*> collectLightRooms(std::size_t depth) const;
  // Rebuilds bufferLights from the lights with a positive intensity of collectLightRooms(depth) and writes them to
  // a new "lights-buffer". A room without lights keeps a buffer that already is empty. Needs the GL context.
  void collectShaderLights(std::size_t depth);

  // The dust node ("Room:<id>/dust-particles", placed at the room's origin, not attached to the room node): null
  // when dust is off, else a jittered lattice of points filling the vertex bounding box, spaced by the density
  // (0 counts as 1). The mesh of a density is built once per room geometry (showing the loading screen text) and
  // reused afterwards. Needs roomGeometry and the GL context.
  void regenerateDust(const std::function<void(const std::string&)>& showLoadingScreen,
    const gsl_lite::not_null<std::shared_ptr<render::material::Material>>& material, bool enabled, uint8_t density);

  // Makes the scenery nodes the only children of the room node again (after a savegame was loaded).
  void resetScenery();

  // serialization: the sectors in place and the alternate room. Context: as
  // for Sector.

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("sectors", serialization::SerializingFrozenVector{sectors}, "alternateRoom",
      serialization::VectorElement{ser.context->getRooms(), alternateRoom});
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("sectors", serialization::DeserializingFrozenVector{sectors}, "alternateRoom",
      serialization::VectorElement{ser.context->getRooms(), alternateRoom});
  }
};

// The rooms of a level: one per record with its sectors (built against the
// finished room vector, the boxes and the floor data), lights, portals and
// alternate room (a negative index is none, one past the rooms throws
// std::out_of_range), and the sectors connected. Static meshes and scene
// nodes are the world's to add.
[[nodiscard]] std::vector<Room> buildRooms(const std::vector<loader::file::Room>& records,
  const std::vector<Box>& boxes, const std::vector<floordata::FloorDataValue>& floorData);

// The y of the water surface above the location in a water room (the
// ceiling of the topmost water room of the column), or below it in a dry
// room (the floor over the first water room below); empty when a dry room
// has no water below. The location's position must lie on its room's grid.
[[nodiscard]] std::optional<core::Length> getWaterSurfaceHeight(const Location& location);

// Moves the floor of the sector under a block by height (negative raises).
// A floor at the wall height -32512 becomes the ceiling of the sector
// height - 1024 above plus height; a floor that reaches that ceiling becomes
// -32512. A blockable box under the block becomes blocked when it is raised.
// Rooms, sectors and boxes are the world's own mutable records.
void patchHeightsForBlock(LevelRecords& records, const Location& blockLocation, const core::Length& height);
} // namespace engine::world
