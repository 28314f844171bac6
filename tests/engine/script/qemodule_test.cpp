/*
 * Tests of the embedded Python module qe. Each test runs Python snippets through the scripttest
 * helpers, and either lets the snippets' own asserts check the results or checks that they fail
 * with an expected error prefix. Some tests also read objects that a snippet made back into C++
 * and check their fields. The suite starts the script host once before its first test and stops it
 * after its last. ObjectWorld supplies real game objects for customize calls, and
 * expectMembersMatchTable compares the Python enumerations with the C++ EnumUtil tables.
 */
#include "engine/ai/creatureinfo.h"
#include "engine/items_qx1.h"
#include "engine/objects/doppelganger.h"
#include "engine/script/gameflow.h"
#include "engine/script/objectinfo.h"
#include "engine/script/scriptengine.h"
#include "engine/script/trackinfo.h"
#include "engine/soundeffects_qx1.h"
#include "engine/tracks_qx1.h"
#include "scriptfixture.h"
#include "support/testworld/objectworld.h"

#include <gtest/gtest.h>
#include <pybind11/eval.h>
#include <pybind11/stl.h>

namespace py = pybind11;
using scripttest::runSnippet;
using scripttest::snippetError;

namespace
{
// Starts scripttest::ScriptTest once before the first QeModule test and stops it once after the
// last, so the snippets of every test here run between a single start and stop.
class QeModule : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    scripttest::ScriptTest::start();
  }
  static void TearDownTestSuite()
  {
    scripttest::ScriptTest::stop();
  }
};

// Game objects in a room of one sector, without scene nodes.
struct ObjectWorld
{
  // The sector counts and the sector vector are kept in step: 1 × 1 sectors and exactly one entry.
  static loader::file::Room oneSector()
  {
    loader::file::Room room;
    room.sectorCountX = room.sectorCountZ = 1;
    room.sectors.resize(1);
    return room;
  }

  // Each call makes a new object at the default position.
  std::shared_ptr<engine::objects::Object> makeObject()
  {
    return world.makeObjectAt({});
  }

  // Built from the single room of oneSector.
  testsupport::testworld::ObjectTestWorld world{{oneSector()}, false};
};

// One snippet together with the outcome runCases expects from it.
struct SnippetCase
{
  const char* code;
  // Start of "ErrorType: message" of the expected Python error; nullptr when the snippet must succeed (its own
  // asserts check the results).
  const char* error = nullptr;
};

void runCases(std::initializer_list<SnippetCase> cases)
{
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.code);
    // snippetError yields the Python error text, or nothing when the snippet ran through.
    const auto error = snippetError(c.code);
    // In the success case, the streamed *error is only evaluated when EXPECT_FALSE fails, that is
    // when an error is present, so the dereference never touches an empty optional. In the failure
    // case, rfind(..., 0) == 0 checks for a prefix: "TypeError" matches "TypeError: ..." but not
    // "ValueError: ... TypeError".
    if(c.error == nullptr)
      EXPECT_FALSE(error.has_value()) << *error;
    else if(!error.has_value())
      ADD_FAILURE() << "no error, expected " << c.error;
    else
      EXPECT_EQ(error->rfind(c.error, 0), 0u) << *error;
  }
}

// Runs the snippet and takes the variable name (default x) from the scope it returns; the cast
// throws if that value is not a T.
template <typename T> std::shared_ptr<T> scriptObject(const std::string& code, const char* name = "x")
{
  return runSnippet(code)[name].cast<std::shared_ptr<T>>();
}

// The ASSERTs here end only this helper, not the calling test, so the later enumerations are still
// checked after one fails.
template <typename E> void expectMembersMatchTable(const char* scriptName)
{
  SCOPED_TRACE(scriptName);
  const auto members = py::module_::import("qe.engine").attr(scriptName).attr("__members__").cast<py::dict>();
  const auto& table = engine::EnumUtil<E>::all();
  // Equal counts plus every table name present with its value means Python has no extra members.
  ASSERT_EQ(members.size(), table.size());
  for(const auto& [value, name] : table)
  {
    ASSERT_TRUE(members.contains(name)) << name;
    // Both sides are compared as int32_t, so a table value and its Python member must agree in
    // that type.
    EXPECT_EQ(members[py::str(name)].attr("value").cast<int32_t>(), static_cast<int32_t>(value)) << name;
  }
}
} // namespace

