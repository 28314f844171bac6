// The optional challenge rules of the current game, kept with every savegame.
#pragma once

#include "serialization/scalars.h"
#include "serialization/serialization.h"

namespace engine
{
// The rules chosen on the "Gameplay Rules" screen of a new game; all off by default. The parts of the game that a
// rule concerns enforce it; this record only holds and stores them (savegame root key "gameplayRules").
struct GameplayRules
{
  bool pistolsOnly = false; // only the pistols can be used
  bool noLoads = false;     // no savegame can be loaded
  bool noMeds = false;      // no medi pack can be used
  bool noCheats = false;    // every cheat is disabled
  bool noHits = false;      // a hit by an enemy or a trap kills at once (spikes excepted)

  [[nodiscard]] bool operator==(const GameplayRules&) const = default;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("pistolsOnly", pistolsOnly, "noLoads", noLoads, "noMeds", noMeds, "noCheats", noCheats, "noHits", noHits);
  }

  // noHits came later than the other rules: savegames without it load with the rule as it is.
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("pistolsOnly", pistolsOnly, "noLoads", noLoads, "noMeds", noMeds, "noCheats", noCheats, "noHits",
      serialization::Optional{noHits});
  }
};
} // namespace engine
