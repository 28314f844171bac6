/*
 * Cutscene figures that take their position and heading from the cinematic camera, apart from
 * actor 4, which only animates. The level-item constructor activates the actor at once and zeroes
 * its heading, while the location constructor leaves both to the base. Each update reads the
 * camera controller's cinematic position and base heading and then steps the animation once.
 */
#include "cutsceneactor.h"

#include "engine/cameracontroller.h"
#include "engine/world.h"
#include "levelobjecthelpers.h"

namespace engine::objects
{
CutsceneActor::CutsceneActor(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
  const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
  const gsl_lite::not_null<const world::SkeletalModelType*>& model)
    : ModelObject{name, world, room, item, true, model, true}
{
  activate();
  m_state.rotation.y = core::Angle{0};
}

CutsceneActor::CutsceneActor(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location)
    : ModelObject{world, location}
{
}

CutsceneActor::~CutsceneActor() = default;

void CutsceneActor::update()
{
  const auto& camera = getLevel(getWorld()).getCameraController();
  m_state.rotation.y = camera.getCinematicBaseRotation().y;
  m_state.location.position = camera.getCinematicPosition();
  stepAnimation();
}

CutsceneActor1::~CutsceneActor1() = default;
CutsceneActor2::~CutsceneActor2() = default;
CutsceneActor3::~CutsceneActor3() = default;
CutsceneActor4::~CutsceneActor4() = default;

void CutsceneActor4::update()
{
  stepAnimation();
}
} // namespace engine::objects