// Submodules carry their own docstrings, while qe and qe.engine.ai have none; an unknown attribute
// raises AttributeError.
TEST_F(QeModule, ModuleTree)
{
  runCases({
    {"import qe.engine.objects as o\nassert o.__doc__ == 'queltengine objects module'"},
    {"import qe.loader.file.level as l\nassert l.__doc__ == 'level loader module'"},
    {"import qe\nassert qe.__doc__ is None\n"
     "assert qe.core.__doc__ == 'queltengine core module'\n"
     "assert qe.loader.__doc__ == 'queltengine loader module'\n"
     "assert qe.loader.file.__doc__ == 'file module'\n"
     "assert qe.engine.__doc__ == 'queltengine engine module'\n"
     "assert qe.engine.ai.__doc__ is None"},
    {"from qe.core import SectorSize, QuarterSectorSize\n"
     "assert type(SectorSize) is int and SectorSize == 1024\n"
     "assert type(QuarterSectorSize) is int and QuarterSectorSize == 256"},
    {"import qe.engine\nqe.engine.Nothing", "AttributeError"},
  });
}

// Length takes only one positional int within int32 (2**31 is rejected) and its value is
// read-only. Vec takes Length fields, not plain ints, and its fields can be reassigned.
TEST_F(QeModule, CoreValueTypes)
{
  runCases({
    {"from qe.core import Length\nassert Length(5).value == 5 and Length(-1024).value == -1024"},
    {"from qe.core import Length\nLength(5.0)", "TypeError"},
    {"from qe.core import Length\nLength(value=5)", "TypeError"},
    {"from qe.core import Length\nLength(2**31)", "TypeError"},
    {"from qe.core import Length\nl = Length(5)\nl.value = 6", "AttributeError"},
    {"from qe.core import Vec\nassert Vec().x.value == 0 and Vec().z.value == 0"},
    {"from qe.core import Vec\nVec(1, 2, 3)", "TypeError"},
    {"from qe.core import Vec, Length as L\nv = Vec(L(1), L(2), z=L(3))\n"
     "assert (v.x.value, v.y.value, v.z.value) == (1, 2, 3)\n"
     "v.y = L(-7)\nassert v.y.value == -7"},
    {"from qe.core import Vec\nv = Vec()\nv.x = 5", "TypeError"},
  });
}

