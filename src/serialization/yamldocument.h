// YAML files: one path bound to one tree, written or read under root keys.
//
//   serialization::YAMLDocument<false> out{path};
//   out.serialize("meta", &meta, meta);
//   out.serialize("data", &world, world);
//   out.write();                       // the old file survives until the new one is complete
//
//   const serialization::YAMLDocument<true> in{path};
//   in.deserialize("meta", &meta, meta);
//
// Each serialize / deserialize call is one document operation: it runs with
// LC_NUMERIC set to "C" (restored however it ends), has its own root
// serializer and deferred-work queue, and runs that queue before returning.
// Operations switch process-wide state, so run them on one thread at a time.
#pragma once

#include "serialization/elementdrops.h"
#include "serialization/exception.h"
#include "serialization/serialization.h"
#include "serialization/yamltree.h"

#include <boost/throw_exception.hpp>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace serialization
{
namespace detail
{
// Sets LC_NUMERIC to "C" for its lifetime and puts the previous setting back
// on destruction, whether the scope ends normally or by an exception.
class NumericLocaleGuard
{
public:
  NumericLocaleGuard();
  ~NumericLocaleGuard();
  NumericLocaleGuard(const NumericLocaleGuard&) = delete;
  NumericLocaleGuard& operator=(const NumericLocaleGuard&) = delete;

private:
  std::string m_previous;
};

// Drops work left queued by a failed operation: queued entries hold copies
// of serializers, which hold the queue.
class LazyQueueReset
{
public:
  explicit LazyQueueReset(LazyQueue& queue) noexcept : m_queue{queue}
  {
  }
  ~LazyQueueReset()
  {
    m_queue = {};
  }
  LazyQueueReset(const LazyQueueReset&) = delete;
  LazyQueueReset& operator=(const LazyQueueReset&) = delete;

private:
  LazyQueue& m_queue;
};
} // namespace detail

// Who may read a written file.
enum class FileAccess
{
  // As the file it replaces; a new file as the process's file-creation mask allows.
  Default,
  // The owner only, from the moment the file is created (for files holding secrets). Where the system has no such
  // permissions, as Default.
  OwnerOnly,
  // A file only the program keeps, readable by its owner only: an entry of its name that is a link or no regular
  // file is none of the program's, so it is left as it is and the write refused; nothing is written through a link.
  ProgramOwn,
};

// What a write does with a symbolic link in the place of the file.
enum class FileLinks
{
  // Replaces the file the link points to; the link stays (the player's own files, which may be linked elsewhere).
  Follow,
  // Refuses to write, naming the file: files only the program keeps are never written through a link.
  Refuse,
  // Replaces the entry itself, never what it points to: a link in the place of the file gives way to the new file (the
  // files of a folder only the program keeps and clears, such as a cache).
  Replace,
};

template <bool Loading> class YAMLDocument
{
public:
  // Loading: reads and parses the file; throws serialization::Exception
  // naming the file when it is not valid YAML, and its kind FileError when
  // it cannot be opened or read or is no regular file (a named pipe is told,
  // never waited on).
  // Saving: starts an empty root map; the file is not touched before write().
  explicit YAMLDocument(std::filesystem::path filename);

  // Loading from text (YAML or JSON) held in memory, such as a downloaded
  // reply; the document has no file.
  [[nodiscard]] static YAMLDocument fromText(const std::string& text) requires Loading;

  YAMLDocument(YAMLDocument&&) noexcept = default;
  YAMLDocument& operator=(YAMLDocument&&) noexcept = default;

  // Writes data into the root entry key (created by the first write into it,
  // so a record that writes nothing leaves no entry). A second call with the
  // same key writes into the same entry, so its members collide.
  template <typename T, typename TContext>
  void serialize(std::string_view key, const gsl_lite::not_null<TContext*>& context, const T& data) requires(!Loading)
  {
    detail::NumericLocaleGuard locale;
    const NodeRef existing = NodeRef{m_tree, Tree::root()}.find_child(key);
    const Serializer<TContext> ser{
      existing.created() ? existing : NodeRef::pending(m_tree, Tree::root(), key), context};
    detail::LazyQueueReset reset{*ser.lazyQueue};
    serializeValue(data, ser);
    ser.processLazyQueue();
  }
  template <typename T, typename TContext>
  void serialize(std::string_view key, TContext* context, const T& data) requires(!Loading)
  {
    serialize(key, gsl_lite::not_null<TContext*>{context}, data);
  }

  // Loads data from the root entry key; an absent entry throws
  // serialization::Exception "Node <key> not defined". A failure inside the
  // entry has key in front of its key path.
  template <typename T, typename TContext>
  void deserialize(std::string_view key, const gsl_lite::not_null<TContext*>& context, T&& data) const requires Loading
  {
    load(key, context, std::forward<T>(data), nullptr);
  }
  template <typename T, typename TContext>
  void deserialize(std::string_view key, TContext* context, T&& data) const requires Loading
  {
    deserialize(key, gsl_lite::not_null<TContext*>{context}, std::forward<T>(data));
  }

  // Loads like deserialize, for data that may be damaged anywhere: an element of a vector, deque or map that fails is
  // left out and the load goes on (see ElementDrops), the nodes that failed dropped from the tree. The failures of
  // those elements are appended to dropped in the order found, each with its key path from key, also when another
  // failure then ends the load as in deserialize.
  template <typename T, typename TContext>
  void deserializeDroppingElements(
    std::string_view key, TContext* context, T&& data, std::vector<Exception>& dropped) requires Loading
  {
    ElementDrops drops{m_tree};
    const auto keep = [&dropped, &drops]
    {
      auto failures = drops.takeFailures();
      dropped.insert(dropped.end(), std::make_move_iterator(failures.begin()), std::make_move_iterator(failures.end()));
    };
    try
    {
      load(key, gsl_lite::not_null<TContext*>{context}, std::forward<T>(data), &drops);
    }
    catch(const Exception&)
    {
      keep();
      throw;
    }
    keep();
  }

  // Writes the whole tree to a temporary file of this write's own beside the
  // target (see core::TemporaryFile), flushes it to disk and renames it over
  // the target; on failure the previous file is left as it was, only the
  // temporary file is removed, and serialization::Exception names the file.
  // The new file has the given access. With FileLinks::Refuse a link in the place of the file is refused, and the
  // rename replaces whatever entry is there by then without following it; with FileLinks::Replace the rename
  // replaces a link as it does a file.
  void write(FileAccess access = FileAccess::Default, FileLinks links = FileLinks::Follow) const requires(!Loading);
  // The whole tree as the YAML text write() writes, for a writer that puts several files in place as one.
  [[nodiscard]] std::string text() const requires(!Loading);

  // Drops the node at the key path (outermost first, starting with a root
  // key; positions counting dropped siblings, as in the file) from the loaded
  // tree, so that a later load finds it absent; false when the path is empty
  // or names no node.
  bool dropNode(const std::vector<Exception::KeyStep>& keySteps) requires Loading;

  // The parsed tree, for reading nodes directly.
  [[nodiscard]] ConstNodeRef root() const noexcept
  {
    return {m_tree, Tree::root()};
  }
  [[nodiscard]] const std::filesystem::path& filename() const noexcept
  {
    return m_filename;
  }

private:
  YAMLDocument() = default;

  template <typename T, typename TContext>
  void load(std::string_view key, const gsl_lite::not_null<TContext*>& context, T&& data,
    ElementDrops* drops) const requires Loading
  {
    detail::NumericLocaleGuard locale;
    const ConstNodeRef node = root().find_child(key);
    if(!node.valid())
      BOOST_THROW_EXCEPTION(Exception{detail::notDefinedMessage(key)});
    const Deserializer<TContext> ser{node, context, nullptr, drops};
    detail::LazyQueueReset reset{*ser.lazyQueue};
    try
    {
      deserializeValue(data, ser);
      ser.processLazyQueue();
    }
    catch(Exception& e)
    {
      e.addEnclosingKey(key);
      throw;
    }
  }

  std::filesystem::path m_filename;
  Tree m_tree;
};

// A failure of loading from the file as one line: the quoted file name, then ", key " and the failure's key path
// when it has one, then ": " and the message, the key path and message as core::printable shows them; such as
// "/home/p/config.yaml", key config.audioSettings.globalVolume: -1 is not in the range 0 to 1
[[nodiscard]] std::string describeFailure(const std::filesystem::path& file, const Exception& failure);

extern template class YAMLDocument<true>;
extern template class YAMLDocument<false>;
} // namespace serialization
