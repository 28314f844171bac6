/*
 * Defines the script module qe that game-flow scripts import: engine enums, tuning records and
 * item classes, arranged as qe.core, qe.loader.file.level and qe.engine with engine.ai and
 * engine.objects. registerQeModule puts the module in the interpreter's built-in table before the
 * interpreter starts, and importing qe then calls createQeModule, which runs defineQeModule. The
 * define functions run in a fixed order, because pybind11 converts default arguments to script
 * values when a function is defined and needs a base class registered before any class derived
 * from it.
 */
#include "qemodule.h"

#include "angles.h"
#include "audioitems.h"
#include "cheats.h"
#include "core/quoted.h"
#include "core/units.h"
#include "core/vec.h"
#include "cutscene.h"
#include "engine/ai/creatureinfo.h"
#include "engine/ai/mood.h"
#include "engine/items_qx1.h"
#include "engine/objects/doppelganger.h"
#include "engine/objects/object.h"
#include "engine/objects/triggerstate.h"
#include "engine/soundeffects_qx1.h"
#include "engine/tracks_qx1.h"
#include "engine/weapontype.h"
#include "gameflow.h"
#include "level.h"
#include "levelsequenceitem.h"
#include "loader/file/level/game.h"
#include "modifyinventory.h"
#include "objectinfo.h"
#include "pyobjectinfo.h"
#include "pyobjecttypes.h"
#include "splashscreen.h"
#include "trackinfo.h"
#include "video.h"

#include <array>
#include <boost/throw_exception.hpp>
#include <cstring>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <optional>
#include <pybind11/embed.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace py = pybind11;

