/*
 * Builds the default input mapping sets and drops inputs that clash between sets. The keyboard
 * default comes in a modern and a classic layout, chosen by a flag that picks one key column of
 * the binding tables; the gamepad maps are the same for both. Each default list holds a keyboard
 * set followed by a gamepad set, each with separate game and menu maps. removeSharedInputs walks
 * the sets in order, game maps and menu maps separately. An input stays with the first set that
 * binds it, and later sets lose that entry with a warning.
 */
#include "engine/inputmappings.h"

#include "core/i18n.h"
#include "core/logging.h"

#include <map>

namespace engine
{
namespace
{
using hid::Action;
using hid::GlfwAxis;
using hid::GlfwAxisDir;
using hid::GlfwGamepadButton;
using hid::GlfwKey;

// A keyboard binding of both default layouts.
struct KeyBinding
{
  // modern and classic hold this action's key in the two layouts; makeKeyboardMappings reads one
  // column per call.
  Action action;
  GlfwKey modern;
  GlfwKey classic;
};

// clang-format off
constexpr KeyBinding KeyboardGameBindings[] = {
  {Action::Jump,                 GlfwKey::Space,       GlfwKey::LeftAlt},
  {Action::Walk,                 GlfwKey::LeftShift,   GlfwKey::LeftShift},
  {Action::Roll,                 GlfwKey::X,           GlfwKey::End},
  {Action::Action,               GlfwKey::LeftControl, GlfwKey::LeftControl},
  {Action::FreeLook,             GlfwKey::Kp0,         GlfwKey::Kp0},
  {Action::Holster,              GlfwKey::R,           GlfwKey::Space},
  {Action::Menu,                 GlfwKey::Escape,      GlfwKey::Escape},
  {Action::DrawPistols,          GlfwKey::Num1,        GlfwKey::Num1},
  {Action::DrawShotgun,          GlfwKey::Num2,        GlfwKey::Num2},
  {Action::DrawUzis,             GlfwKey::Num3,        GlfwKey::Num3},
  {Action::DrawMagnums,          GlfwKey::Num4,        GlfwKey::Num4},
  {Action::ConsumeSmallMedipack, GlfwKey::Num5,        GlfwKey::Num5},
  {Action::ConsumeLargeMedipack, GlfwKey::Num6,        GlfwKey::Num6},
  {Action::Save,                 GlfwKey::F5,          GlfwKey::F5},
  {Action::Load,                 GlfwKey::F6,          GlfwKey::F6},
  {Action::Left,                 GlfwKey::A,           GlfwKey::Left},
  {Action::Right,                GlfwKey::D,           GlfwKey::Right},
  {Action::Forward,              GlfwKey::W,           GlfwKey::Up},
  {Action::Backward,             GlfwKey::S,           GlfwKey::Down},
  {Action::StepLeft,             GlfwKey::Q,           GlfwKey::Delete},
  {Action::StepRight,            GlfwKey::E,           GlfwKey::PageDown},
  {Action::Screenshot,           GlfwKey::F12,         GlfwKey::F12},
  {Action::BugReport,            GlfwKey::F1,          GlfwKey::F1},
};

// CheatDive is a menu binding only.
constexpr KeyBinding KeyboardMenuBindings[] = {
  {Action::MenuLeft,             GlfwKey::A,           GlfwKey::Left},
  {Action::MenuRight,            GlfwKey::D,           GlfwKey::Right},
  {Action::MenuUp,               GlfwKey::W,           GlfwKey::Up},
  {Action::MenuDown,             GlfwKey::S,           GlfwKey::Down},
  {Action::PrevScreen,           GlfwKey::Q,           GlfwKey::Delete},
  {Action::NextScreen,           GlfwKey::E,           GlfwKey::PageDown},
  {Action::PrimaryInteraction,   GlfwKey::LeftControl, GlfwKey::LeftControl},
  {Action::SecondaryInteraction, GlfwKey::R,           GlfwKey::Space},
  {Action::Return,               GlfwKey::Escape,      GlfwKey::Escape},
  {Action::CheatDive,            GlfwKey::F10,         GlfwKey::F10},
};

// The gamepad's game map binds buttons and the d-pad directly, and uses the two triggers as axes
// in their positive direction for the side steps.
hid::InputMappingConfig makeGamepadGameMappings()
{
  return {
    {hid::makeInput(GlfwGamepadButton::RightBumper),              Action::Walk},
    {hid::makeInput(GlfwGamepadButton::A),                        Action::Action},
    {hid::makeInput(GlfwGamepadButton::Y),                        Action::Holster},
    {hid::makeInput(GlfwGamepadButton::X),                        Action::Jump},
    {hid::makeInput(GlfwGamepadButton::B),                        Action::Roll},
    {hid::makeInput(GlfwGamepadButton::LeftBumper),               Action::FreeLook},
    {hid::makeInput(GlfwGamepadButton::Start),                    Action::Menu},
    {hid::makeInput(GlfwGamepadButton::DPadLeft),                 Action::Left},
    {hid::makeInput(GlfwGamepadButton::DPadRight),                Action::Right},
    {hid::makeInput(GlfwGamepadButton::DPadUp),                   Action::Forward},
    {hid::makeInput(GlfwGamepadButton::DPadDown),                 Action::Backward},
    {hid::makeInput(GlfwAxis::LeftTrigger, GlfwAxisDir::Positive),  Action::StepLeft},
    {hid::makeInput(GlfwAxis::RightTrigger, GlfwAxisDir::Positive), Action::StepRight},
  };
}

// This map reuses buttons of the game map (A, Y, B, the d-pad, the bumpers). removeSharedInputs
// does not treat that as a clash, because it compares game maps and menu maps only among
// themselves.
hid::InputMappingConfig makeGamepadMenuMappings()
{
  return {
    {hid::makeInput(GlfwGamepadButton::DPadLeft),    Action::MenuLeft},
    {hid::makeInput(GlfwGamepadButton::DPadRight),   Action::MenuRight},
    {hid::makeInput(GlfwGamepadButton::DPadUp),      Action::MenuUp},
    {hid::makeInput(GlfwGamepadButton::DPadDown),    Action::MenuDown},
    {hid::makeInput(GlfwGamepadButton::LeftBumper),  Action::PrevScreen},
    {hid::makeInput(GlfwGamepadButton::RightBumper), Action::NextScreen},
    {hid::makeInput(GlfwGamepadButton::A),           Action::PrimaryInteraction},
    {hid::makeInput(GlfwGamepadButton::Y),           Action::SecondaryInteraction},
    {hid::makeInput(GlfwGamepadButton::B),           Action::Return},
  };
}
// clang-format on

constexpr const char* DefaultControllerType = "PS";

// Reads one key column of a binding table, modern or classic, into an input-to-action map in table
// order. In the tables above, each key appears at most once per column.
template <std::size_t N> hid::InputMappingConfig makeKeyboardMappings(const KeyBinding (&bindings)[N], bool modern)
{
  hid::InputMappingConfig mappings;
  for(const auto& binding : bindings)
    mappings.emplace(hid::makeInput(modern ? binding.modern : binding.classic), binding.action);
  return mappings;
}

// The keyboard set comes first, and removeSharedInputs keeps an input for the earliest set that
// binds it. The two default sets bind different kinds of input (keys versus gamepad buttons and
// axes), so they do not clash with each other.
std::vector<NamedInputMappingConfig> makeDefaultInputMappings(bool modern)
{
  std::vector<NamedInputMappingConfig> sets;
  sets.push_back({core::pgettext("Input|MappingName", "Keyboard"), DefaultControllerType,
    makeKeyboardMappings(KeyboardGameBindings, modern), makeKeyboardMappings(KeyboardMenuBindings, modern)});
  sets.push_back({core::pgettext("Input|MappingName", "Gamepad"), DefaultControllerType, makeGamepadGameMappings(),
    makeGamepadMenuMappings()});
  return sets;
}

// Drops from every set the entries of map whose input an earlier set already binds in the same kind of map.
void removeSharedInputs(
  std::vector<NamedInputMappingConfig>& sets, InputMappingConfig NamedInputMappingConfig::*map, const char* mapName)
{
  // Records, per input, the first set that bound it. It spans all sets but only the one member
  // map, since the caller checks game and menu maps in separate calls.
  std::map<hid::Input, const NamedInputMappingConfig*> owners;
  for(auto& set : sets)
  {
    auto& mappings = set.*map;
    // The loop steps by hand because erasing invalidates the erased iterator: erase returns the
    // next one, and ++it runs only when the entry stays.
    for(auto it = mappings.begin(); it != mappings.end();)
    {
      // emplace both looks up and claims. A new input records this set as its owner and keeps the
      // entry; a known one yields the earlier owner for the warning. Example: if Keyboard and then
      // Gamepad both bound F5 in their game maps, Gamepad's entry would be erased.
      const auto [owner, inserted] = owners.emplace(it->first, &set);
      if(inserted)
      {
        ++it;
        continue;
      }
      // The warning names both sets and the map kind passed as mapName, so game and menu clashes
      // can be told apart in the log.
      BOOST_LOG_TRIVIAL(warning) << "Input mapping set \"" << set.name << "\": ignoring the " << mapName
                                 << " mapping of " << hid::toString(it->first) << ", which mapping set \""
                                 << owner->second->name << "\" binds already";
      it = mappings.erase(it);
    }
  }
}
} // namespace

// The modern column: Space jumps, W, A, S and D move.
std::vector<NamedInputMappingConfig> getDefaultModernInputMappings()
{
  return makeDefaultInputMappings(true);
}

// The classic column: LeftAlt jumps, the arrow keys move.
std::vector<NamedInputMappingConfig> getDefaultClassicInputMappings()
{
  return makeDefaultInputMappings(false);
}

void removeSharedInputs(std::vector<NamedInputMappingConfig>& sets)
{
  // Game and menu maps are checked separately. The same input may therefore drive a game action in
  // one set and a menu action in another, as the keyboard set's own A does for Left and MenuLeft.
  removeSharedInputs(sets, &NamedInputMappingConfig::gameMappings, "game");
  removeSharedInputs(sets, &NamedInputMappingConfig::menuMappings, "menu");
}
} // namespace engine
