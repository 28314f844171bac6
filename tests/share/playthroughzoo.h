// A sealed room of the playthrough's level that holds one item of every type of the object factory table.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport::testworld
{
class LevelBuilder;
}

namespace playthrough
{
// The item types of the room's items.
[[nodiscard]] std::vector<uint16_t> zooItemTypes();

// Adds the room far from the others and without portals, so the player never sees or reaches it, its items dormant
// (none is activated at the level's start), with the models and sprite sequences the level does not have yet.
void addZoo(testsupport::testworld::LevelBuilder& b);
} // namespace playthrough
