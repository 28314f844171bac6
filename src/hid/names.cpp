#include "hid/names.h"

#include "core/i18n.h"

#include <boost/throw_exception.hpp>
#include <iterator>
#include <stdexcept>

namespace hid
{
namespace
{
// The markup escape: the next byte of the text is a raw glyph index of the bitmap font.
constexpr char GlyphEscape = '\x1f';

using core::NC_;

// A row's text: marked with its translation context, or shown as it is.
constexpr core::ContextText rowText(core::ContextText marked) noexcept
{
  return marked;
}

constexpr core::ContextText rowText(const char* verbatim) noexcept
{
  return core::ContextText{nullptr, verbatim};
}

struct ButtonText
{
  std::uint8_t glyph;
  core::ContextText word; // empty: the icon alone
};

// Each array has one element per row of its list, in list order, so a row's position in the name table indexes it.
#define QE_KEY_TEXT(name, value, text) rowText(text),
#define QE_BUTTON_TEXT(name, value, glyph, word) ButtonText{glyph, rowText(word)},
#define QE_ACTION_TEXT(name, value, text) rowText(text),

constexpr core::ContextText keyTexts[] = {QE_GLFW_KEYS(QE_KEY_TEXT)};
constexpr ButtonText buttonTexts[] = {QE_GLFW_GAMEPAD_BUTTONS(QE_BUTTON_TEXT)};
constexpr core::ContextText actionTexts[] = {QE_HID_ACTIONS(QE_ACTION_TEXT)};

#undef QE_KEY_TEXT
#undef QE_BUTTON_TEXT
#undef QE_ACTION_TEXT

static_assert(std::size(keyTexts) == std::size(detail::keyNames));
static_assert(std::size(buttonTexts) == std::size(detail::gamepadButtonNames));
static_assert(std::size(actionTexts) == std::size(detail::actionNames));
} // namespace

std::string getName(GlfwKey key)
{
  const auto position = core::findEnumEntry<detail::keyNames>(key);
  if(!position.has_value())
    BOOST_THROW_EXCEPTION(std::domain_error{"key"});

  return core::pgettext(keyTexts[*position]);
}

std::string getName(GlfwGamepadButton button)
{
  const auto position = core::findEnumEntry<detail::gamepadButtonNames>(button);
  if(!position.has_value())
    BOOST_THROW_EXCEPTION(std::domain_error{"button"});

  const auto& row = buttonTexts[*position];
  auto result = makeButtonIconText(row.glyph);
  if(*row.word.message != '\0')
    result += core::pgettext(row.word);
  return result;
}

std::string getName(Action action)
{
  const auto position = core::findEnumEntry<detail::actionNames>(action);
  if(!position.has_value())
    BOOST_THROW_EXCEPTION(std::domain_error{"action"});

  return core::pgettext(actionTexts[*position]);
}

std::string makeButtonIconText(std::uint8_t glyph)
{
  return std::string{GlyphEscape, static_cast<char>(glyph)};
}
} // namespace hid
