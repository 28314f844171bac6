/*
 * Drives a triggered lightning emitter as a tick countdown. While it is active, update steps the
 * animation, redraws the bolts and counts m_chargeTimeout down, then alternates startShot and
 * endShot each time the count runs out. startShot chooses the main bolt's end (the player if near,
 * else a random pole bone, else the floor), hurts the player and swaps all rooms; endShot swaps
 * them back and sets a random pause. updateBolts regenerates every bolt shape each tick, keeping
 * the previous one. applyInterpolatedTransform blends the two shapes into each bolt's own streamed
 * vertex buffer per frame.
 */
#include "lightningemitter.h"

#include "core/angle.h"
#include "engine/skeletalmodelnode.h"
#include "engine/soundeffects_qx1.h"
#include "engine/world.h"
#include "levelobjecthelpers.h"
#include "render/material/material.h"
#include "render/material/materialmanager.h"
#include "render/material/shaderprogram.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "serialization/quantity.h"
#include "serialization/scalars.h"
#include "serialization/vec.h"
#include "util/helpers.h"
#include "veskobject.h"
#include "zemgl/gl/buffer.h"
#include "zemgl/gl/vertexarray.h"
#include "zemgl/gl/vertexbuffer.h"

#include <algorithm>
#include <glm/vec4.hpp>
#include <numeric>
#include <vector>

