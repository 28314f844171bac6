/*
 * Tests the name tables and display texts of the hid enums Action, GlfwKey, GlfwGamepadButton,
 * GlfwAxis and GlfwAxisDir. EnumUtil maps between each enum and its stored name, matching case
 * exactly, and throws std::domain_error naming the enum when a name is unknown. hid::getName
 * returns the display text in the running language and throws a domain_error, raised inside
 * getName, for values outside the table. Two local helpers turn fromString's outcome into an int
 * or into the error text, so that each expectation fits on one line.
 */
#include "core/exceptions.h"
#include "hid/glfw_axes.h"
#include "hid/names.h"
#include "support/enumtablechecks.h"
#include "support/scopedlanguage.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>

using hid::Action;
using hid::EnumUtil;
using hid::GlfwAxis;
using hid::GlfwAxisDir;
using hid::GlfwGamepadButton;
using hid::GlfwKey;

namespace
{
template <typename E> int fromString(std::string_view name)
{
  // Cast to int so the expectations can compare against plain numbers.
  return static_cast<int>(EnumUtil<E>::fromString(name));
}

// Calls fromString and returns what() of the domain_error it throws, or "" when it accepts the name.
template <typename E> std::string rejection(std::string_view name)
{
  try
  {
    // The result is thrown away; only whether the call throws matters.
    static_cast<void>(EnumUtil<E>::fromString(name));
  }
  catch(const std::domain_error& e)
  {
    return e.what();
  }
  // An empty result means the name was accepted, so a rejection expectation with real text then
  // fails visibly.
  return {};
}
} // namespace

TEST(HidNames, TablesHaveTheirCountsGapsAndBounds)
{
  using testsupport::checkNameTable;
  {
    SCOPED_TRACE("Action");
    // Each table is given as count, lowest value, highest value and gap ranges. The four tables
    // without gaps have count = highest - lowest + 1, e.g. 33 = 32 - 0 + 1 for Action.
    checkNameTable<EnumUtil<Action>>({33, 0, 32, {}});
  }
  {
    SCOPED_TRACE("GlfwGamepadButton");
    checkNameTable<EnumUtil<GlfwGamepadButton>>({15, 0, 14, {}});
  }
  {
    SCOPED_TRACE("GlfwAxis");
    checkNameTable<EnumUtil<GlfwAxis>>({6, 0, 5, {}});
  }
  {
    SCOPED_TRACE("GlfwAxisDir");
    checkNameTable<EnumUtil<GlfwAxisDir>>({2, 0, 1, {}});
  }
  {
    SCOPED_TRACE("GlfwKey");
    // The 317 values from 32 to 348, less the 197 that fall inside the listed gaps
    // (6+4+1+1+3+2+64+93+10+5+5+3), leave the 120 named keys. The {0, 31} range covers the codes
    // below the lowest one.
    checkNameTable<EnumUtil<GlfwKey>>({120, 32, 348,
      {{0, 31}, {33, 38}, {40, 43}, {58, 58}, {60, 60}, {62, 64}, {94, 95}, {97, 160}, {163, 255}, {270, 279},
        {285, 289}, {315, 319}, {337, 339}}});
  }
}