namespace engine::script
{
namespace
{
using LengthVec = core::GenericVec<core::Length>;

// An enumeration whose members are the engine's generated name table, so
// the script side follows every change of the table.
template <typename E> void defineNamedEnum(py::module_& m, const char* name)
{
  // EnumUtil<E>::all() yields pairs of value and name, and each pair becomes a member named as in
  // the table.
  py::enum_<E> scriptEnum{m, name};
  for(const auto& [value, valueName] : EnumUtil<E>::all())
    scriptEnum.value(valueName.c_str(), value);
}

// Script angles are degrees; the engine's are 2^32 to the turn.
[[nodiscard]] float toDegrees(const core::Angle& angle)
{
  // The division by 2^32 is done in double, so 1073741824 (a quarter turn) gives 90.0 before the
  // narrowing to float.
  return static_cast<float>(angle.get<double>() * 360.0 / 4294967296.0);
}

void defineCore(py::module_& m)
{
  // Scripts build a length from the raw engine number and read that number back through value.
  py::class_<core::Length>(m, "Length")
    .def(py::init<core::Length::type>())
    .def_property_readonly("value", [](const core::Length& length) { return length.get(); });

  // x, y and z hold Length objects, not numbers, and are writable.
  py::class_<LengthVec>(m, "Vec")
    .def(py::init<>())
    .def(py::init<core::Length, core::Length, core::Length>(), py::arg("x"), py::arg("y"), py::arg("z"))
    .def_readwrite("x", &LengthVec::x)
    .def_readwrite("y", &LengthVec::y)
    .def_readwrite("z", &LengthVec::z);

  // Both sizes are exported as plain numbers, not as Length objects.
  m.attr("QuarterSectorSize") = core::QuarterSectorSize.get();
  m.attr("SectorSize") = core::SectorSize.get();

  // a script names a file to the player as the engine does
  m.def(
    "quoted", [](const py::bytes& path) { return core::quoted(std::filesystem::path{std::string{path}}); },
    py::arg("path"),
    "The path (bytes, as os.fsencode gives it) as the engine's messages name a file: quoted, "
    "with every character that does not print escaped.");
}

void defineLevelLoader(py::module_& m)
{
  // Docstring of qe.loader.file.level, which was created without one.
  m.attr("__doc__") = "level loader module";

  using loader::file::level::Game;
  // Unknown is the default game of the item constructors in defineItems.
  py::enum_<Game>{m, "Game"}
    .value("Unknown", Game::Unknown)
    .value("QX1", Game::QX1)
    .value("QX1Demo", Game::QX1Demo)
    .value("QX1Sequelon", Game::QX1Sequelon)
    .value("QX2", Game::QX2)
    .value("QX2Demo", Game::QX2Demo)
    .value("QX2Gold", Game::QX2Gold)
    .value("QX3", Game::QX3)
    .value("QX3Gold", Game::QX3Gold)
    .value("QX4", Game::QX4)
    .value("QX4Demo", Game::QX4Demo)
    .value("QX5", Game::QX5);
}

void defineAi(py::module_& m)
{
  using ai::Mood;
  // The script names are upper case, unlike the engine's names.
  py::enum_<Mood>{m, "Mood"}
    .value("BORED", Mood::Bored)
    .value("ATTACK", Mood::Attack)
    .value("ESCAPE", Mood::Escape)
    .value("STALK", Mood::Stalk);

  // The angles are degrees for scripts, the turn speed degrees per frame.
  py::class_<ai::CreatureInfo>(m, "CreatureInfo")
    .def_property(
      "head_rotation", [](const ai::CreatureInfo& info) { return toDegrees(info.headRotation); },
      [](ai::CreatureInfo& info, float degrees) { info.headRotation = angleFromDegrees(degrees); })
    .def_property(
      "neck_rotation", [](const ai::CreatureInfo& info) { return toDegrees(info.neckRotation); },
      [](ai::CreatureInfo& info, float degrees) { info.neckRotation = angleFromDegrees(degrees); })
    .def_property(
      "max_turn_speed", [](const ai::CreatureInfo& info) { return toDegrees(core::Angle{info.maxTurnSpeed.get()}); },
      [](ai::CreatureInfo& info, float degrees)
      { info.maxTurnSpeed = core::RotationSpeed{angleFromDegrees(degrees).get()}; })
    .def_readwrite("mood", &ai::CreatureInfo::mood)
    .def_readwrite("target", &ai::CreatureInfo::target);
}

void defineObjectInfo(py::module_& m)
{
  // Held by shared_ptr; each field is read and written in place under a snake_case script name,
  // with no range check here.
  py::class_<ObjectInfo, PyObjectInfo, std::shared_ptr<ObjectInfo>>(m, "ObjectInfo")
    .def(py::init<>())
    .def_readwrite("ai_agent", &ObjectInfo::aiAgent)
    .def_readwrite("radius", &ObjectInfo::radius)
    .def_readwrite("hit_points", &ObjectInfo::hitPoints)
    .def_readwrite("pivot_length", &ObjectInfo::pivotLength)
    .def_readwrite("target_update_chance", &ObjectInfo::targetUpdateChance)
    .def_readwrite("step_limit", &ObjectInfo::stepLimit)
    .def_readwrite("drop_limit", &ObjectInfo::dropLimit)
    .def_readwrite("fly_limit", &ObjectInfo::flyLimit)
    .def_readwrite("cannot_visit_blocked", &ObjectInfo::cannotVisitBlocked)
    .def_readwrite("cannot_visit_blockable", &ObjectInfo::cannotVisitBlockable);
}

// Base defaults to the interface, so a script item converts to std::shared_ptr<LevelSequenceItem>
// for arguments such as the Gameflow constructor's title_menu.
template <typename T, typename Base = LevelSequenceItem> using ItemClass = py::class_<T, Base, std::shared_ptr<T>>;

void defineItems(py::module_& m)
{
  using loader::file::level::Game;

  // Final, so scripts cannot subclass it, and without a constructor, so scripts cannot build it;
  // the item classes below name it as their base, so it has to be registered first.
  py::class_<LevelSequenceItem, std::shared_ptr<LevelSequenceItem>>(m, "LevelSequenceItem", py::is_final());

  ItemClass<Video>(m, "Video", py::is_final())
    .def(py::init<const std::vector<std::string>&, bool>(), py::arg("paths"), py::arg("optional") = false);

  // There are two constructors, and pybind11 tries them in order, so a call with camera_pos_x and
  // camera_pos_z fails the first and reaches the second; both take camera_rot in degrees.
  ItemClass<Cutscene>(m, "Cutscene", py::is_final())
    .def(py::init(
           [](std::string name, QX1TrackId track, bool flipRooms, bool weaponSwap, float cameraRot, Game game)
           {
             // No camera position: both optionals are empty.
             return std::make_shared<Cutscene>(std::move(name), track, flipRooms, weaponSwap,
               angleFromDegrees(cameraRot), std::nullopt, std::nullopt, game);
           }),
      py::arg("name"), py::arg("track"), py::arg("flip_rooms") = false, py::arg("weapon_swap") = false,
      py::arg("camera_rot"), py::arg("game") = Game::Unknown)
    .def(py::init(
           [](std::string name, QX1TrackId track, bool flipRooms, bool weaponSwap, float cameraRot,
             core::Length::type cameraPosX, core::Length::type cameraPosZ, Game game)
           {
             return std::make_shared<Cutscene>(std::move(name), track, flipRooms, weaponSwap,
               angleFromDegrees(cameraRot), core::Length{cameraPosX}, core::Length{cameraPosZ}, game);
           }),
      py::arg("name"), py::arg("track"), py::arg("flip_rooms") = false, py::arg("weapon_swap") = false,
      py::arg("camera_rot"), py::arg("camera_pos_x"), py::arg("camera_pos_z"), py::arg("game") = Game::Unknown);

  // The default colour is built from DefaultWaterColor, so the script default follows the engine
  // constant; it becomes a tuple when the constructor is defined.
  const std::array defaultWaterColor{
    Level::DefaultWaterColor.r, Level::DefaultWaterColor.g, Level::DefaultWaterColor.b};
  // Every keyword except name and titles has a default, and default_weapon needs WeaponType, which
  // defineEngine registers earlier.
  ItemClass<Level>(m, "Level", py::is_final())
    .def(py::init(
           // the name a path, so that a file name of bytes that are no UTF-8 (as Python keeps them) comes as its bytes
           [](const std::filesystem::path& name, bool useAlternativeVesk, Level::Titles titles,
             Level::ItemTitles itemTitles, std::optional<QX1TrackId> ambient, bool allowSave, WeaponType defaultWeapon,
             const std::array<float, 3>& waterColor, float waterDensity,
             std::optional<std::string> alternativeSplashscreen, Game game)
           {
             // water_color arrives as exactly three floats (red, green, blue), and a sequence of
             // any other length fails conversion.
             return std::make_shared<Level>(name.native(), useAlternativeVesk, std::move(titles),
               std::move(itemTitles), ambient, allowSave, defaultWeapon,
               glm::vec3{waterColor[0], waterColor[1], waterColor[2]}, waterDensity, std::move(alternativeSplashscreen),
               game);
           }),
      py::arg("name"), py::arg("use_alternative_vesk") = false, py::arg("titles"), py::arg("item_titles") = py::dict{},
      py::arg("ambient") = std::nullopt, py::arg("allow_save") = true, py::arg("default_weapon") = WeaponType::Pistols,
      py::arg("water_color") = py::tuple{py::cast(defaultWaterColor)},
      py::arg("water_density") = Level::DefaultWaterDensity, py::arg("alternative_splashscreen") = std::nullopt,
      py::arg("game") = Game::Unknown);

  // Both lists default to empty, so a call without arguments yields an item that changes nothing.
  ItemClass<ModifyInventory>(m, "ModifyInventory", py::is_final())
    .def(py::init<std::unordered_map<QX1ItemId, size_t>, std::unordered_set<QX1ItemId>>(),
      py::arg("add_inventory") = py::dict{}, py::arg("drop_inventory") = py::set{});

  // This constructor takes no save, weapon or water settings, and its remaining keywords default
  // as Level's do.
  ItemClass<TitleMenu, Level>(m, "TitleMenu", py::is_final())
    .def(py::init(
           [](const std::filesystem::path& name, bool useAlternativeVesk, Level::Titles titles,
             Level::ItemTitles itemTitles, std::optional<QX1TrackId> ambient, Game game)
           {
             return std::make_shared<TitleMenu>(
               name.native(), useAlternativeVesk, std::move(titles), std::move(itemTitles), ambient, game);
           }),
      py::arg("name"), py::arg("use_alternative_vesk") = false, py::arg("titles"), py::arg("item_titles") = py::dict{},
      py::arg("ambient") = std::nullopt, py::arg("game") = Game::Unknown);

  ItemClass<SplashScreen>(m, "SplashScreen", py::is_final())
    .def(py::init(
           // a path, so that a name of bytes that are no UTF-8 (as Python keeps them) comes through as its bytes
           [](const std::filesystem::path& path, int32_t durationSeconds, int32_t fadeInDurationSeconds,
             int32_t fadeOutDurationSeconds)
           {
             return std::make_shared<SplashScreen>(path, durationSeconds, fadeInDurationSeconds, fadeOutDurationSeconds);
           }),
      py::arg("path"), py::arg("duration_seconds"), py::arg("fade_in_duration_seconds"),
      py::arg("fade_out_duration_seconds"));

  // Slot indices are size_t, so a negative number fails conversion.
  ItemClass<StopAudioSlot>(m, "StopAudioSlot", py::is_final()).def(py::init<size_t>(), py::arg("slot"));

  ItemClass<PlayAudioSlot>(m, "PlayAudioSlot", py::is_final())
    .def(py::init<size_t, QX1TrackId>(), py::arg("slot"), py::arg("track"));

  ItemClass<ResetSoundEngine>(m, "ResetSoundEngine", py::is_final()).def(py::init<>());
}

// None arrives as a null pointer value, so the check rejects it before it is passed on to the
// Gameflow; only values are checked, not keys.
template <typename Map> void requireNoneAbsent(const Map& map, const char* name)
{
  for(const auto& [key, value] : map)
  {
    if(value == nullptr)
      BOOST_THROW_EXCEPTION(std::invalid_argument{std::string{name} + " contains None"});
  }
}

void defineGameflow(py::module_& m)
{
  // Gameflow keeps pybind11's default unique_ptr holder, so the factory returns a std::unique_ptr.
  py::class_<Gameflow>(m, "Gameflow", py::is_final())
    .def(py::init(
           [](Gameflow::ObjectInfos objectInfos, Gameflow::Tracks tracks, Gameflow::Items levelSequence,
             std::shared_ptr<LevelSequenceItem> titleMenu, const std::filesystem::path& titleMenuBackdrop,
             Gameflow::Items veskHome, Gameflow::Items earlyBoot, py::dict cheats, std::string assetRoot)
           {
             requireNoneAbsent(objectInfos, "object_infos");
             requireNoneAbsent(tracks, "tracks");
             // The cheats dict is wrapped as it stands, and the backdrop path is passed on as its
             // native string.
             return std::make_unique<Gameflow>(std::move(objectInfos), std::move(tracks), std::move(levelSequence),
               std::move(titleMenu), titleMenuBackdrop.native(), std::move(veskHome), std::move(earlyBoot),
               std::make_unique<Gameflow::Cheats>(std::move(cheats)), std::move(assetRoot));
           }),
      py::arg("object_infos"), py::arg("tracks"), py::arg("level_sequence"), py::arg("title_menu"),
      py::arg("title_menu_backdrop"), py::arg("vesk_home"), py::arg("early_boot"), py::arg("cheats"),
      py::arg("asset_root"));
}

void defineObjects(py::module_& m)
{
  // Object is registered before Doppelganger, which names it as base; neither class has a
  // constructor, so scripts only receive objects that the engine made.
  py::class_<objects::Object, std::shared_ptr<objects::Object>>(m, "Object");
  py::class_<objects::Doppelganger, objects::Object, std::shared_ptr<objects::Doppelganger>>(m, "Doppelganger")
    .def("set_center", &objects::Doppelganger::setCenter, py::arg("x"), py::arg("z"));
}

void defineEngine(py::module_& m)
{
  auto ai = m.def_submodule("ai");
  defineAi(ai);

  py::class_<TrackInfo, std::shared_ptr<TrackInfo>>(m, "TrackInfo")
    .def(py::init<const std::vector<std::string>&, size_t, bool, int32_t>(), py::arg("paths"), py::arg("slot"),
      py::arg("looping"), py::arg("fade_duration_seconds") = 0);

  // None_ has a trailing underscore because None is a reserved word in Python.
  py::enum_<WeaponType>{m, "WeaponType"}
    .value("None_", WeaponType::None)
    .value("Pistols", WeaponType::Pistols)
    .value("Magnums", WeaponType::Magnums)
    .value("Uzis", WeaponType::Uzis)
    .value("Shotgun", WeaponType::Shotgun);

  defineObjectInfo(m);

  // This comes after WeaponType, which the default_weapon default of the Level constructor needs
  // at definition.
  defineItems(m);

  using objects::TriggerState;
  // The engine's TriggerState appears to scripts as ActivationState, with upper-case members.
  py::enum_<TriggerState>{m, "ActivationState"}
    .value("INACTIVE", TriggerState::Inactive)
    .value("DEACTIVATED", TriggerState::Deactivated)
    .value("INVISIBLE", TriggerState::Invisible);

  // These enums are named from the generated tables, unlike the hand-listed enums above.
  defineNamedEnum<QX1SoundEffect>(m, "QX1SoundEffect");
  defineNamedEnum<QX1TrackId>(m, "QX1TrackId");
  defineNamedEnum<QX1ItemId>(m, "QX1ItemId");

  defineGameflow(m);

  auto objectsModule = m.def_submodule("objects", "queltengine objects module");
  defineObjects(objectsModule);
}
} // namespace

void defineQeModule(py::module_& m)
{
  auto core = m.def_submodule("core", "queltengine core module");
  defineCore(core);

  // loader comes before engine, because the item constructors use Game::Unknown as a default,
  // which converts to a script value only once Game is registered.
  auto loader = m.def_submodule("loader", "queltengine loader module");
  auto file = loader.def_submodule("file");
  file.attr("__doc__") = "file module";
  auto level = file.def_submodule("level");
  defineLevelLoader(level);

  auto engine = m.def_submodule("engine", "queltengine engine module");
  defineEngine(engine);
}

// Called by the interpreter when qe is first imported; it returns the new module, or null with a
// Python error set.
PyObject* createQeModule()
{
  // It is static, because the interpreter keeps a pointer to the definition for as long as the
  // module lives.
  static py::module_::module_def definition;
  auto m = py::module_::create_extension_module("qe", nullptr, &definition);
  try
  {
    defineQeModule(m);
    return m.ptr();
  }
  // Any exception raised while defining becomes a set Python error and a null return, so the
  // import fails with that error.
  PYBIND11_CATCH_INIT_EXCEPTIONS
}

// Adds qe to the interpreter's table of built-in modules, so that import qe calls createQeModule.
void registerQeModule()
{
  // A repeated call finds qe already in the table and returns, so the module is added only once.
  for(const auto* entry = PyImport_Inittab; entry->name != nullptr; ++entry)
  {
    if(std::strcmp(entry->name, "qe") == 0)
      return;
  }
  // Import does not see entries that are added after the interpreter has started.
  gsl_Expects(!Py_IsInitialized());
  if(PyImport_AppendInittab("qe", createQeModule) == -1)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Could not register the script module qe"});
}
} // namespace engine::script
