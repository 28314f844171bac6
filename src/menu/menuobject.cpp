/*
 * Gives ring objects their behaviour: model creation, frame stepping, choice of visible mesh
 * parts, placement on the ring with a damped compass needle, and yaw steps towards and away from
 * the selected pose. animate advances frames and calls updateMeshes, which passes a mask to
 * setMeshesDrawn, and only that forwards a changed mask to the model. Before initModel, node is
 * null, so masks are only stored and draw returns early with an error.
 */
#include "menuobject.h"

#include "angles.h"
#include "core/angle.h"
#include "hid/inputhandler.h"
#include "menuringtransform.h"
#include "menuworld.h"
#include "util/helpers.h"

#include <boost/log/trivial.hpp>
#include <boost/throw_exception.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gsl/gsl-lite.hpp>
#include <stdexcept>

namespace menu
{
namespace
{
constexpr std::int32_t SelectStep = 0x08000000; // 1/32 turn
constexpr core::Angle CompassJitter{0x071C0000};

[[nodiscard]] const char* typeName(engine::QX1ItemId type) noexcept
{
  const char* name = engine::EnumUtil<engine::QX1ItemId>::toString(type);
  return name != nullptr ? name : "?";
}

[[nodiscard]] glm::mat4 rotation(core::Angle x, core::Angle y)
{
  return core::QXRotation{x, y, core::Angle{0}}.toMatrix();
}
} // namespace

void MenuObject::initModel(MenuWorld& world, const std::shared_ptr<engine::LightsBuffer>& lights)
{
  gsl_Expects(world.hasModel(type));
  node = world.createItemModel(type, lights);
  gsl_Assert(node != nullptr);
  // the new model shows every part; make the stored mask take effect on it
  const auto mask = meshesDrawn;
  // Storing the complement first gets past the equality check in setMeshesDrawn, which would
  // otherwise skip a mask that looks unchanged.
  meshesDrawn = ~mask;
  setMeshesDrawn(mask);
}

bool MenuObject::animate()
{
  // Each of the two steps either counts the stretch counter down or advances one frame. Example
  // with animStretch 1 and a counter of 0: step one moves a frame and sets the counter to 1, step
  // two lowers it to 0, so one frame per call.
  for(int step = 0; step < 2; ++step)
  {
    // Tested before stepping, so a call made at the goal frame moves nothing.
    if(currentFrame == goalFrame)
    {
      updateMeshes();
      return false;
    }

    if(animStretchCounter != 0)
    {
      --animStretchCounter;
    }
    else
    {
      animStretchCounter = animStretch;
      currentFrame += animDirection;
      // Wraps in both directions, so the goal is reached whichever way animDirection points.
      if(currentFrame >= frameCount)
        currentFrame = 0;
      else if(currentFrame < 0)
        currentFrame = frameCount - 1;
    }
    updateMeshes();
  }
  return true;
}

void MenuObject::updateMeshes()
{
  if(type == engine::QX1ItemId::PassportOpening)
  {
    // Frames above 29 match no branch and keep the last mask set.
    if(currentFrame <= 14)
      setMeshesDrawn(0x57);
    else if(currentFrame <= 18)
      setMeshesDrawn(0x5F);
    else if(currentFrame == 19)
      setMeshesDrawn(0x5B);
    else if(currentFrame <= 23)
      setMeshesDrawn(0x7B);
    else if(currentFrame <= 28)
      setMeshesDrawn(0x3B);
    else if(currentFrame == 29)
      setMeshesDrawn(0x13);
  }
  else if(type == engine::QX1ItemId::Compass)
  {
    // The compass shows all parts for frames 1 to 17 only; other frames fall back to
    // meshesSelected.
    setMeshesDrawn(currentFrame >= 1 && currentFrame <= 17 ? AllMeshes : meshesSelected);
  }
  else
  {
    setMeshesDrawn(AllMeshes);
  }
}

void MenuObject::setMeshesDrawn(std::uint32_t mask)
{
  if(mask == meshesDrawn)
    return;
  // Stored even without a node, so initModel can apply it later.
  meshesDrawn = mask;
  if(node == nullptr)
    return;
  // The 32-bit mask can only address 32 parts; the mask is already stored when this throws.
  if(node->getPartCount() > 32)
    BOOST_THROW_EXCEPTION(std::out_of_range("invalid bitset position"));
  node->setPartsVisible(mask);
}

glm::mat4 computeMenuObjectMatrix(const MenuObject& object, const MenuRingTransform& transform, core::Angle itemAngle)
{
  // The ring rotation is negated in 64 bits, so the most negative angle cannot overflow, before a
  // quarter turn is taken off.
  const auto ringYaw = subAngles(wrapAngle(-static_cast<std::int64_t>(transform.ringRotation.get())), Deg90);
  auto m = rotation(core::Angle{0}, ringYaw) * rotation(core::Angle{0}, itemAngle);
  // Order matters: turn to the object's slot, move out by the radius, turn it a quarter to face
  // the centre, push it back by positionZ, then apply its own pitch and yaw.
  m = glm::translate(m, glm::vec3{transform.radius.get<float>(), 0.0f, 0.0f});
  m *= rotation(object.baseRotationX, Deg90);
  m = glm::translate(m, glm::vec3{0.0f, 0.0f, -object.positionZ.get<float>()});
  return m * rotation(object.rotationX, object.rotationY);
}

void MenuObject::draw(MenuWorld& world, const MenuRingTransform& transform, core::Angle itemAngle)
{
  // Sprite items are not drawn here, only logged.
  if(world.hasSpriteSequence(type))
  {
    BOOST_LOG_TRIVIAL(warning) << "Menu Sprite: " << typeName(type);
    return;
  }
  if(!world.hasModel(type) || node == nullptr)
  {
    BOOST_LOG_TRIVIAL(error) << "No sprite or model found for " << typeName(type);
    return;
  }

  if(type == engine::QX1ItemId::Compass)
  {
    const auto jitter = util::rand15s(CompassJitter);
    const auto sum = static_cast<std::int64_t>(rotationY.get()) + jitter.get() + world.getVeskRotationY().get()
                     + compassNeedleRotation.get();
    const auto sum32 = wrapAngle(sum).get();
    const auto momentum = compassNeedleMomentum.get();
    // Damped spring: momentum keeps 19/20 of itself and is pulled back by 1/50 of the wrapped sum.
    // Momentum 1000 and sum 5000 give 950 - 100 = 850. The needle settles where the sum, apart
    // from jitter, is zero.
    compassNeedleMomentum = wrapAngle(static_cast<std::int64_t>(momentum) * 19 / 20 - sum32 / 50);
    compassNeedleRotation = addAngles(compassNeedleRotation, compassNeedleMomentum);
    node->setNeedleRotation(rotation(core::Angle{0}, compassNeedleRotation));
  }

  node->render(computeMenuObjectMatrix(*this, transform, itemAngle), currentFrame);
}

void MenuObject::turnToSelectedRotation()
{
  if(rotationY == selectedRotationY)
    return;
  const auto d = subAngles(selectedRotationY, rotationY).get();
  // The sign of the wrapped difference picks the shorter way round.
  const auto r = addAngles(rotationY, core::Angle{d > 0 ? SelectStep : -SelectStep}).get();
  // The remainder takes the sign of r, so the result is cut towards zero: from 0x01000000 towards
  // 0x20000000, r is 0x09000000 and becomes 0x08000000.
  rotationY = core::Angle{r - r % SelectStep};
}

void MenuObject::returnToRest(core::Angle speed)
{
  const auto y = static_cast<std::int64_t>(rotationY.get());
  const auto step = 2 * static_cast<std::int64_t>(speed.get());
  // Example with speed 30: -100 becomes -40, then 0, because -40 + 60 would cross zero.
  if(y < 0)
    rotationY = y + step > 0 ? core::Angle{0} : wrapAngle(y + step);
  else if(y > 0)
    rotationY = y - step < 0 ? core::Angle{0} : wrapAngle(y - step);
}

void idleRotate(const MenuWorld& world, MenuObject& object, bool force)
{
  if(!force && world.getInputHandler().getInputState().menuXMovement.current != hid::AxisMovement::Null)
    return;
  object.rotationY = addAngles(object.rotationY, core::Angle{0x02000000});
}
} // namespace menu
