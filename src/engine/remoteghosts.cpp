/*
 * Turns the co-op peers' ghost records into ghost models placed in the level. Each record is
 * parsed into a bone frame, three colour bytes and a length-prefixed user name, and is checked
 * against the level's meshes. A new ghost gets a textured name label as a child node.
 * updateRemoteGhosts first drops the ghosts and records of ids that left, then runs one
 * RemoteGhostPass over every id. The manager's m_remoteRecords keeps the last bytes of each id and
 * whether they were refused, so a repeated record is not parsed again. m_remoteResumeId carries
 * the first id whose merge had to wait into the next pass.
 */
#include "remoteghosts.h"

#include "core/logging.h"
#include "engine/ghosting/ghostmodel.h"
#include "engine/world/worldgeometry.h"
#include "ghostmanager.h"
#include "network/protocol.h"
#include "network/wispencoopclient.h"
#include "render/material/materialmanager.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "render/scene/sprite.h"
#include "zemgl/gl/font.h"
#include "zemgl/gl/image.h"
#include "zemgl/gl/sampler.h"
#include "zemgl/gl/texture.h"
#include "zemgl/gl/texturehandle.h"
#include "zemgl/gl/uniform.h"

#include <boost/throw_exception.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace engine
{
namespace
{
constexpr glm::ivec2 LabelTextureSize{512, 128};
constexpr int32_t LabelMipmapLevels = 8;
constexpr float LabelHeight = 762.0f;

using NameTexture = gl::Texture2D<gl::ScalarByte>;

std::runtime_error malformed(const std::string& what)
{
  return std::runtime_error{"malformed ghost state: " + what};
}
} // namespace

RemoteGhostState parseRemoteGhostState(const std::span<const std::uint8_t> record, const std::size_t meshCount)
{
  if(record.empty())
    BOOST_THROW_EXCEPTION(malformed("no frame"));
  // The first byte plus one counts the bone records, so a first byte of 4 means a frame of 5 *
  // BoneRecordSize bytes.
  const std::size_t frameSize = ghosting::BoneRecordSize * (std::size_t{record[0]} + 1);
  // the frame, the colour and at least the name's length byte
  if(record.size() < frameSize + 3 + 1)
    BOOST_THROW_EXCEPTION(malformed(std::to_string(record.size()) + " bytes, a frame of " + std::to_string(record[0]) +
                                    " bones, its colour and name need at least " + std::to_string(frameSize + 4)));

  // The span is copied into a string so that the frame, the colour and the name can be read from
  // one stream, in that order.
  std::istringstream stream{std::string{record.begin(), record.end()}};
  RemoteGhostState state;
  state.frame.read(stream);
  std::array<char, 3> color{};
  stream.read(color.data(), color.size());
  state.color =
    gl::SRGB8{{static_cast<uint8_t>(color[0]), static_cast<uint8_t>(color[1]), static_cast<uint8_t>(color[2])}};
  try
  {
    state.userName = network::readLengthPrefixed(stream);
  }
  catch(const std::runtime_error& ex)
  {
    // The reader's own runtime_error is wrapped with the field it failed on.
    BOOST_THROW_EXCEPTION(malformed(std::string{"user name: "} + ex.what()));
  }

  for(std::size_t i = 0; i < state.frame.bones.size(); ++i)
  {
    const auto& bone = state.frame.bones[i];
    // Only visible bones are checked, so a hidden bone may carry any mesh index.
    if(bone.visible && bone.meshIndex >= meshCount)
      BOOST_THROW_EXCEPTION(malformed("bone " + std::to_string(i) + " shows mesh " + std::to_string(bone.meshIndex) +
                                      " of a level with " + std::to_string(meshCount) + " meshes"));
  }
  return state;
}

std::shared_ptr<render::scene::Node> makeGhostNameLabel(
  gl::Font& font, render::material::MaterialManager& materialManager, const std::string& name, const gl::SRGB8& color)
{
  gl::Image<gl::ScalarByte> image{LabelTextureSize};
  const auto bounds = font.getBounds(name);
  BOOST_LOG_TRIVIAL(debug) << "Font measurement x=" << bounds.min.x << ", y=" << bounds.min.y << " / x=" << bounds.max.x
                           << ", y=" << bounds.max.y;
  // The text is centred horizontally using the right edge of its bounds: with a max.x of 200 it
  // starts at x = (512 - 200) / 2 = 156.
  font.drawText(
    image, name, glm::ivec2{(LabelTextureSize.x - bounds.max.x) / 2, bounds.min.y + LabelTextureSize.y - 1});

  const auto texture = std::make_shared<NameTexture>(LabelTextureSize, LabelMipmapLevels, "ghost-name");
  texture->assign(image.getData());
  texture->generateMipmaps();
  auto sampler = std::make_unique<gl::Sampler>("ghost-name:sampler");
  sampler->set(gl::api::TextureMagFilter::Linear).set(gl::api::TextureMinFilter::Linear);
  const auto handle =
    std::make_shared<gl::TextureHandle<NameTexture>>(gsl_lite::make_not_null(texture), std::move(sampler));

  // The quad spans 512 by 128 units, the same as the texture's pixel size, centred on the label's
  // x axis.
  const auto mesh =
    render::scene::createSpriteMesh(-256, 0, 256, 128, {0, 1}, {1, 0}, materialManager.getGhostName(), 0, "ghost-name");
  auto node = std::make_shared<render::scene::Node>("ghost-name");
  node->setRenderable(mesh.get());
  // The label is lifted LabelHeight units above the ghost's origin.
  node->setLocalMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{0, LabelHeight, 0}));
  node->transformChanged();
  // drawn as the ghosts are, back to front among them, over what lies behind it
  node->setRenderOrder(ghosting::GhostModel::TranslucentRenderOrder);

  ghosting::bindGhostColor(*node, color);
  // The lambda holds a shared copy of the handle, so the texture and sampler live as long as this
  // binding.
  node->bind(
    "u_texture", [handle](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
                   gl::Uniform& uniform) { uniform.set(gsl_lite::make_not_null(handle)); });
  return node;
}

