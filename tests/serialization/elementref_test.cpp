/*
 * Checks that a pointer into a vector is saved as the element's index under the tag !<element> and
 * loaded back as a pointer into whichever vector the wrapper names. It also checks that a shared
 * MeshData is saved as its position in the world geometry under !<mesh>. For meshes, the World
 * built in the test goes in as the serializer context. The failure cases pin the exact messages
 * for bad indices, missing or wrong tags, nulls, and pointers from outside the vector.
 */
#include "core/elementat.h"
#include "documents.h"
#include "serialization/rendermeshdata_ptr.h"
#include "serialization/vector_element.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace serializationtest;

namespace
{
struct Room
{
  int id = 0;
};

// Stand-ins for the world's render meshes and its geometry.
struct MeshData
{
};
struct MeshEntry
{
  gsl_lite::not_null<std::shared_ptr<MeshData>> meshData;
};
struct WorldGeometry
{
  std::vector<MeshEntry> meshes;
  [[nodiscard]] const std::vector<MeshEntry>& getMeshes() const
  {
    return meshes;
  }
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<MeshData>> getMesh(std::size_t index) const
  {
    return core::elementAt(meshes, index).meshData;
  }
};
struct World
{
  WorldGeometry geometry;
  [[nodiscard]] const WorldGeometry& getWorldGeometry() const
  {
    return geometry;
  }
};
} // namespace

// Marks MeshData as a world render mesh, so a std::shared_ptr<MeshData> takes the !<mesh> index
// form that RenderMeshesAreSavedAsMeshIndices expects.
template <> inline constexpr bool serialization::IsWorldRenderMesh<MeshData> = true;

TEST(ElementReferences, VectorElementsAreSavedAsIndices)
{
  const std::vector<Room> saved(3);
  // Index 2 of three rooms, so the pointer to the third room is written as 2.
  const Room* third = &saved[2];
  EXPECT_EQ(valueText(serialization::VectorElement{saved, third}), " !<element> 2");
  const Room* none = nullptr;
  // A null pointer is written as the tagged null value, not as an index.
  EXPECT_EQ(valueText(serialization::VectorElement{saved, none}), " !!null ~");
  EXPECT_EQ(valueText(serialization::SerializingNotNullVectorElement{saved, third}), " !<element> 2");

  // loading points into the new world's vector
  const std::vector<Room> rooms(3);
  const Room* loaded = nullptr;
  // Loading goes into a different vector from the saved one, and index 2 resolves to &rooms[2], so
  // only the position is kept.
  loadValue("!<element> 2", serialization::VectorElement{rooms, loaded});
  EXPECT_EQ(loaded, &rooms[2]);
  loadValue("!!null ~", serialization::VectorElement{rooms, loaded});
  EXPECT_EQ(loaded, nullptr);
  // The not_null must start non-null, so it points at rooms[0] until the load moves it to
  // rooms[1].
  gsl_lite::not_null<const Room*> room{&rooms[0]};
  loadValue("!<element> 1", serialization::DeserializingNotNullVectorElement{rooms, room});
  EXPECT_EQ(room.get(), &rooms[1]);
}

TEST(ElementReferences, VectorElementFailures)
{
  const std::vector<Room> rooms(3);
  const std::vector<Room> empty;
  const Room* element = &rooms[0];
  gsl_lite::not_null<const Room*> room{&rooms[0]};

  // Catches std::out_of_range, which messageOf does not catch, so loadDirect's unconverted
  // failures can be compared by text.
  const auto outOfRange = [](auto&& f)
  {
    try
    {
      f();
    }
    catch(const std::out_of_range& e)
    {
      return std::string{e.what()};
    }
    return std::string{"no std::out_of_range"};
  };
  EXPECT_EQ(outOfRange(
              [&] {
                // Index 3 is one past the end of three rooms.
                loadDirect("!<element> 3", serialization::VectorElement{rooms, element});
              }),
    "invalid vector subscript");
  EXPECT_EQ(outOfRange(
              [&] {
                // In an empty vector even index 0 is out of range.
                loadDirect("!<element> 0", serialization::VectorElement{empty, element});
              }),
    "invalid vector subscript");
  // Under saveValue's member the same subscript failure reaches the caller as a
  // serialization::Exception with the message unchanged.
  EXPECT_EQ(messageOf([&] { saveValue(serialization::VectorElement{empty, element}); }), "invalid vector subscript");
  EXPECT_EQ(messageOf(
              [&] {
                // An untagged 3 is refused by its missing tag before any index is read.
                loadValue("3", serialization::VectorElement{rooms, element});
              }),
    "Expected tag \"!<element>\", but got no tag");

  // The capture lets the following check confirm that a null for a not-null element is reported
  // without a gsl-lite contract failure in the log.
  testsupport::LogCapture log;
  EXPECT_EQ(messageOf(
              [&] {
                loadValue("!!null ~", serialization::DeserializingNotNullVectorElement{rooms, room});
              }),
    "expected an element, but got the null value");
  EXPECT_FALSE(log.contains("gsl-lite"));
  // The refused load leaves room where it was.
  EXPECT_EQ(room.get(), &rooms[0]);
  // a pointer into another vector would load as a wrong element
  const Room outside;
  const Room* stray = &outside;
  EXPECT_EQ(messageOf(
              [&] {
                saveValue(serialization::VectorElement{rooms, stray});
              }),
    "gsl-lite: Precondition failure");
}

TEST(ElementReferences, RenderMeshesAreSavedAsMeshIndices)
{
  World world;
  for(int i = 0; i < 3; ++i)
    world.geometry.meshes.push_back({std::make_shared<MeshData>()});

  // The second mesh is written as index 1 of the geometry reached through &world.
  const std::shared_ptr<MeshData> second = world.geometry.meshes[1].meshData.get();
  EXPECT_EQ(valueText(second, &world), " !<mesh> 1");
  EXPECT_EQ(valueText(std::shared_ptr<MeshData>{}, &world), " !!null ~");

  std::shared_ptr<MeshData> loaded;
  loadValue("!<mesh> 2", loaded, &world);
  EXPECT_EQ(loaded, world.geometry.meshes[2].meshData.get());
  loadValue("!!null ~", loaded, &world);
  EXPECT_EQ(loaded, nullptr);

  testsupport::LogCapture log;
  // A mesh the geometry does not hold fails a gsl-lite assertion, and the log lists the false
  // expression.
  EXPECT_EQ(messageOf([&] { saveValue(std::make_shared<MeshData>(), &world); }), "gsl-lite: Assertion failure");
  EXPECT_TRUE(log.contains("  - expression false"));
  EXPECT_EQ(messageOf([&] { loadValue("!<mesh> 3", loaded, &world); }), "invalid vector subscript");
  // A mesh slot takes only !<mesh>; an !<element> tag is refused by name.
  EXPECT_EQ(
    messageOf([&] { loadValue("!<element> 0", loaded, &world); }), "Expected tag \"!<mesh>\", but got \"!<element>\"");
}
