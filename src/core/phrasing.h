// Lines of the program's own English words recognised by their phrasing, so that each side (the launcher with Qt, the
// game with its catalogs) can say them again in the player's language.
#pragma once

#include <cstddef>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core
{
// What stands at a placeholder of a phrasing.
enum class PhrasePart : char
{
  // A name as core::quoted writes it (in double quotes, '"' and '\' escaped, a cut one followed by
  // "... (<size> bytes)"): kept as it is.
  Quoted = 'Q',
  // A key, a value, a number or a system error text: kept as it is.
  Kept = 'K',
  // Words of the program's own, translated in turn (kept as they are when unknown).
  Words = 'W',
};

// One phrasing of a table: English words with numbered placeholders, and what stands at each of them.
struct Phrasing
{
  // The English text with its placeholders numbered 1, 2 ... in the order they stand in.
  const char* english;
  // One PhrasePart letter for each placeholder, in the same order.
  const char* parts;
};

// How a table writes its placeholders.
enum class Placeholders
{
  // "%1" .. "%9", as Qt fills them.
  Numbered,
  // "%1%" .. "%9%", as boost::format fills them.
  Enclosed,
};

// Which phrasing of a table a line has, and the text at each of its placeholders.
struct PhraseMatch
{
  gsl_lite::not_null<const Phrasing*> phrasing;
  // One text for each placeholder in order: Words parts already in the player's language, the others as they are.
  std::vector<std::string> parts;
};

// Finds the phrasing of a line in a table. A phrasing matches the whole line: its literal words exactly, a Quoted
// part exactly one quoted name (a name may hold any words, even those of another phrasing), any other part the
// shortest text of at least one character, within the line (no line break), that lets the rest match. The first
// phrasing in table order that matches is taken, so words that end or wrap other words come before them.
//
// Matching takes no regular expression: a line is literal, part, literal, ... literal; a quoted name is scanned
// straight, and the other parts try each later place of the words after them in turn, so a long line costs neither
// deep recursion nor much time.
class Phrasebook
{
public:
  // Says the words of a Words part in the player's language (the caller's own translation, applied recursively).
  using WordsTranslator = std::function<std::string(std::string_view words)>;

  // The table must outlive the book. Each phrasing's placeholders are numbered 1, 2 ... in the order they stand
  // in, with one part letter each (contract checks).
  Phrasebook(std::span<const Phrasing> table, Placeholders placeholders);

  // The first phrasing of the table that the whole line has, with its parts; none when no phrasing matches.
  [[nodiscard]] std::optional<PhraseMatch> match(std::string_view line, const WordsTranslator& translateWords) const;

private:
  struct Pattern
  {
    gsl_lite::not_null<const Phrasing*> phrasing;
    // The words around the parts: one more than there are parts.
    std::vector<std::string_view> literals;
    std::vector<PhrasePart> parts;
  };

  std::vector<Pattern> m_patterns;
};
} // namespace core
