// Edits of the engine's configuration file "config.yaml" that the launcher makes between engine runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace launcher
{
enum class ConfigEdit
{
  Written,
  // The file has no map "config" holding a map "renderSettings"; nothing was written.
  Invalid,
  // The file cannot be read or is not YAML (logged at severity error); nothing was written.
  Unreadable,
};

// Rewrites the entry "config" / "renderSettings" / "glidosPack" of the configuration file: an existing entry is
// removed and a new one appended as the last entry of "renderSettings", holding the pack's folder (UTF-8) or, without
// a pack, the null value. Every other entry keeps its key, value, tag and order; comments and layout are not kept.
// The file is replaced only once the new text is complete, so a failed write leaves it as it was; that failure throws
// serialization::Exception naming the file.
[[nodiscard]] ConfigEdit setGlidosPackEntry(
  const std::filesystem::path& configFile, const std::optional<std::string>& pack);
} // namespace launcher
