// What a game flow's "meta.yml" tells the launcher: its title, author, links and soundtrack offer.
#pragma once

#include "serialization/scalars.h"
#include "serialization/serialization.h"
#include "serialization/string.h"
#include "serialization/vector.h"

#include <filesystem>
#include <string>
#include <vector>

namespace launcher
{
// The file in a game flow's folder that holds its GameflowMeta.
inline constexpr const char* GameflowMetaFileName = "meta.yml";

// The record under the root key "meta" of "meta.yml" in a game flow's folder.
// Every key is required; keys it does not name are ignored.
struct GameflowMeta
{
  // Shown in the launcher's game-flow list.
  std::string title;
  std::string author;
  // Links for the game-flow panel, in file order.
  std::vector<std::string> urls;
  // Whether the launcher offers the soundtrack download for this game flow.
  bool downloadSoundtrack = false;

  [[nodiscard]] bool operator==(const GameflowMeta&) const = default;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("title", title, "author", author, "urls", urls, "downloadSoundtrack", downloadSoundtrack);
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser("title", title, "author", author, "urls", urls, "downloadSoundtrack", downloadSoundtrack);
  }
};

// Reads the record under the root key "meta" of file. Throws
// serialization::Exception naming the file when it cannot be read, is no
// YAML, has no map under "meta" or a key is missing or malformed (the
// framework's text, such as "Node author not defined", follows the name).
[[nodiscard]] GameflowMeta readGameflowMeta(const std::filesystem::path& file);
} // namespace launcher
