// The co-op players' ghosts in the running level, posed from the co-op client's latest states.
#pragma once

#include "engine/ghosting/ghostframe.h"
#include "zemgl/gl/pixel.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gl
{
class Font;
}

namespace network
{
class WispenCoopClient;
}

namespace render::material
{
class MaterialManager;
}

namespace render::scene
{
class Node;
}

namespace engine
{
class GhostLevel;
class GhostManager;

// One co-op state record: the sender's ghost frame, colour and user name.
struct RemoteGhostState
{
  ghosting::GhostFrame frame;
  gl::SRGB8 color;
  std::string userName;
};

// Decodes a state record: a complete ghost frame, three colour bytes (red, green, blue) and the user name as a
// length-prefixed string; bytes after the name are ignored. A record that ends early, or whose frame shows a visible
// bone with a mesh number at or beyond meshCount, throws std::runtime_error saying what is wrong.
[[nodiscard]] RemoteGhostState parseRemoteGhostState(std::span<const std::uint8_t> record, std::size_t meshCount);

// The name label hung under a co-op ghost: the name drawn centred into a 512 x 128 one-channel texture ("ghost-name")
// shown as a sprite from (-256, 0) to (256, 128), 762 units above the ghost's origin, in the colour.
[[nodiscard]] std::shared_ptr<render::scene::Node> makeGhostNameLabel(
  gl::Font& font, render::material::MaterialManager& materialManager, const std::string& name, const gl::SRGB8& color);

// The most vertices the co-op ghosts' meshes hold together.
inline constexpr std::size_t MaxRemoteGhostVertices = 16 * 65536;
// The most vertices one pass of updateRemoteGhosts merges beyond its first merge.
inline constexpr std::size_t MaxMergedVerticesPerPass = 65535;

// Turns the client's remote states into ghosts. Ghosts whose ids the states no longer hold are detached and dropped
// first. Then a ghost is made (with its name label) for a new id, posed, coloured and hung under its room; an empty
// record leaves its id as it is; a malformed record is skipped with a warning. A record equal to the last one taken of
// its id is not read again: its ghost is only hung under its room again, and a malformed one is skipped without
// another warning. A record whose ghost needs its meshes merged (a new ghost, or other meshes shown) is refused with a
// warning when the co-op ghosts would then hold more than MaxRemoteGhostVertices vertices; and once a pass has merged
// meshes, a merge that would take it beyond MaxMergedVerticesPerPass vertices waits: its record is not taken, its
// ghost keeps its pose, and the next pass starts at its id (going on in ascending id order and round to the ids
// before it), so that every peer's merge comes in turn and no pass stalls the frame.
void updateRemoteGhosts(GhostLevel& world, GhostManager& manager, const network::WispenCoopClient& client);
void updateRemoteGhosts(
  GhostLevel& world, GhostManager& manager, const std::map<std::uint64_t, std::vector<std::uint8_t>>& states);
} // namespace engine
