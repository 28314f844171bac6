/*
 * Runs the Midas states: during UseMidas, sparkles rise from each bone whose mesh differs from the
 * normal body's. During MidasDeath, a frame table swaps bones one by one to the gold model's
 * meshes, then the skeleton's mesh is rebuilt, and the last listed frame kills. Both states use
 * emitSparkles, so bones already turned gold sparkle.
 */
#include "statehandler_midas.h"

#include "engine/skeletalmodelnode.h"
#include "engine/world/skeletalmodeltype.h"
#include "util/helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gsl/gsl-lite.hpp>

namespace engine::vesk
{
namespace
{
// The bones that turn gold on a frame of the dying animation, counted from its first frame.
struct GoldenFrame
{
  // Compared for equality with the skeleton's frame in the animation, so a tick that lands on an
  // unlisted frame turns nothing.
  int32_t frame;
  // -1: none
  std::array<int8_t, 2> bones;
};
// Searched front to back by StateHandler_51; frame 120, for example, turns bones 0 and 4 together.
constexpr std::array<GoldenFrame, 13> GoldenFrames{{
  {5, {3, 6}},
  {70, {2, -1}},
  {90, {1, -1}},
  {100, {5, -1}},
  {120, {0, 4}},
  {135, {7, -1}},
  {150, {11, -1}},
  {163, {12, -1}},
  {174, {13, -1}},
  {186, {8, -1}},
  {195, {9, -1}},
  {218, {10, -1}},
  {225, {14, -1}},
}};
// the frame whose bone is the last and kills
constexpr int32_t LastGoldenFrame = 225;

// Replaces one mesh part of the skeleton with the gold model's mesh for the same bone and gives it
// the gold tint; the caller rebuilds the skeleton's mesh afterwards.
void turnGold(SkeletalModelNode& skeleton, const world::SkeletalModelType& gold, std::size_t bone)
{
  auto& part = skeleton.getMeshPart(bone);
  const auto& mesh = gold.bones.at(bone).mesh;
  gsl_Expects(mesh != nullptr);
  part.mesh = mesh;
  part.reflective = GoldTint;
}
} // namespace

void StateHandler_50::handleInput(CollisionInfo& collisionInfo)
{
  restrictPolicies(collisionInfo);
  emitSparkles(m_vesk);
}

void StateHandler_50::emitSparkles(VeskControl& vesk)
{
  auto& skeleton = vesk.getSkeletonNode();
  const auto spheres = skeleton.collectBoneSpheres();
  const auto* normal = vesk.findModel(QX1ItemId::Vesk);
  gsl_Expects(normal != nullptr);
  for(std::size_t i = 0; i < spheres.size(); ++i)
  {
    const auto& part = skeleton.getMeshPart(i);
    const auto& normalMesh = normal->bones.at(i).mesh;
    gsl_Expects(normalMesh != nullptr);
    if(part.mesh == normalMesh)
      continue;

    const auto& sphere = spheres[i];
    const auto c = sphere.center;
    // The centre's y and z are negated before the bone transform, and the result's y and z are
    // negated again below: r = (100.7, 50.2, -30.9) truncates to 100, 50, -30, giving (100 + d1,
    // d2 - 50, d3 + 30).
    const auto r = sphere.transform * glm::vec4{c.x.get<float>(), -c.y.get<float>(), -c.z.get<float>(), 1.0f};
    const auto d1 = util::rand15s(sphere.radius);
    const auto d2 = util::rand15s(sphere.radius);
    const auto d3 = util::rand15s(sphere.radius);
    const auto truncated = [](float v)
    {
      return core::Length{static_cast<int32_t>(std::trunc(v))};
    };
    vesk.spawnSparkle({truncated(r.x) + d1, d2 - truncated(r.y), d3 - truncated(r.z)});
  }
}

void StateHandler_51::handleInput(CollisionInfo& collisionInfo)
{
  state().falling = false;
  restrictPolicies(collisionInfo);
  // Without the gold model, no bone turns, the last frame never kills and no sparkles appear.
  const auto* gold = m_vesk.findModel(QX1ItemId::AlternativeVesk);
  if(gold == nullptr)
    return;

  auto& skeleton = m_vesk.getSkeletonNode();
  const auto frame = skeleton.getFrameInAnimation().get();
  const auto step = std::find_if(
    GoldenFrames.begin(), GoldenFrames.end(), [frame](const GoldenFrame& golden) { return golden.frame == frame; });
  if(step != GoldenFrames.end())
  {
    for(const auto bone : step->bones)
      if(bone >= 0)
        turnGold(skeleton, *gold, static_cast<std::size_t>(bone));
    if(frame == LastGoldenFrame)
      state().health = objects::ObjectState::InstantDeath;
  }
  skeleton.rebuildMesh();
  StateHandler_50::emitSparkles(m_vesk);
}
} // namespace engine::vesk