TEST_F(QeModule, Enumerations)
{
  runCases({
    {"from qe.engine import WeaponType as W\nassert W.None_.value == 0 and W.None_.name == 'None_'\n"
     "assert W(4) == W.Shotgun and W(4).name == 'Shotgun' and W(value=2) == W.Magnums"},
    {"from qe.engine import ActivationState as A\na = A(1)\nassert a.name == '?\?\?' and a.value == 1\n"
     "assert list(A.__members__) == ['INACTIVE', 'DEACTIVATED', 'INVISIBLE']"},
    {"from qe.engine.ai import Mood\nassert Mood.BORED != 0 and int(Mood.BORED) == 0 and Mood(255).value == 255\n"
     "assert [m.value for m in Mood.__members__.values()] == [0, 1, 2, 3]"},
    {"from qe.engine.ai import Mood\nMood(256)", "TypeError"},
    {"from qe.engine.ai import Mood\nMood(-1)", "TypeError"},
    {"from qe.engine import QX1ItemId\nQX1ItemId(2**31)", "TypeError"},
    {"from qe.engine import QX1ItemId as I\nassert I(67).name == '?\?\?' and I(-5).value == -5"},
    {"from qe.engine import WeaponType as W\nfrom qe.engine.ai import Mood\n"
     "assert W.None_ != Mood.BORED and not (W.None_ == Mood.BORED)"},
    {"from qe.engine import WeaponType as W\nW.Pistols < W.Uzis", "TypeError"},
    {"from qe.engine import WeaponType as W\nW.Pistols + 1", "TypeError"},
    {"import qe.engine\nassert not hasattr(qe.engine, 'Pistols') and not hasattr(qe.engine, 'Vesk')"},
    {"from qe.loader.file.level import Game\n"
     "assert list(Game.__members__) == ['Unknown', 'QX1', 'QX1Demo', 'QX1Sequelon', 'QX2', 'QX2Demo', 'QX2Gold',"
     " 'QX3', 'QX3Gold', 'QX4', 'QX4Demo', 'QX5']\n"
     "assert Game.Unknown.value == 11 and Game.QX5.value == 10"},
    {"from qe.engine import QX1TrackId as T\nimport pickle\n"
     "assert str(T.MainTheme) == 'QX1TrackId.MainTheme' and repr(T.MainTheme) == '<QX1TrackId.MainTheme: 2>'\n"
     "assert pickle.loads(pickle.dumps(T.MainTheme)) == T.MainTheme and {T.MainTheme: 1}[T(2)] == 1"},
  });

  // Checks the three id enumerations in full against their C++ tables, beyond the spot checks
  // above.
  expectMembersMatchTable<engine::QX1ItemId>("QX1ItemId");
  expectMembersMatchTable<engine::QX1SoundEffect>("QX1SoundEffect");
  expectMembersMatchTable<engine::QX1TrackId>("QX1TrackId");
}

// slot is unsigned and as wide as size_t, so -1 is rejected while 2**64 - 1 is accepted as its
// maximum. fade_duration_seconds is signed and may be negative. paths must be a non-empty sequence
// of strings, and a bare string is rejected.
TEST_F(QeModule, TrackInfoConstruction)
{
  runCases({
    {"from qe.engine import TrackInfo\nTrackInfo([], 0, False)", "ValueError: paths is empty"},
    {"from qe.engine import TrackInfo\nTrackInfo(['a'], -1, False)", "TypeError"},
    {"from qe.engine import TrackInfo\nTrackInfo(['a', 5], 1, False)", "TypeError"},
    {"from qe.engine import TrackInfo\nTrackInfo('abc', 1, False)", "TypeError"},
    {"from qe.engine import TrackInfo\nTrackInfo(['a'], 1, False, 2**31)", "TypeError"},
    {"from qe.engine import TrackInfo\nTrackInfo(['a'], 1, False).paths", "AttributeError"},
  });

  const auto track =
    scriptObject<engine::script::TrackInfo>("from qe.engine import TrackInfo\nx = TrackInfo(['a.ogg'], 0, False)");
  EXPECT_EQ(track->paths, std::vector<std::filesystem::path>{"a.ogg"});
  EXPECT_EQ(track->slot, 0u);
  EXPECT_FALSE(track->looping);
  EXPECT_EQ(track->fadeDurationSeconds, 0);

  const auto full = scriptObject<engine::script::TrackInfo>(
    "from qe.engine import TrackInfo\n"
    "x = TrackInfo(paths=('b.ogg', 'C.OGG'), slot=2**64 - 1, looping=True, fade_duration_seconds=-3)");
  EXPECT_EQ(full->paths, (std::vector<std::filesystem::path>{"b.ogg", "C.OGG"}));
  EXPECT_EQ(full->slot, std::numeric_limits<size_t>::max());
  EXPECT_TRUE(full->looping);
  EXPECT_EQ(full->fadeDurationSeconds, -3);
}

