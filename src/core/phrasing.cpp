#include "core/phrasing.h"

#include <algorithm>
#include <utility>

namespace core
{
namespace
{
// The characters no part but a quoted name holds, and no escape in a quoted name stands for.
constexpr std::string_view LineBreaks = "\n\r";

constexpr bool isPart(char letter)
{
  return letter == static_cast<char>(PhrasePart::Quoted) || letter == static_cast<char>(PhrasePart::Kept) ||
         letter == static_cast<char>(PhrasePart::Words);
}

constexpr bool isDigit(char c)
{
  return c >= '0' && c <= '9';
}

// The ends of a quoted name that starts at start: the end with its cut size first, then the end at its closing
// quote; none when no quoted name starts there.
std::vector<std::size_t> quotedEnds(std::string_view line, std::size_t start)
{
  if(start >= line.size() || line[start] != '"')
    return {};
  std::size_t i = start + 1;
  while(true)
  {
    if(i >= line.size())
      return {};
    if(line[i] == '"')
      break;
    if(line[i] == '\\')
    {
      if(i + 1 >= line.size() || LineBreaks.find(line[i + 1]) != std::string_view::npos)
        return {};
      i += 2;
    }
    else
      ++i;
  }
  const std::size_t closed = i + 1;
  // a cut name: "... (<size> bytes)" after its closing quote
  constexpr std::string_view CutStart = "... (";
  constexpr std::string_view CutEnd = " bytes)";
  const auto rest = line.substr(closed);
  if(rest.starts_with(CutStart))
  {
    const auto digits = rest.substr(CutStart.size());
    const auto count = static_cast<std::size_t>(
      std::find_if(digits.begin(), digits.end(), [](char c) { return !isDigit(c); }) - digits.begin());
    if(count > 0 && digits.substr(count).starts_with(CutEnd))
      return {closed + CutStart.size() + count + CutEnd.size(), closed};
  }
  return {closed};
}

// A line to match, with where its line breaks stand (mostly none).
struct Line
{
  explicit Line(std::string_view text) : text{text}
  {
    for(auto at = text.find_first_of(LineBreaks); at != std::string_view::npos;
        at = text.find_first_of(LineBreaks, at + 1))
      breaks.push_back(at);
  }

  // Where the first line break at or after start stands; the end of the line when there is none.
  [[nodiscard]] std::size_t breakFrom(std::size_t start) const
  {
    const auto found = std::lower_bound(breaks.begin(), breaks.end(), start);
    return found == breaks.end() ? text.size() : *found;
  }

  std::string_view text;
  std::vector<std::size_t> breaks;
};

// Matches literal index and everything after it at start of the line, noting where each part stands in spans;
// tries the places of the parts in the order a lazy regular expression tries them.
bool matchFrom(const Line& line, const std::vector<std::string_view>& literals, const std::vector<PhrasePart>& parts,
  std::size_t index, std::size_t start, std::vector<std::pair<std::size_t, std::size_t>>& spans)
{
  const auto literal = literals[index];
  if(!line.text.substr(start).starts_with(literal))
    return false;
  const std::size_t partStart = start + literal.size();
  if(index == parts.size())
    return partStart == line.text.size();

  const auto tryEnd = [&](std::size_t end)
  {
    spans[index] = {partStart, end};
    return matchFrom(line, literals, parts, index + 1, end, spans);
  };

  if(parts[index] == PhrasePart::Quoted)
    return std::ranges::any_of(quotedEnds(line.text, partStart), tryEnd);

  // any other part: at least one character, no line break, as short as the rest allows
  const std::size_t limit = line.breakFrom(partStart);
  const auto next = literals[index + 1];
  if(index + 1 == parts.size())
  {
    // the last part ends where the last words end the line
    if(line.text.size() < next.size())
      return false;
    const std::size_t end = line.text.size() - next.size();
    return end > partStart && end <= limit && tryEnd(end);
  }
  for(std::size_t end = partStart + 1; end <= limit; ++end)
  {
    end = line.text.find(next, end);
    if(end == std::string_view::npos || end > limit)
      return false;
    if(tryEnd(end))
      return true;
  }
  return false;
}
} // namespace

Phrasebook::Phrasebook(std::span<const Phrasing> table, Placeholders placeholders)
{
  m_patterns.reserve(table.size());
  for(const auto& phrasing : table)
  {
    const std::string_view english{phrasing.english};
    const std::string_view letters{phrasing.parts};
    Pattern pattern{&phrasing, {}, {}};
    std::size_t literalStart = 0;
    for(std::size_t i = 0; i < english.size(); ++i)
    {
      if(english[i] != '%' || i + 1 >= english.size() || english[i + 1] < '1' || english[i + 1] > '9')
        continue;
      std::size_t end = i + 2;
      if(placeholders == Placeholders::Enclosed)
      {
        if(end >= english.size() || english[end] != '%')
          continue;
        ++end;
      }
      const auto number = static_cast<std::size_t>(english[i + 1] - '0');
      // the placeholders stand in the order of their numbers, one part letter each
      gsl_Assert(number == pattern.parts.size() + 1 && number <= letters.size());
      gsl_Assert(isPart(letters[number - 1]));
      pattern.literals.push_back(english.substr(literalStart, i - literalStart));
      pattern.parts.push_back(static_cast<PhrasePart>(letters[number - 1]));
      literalStart = end;
      i = end - 1;
    }
    pattern.literals.push_back(english.substr(literalStart));
    gsl_Assert(pattern.parts.size() == letters.size());
    // words that are nothing but other words would be translated without end
    gsl_Assert(!(pattern.parts.size() == 1 && pattern.parts.front() == PhrasePart::Words &&
                 pattern.literals.front().empty() && pattern.literals.back().empty()));
    m_patterns.push_back(std::move(pattern));
  }
}

std::optional<PhraseMatch> Phrasebook::match(std::string_view line, const WordsTranslator& translateWords) const
{
  const Line text{line};
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for(const auto& pattern : m_patterns)
  {
    spans.assign(pattern.parts.size(), {0, 0});
    if(!matchFrom(text, pattern.literals, pattern.parts, 0, 0, spans))
      continue;
    PhraseMatch found{pattern.phrasing, {}};
    found.parts.reserve(spans.size());
    for(std::size_t i = 0; i < spans.size(); ++i)
    {
      const auto part = line.substr(spans[i].first, spans[i].second - spans[i].first);
      found.parts.push_back(pattern.parts[i] == PhrasePart::Words ? translateWords(part) : std::string{part});
    }
    return found;
  }
  return std::nullopt;
}
} // namespace core
