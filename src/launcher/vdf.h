// A reader of the storefront's key-value text files (".vdf", ".acf").
//
// The format is a tree of named objects:
//
//   "libraryfolders"            <- root object name
//   {
//     "0"                       <- child object
//     {
//       "path"  "/home/me/games" <- attribute: key and string value
//     }
//   }
//
// Keys and values are quoted strings (with the escapes \\, \", \n, \t) or
// bare words; "//" starts a comment; a condition in brackets such as
// [$WIN32] may follow a key or a value and is ignored; "#include" and "#base"
// lines are ignored, never followed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace launcher
{
struct VdfObject
{
  std::string name;
  // String attributes by key; a key given twice keeps its last value.
  std::map<std::string, std::string, std::less<>> attributes;
  // Child objects in file order; each one's name is its key.
  std::vector<VdfObject> children;

  // The value of the attribute key, or null.
  [[nodiscard]] const std::string* attribute(std::string_view key) const;
};

// Objects nested deeper than this are taken for a damaged file (the tree's
// destruction recurses once per level).
inline constexpr std::size_t MaxVdfDepth = 256;

// Reads the first object tree of in; text after it is ignored. Throws
// std::runtime_error "<sourceName>:<line>: <what is wrong>" for text that is
// not such a tree (an unterminated string or object, a missing "{", a key
// without value, no root object at all, nesting deeper than MaxVdfDepth).
[[nodiscard]] VdfObject readVdf(std::istream& in, const std::string& sourceName);

// Reads the file; a file that cannot be opened throws std::runtime_error
// naming it.
[[nodiscard]] VdfObject readVdfFile(const std::filesystem::path& file);
} // namespace launcher
