/*
 * Checks ObjectReference, which saves a shared pointer to a world object as a map holding its id
 * in the object manager and loads it back by looking that id up. The fixture holds a door under id
 * 2 and a creature under id 5. Camera writes the reference before an int, so the tests can show
 * that the lookup runs only after the rest of the record has been read. The last test shows the
 * lazy queue behind that order: deferred work runs after the record, in the order it was queued,
 * with work queued later going to the end.
 */
#include "documents.h"
#include "serialization/objectreference.h"
#include "serialization/scalars.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace serializationtest;
using serialization::Deserializer;
using serialization::ObjectReference;
using serialization::Serializer;

namespace
{
// Stand-ins for the world, its object manager and two object classes.
struct Object
{
  virtual ~Object() = default;
};
struct Creature : Object
{
};
struct Door : Object
{
};

struct ObjectManager
{
  // Ids map to objects; a load with an id missing here fails with std::out_of_range, as
  // LoadFailures expects.
  std::map<std::uint16_t, gsl_lite::not_null<std::shared_ptr<Object>>> objects;
  [[nodiscard]] const auto& getObjects() const
  {
    return objects;
  }
};

struct World
{
  ObjectManager objectManager;
  [[nodiscard]] const ObjectManager& getObjectManager() const
  {
    return objectManager;
  }
};

struct Camera
{
  // The reference is typed Creature, so an id that names a Door loads as null.
  std::shared_ptr<Creature> lookAt;
  int after = 0;

  void serialize(const Serializer<World>& ser) const
  {
    ser("lookAt", ObjectReference{lookAt}, "after", after);
  }
  void deserialize(const Deserializer<World>& ser)
  {
    ser("lookAt", ObjectReference{lookAt}, "after", after);
  }
};

struct Fixture
{
  World world;
  std::shared_ptr<Creature> creature = std::make_shared<Creature>();
  std::shared_ptr<Door> door = std::make_shared<Door>();

  Fixture()
  {
    world.objectManager.objects.emplace(2, door);
    world.objectManager.objects.emplace(5, creature);
  }
};
} // namespace

TEST(ObjectReference, SavesTheIdAndResolvesItAfterTheRecord)
{
  Fixture f;
  const struct
  {
    std::shared_ptr<Creature> target;
    const char* yaml;
  } cases[] = {
    {nullptr, "doc:\n  lookAt: !!null ~\n  after: 1\n"},
    {f.creature, "doc:\n  lookAt:\n    id: 5\n  after: 1\n"},
    // not held by id: saved as null
    {std::make_shared<Creature>(), "doc:\n  lookAt: !!null ~\n  after: 1\n"},
  };
  for(const auto& c : cases)
  {
    const auto text = saveText(Camera{c.target, 1}, &f.world);
    EXPECT_EQ(text, c.yaml);

    // Starting from a fresh non-null creature proves that the null cases really overwrite lookAt.
    Camera loaded{std::make_shared<Creature>(), 0};
    loadText(text, loaded, &f.world);
    // The third case's creature is not in the object manager, so it was saved as null and so loads
    // as null.
    EXPECT_EQ(loaded.lookAt, c.target == f.creature ? f.creature : nullptr);
    EXPECT_EQ(loaded.after, 1);
  }
}

TEST(ObjectReference, LoadFailures)
{
  Fixture f;
  // another class than the reference's: null
  Camera camera{f.creature, 0};
  // Id 2 is the door; a Door is not a Creature, so the reference loads as null instead of failing.
  loadText("doc: {lookAt: {id: 2}, after: 3}", camera, &f.world);
  EXPECT_EQ(camera.lookAt, nullptr);

  // an id without an object fails after the rest of the record has been read
  camera = Camera{f.creature, 0};
  try
  {
    // Id 9 has no object; the lookup's std::out_of_range comes out unconverted, yet after has
    // already been set to 3.
    loadText("doc: {lookAt: {id: 9}, after: 3}", camera, &f.world);
    FAIL() << "no exception";
  }
  catch(const std::out_of_range& e)
  {
    EXPECT_STREQ(e.what(), "invalid map<K, T> key");
  }
  EXPECT_EQ(camera.after, 3);

  // a reference without its id
  try
  {
    loadText("doc: {lookAt: {ident: 5}, after: 3}", camera, &f.world);
    FAIL() << "no exception";
  }
  catch(const serialization::Exception& e)
  {
    EXPECT_STREQ(e.what(), "Node id not defined");
  }
}

TEST(LazyQueue, RunsAfterTheRecordInTheOrderQueued)
{
  struct Record
  {
    std::vector<std::string>& trace;

    void deserialize(const Deserializer<NoContext>& ser) const
    {
      auto& t = trace;
      // Queued on the record node while the record is still being read; it runs only once the
      // record is done.
      ser.lazy(
        [&t](const Deserializer<NoContext>& lazySer)
        {
          t.push_back("first");
          // queued by deferred work: runs after everything queued before it
          lazySer["child"].lazy([&t](const Deserializer<NoContext>&) { t.push_back("queued by first"); });
        });
      // Queued on the child node second, and reads the child's value 4 when its turn comes.
      ser["child"].lazy(
        [&t](const Deserializer<NoContext>& childSer)
        {
          int value = 0;
          serialization::deserialize(value, childSer);
          t.push_back("second reads " + std::to_string(value));
        });
      // Runs right away, so "record" comes first in the trace.
      trace.push_back("record");
    }
  };
  std::vector<std::string> trace;
  loadText("doc: {child: 4}", Record{trace});
  // "queued by first" comes last because it was queued while the queue was running, behind the
  // second entry.
  const std::vector<std::string> expected{"record", "first", "second reads 4", "queued by first"};
  EXPECT_EQ(trace, expected);
}