TEST(HidNames, StoredNamesReadBackCaseSensitively)
{
  // Stored names map to the enum's numeric values, e.g. A to 65, and Menu to 348, the table's
  // highest key.
  EXPECT_EQ(fromString<GlfwKey>("Escape"), 256);
  EXPECT_EQ(fromString<GlfwKey>("A"), 65);
  EXPECT_EQ(fromString<GlfwKey>("Num0"), 48);
  EXPECT_EQ(fromString<GlfwKey>("KpEqual"), 336);
  EXPECT_EQ(fromString<GlfwKey>("Menu"), 348);
  EXPECT_EQ(fromString<GlfwGamepadButton>("A"), 0);
  EXPECT_EQ(fromString<GlfwGamepadButton>("DPadLeft"), 14);
  // Action also has a Menu, with value 6, so each enum's table is looked up on its own.
  EXPECT_EQ(fromString<Action>("Menu"), 6);
  EXPECT_EQ(fromString<Action>("Return"), 32);
  EXPECT_EQ(fromString<GlfwAxis>("RightTrigger"), 5);
  EXPECT_EQ(fromString<GlfwAxisDir>("Negative"), 1);

  // Lookup is exact: a lowercase name or a numeral is rejected, and the message quotes the input
  // and the enum's name, even when the input is empty.
  EXPECT_EQ(rejection<GlfwKey>("escape"), "Value 'escape' invalid for enum 'GlfwKey'");
  EXPECT_EQ(rejection<GlfwKey>("0"), "Value '0' invalid for enum 'GlfwKey'");
  EXPECT_EQ(rejection<GlfwGamepadButton>("a"), "Value 'a' invalid for enum 'GlfwGamepadButton'");
  EXPECT_EQ(rejection<Action>("jump"), "Value 'jump' invalid for enum 'Action'");
  EXPECT_EQ(rejection<GlfwAxis>("LeftZ"), "Value 'LeftZ' invalid for enum 'GlfwAxis'");
  EXPECT_EQ(rejection<GlfwAxisDir>(""), "Value '' invalid for enum 'GlfwAxisDir'");
}

TEST(HidNames, DisplayTexts)
{
  struct KeyCase
  {
    GlfwKey key;
    std::string text;
  };
  // Display texts differ from the stored names: Enter shows as Ret, keypad keys get a Pad prefix,
  // and the modifier keys are shortened.
  const KeyCase keys[] = {
    {GlfwKey::Enter, "Ret"},
    {GlfwKey::GraveAccent, "( "},
    {GlfwKey::Num5, "5"},
    {GlfwKey::F12, "F12"},
    {GlfwKey::F25, "F25"},
    {GlfwKey::A, "A"},
    {GlfwKey::Space, "Space"},
    {GlfwKey::Apostrophe, "'"},
    {GlfwKey::Backslash, "\\"},
    {GlfwKey::LeftBracket, "<"},
    {GlfwKey::RightBracket, ">"},
    {GlfwKey::PrintScreen, "PrtScrn"},
    {GlfwKey::Kp7, "Pad7"},
    {GlfwKey::KpMultiply, "Padx"},
    {GlfwKey::KpEnter, "PadEnter"},
    {GlfwKey::LeftControl, "Ctrl"},
    {GlfwKey::RightSuper, "RSuper"},
    {GlfwKey::Menu, "Menu"},
  };
  for(const auto& c : keys)
    EXPECT_EQ(hid::getName(c.key), c.text) << EnumUtil<GlfwKey>::toString(c.key);

  struct ButtonCase
  {
    GlfwGamepadButton button;
    std::string text;
  };
  // Button texts are compared byte for byte, and each case starts with the same leading byte.
  const ButtonCase buttons[] = {
    {GlfwGamepadButton::A, "\x1f_"},
    {GlfwGamepadButton::Y, "\x1f]"},
    {GlfwGamepadButton::Start, "\x1f\\Start"},
    {GlfwGamepadButton::LeftThumb, "\x1f\\LThumb"},
    {GlfwGamepadButton::DPadUp, "\x1fk"},
    {GlfwGamepadButton::DPadLeft, "\x1fl"},
  };
  for(const auto& c : buttons)
    EXPECT_EQ(hid::getName(c.button), c.text) << EnumUtil<GlfwGamepadButton>::toString(c.button);

  struct ActionCase
  {
    Action action;
    std::string text;
  };
  const ActionCase actions[] = {
    {Action::Holster, "Draw Weapon"},
    {Action::Forward, "Run"},
    {Action::Left, "Left"},
    {Action::MenuLeft, "Left"},
    {Action::PrevScreen, "Previous Tab/View"},
    {Action::Return, "Return"},
  };
  for(const auto& c : actions)
    EXPECT_EQ(hid::getName(c.action), c.text) << EnumUtil<Action>::toString(c.action);

  // The icon text is that same leading byte followed by one byte of the given value: 200 is 0xc8.
  EXPECT_EQ(hid::makeButtonIconText(200), std::string("\x1f\xc8"));

  // Every named value has a display text.
  for(const auto& [key, name] : EnumUtil<GlfwKey>::all())
    EXPECT_FALSE(hid::getName(key).empty()) << name;
  for(const auto& [action, name] : EnumUtil<Action>::all())
    EXPECT_FALSE(hid::getName(action).empty()) << name;
  // Buttons need at least two bytes, the leading byte plus at least one more, as in every case
  // above.
  for(const auto& [button, name] : EnumUtil<GlfwGamepadButton>::all())
    EXPECT_GE(hid::getName(button).size(), 2u) << name;
}

