// One item standing on a ring of the ring menu: its type and animation, the transform that brings it to the
// front when selected, its mask of mesh parts and its model.
#pragma once

#include "core/units.h"
#include "engine/items_qx1.h"
#include "engine/world/shaderlight.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>
#include <string>

namespace menu
{
class ItemModel;
class MenuWorld;
struct MenuRingTransform;

inline constexpr std::uint32_t AllMeshes = 0xffffffffu;

struct MenuObject
{
  std::string name; // fallback title; the level's item title wins
  engine::QX1ItemId type{};
  std::int32_t frameCount = 1;
  std::int32_t openFrame = 0;
  core::Angle selectedBaseRotationX{0};
  core::Angle selectedRotationX{0};
  core::Angle selectedRotationY{0};
  core::Length selectedPositionZ{0};
  std::uint32_t meshesSelected = AllMeshes;
  std::uint32_t meshesDrawn = AllMeshes;

  std::int32_t currentFrame = 0;
  std::int32_t goalFrame = 0;
  std::int32_t animDirection = 1;
  std::int32_t animStretch = 1;
  std::int32_t animStretchCounter = 0;

  core::Angle baseRotationX{0};
  core::Angle rotationX{0};
  core::Angle rotationY{0};
  core::Length positionZ{0};

  core::Angle compassNeedleRotation{0};
  core::Angle compassNeedleMomentum{0};

  std::shared_ptr<ItemModel> node;

  // Creates the model anew for the current type; the type must have one.
  void initModel(MenuWorld& world, const std::shared_ptr<engine::LightsBuffer>& lights);
  // At most two animation steps; false once the goal frame is reached.
  bool animate();
  // Chooses the mesh mask for the current type and frame.
  void updateMeshes();
  // Stores the mask and, when it changed, shows exactly the parts of its set bits. A model with more than 32
  // parts throws std::out_of_range.
  void setMeshesDrawn(std::uint32_t mask);
  // Renders the object at its place on the ring; the compass needle swings by one random draw per call.
  void draw(MenuWorld& world, const MenuRingTransform& transform, core::Angle itemAngle);

  // One step of 1/32 turn towards the selected yaw, the shorter way, snapped towards zero to a multiple of 1/32.
  void turnToSelectedRotation();
  // One step of the yaw towards 0 by twice the speed, never passing 0.
  void returnToRest(core::Angle speed);
};

// Spins an object by 1/128 turn unless, without force, the menu left/right movement is held.
void idleRotate(const MenuWorld& world, MenuObject& object, bool force);

// The model matrix of an object on the ring.
[[nodiscard]] glm::mat4 computeMenuObjectMatrix(
  const MenuObject& object, const MenuRingTransform& transform, core::Angle itemAngle);
} // namespace menu
