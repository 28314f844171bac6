// YAML text to tree and back (private to the serialization library).
#pragma once

#include "serialization/yamltree.h"

#include <string>
#include <string_view>

namespace serialization::detail
{
// Parses the first document of YAML text (JSON included) into a tree. Scalar
// tags keep their written form ("!<name>", "!!null"); plain and quoted
// scalars are untagged; an empty value or a plain null word is an empty
// scalar. Aliases and keys that are not scalars are rejected.
// Throws serialization::Exception "<origin>line L, column C: <what is wrong>";
// origin names the file (for example "\"config.yaml\", ") or is empty.
[[nodiscard]] Tree parseYaml(const std::string& text, std::string_view origin);

// Block-style YAML of the whole tree: children in tree order, tags on
// scalars only, a node that has no kind as an empty map.
// Throws serialization::Exception when a tag cannot be written.
[[nodiscard]] std::string emitYaml(const Tree& tree);
} // namespace serialization::detail
