// YAML text to tree and back (private to the serialization library).
#pragma once

#include "serialization/yamltree.h"

#include <string>
#include <string_view>

namespace serialization::detail
{
// Parses the first document of YAML text (JSON included) into a tree. A
// leading UTF-8 byte-order mark is skipped. Scalar tags keep their written
// form ("!<name>", "!!null"); plain and quoted scalars are untagged; an empty
// value is an empty scalar, a plain null word an untagged scalar holding the
// word. Aliases and keys that are not scalars are rejected; a key written
// twice in one map is logged, and lookups find its first occurrence.
// Throws serialization::Exception "<origin>line L, column C: <what is wrong>";
// origin names the file (for example "\"config.yaml\", ") or is empty.
// Text longer than maxBytes, or of more than maxNodes nodes, is rejected the
// same way before it takes more memory.
[[nodiscard]] Tree parseYaml(const std::string& text, std::string_view origin,
  std::size_t maxBytes = MaxDocumentBytes, std::size_t maxNodes = MaxDocumentNodes);

// Block-style YAML of the whole tree: children in tree order, tags on
// scalars only, a node that has no kind as an empty map.
// Throws serialization::Exception when a tag cannot be written.
[[nodiscard]] std::string emitYaml(const Tree& tree);
} // namespace serialization::detail