TEST_F(QeModule, ObjectInfoAttributesAndVariants)
{
  runCases({
    {"from qe.engine import ObjectInfo\no = ObjectInfo()\n"
     "assert (o.ai_agent, o.radius, o.hit_points, o.pivot_length, o.target_update_chance) == (False, 10, -16384, 0, "
     "0)\n"
     "assert (o.step_limit, o.drop_limit, o.fly_limit) == (256, -256, 0)\n"
     "assert (o.cannot_visit_blocked, o.cannot_visit_blockable) == (True, False)\n"
     "assert not hasattr(o, 'customize')\n"
     "o.radius = -1\nassert o.radius == -1"},
    {"from qe.engine import ObjectInfo\nObjectInfo().radius = 2**31", "TypeError"},
    {"from qe.engine import ObjectInfo\nObjectInfo().ai_agent = 'yes'", "TypeError"},
    {"from qe.engine import ObjectInfo\nObjectInfo(1)", "TypeError"},
    {"from qe.engine import ObjectInfo\nclass Sub(ObjectInfo):\n  pass\nassert Sub().radius == 10"},
  });

  // A plain ObjectInfo made in Python is exactly the C++ class.
  const auto plain = scriptObject<engine::script::ObjectInfo>("from qe.engine import ObjectInfo\nx = ObjectInfo()");
  EXPECT_EQ(typeid(*plain), typeid(engine::script::ObjectInfo));

  const auto scope = runSnippet(R"(
from qe.engine import ObjectInfo
seen = []
class Custom(ObjectInfo):
    def customize(self, obj):
        seen.append(type(obj).__name__)
        if type(obj).__name__ == 'Doppelganger':
            from qe.core import Length
            obj.set_center(Length(2048), Length(1024))
        return 42
class Failing(ObjectInfo):
    def customize(self, obj):
        raise RuntimeError('customize failed')
custom = Custom()
failing = Failing()
)");
  const auto custom = scope["custom"].cast<std::shared_ptr<engine::script::ObjectInfo>>();
  // An object of a Python subclass is not of the plain C++ class; this is the path by which C++
  // calls of customize reach the Python override.
  EXPECT_NE(typeid(*custom), typeid(engine::script::ObjectInfo));
  EXPECT_EQ(custom->hitPoints, -16384);

  ObjectWorld world;
  // (a doppelganger is a model object, which needs a GL context: its set_center is not run here)
  custom->customize(world.makeObject());
  EXPECT_EQ(scope["seen"].cast<std::vector<std::string>>(), (std::vector<std::string>{"Object"}));

  const auto failing = scope["failing"].cast<std::shared_ptr<engine::script::ObjectInfo>>();
  try
  {
    failing->customize(world.makeObject());
    FAIL() << "no exception";
  }
  catch(py::error_already_set& e)
  {
    EXPECT_TRUE(e.matches(PyExc_RuntimeError));
  }

  // Without a customize of its own, a subclass does nothing.
  const auto quiet = scriptObject<engine::script::ObjectInfo>(
    "from qe.engine import ObjectInfo\nclass Quiet(ObjectInfo):\n  pass\nx = Quiet()");
  EXPECT_NO_THROW(quiet->customize(world.makeObject()));
}

TEST_F(QeModule, ClassesWithoutConstructorsAndFinalClasses)
{
  runCases({
    {"import qe.engine\nqe.engine.LevelSequenceItem()",
      "TypeError: qe.engine.LevelSequenceItem: No constructor defined!"},
    {"import qe.engine.ai\nqe.engine.ai.CreatureInfo()",
      "TypeError: qe.engine.ai.CreatureInfo: No constructor defined!"},
    {"import qe.engine.objects as o\no.Object()", "TypeError: qe.engine.objects.Object: No constructor defined!"},
    {"import qe.engine.objects as o\no.Doppelganger()",
      "TypeError: qe.engine.objects.Doppelganger: No constructor defined!"},
    {"import qe.engine as e\nclass X(e.LevelSequenceItem):\n  pass", "TypeError"},
    {"import qe.engine as e\nclass X(e.Gameflow):\n  pass", "TypeError"},
    {"import qe.engine.objects as o\nclass X(o.Object):\n  pass\nclass Y(o.Doppelganger):\n  pass"},
    {"import qe.engine.objects as o\nassert issubclass(o.Doppelganger, o.Object)"},
  });
}

