// Small worlds built in code for the world, location and ray-cast tests: room
// and sector records, a stand-in for the world as savegame context, stand-in
// objects for the height queries and YAML round trips.
#pragma once

#include "engine/world/box.h"
#include "engine/world/heightqueries.h"
#include "engine/world/room.h"
#include "loader/file/datatypes.h"
#include "serialization/yamldocument.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace engine::world::testing
{
using Vec = core::GenericVec<core::Length>;

// A room record at (x, 0, z) of countX x countZ sectors, each with the given
// floor and ceiling and nothing else.
inline loader::file::Room roomRecord(int32_t x, int32_t z, uint16_t countX, uint16_t countZ, int32_t floor = 0,
  int32_t ceiling = -2048, uint16_t flags = 0)
{
  loader::file::Room r;
  r.position = {core::Length{x}, core::Length{0}, core::Length{z}};
  r.sectorCountX = countX;
  r.sectorCountZ = countZ;
  r.flags = flags;
  loader::file::Sector s;
  s.floorHeight = core::Length{floor};
  s.ceilingHeight = core::Length{ceiling};
  r.sectors.assign(static_cast<std::size_t>(countX) * countZ, s);
  return r;
}

inline loader::file::Sector& sectorRecord(loader::file::Room& room, int dx, int dz)
{
  return room.sectors.at(static_cast<std::size_t>(dz + dx * room.sectorCountZ));
}

// The world as the records see it: rooms, boxes and floor data, and the
// savegame context of sectors, rooms and locations. Floor-data word 0 is a
// dummy, since index 0 means "no floor data".
struct TestWorld
{
  std::vector<floordata::FloorDataValue> floorData{0};
  std::vector<Box> boxes;
  std::vector<Room> rooms;

  // Appends a chunk sequence and returns the index of its first word.
  uint16_t addFloorData(const std::vector<floordata::FloorDataValue>& words)
  {
    const auto index = static_cast<uint16_t>(floorData.size());
    floorData.insert(floorData.end(), words.begin(), words.end());
    return index;
  }

  void build(const std::vector<loader::file::Room>& records)
  {
    rooms = buildRooms(records, boxes, floorData);
  }

  [[nodiscard]] const std::vector<Room>& getRooms() const
  {
    return rooms;
  }
  [[nodiscard]] const std::vector<Box>& getBoxes() const
  {
    return boxes;
  }
  [[nodiscard]] const std::vector<floordata::FloorDataValue>& getFloorData() const
  {
    return floorData;
  }

  [[nodiscard]] const Sector& sector(std::size_t room, int dx, int dz) const
  {
    const auto s = rooms.at(room).getSectorByIndex(dx, dz);
    EXPECT_NE(s, nullptr);
    return *s;
  }
};

// A stand-in object of the height queries: replaces the height when given
// one, and counts its calls.
struct StubObject
{
  std::optional<core::Length> floor;
  std::optional<core::Length> ceiling;
  mutable int floorCalls = 0;
  mutable int ceilingCalls = 0;

  void adjustFloorHeight(const Vec&, HeightResult& result) const
  {
    ++floorCalls;
    if(floor.has_value())
      result.height = *floor;
  }
  void adjustCeilingHeight(const Vec&, HeightResult& result) const
  {
    ++ceilingCalls;
    if(ceiling.has_value())
      result.height = *ceiling;
  }
};
using ObjectMap = std::map<uint16_t, std::shared_ptr<StubObject>>;

// A fresh file path for the running test.
inline std::filesystem::path tempFile(const std::string& name)
{
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // the process id too: several runs of the suite may share the temporary folder
  const auto dir = std::filesystem::temp_directory_path() / "qe-world" / info->test_suite_name() /
                   (std::string{info->name()} + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

// The YAML text of a document holding record under "doc".
template <typename T, typename TContext> std::string saveYaml(TContext& context, const T& record)
{
  const auto path = tempFile("doc.yaml");
  serialization::YAMLDocument<false> doc{path};
  doc.serialize("doc", &context, record);
  doc.write();
  std::ifstream in{path, std::ios::binary};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Loads record from "doc" of the text, running the deferred work.
template <typename T, typename TContext> void loadYaml(TContext& context, const std::string& yaml, T&& record)
{
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  doc.deserialize("doc", &context, std::forward<T>(record));
}

// The keys of the map under "doc", in file order.
inline std::vector<std::string> docKeys(const std::string& yaml)
{
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  std::vector<std::string> keys;
  for(auto child = doc.root().find_child("doc").first_child(); child.valid(); child = child.next_sibling())
    keys.emplace_back(child.key());
  return keys;
}

// The message of what the call throws.
template <typename F> std::string failureOf(F&& call)
{
  try
  {
    call();
  }
  catch(const std::exception& e)
  {
    return e.what();
  }
  return "<no error>";
}
} // namespace engine::world::testing
