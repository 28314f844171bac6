// The swan dive: the policies of both its states.
#pragma once

#include "abstractstatehandler.h"

namespace engine::vesk
{
// A diving player pushes objects aside without being hurt by the push.
inline void setSwandivePolicies(CollisionInfo& collisionInfo) noexcept
{
  collisionInfo.policyFlags &=
    static_cast<uint8_t>(~static_cast<uint8_t>(CollisionInfo::PolicyFlags::EnableHitReaction));
  collisionInfo.addPolicy(CollisionInfo::PolicyFlags::EnableObjectPush);
}
} // namespace engine::vesk