// Angles are stored so that 360 degrees spans 2**32: 90 gives 1 << 30, and -45 gives -(1 << 29).
// One degree gives 2**32 / 360 ≈ 11930464.7, stored rounded as 11930465. The default 0xB60000 is
// 182 << 16, just under that.
TEST_F(QeModule, CreatureInfoPropertiesUseDegrees)
{
  engine::ai::CreatureInfo info;
  EXPECT_EQ(info.maxTurnSpeed.get(), 0xB60000) << "a new record turns 1 degree per frame";
  py::dict scope;
  // The reference policy leaves ownership with C++; info lives on this stack frame and outlives
  // the exec.
  scope["info"] = py::cast(&info, py::return_value_policy::reference);
  py::exec(R"(
from qe.engine.ai import Mood
from qe.core import Vec, Length
info.head_rotation = 90
info.neck_rotation = -45.0
info.max_turn_speed = 1
info.mood = Mood.STALK
info.target = Vec(Length(1), Length(2), Length(3))
assert info.head_rotation == 90.0
)",
    scope);
  EXPECT_EQ(info.headRotation.get(), 1 << 30);
  EXPECT_EQ(info.neckRotation.get(), -(1 << 29));
  EXPECT_EQ(info.maxTurnSpeed.get(), 11930465);
  EXPECT_EQ(info.mood, engine::ai::Mood::Stalk);
  EXPECT_EQ(info.target.y.get(), 2);
}

TEST_F(QeModule, GameflowConstruction)
{
  // In the positional calls the ninth argument is asset_root. Dictionary keys must be enumeration
  // members, None values are rejected with a named ValueError, and cheats must be a dict, not a
  // list.
  runCases({
    // Every argument is required.
    {"import qe.engine as e\ne.Gameflow(object_infos={}, tracks={}, level_sequence=[], title_menu=None,"
     " title_menu_backdrop='', vesk_home=[], early_boot=[], cheats={})",
      "TypeError"},
    // Keys must be members of the id enumerations, not plain integers.
    {"import qe.engine as e\ne.Gameflow({1: e.ObjectInfo()}, {}, [], None, '', [], [], {}, '')", "TypeError"},
    {"import qe.engine as e\ne.Gameflow({e.QX1ItemId.Vesk: None}, {}, [], None, '', [], [], {}, '')",
      "ValueError: object_infos contains None"},
    {"import qe.engine as e\ne.Gameflow({}, {e.QX1TrackId.MainTheme: None}, [], None, '', [], [], {}, '')",
      "ValueError: tracks contains None"},
    {"import qe.engine as e\ne.Gameflow({}, {}, [], None, '', [], [], [], '')", "TypeError"},
  });

  const auto scope = runSnippet(R"(
import qe.engine as e
vesk = e.ObjectInfo()
main_theme = e.TrackInfo(['main.ogg'], 0, True)
cheats = {}
x = e.Gameflow(object_infos={e.QX1ItemId.Vesk: vesk}, tracks={e.QX1TrackId.MainTheme: main_theme},
               level_sequence=[], title_menu=None, title_menu_backdrop='title.png', vesk_home=[], early_boot=[],
               cheats=cheats, asset_root='zorvanek')
vesk.hit_points = 1000
cheats['godMode'] = True
)");
  const auto& gameflow = scope["x"].cast<const engine::script::Gameflow&>();
  EXPECT_EQ(gameflow.getAssetRoot(), "zorvanek");
  EXPECT_EQ(gameflow.getTitleMenuBackdrop(), "title.png");
  ASSERT_EQ(gameflow.getObjectInfos().size(), 1u);
  // The game flow shares the script's objects and its very cheat dictionary.
  EXPECT_EQ(gameflow.getObjectInfos().at(engine::QX1ItemId::Vesk)->hitPoints, 1000);
  EXPECT_EQ(gameflow.getTracks().at(engine::QX1TrackId::MainTheme)->paths.front(), "main.ogg");
  // godMode was added to the dictionary after construction; the all-ammo cheat was never set.
  EXPECT_TRUE(gameflow.isGodMode());
  EXPECT_FALSE(gameflow.hasAllAmmoCheat());
}