void updateRemoteGhosts(GhostLevel& world, GhostManager& manager, const network::WispenCoopClient& client)
{
  updateRemoteGhosts(world, manager, client.getStates());
}

namespace
{
// One pass of updateRemoteGhosts.
class RemoteGhostPass
{
public:
  RemoteGhostPass(GhostLevel& world, GhostManager& manager) : m_world{world}, m_manager{manager}
  {
  }

  // Takes the record of the id, or lets it wait for the next pass.
  void take(const std::uint64_t id, const std::vector<std::uint8_t>& record)
  {
    // An empty record creates no entry in m_remoteRecords and leaves the existing ghost as it is.
    if(record.empty())
      return;

    // a record taken already is neither posed again nor warned about again; its ghost still follows the room swaps
    auto& last = m_manager.m_remoteRecords[id];
    // operator[] has just created an entry with empty bytes for a new id, and a non-empty record
    // never equals it, so a new id is always parsed.
    if(last.bytes == record)
    {
      // A refused record's older model is not reattached, even when one exists.
      if(const auto model = m_manager.m_remoteGhosts.find(id); !last.refused && model != m_manager.m_remoteGhosts.end())
        ghosting::attachToVisibleRoom(m_world.getRooms(), gsl_lite::make_not_null(model->second));
      return;
    }
    // Storing the refused bytes makes the equality check above skip the same record, and its
    // warning, in later passes.
    const auto refuse = [&last, &record, id](const std::string& why)
    {
      last.bytes.assign(record.begin(), record.end());
      last.refused = true;
      BOOST_LOG_TRIVIAL(warning) << "Skipping remote ghost " << id << ": " << why;
    };

    RemoteGhostState state;
    std::size_t vertices = 0;
    try
    {
      state = parseRemoteGhostState(record, m_world.getGhostMeshes().size());
      // a frame too large for one ghost mesh passes the parser
      vertices = ghosting::checkGhostFrame(m_world.getGhostMeshes(), state.frame);
    }
    catch(const std::out_of_range& ex)
    {
      refuse(std::string{"malformed ghost state: "} + ex.what());
      return;
    }
    catch(const std::runtime_error& ex)
    {
      refuse(ex.what());
      return;
    }

    const auto found = m_manager.m_remoteGhosts.find(id);
    std::shared_ptr<ghosting::GhostModel> model = found == m_manager.m_remoteGhosts.end() ? nullptr : found->second;
    // Only a new model or one that needs a merge counts against the vertex limits.
    if(model == nullptr || model->needsMerge(m_world, state.frame))
    {
      const auto held = othersVertices(id) + vertices;
      // The cap is the other ghosts' current vertices plus this frame's. For example, 9000 held by
      // the others plus 2000 new is refused if MaxRemoteGhostVertices is below 11000.
      if(held > MaxRemoteGhostVertices)
      {
        refuse("its meshes would make the co-op ghosts hold " + std::to_string(held) + " vertices, more than the " +
               std::to_string(MaxRemoteGhostVertices) + " they hold together");
        return;
      }
      // The first merge of a pass always goes through, even if it alone exceeds the per-pass
      // budget. A later one waits: its bytes are not stored, so the next pass retries it.
      if(m_mergedVertices > 0 && m_mergedVertices + vertices > MaxMergedVerticesPerPass)
      {
        // Only the first waiting id is kept; the next pass starts its walk there.
        if(!m_waiting.has_value())
          m_waiting = id;
        return;
      }
      m_mergedVertices += vertices;
    }

    // The record is stored before the model is built, so the same bytes are not handled again.
    last.bytes.assign(record.begin(), record.end());
    last.refused = false;
    if(model == nullptr)
    {
      auto ghost = std::make_shared<ghosting::GhostModel>();
      try
      {
        const auto label =
          makeGhostNameLabel(m_world.getGhostNameFont(), m_world.getMaterialManager(), state.userName, state.color);
        render::scene::setParent(gsl_lite::make_not_null(label), ghost);
      }
      catch(const std::exception& ex)
      {
        // a name the font cannot lay out (not UTF-8) leaves the ghost without a label
        BOOST_LOG_TRIVIAL(warning) << "No name label for remote ghost " << id << ": " << ex.what();
      }
      model = std::move(ghost);
      m_manager.m_remoteGhosts[id] = model;
    }
    model->apply(m_world, state.frame);
    model->setColor(state.color);
    ghosting::attachToVisibleRoom(m_world.getRooms(), gsl_lite::make_not_null(model));
  }

