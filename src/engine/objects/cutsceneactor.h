// The figures of a cutscene: actors 1 to 3 stand at the cutscene camera's origin, actor 4 moves by its animation.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// Active from the start, heading 0. Each tick: the heading and position of the camera's cinematic origin, then one
// animation step.
class CutsceneActor : public ModelObject
{
public:
  CutsceneActor(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  CutsceneActor(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~CutsceneActor() override;

  void update() override;
};

class CutsceneActor1 final : public CutsceneActor
{
public:
  using CutsceneActor::CutsceneActor;
  ~CutsceneActor1() override;
};

class CutsceneActor2 final : public CutsceneActor
{
public:
  using CutsceneActor::CutsceneActor;
  ~CutsceneActor2() override;
};

class CutsceneActor3 final : public CutsceneActor
{
public:
  using CutsceneActor::CutsceneActor;
  ~CutsceneActor3() override;
};

// Keeps its own position: only steps its animation.
class CutsceneActor4 final : public CutsceneActor
{
public:
  using CutsceneActor::CutsceneActor;
  ~CutsceneActor4() override;

  void update() override;
};
} // namespace engine::objects
