// Breaking a model object into flying pieces, one per chosen bone.
#pragma once

#include "core/units.h"

#include <bitset>

namespace engine::objects
{
class ModelObject;

// Hides the chosen bones' mesh parts (bit i: bone i) and lets each fly as a mesh shrapnel particle that hurts the
// player within damageRadius; parts already hidden are skipped. Walking mutants break as the flying mutant's model,
// the torso boss's pieces fly at full speed, every other model's at half. Bones from the 33rd on are skipped with
// a warning. True when no part of the object is visible any more. The model of the type must exist and have the
// skeleton's bone count.
bool shatterModel(ModelObject& object, const std::bitset<32>& meshMask, const core::Length& damageRadius);
} // namespace engine::objects
