// Puzzle holes: the receptacles the player puts a puzzle item into, shown filled afterwards.
#pragma once

#include "modelobject.h"

namespace engine::objects
{
// PuzzleHole1 to PuzzleHole4 take Puzzle1 to Puzzle4 as a key hole takes its key (trigger state 1 after the
// insertion, 2 once the level's key trigger accepted it). At the frame of the player's insertion animation at
// which the item is placed the hole becomes its done type (PuzzleDone1 to 4) with the done model; a done hole
// ignores the player. Has no update function; saves only the model-object keys, the type and model included.
class PuzzleHole final : public ModelObject
{
public:
  PuzzleHole(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  PuzzleHole(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~PuzzleHole() override;

  void update() override;
  void collide(CollisionInfo& collisionInfo) override;

  // Between the hole and the done type of the same number, both ways, with the new type's model; any other type
  // throws std::domain_error "Invalid puzzle ID".
  void swapPuzzleState();
  // A skeleton of the model of the current type, in the place of the old one; the level must have that model
  // ("model != nullptr").
  void replaceModel();
};
} // namespace engine::objects
