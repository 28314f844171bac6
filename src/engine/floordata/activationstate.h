// The activation state that floor-data triggers, game objects, flip maps and soundtracks share.
#pragma once

#include "serialization/bitset.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <bitset>
#include <cstddef>

namespace engine::floordata
{
// Five activation bits with their flags; default-constructed all zero. A trigger request is an activation state too.
struct ActivationState
{
  static constexpr std::size_t ActivationBits = 5;
  using ActivationSet = std::bitset<ActivationBits>;

  // Locked for good once a one-shot trigger completed the activation set.
  bool oneshot = false;
  bool inverted = false;
  bool locked = false;
  ActivationSet activationSet{};

  [[nodiscard]] bool isFullyActivated() const noexcept
  {
    return activationSet.all();
  }

  [[nodiscard]] friend bool operator==(const ActivationState&, const ActivationState&) noexcept = default;

  // serialization
  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("oneshot", oneshot, "inverted", inverted, "locked", locked, "activationSet", activationSet);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("oneshot", oneshot, "inverted", inverted, "locked", locked, "activationSet", activationSet);
  }
};
} // namespace engine::floordata