  // The id whose merge waited first, if any.
  [[nodiscard]] const std::optional<std::uint64_t>& getWaiting() const noexcept
  {
    return m_waiting;
  }

private:
  // The vertices the other co-op ghosts' meshes hold.
  [[nodiscard]] std::size_t othersVertices(const std::uint64_t id) const
  {
    std::size_t vertices = 0;
    for(const auto& [otherId, model] : m_manager.m_remoteGhosts)
      if(otherId != id && model != nullptr)
        vertices += model->getVertexCount();
    return vertices;
  }

  GhostLevel& m_world;
  GhostManager& m_manager;
  std::size_t m_mergedVertices = 0;
  std::optional<std::uint64_t> m_waiting;
};
} // namespace

void updateRemoteGhosts(
  GhostLevel& world, GhostManager& manager, const std::map<std::uint64_t, std::vector<std::uint8_t>>& states)
{
  // ghosts whose ids left go first: they hold no vertices of the ghosts that remain
  for(auto it = manager.m_remoteGhosts.begin(); it != manager.m_remoteGhosts.end();)
  {
    // Entries with a null model are erased even when their id is still present.
    if(states.contains(it->first) && it->second != nullptr)
    {
      ++it;
      continue;
    }
    if(it->second != nullptr)
      render::scene::setParent(gsl_lite::make_not_null(it->second), nullptr);
    it = manager.m_remoteGhosts.erase(it);
  }
  // Records of ids that left are forgotten, so an id that returns is parsed afresh.
  std::erase_if(manager.m_remoteRecords, [&states](const auto& entry) { return !states.contains(entry.first); });

  RemoteGhostPass pass{world, manager};
  // from the id whose merge waited in the last pass, round to the ids before it
  const auto resume = states.lower_bound(manager.m_remoteResumeId);
  for(auto it = resume; it != states.end(); ++it)
    pass.take(it->first, it->second);
  for(auto it = states.begin(); it != resume; ++it)
    pass.take(it->first, it->second);
  // No waiting id resets the resume point to 0, so the next pass starts from the first id.
  manager.m_remoteResumeId = pass.getWaiting().value_or(0);
}

} // namespace engine
