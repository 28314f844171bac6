/*
 * Sets one entry of a YAML configuration file by rebuilding the file rather than editing it in
 * place. setGlidosPackEntry reads the file into a loading document, checks that "config" and its
 * "renderSettings" are maps, then copies each top-level entry into a fresh saving document through
 * SubtreeCopy and writes that document. SubtreeCopy walks the loaded tree recursively and
 * recognises "renderSettings" by its node id in the loaded tree. There it drops any existing
 * "glidosPack" child and appends the new entry after the others.
 */
#include "launcher/configfile.h"

#include "core/logging.h"
#include "core/quoted.h"
#include "serialization/exception.h"
#include "serialization/serialization.h"
#include "serialization/settingsfile.h"
#include "serialization/yamldocument.h"

#include <boost/throw_exception.hpp>

namespace launcher
{
namespace
{
// The one key that is removed and re-appended under "renderSettings".
constexpr std::string_view GlidosPackKey = "glidosPack";

// A copy of a loaded subtree, written through the saving serializer. The map `settings` loses its entry "glidosPack"
// and gets the new one appended.
struct SubtreeCopy
{
  // Root of the loaded subtree being copied; it belongs to the loading document, which must
  // outlive the copy.
  serialization::ConstNodeRef source;
  // Id of "renderSettings" in the loaded tree, so it only matches nodes met while walking that
  // same tree.
  serialization::NodeId settings;
  // Points to the caller's optional; it must stay alive until serialize has run.
  const std::optional<std::string>* pack;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    // ser.node is the target node that the saving document created for this entry's key.
    copy(source, ser.node);
  }

  void copy(const serialization::ConstNodeRef& from, const serialization::NodeRef& to) const
  {
    switch(from.kind())
    {
    // A node without a kind is written as an empty map.
    case serialization::NodeKind::None:
      to.set_kind(serialization::NodeKind::Map);
      break;
    case serialization::NodeKind::Scalar:
      // The value and any tag are set on the target; the tag is stored through the target tree,
      // not kept as a reference into the loaded one.
      to.set_val(from.val());
      if(!from.tag().empty())
        to.set_stored_tag(to.tree().store(from.tag()));
      break;
    case serialization::NodeKind::Map:
      to.set_kind(serialization::NodeKind::Map);
      for(auto child = from.first_child(); child.valid(); child = child.next_sibling())
      {
        // Every child keyed "glidosPack" is skipped, duplicates included, so the result holds
        // exactly one.
        if(from.id() == settings && child.key() == GlidosPackKey)
          continue;
        copy(child, to.append_child(child.key()));
      }
      // Appending after the loop puts the new entry last, whatever position the old one had.
      if(from.id() == settings)
      {
        const auto entry = to.append_child(GlidosPackKey);
        if(pack->has_value())
          entry.set_val(**pack);
        else
        {
          // Without a pack, the entry holds the serializer's null value and null tag rather than
          // an empty string.
          entry.set_stored_val(serialization::detail::NullValue);
          entry.set_stored_tag(serialization::detail::NullTag);
        }
      }
      break;
    case serialization::NodeKind::Seq:
      to.set_kind(serialization::NodeKind::Seq);
      for(auto child = from.first_child(); child.valid(); child = child.next_sibling())
        copy(child, to.append_child());
      break;
    }
  }
};
} // namespace

ConfigEdit setGlidosPackEntry(const std::filesystem::path& configFile, const std::optional<std::string>& pack)
{
  std::optional<serialization::YAMLDocument<true>> loaded;
  try
  {
    // Only the loading step is guarded, so only a failure to read or parse maps to Unreadable; a
    // failed write later still throws.
    loaded.emplace(configFile);
  }
  catch(const serialization::Exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << e.what();
    return ConfigEdit::Unreadable;
  }

  const auto root = loaded->root();
  const auto settings = root.find_child("config").find_child("renderSettings");
  // Both levels must be maps; anything else, including a missing key, yields Invalid before
  // anything is written.
  if(!root.find_child("config").is_map() || !settings.is_map())
    return ConfigEdit::Invalid;

  // another copy of the program holds the user-data folder: its configuration is its to write
  if(serialization::settingsFilesLeftAsTheyAre())
    BOOST_THROW_EXCEPTION(serialization::FileError{
      "Cannot write " + core::quoted(configFile) + ": another copy of QueltEngine uses the user-data folder"});

  // The saving document writes to the same path; the file is only touched at write().
  serialization::YAMLDocument<false> saved{configFile};
  for(auto entry = root.first_child(); entry.valid(); entry = entry.next_sibling())
  {
    const SubtreeCopy copy{entry, settings.id(), &pack};
    // Each top-level entry is serialized under its own key, so the top-level order stays as it was
    // loaded.
    saved.serialize(entry.key(), &copy, copy);
  }
  saved.write();
  return ConfigEdit::Written;
}
} // namespace launcher