TEST(HidNames, DisplayTextsReadInTheRunsLanguageUnderTheirContexts)
{
  struct Case
  {
    const char* locale;
    std::string space;
    std::string f12;
    std::string backButton;
    // the same English word under two contexts
    std::string backward;
    std::string menuReturn;
  };
  for(const auto& c : {
        // In German, Action::Backward and Action::Return share one word, while in French they
        // differ (Reculer vs Retour). This shows each text is translated under its own context and
        // not word by word; F12 stays the same in both languages.
        Case{"de_DE.UTF-8", "Leertaste", "F12", "\x1f\\Zurück", "Zurück", "Zurück"},
        Case{"fr_FR.UTF-8", "Espace", "F12", "\x1f\\Retour", "Reculer", "Retour"},
      })
  {
    // Switches the language only for the life of this object, so each case reads its own locale.
    const testsupport::ScopedLanguage language{c.locale};
    EXPECT_EQ(hid::getName(GlfwKey::Space), c.space) << c.locale;
    EXPECT_EQ(hid::getName(GlfwKey::F12), c.f12) << c.locale;
    EXPECT_EQ(hid::getName(GlfwGamepadButton::Back), c.backButton) << c.locale;
    EXPECT_EQ(hid::getName(Action::Backward), c.backward) << c.locale;
    EXPECT_EQ(hid::getName(Action::Return), c.menuReturn) << c.locale;
  }
}

TEST(HidNames, DisplayTextOfAnUnknownValueIsADomainError)
{
  struct Case
  {
    // A plain function pointer; each captureless lambda below converts to it and casts the int to
    // one enum.
    std::string (*getName)(int);
    int value;
    const char* message;
  };
  // Values just outside each table: 33 lies in a key gap, 349 is one past Menu, -1 is below every
  // table, 15 is one past DPadLeft and 33 is one past Return.
  const Case cases[] = {
    {[](int v) { return hid::getName(static_cast<GlfwKey>(v)); }, 33, "key"},
    {[](int v) { return hid::getName(static_cast<GlfwKey>(v)); }, 349, "key"},
    {[](int v) { return hid::getName(static_cast<GlfwKey>(v)); }, -1, "key"},
    {[](int v) { return hid::getName(static_cast<GlfwGamepadButton>(v)); }, 15, "button"},
    {[](int v) { return hid::getName(static_cast<GlfwGamepadButton>(v)); }, -1, "button"},
    {[](int v) { return hid::getName(static_cast<Action>(v)); }, 33, "action"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(std::string{c.message} + " " + std::to_string(c.value));
    try
    {
      static_cast<void>(c.getName(c.value));
      ADD_FAILURE() << "no exception";
    }
    catch(const std::domain_error& e)
    {
      // The message names only the kind of value, not the number.
      EXPECT_STREQ(e.what(), c.message);
      // The throw site recorded with the exception must exist and lie in a function whose name
      // contains getName.
      const auto site = core::throwSite(e);
      ASSERT_TRUE(site.has_value());
      EXPECT_NE(site->function.find("getName"), std::string::npos) << site->function;
    }
  }
}
