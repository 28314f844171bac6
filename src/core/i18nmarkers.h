// Marks for texts that are translated later than where they are written: a table's row names, a page's title, a help
// text handed to the widget that shows it. The marks change nothing at run time; they let scripts/messages.py find
// every text the game translates (the keywords it gives xgettext), so the catalogs can hold them all.
#pragma once

namespace core
{
// A text to be translated under a context, kept together so that the place that translates it uses the same context
// the catalogs hold it under. A null context marks a text shown as it is (a digit key, a function key).
struct ContextText
{
  const char* context = nullptr;
  const char* message = nullptr;
};

// A text translated later with gettext (or translateFormat). The names of the marks are gettext's own.
constexpr const char* N_(const char* message) noexcept
{
  return message;
}

// A text translated later with pgettext under context.
constexpr ContextText NC_(const char* context, const char* message) noexcept
{
  return ContextText{context, message};
}

// The singular and plural of a count's text, translated later with ngettext.
struct PluralText
{
  const char* singular = nullptr;
  const char* plural = nullptr;
};

constexpr PluralText NP_(const char* singular, const char* plural) noexcept
{
  return PluralText{singular, plural};
}
} // namespace core