namespace engine::objects
{
namespace
{
constexpr core::Frame ShotDuration{20};
// The reach toward the player when poles exist; without poles the shorter FloorReach applies.
constexpr core::Length PoleReach{2560};
constexpr core::Length FloorReach{1024};
constexpr core::Health ShotDamage{400};
// collide raises the player's hitFrame by one per collision during a hitting shot, but never past
// this cap.
constexpr core::Frame HitFrameCap{34};
constexpr float MainBoltWidth = 10.0f;
constexpr float ChildBoltWidth = 3.0f;

using BoltVertexArray = gl::VertexArray<uint16_t, glm::vec3>;
using BoltMeshImpl = render::scene::MeshImpl<uint16_t, glm::vec3>;

// Truncates toward zero: 12.7 gives 12 and -12.7 gives -12.
core::Length trunc(float value)
{
  return core::Length{static_cast<int32_t>(value)};
}

// Render space negates y and z. Applying the same flip again restores world axes, and startShot
// and toOwnFrame rely on that.
glm::vec3 toRender(const core::GenericVec<core::Length>& v)
{
  return {v.x.get<float>(), -v.y.get<float>(), -v.z.get<float>()};
}

// A line strip through the bolt's points, drawn in the colour pass only, with its own vertex buffer.
std::pair<std::shared_ptr<gl::VertexBuffer<glm::vec3>>, std::shared_ptr<render::scene::Mesh>> createBoltMesh(
  const std::shared_ptr<render::material::Material>& material, float lineWidth)
{
  gsl_Expects(material != nullptr);
  // Built once and shared by every bolt mesh. The indices run 0 to 256 in order, because each line
  // strip passes through all 257 points of a Bolt.
  static const std::vector<uint16_t> indices = []
  {
    std::vector<uint16_t> result(Bolt{}.size());
    std::iota(result.begin(), result.end(), uint16_t{0});
    return result;
  }();
  // The vertex buffer starts as one Bolt of zero points. That fixes its size, which uploadBlend
  // checks against m_blended.
  const Bolt zero{};
  auto indexBuffer = std::make_shared<gl::ElementArrayBuffer<uint16_t>>(
    "bolt:idx", gl::api::BufferUsage::StreamDraw, std::span<const uint16_t>{indices});
  auto vertexBuffer = std::make_shared<gl::VertexBuffer<glm::vec3>>(
    gl::VertexAttributeMapping{{"a_position", gl::VertexAttribute{gl::api::VertexAttribType::Float, 0, 3, false}}},
    "bolt:vbo", gl::api::BufferUsage::StreamDraw, std::span<const glm::vec3>{zero});
  auto vertexArray = std::make_shared<BoltVertexArray>(gsl_lite::make_not_null(indexBuffer),
    gsl_lite::make_not_null(vertexBuffer),
    std::vector<const gl::Program*>{&material->getShaderProgram()->getHandle()}, "bolt:vao");
  auto mesh = std::make_shared<BoltMeshImpl>(std::move(vertexArray), nullptr, gl::api::PrimitiveType::LineStrip);
  auto& state = mesh->getRenderState();
  state.setLineSmooth(true);
  state.setLineWidth(lineWidth);
  // Bolts can reach past the emitter's room portals, so like the skeleton they skip the scissor
  // test.
  state.setScissorTest(false);
  mesh->getMaterialGroup().set(render::material::RenderMode::Full, material);
  return {std::move(vertexBuffer), std::move(mesh)};
}
} // namespace

LightningEmitter::LightningEmitter(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, false}
{
  // Every bone after the first is a pole. A one-bone model has no poles and shoots at the floor.
  if(!model->bones.empty())
    m_poles = model->bones.size() - 1;
  // Order matters here: updateBolts toggles the nodes that initBoltMeshes creates, and it reads
  // the keyframe pair after stepAnimation.
  initBoltMeshes();
  stepAnimation();
  updateBolts();
  disableScissorTest(*this);
}

LightningEmitter::LightningEmitter(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

LightningEmitter::~LightningEmitter() = default;

void LightningEmitter::update()
{
  // When the activation ends, the state resets. A timeout of 1 makes the next activation shoot on
  // its first active tick, and swapped rooms are swapped back so the level does not keep the
  // shot's rooms.
  if(!m_state.updateActivationTimer())
  {
    m_chargeTimeout = core::Frame{1};
    m_shooting = false;
    m_veskHit = false;
    if(auto& level = getLevel(getWorld()); level.roomsAreSwapped())
      level.swapAllRooms();
    deactivate();
    m_state.triggerState = TriggerState::Inactive;
    // updateBolts still runs, and with m_shooting false it hides every bolt and bolt node.
    stepAnimation();
    updateBolts();
    return;
  }

  stepAnimation();
  updateBolts();
  // For example, if endShot set 50, the 50th following update reaches 0 and starts the next shot.
  m_chargeTimeout -= core::Frame{1};
  if(m_chargeTimeout > core::Frame{0})
    return;

  if(m_shooting)
    endShot();
  else
    startShot();
}

void LightningEmitter::endShot()
{
  m_shooting = false;
  // Given the documented pause of 35 to 79 ticks, the random part adds 0 to 44.
  m_chargeTimeout = core::Frame{35 + util::rand15(45)};
  m_veskHit = false;
  if(auto& level = getLevel(getWorld()); level.roomsAreSwapped())
    level.swapAllRooms();
}

void LightningEmitter::startShot()
{
  // Without poles the bolt can only strike the floor, so the player must be within the shorter
  // FloorReach.
  const auto reach = m_poles != 0 ? PoleReach : FloorReach;
  m_shooting = true;
  m_chargeTimeout = ShotDuration;
  m_veskHit = false;

  auto& level = getLevel(getWorld());
  auto& vesk = getVeskObject(level);
  const auto& position = m_state.location.position;
  // A player in reach takes the damage once, here at the shot's start. m_veskHit then lets collide
  // knock it back for the rest of the shot.
  if(vesk.isNear(position, reach))
  {
    m_mainBoltEnd = toOwnFrame(vesk.m_state.location.position - position);
    level.hitVesk(ShotDamage);
    m_veskHit = true;
  }
  else if(m_poles != 0)
  {
    const auto spheres = getSkeleton()->collectBoneSpheres();
    const auto& pole = spheres.at(1 + static_cast<std::size_t>(util::rand15(static_cast<int>(spheres.size() - 1))));
    // The pole's sphere centre goes into render space and through the bone's transform. Negating y
    // and z brings it back to world axes before the emitter's position is subtracted.
    const auto c = pole.transform * glm::vec4{toRender(pole.center), 1.0f};
    m_mainBoltEnd = toOwnFrame({trunc(c.x) - position.x, -trunc(c.y) - position.y, -trunc(c.z) - position.z});
  }
  else
  {
    // Straight down: only y changes, by the floor height minus the emitter's height.
    m_mainBoltEnd = {core::Length{0}, computeFloorAt(level, m_state.location) - position.y, core::Length{0}};
  }

  // Swapping only when not already swapped keeps the rooms in step with endShot and the
  // deactivation branch of update.
  if(!level.roomsAreSwapped())
    level.swapAllRooms();
  playSoundEffect(QX1SoundEffect::Chatter);
}

core::GenericVec<core::Length> LightningEmitter::toOwnFrame(const core::GenericVec<core::Length>& offset) const
{
  const auto& rotation = m_state.rotation;
  // The offset passes through render space so that the matrix of the negated angles can rotate it.
  // It then returns to world axes with y and z negated, and trunc drops the fractions.
  const auto r = core::QXRotation{-rotation.x, -rotation.y, -rotation.z}.toMatrix() * glm::vec4{toRender(offset), 1.0f};
  return {trunc(r.x), -trunc(r.y), -trunc(r.z)};
}

void LightningEmitter::updateBolts()
{
  // only the emitter's own mesh is drawn; the poles are targets
  auto& skeleton = *getSkeleton();
  // This runs every tick, before the shooting check, so the poles stay hidden even while the
  // emitter is idle.
  for(std::size_t i = 1; i < skeleton.getBoneCount(); ++i)
    skeleton.getMeshPart(i).visible = false;
  skeleton.rebuildMesh();

  // Node visibility follows m_shooting, so all six bolt meshes appear and disappear together.
  m_mainBoltMesh.node->setVisible(m_shooting);
  for(const auto& mesh : m_childBoltMeshes)
    mesh.node->setVisible(m_shooting);
  if(!m_shooting)
  {
    m_mainBolt.visible = false;
    for(auto& bolt : m_childBolts)
      bolt.visible = false;
    return;
  }

  const auto pair = skeleton.getKeyframePair();
  // The nearer keyframe is used unblended: a bias of 0.5 or less picks the first one.
  const auto& keyframe = pair.bias <= 0.5f ? pair.firstKeyframe : pair.secondKeyframe;
  const glm::vec4 root{keyframe.positionValue(0), -keyframe.positionValue(1), -keyframe.positionValue(2), 1.0f};
  const glm::vec3 start{keyframe.rotationMatrix(0) * root};

  // The old shape is kept so that applyInterpolatedTransform can blend from it.
  m_mainBolt.previousPoints = m_mainBolt.points;
  m_mainBolt.points = createBolt(start, toRender(m_mainBoltEnd));
  m_mainBolt.visible = true;

  for(auto& bolt : m_childBolts)
  {
    bolt.previousPoints = bolt.points;
    // Each child ends within 64 of the main end in x and z, at the same y.
    const auto oz = util::rand15s(core::Length{128});
    const auto ox = util::rand15s(core::Length{128});
    const auto end = toRender({m_mainBoltEnd.x + ox, m_mainBoltEnd.y, m_mainBoltEnd.z + oz});
    // The branch start is one of points 0 to 255 of the main bolt, never its last point.
    const auto& branch = m_mainBolt.points.at(static_cast<std::size_t>(util::rand15(256)));
    bolt.points = createBolt(branch, end);
    bolt.visible = true;
  }
}

void LightningEmitter::initBoltMeshes()
{
  auto& materials = getWorld().getParticleWorld().getMaterialManager();
  const auto& skeleton = getSkeleton();
  gsl_Expects(skeleton != nullptr);
  // Each mesh gets its own node, parented to the skeleton and hidden until a shot.
  const auto makeBoltMesh = [&materials, &skeleton](float width, const std::string& name)
  {
    auto [vertexBuffer, mesh] = createBoltMesh(materials.getLightning(), width);
    auto node = std::make_shared<render::scene::Node>(name);
    node->setRenderable(mesh);
    node->setVisible(false);
    render::scene::setParent(gsl_lite::make_not_null(node), skeleton);
    return BoltMesh{std::move(mesh), std::move(node), std::move(vertexBuffer)};
  };
  m_mainBoltMesh = makeBoltMesh(MainBoltWidth, "lightning-bolt-main");
  for(auto& mesh : m_childBoltMeshes)
    mesh = makeBoltMesh(ChildBoltWidth, "lightning-bolt-child");
}

void LightningEmitter::applyInterpolatedTransform(float alpha)
{
  ModelObject::applyInterpolatedTransform(alpha);
  // updateBolts sets all bolt visibilities together, so a hidden main bolt means there are no
  // child bolts to blend either.
  if(!m_mainBolt.visible)
    return;
  uploadBlend(m_mainBoltMesh, m_mainBolt, alpha);
  for(std::size_t i = 0; i < ChildBoltCount; ++i)
  {
    if(m_childBolts[i].visible)
      uploadBlend(m_childBoltMeshes[i], m_childBolts[i], alpha);
  }
}

void LightningEmitter::uploadBlend(const BoltMesh& mesh, const InterpolatedBolt& bolt, float alpha)
{
  for(std::size_t i = 0; i < m_blended.size(); ++i)
    m_blended[i] = bolt.previousPoints[i] * (1.0f - alpha) + bolt.points[i] * alpha;
  gsl_Expects(mesh.vertexBuffer != nullptr && mesh.vertexBuffer->size() == m_blended.size());
  // written without reading back, flushed as a whole when the mapping ends
  auto mapping = mesh.vertexBuffer->map(
    gl::api::MapBufferAccessMask::MapWriteBit | gl::api::MapBufferAccessMask::MapFlushExplicitBit);
  gsl_Expects(mapping.size() == m_blended.size());
  std::copy(m_blended.begin(), m_blended.end(), mapping.data().begin());
}

void LightningEmitter::collide(CollisionInfo& /*collisionInfo*/)
{
  if(!m_veskHit)
    return;
  auto& vesk = getVeskObject(getLevel(getWorld()));
  // Each collision draws one of four axes at random.
  vesk.hitDirection = static_cast<core::Axis>(util::rand15(4));
  // For example, at 33 the next collision makes it 34, and from 34 it stays at 34.
  vesk.hitFrame = std::min(vesk.hitFrame + core::Frame{1}, HitFrameCap);
}

void LightningEmitter::serialize(const serialization::Serializer<ObjectWorld>& ser) const
{
  ModelObject::serialize(ser);
  // The count is stored as uint64_t so that its width does not depend on size_t.
  const auto poles = static_cast<uint64_t>(m_poles);
  ser("poles", poles, "veskHit", m_veskHit, "chargeTimeout", m_chargeTimeout, "shooting", m_shooting,
    "mainBoltEnd", m_mainBoltEnd);
}

void LightningEmitter::deserialize(const serialization::Deserializer<ObjectWorld>& ser)
{
  ModelObject::deserialize(ser);
  uint64_t poles = 0;
  ser("poles", poles, "veskHit", m_veskHit, "chargeTimeout", m_chargeTimeout, "shooting", m_shooting,
    "mainBoltEnd", m_mainBoltEnd);
  m_poles = static_cast<std::size_t>(poles);
  // The meshes are not saved, so they are rebuilt here. updateBolts and stepAnimation are deferred
  // through ser.lazy rather than run here.
  initBoltMeshes();
  ser.lazy(
    [this](const serialization::Deserializer<ObjectWorld>&)
    {
      updateBolts();
      stepAnimation();
    });
  disableScissorTest(*this);
}
} // namespace engine::objects
