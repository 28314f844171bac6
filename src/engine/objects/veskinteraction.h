// What the objects the player uses by standing at them share: the player object, the action input, and driving
// the player into its use animation within the tick of the use.
#pragma once

#include "animstate.h"

#include "core/id.h"
#include "core/units.h"
#include "core/vec.h"
#include "engine/interactionlimits.h"
#include "engine/items_qx1.h"
#include "engine/veskstateids.h"

#include <cstddef>
#include <optional>
#include <string>

namespace engine::objects
{
class ModelObject;
class VeskObject;

// Where the player stands to use a wall switch, a key hole or a puzzle hole: 312 to 512 in front of it at its
// height, within 200 to either side, turned like it within 30 degrees (10 degrees of pitch and roll).
[[nodiscard]] const InteractionLimits& getWallFixtureLimits();

// Whether the action input is held (not only pressed in this tick).
[[nodiscard]] bool isActionHeld(const VeskObject& vesk);

// Whether the player stands still on land with free hands: the state in which it can start using an object.
[[nodiscard]] bool isReadyToUse(VeskObject& vesk);

// Sets the player's goal state to state and advances its animation frame by frame, with its commands, until state
// is the current one. Level data whose animations never lead there would loop for ever: after the current
// animation's frames plus a margin the use is abandoned with a warning naming the user, the goal state becomes
// restState and the result is false.
[[nodiscard]] bool animateVeskIntoState(
  VeskObject& vesk, VeskStateId state, VeskStateId restState, const std::string& userName);
// The insertion of key and puzzle holes: takes the item from the player's inventory (without it, for a hole that
// takes nothing, or while the hole is invisible, the player says no and nothing changes), places the player at the
// offset in the hole's frame, turned like the hole, and drives it into the insertion state. On success the player
// heads back for standing with busy hands and the hole's trigger state is Active; an abandoned insertion gives the
// item back.
void insertIntoHole(VeskObject& vesk, ModelObject& hole, const std::optional<QX1ItemId>& item,
  const core::GenericVec<core::Length>& offset, VeskStateId insertState);

// Starts the animation of that index of the alternative player model (the level must have it) on the player's
// skeleton at its first frame, with the state as the player's current and goal state.
void startAlternativeVeskAnimation(VeskObject& vesk, std::size_t index, VeskStateId state);
} // namespace engine::objects
