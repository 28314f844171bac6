// The serializer: writes or reads one node of a YAML tree, member by member.
//
// One type serves both directions; the direction is the compile-time flag
// Loading, so a record's save and load are two functions written against
// Serializer<Ctx> and Deserializer<Ctx>:
//
//   void serialize(const serialization::Serializer<World>& ser) const
//   {
//     ser("room", m_room, "health", m_health);
//   }
//   void deserialize(const serialization::Deserializer<World>& ser)
//   {
//     ser("room", m_room, "health", serialization::Default{m_health, 1000_hp});
//   }
//
// A value takes part through member functions serialize / deserialize (and
// optionally a static create(ser) when it cannot be built empty), or through
// free functions serialize(value, ser), deserialize(value, ser) and
// create(TypeTag<T>, ser) in this namespace for types we do not own.
//
// Every member is wrapped: a failure inside it logs one debug record naming
// the member and its type (a trail for tracing; the code that handles the
// failure logs it once, at the severity it has there) and reaches the caller as serialization::Exception,
// with the member's key added to the exception's key path.
//
// What a loaded document holds is outside data: a node of the wrong kind (a
// scalar where a record's map belongs, a map where a sequence belongs) is a
// serialization::Exception "expected a map, but got a scalar", never a failed
// contract.
#pragma once

#include "serialization/exception.h"
#include "serialization/yamltree.h"

#include <algorithm>
#include <boost/throw_exception.hpp>
#include <exception>
#include <functional>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace serialization
{
// Load form: an absent key assigns the default (a present key loads as usual).
// Saving writes the value itself under the key.
template <typename T> struct Default
{
  T& value;
  T defaultValue;
};
template <typename T, typename U> Default(T&, U) -> Default<T>;

// Load form: an absent key, or one holding the null value, leaves the target
// as it is. Saving writes the value itself under the key.
template <typename T> struct Optional
{
  T& value;
};
template <typename T> Optional(T&) -> Optional<T>;

// Load form for files people edit by hand: like Optional, and a plain null word written without the null tag ("~",
// "null", an empty value) leaves the target as it is too. Only for fields whose text can never be such a word.
template <typename T> struct OptionalOrPlainNull
{
  T& value;
};
template <typename T> OptionalOrPlainNull(T&) -> OptionalOrPlainNull<T>;

// A member name with the key that files of earlier versions used: loading
// reads the current key when present, else the former one. Saving writes
// the current key.
struct KeyWithFallback
{
  std::string_view key;
  std::string_view fallback;
};

// Deferred work of one document operation, run in the order queued.
using LazyQueue = std::queue<std::function<void()>>;

// Names the type a free create(TypeTag<T>, ser) builds.
template <typename T> struct TypeTag
{
};

// The tag text of a name: "!<" + name + ">" with every '>' written "&gt;"
// and every space "%20".
[[nodiscard]] std::string makeTag(std::string_view name);

namespace detail
{
inline constexpr std::string_view NullTag = "!!null";
inline constexpr std::string_view NullValue = "~";

// makeTag(name), written into the tree's storage.
[[nodiscard]] std::string_view storeTag(Tree& tree, std::string_view name);
[[nodiscard]] bool tagMatches(std::string_view actual, std::string_view name) noexcept;
[[nodiscard]] std::string noTagMessage(std::string_view name);
[[nodiscard]] std::string wrongTagMessage(std::string_view name, std::string_view actual);
[[nodiscard]] std::string alreadyDefinedMessage(std::string_view name);
[[nodiscard]] std::string notDefinedMessage(std::string_view name);
void logMemberFailure(std::string_view name, const std::type_info& type);
// What a node is, in words: "a scalar", "a map", "a sequence" or "nothing".
[[nodiscard]] std::string_view describeNodeKind(NodeKind kind) noexcept;
// WrongForm "expected a <expected>, but got <what the node is>": "a scalar", "a map", "a sequence" or "nothing".
[[noreturn]] void throwWrongKind(std::string_view expected, NodeKind actual);

// Loading: the node must be a map.
template <typename TNode> void requireMap(const TNode& node)
{
  if(!node.is_map())
    throwWrongKind("map", node.kind());
}

// Loading: the node must be a sequence.
template <typename TNode> void requireSeq(const TNode& node)
{
  if(!node.is_seq())
    throwWrongKind("sequence", node.kind());
}

template <typename T> inline constexpr bool IsDefault = false;
template <typename T> inline constexpr bool IsDefault<Default<T>> = true;
template <typename T> inline constexpr bool IsOptional = false;
template <typename T> inline constexpr bool IsOptional<Optional<T>> = true;
template <typename T> inline constexpr bool IsOptionalOrPlainNull = false;
template <typename T> inline constexpr bool IsOptionalOrPlainNull<OptionalOrPlainNull<T>> = true;
} // namespace detail

template <bool Loading, typename TContext> class BaseSerializer;
class ElementDrops;

template <typename TContext> using Serializer = BaseSerializer<false, TContext>;
template <typename TContext> using Deserializer = BaseSerializer<true, TContext>;

// Writes a value into the serializer's node: its member serialize, else the
// free serialize of this namespace. Not wrapped (see serializeDeserialize).
template <typename T, typename TContext> void serializeValue(const T& value, const BaseSerializer<false, TContext>& ser)
{
  if constexpr(requires { value.serialize(ser); })
    value.serialize(ser);
  else
    serialize(value, ser);
}

// Loads an existing value from the serializer's node: its member
// deserialize, else the free deserialize of this namespace.
template <typename T, typename TContext> void deserializeValue(T& value, const BaseSerializer<true, TContext>& ser)
{
  if constexpr(requires { value.deserialize(ser); })
    value.deserialize(ser);
  else
    deserialize(value, ser);
}

// Builds a new value from the serializer's node: T::create, else the free
// create(TypeTag<T>, ser), else a value-initialised T loaded in place.
template <typename T, typename TContext> [[nodiscard]] T createValue(const BaseSerializer<true, TContext>& ser)
{
  if constexpr(requires { T::create(ser); })
    return T::create(ser);
  else if constexpr(requires { create(TypeTag<T>{}, ser); })
    return create(TypeTag<T>{}, ser);
  else
  {
    T value{};
    deserializeValue(value, ser);
    return value;
  }
}

namespace detail
{
// Returns f(). A failure leaves as serialization::Exception, place(exception) putting where it happened (a member's
// key, an element's position) in front of its key path; another exception is converted, keeping its message, and a
// failed contract passes unchanged.
template <typename F, typename Place> decltype(auto) placingFailures(F&& f, Place&& place)
{
  try
  {
    return f();
  }
  catch(Exception& e)
  {
    place(e);
    throw;
  }
  catch(const gsl_lite::fail_fast&)
  {
    throw;
  }
  catch(const std::exception& e)
  {
    Exception converted{e.what()};
    place(converted);
    BOOST_THROW_EXCEPTION(converted);
  }
}
} // namespace detail

// Builds a new value from the member key of the serializer's map, for
// records read member by member by hand: an absent key throws "Node <key> not
// defined", and a failure of the value leaves as serialization::Exception with
// key in front of its key path (other exceptions converted, keeping their
// message; a failed contract passes unchanged). Not logged like a wrapped
// member.
template <typename T, typename TContext>
[[nodiscard]] T createMember(std::string_view key, const BaseSerializer<true, TContext>& ser)
{
  const auto member = ser.createMapMemberSerializer(key, true);
  return detail::placingFailures([&member] { return createValue<T>(*member); },
    [key](Exception& e) { e.addEnclosingKey(key); });
}

// Runs the value's save or load against the member's serializer. A failure
// logs "Error while serializing "name" of type "type"" at severity debug and
// leaves as serialization::Exception with name in front of its key path
// (other exceptions converted, keeping their message).
template <typename T, bool Loading, typename TContext>
void serializeDeserialize(std::string_view name, T& value, const BaseSerializer<Loading, TContext>& ser)
{
  try
  {
    if constexpr(Loading)
      deserializeValue(value, ser);
    else
      serializeValue(std::as_const(value), ser);
  }
  catch(Exception& e)
  {
    detail::logMemberFailure(name, typeid(T));
    e.addEnclosingKey(name);
    throw;
  }
  catch(const std::exception& e)
  {
    detail::logMemberFailure(name, typeid(T));
    Exception converted{e.what()};
    converted.addEnclosingKey(name);
    BOOST_THROW_EXCEPTION(converted);
  }
  catch(...)
  {
    detail::logMemberFailure(name, typeid(T));
    Exception converted{"Unexpected exception"};
    converted.addEnclosingKey(name);
    BOOST_THROW_EXCEPTION(converted);
  }
}

// A handle on one node of one document operation: the node, the owner of
// the document (context, never null, not owned), the operation's queue of
// deferred work and, for a load that leaves out the list elements that fail,
// where those are dropped (see ElementDrops). Cheap to copy; copies share the
// queue. Used by one thread.
template <bool Loading, typename TContext> class BaseSerializer
{
public:
  using Node = std::conditional_t<Loading, ConstNodeRef, NodeRef>;
  using Context = TContext;
  static constexpr bool IsLoading = Loading;

  std::shared_ptr<LazyQueue> lazyQueue;
  Node node;
  gsl_lite::not_null<TContext*> context;
  // Not owned; null for a strict load (and for saving): the first failure ends the operation.
  ElementDrops* elementDrops = nullptr;

  // A serializer on the node; a root serializer (no queue given) gets a
  // fresh queue.
  BaseSerializer(const Node& node, const gsl_lite::not_null<TContext*>& context,
    std::shared_ptr<LazyQueue> queue = nullptr, ElementDrops* drops = nullptr)
      : lazyQueue{queue != nullptr ? std::move(queue) : std::make_shared<LazyQueue>()}, node{node}, context{context},
        elementDrops{drops}
  {
  }

  // A serializer on another node of the same document operation.
  [[nodiscard]] BaseSerializer withNode(const Node& child) const
  {
    return BaseSerializer{child, context, lazyQueue, elementDrops};
  }

  // members

  // Writes or reads each (name, value) pair in turn; a name is text or a
  // KeyWithFallback, a value is a plain value, Default{...} or Optional{...}.
  // The first failure stops the call.
  template <typename... Args> const BaseSerializer& operator()(Args&&... args) const
  {
    static_assert(sizeof...(Args) % 2 == 0, "members are given as pairs of name and value");
    members(std::forward<Args>(args)...);
    return *this;
  }

  // Saving: a new child keyed name; throws when the map already has the key.
  [[nodiscard]] std::optional<BaseSerializer> createMapMemberSerializer(std::string_view name) const requires(!Loading)
  {
    if(node.find_child(name).created())
      BOOST_THROW_EXCEPTION(Exception{detail::alreadyDefinedMessage(name)});
    return withNode(node.append_child(name));
  }

  // Loading: the child keyed name; absent: throws when required, else empty.
  [[nodiscard]] std::optional<BaseSerializer> createMapMemberSerializer(
    std::string_view name, bool required) const requires Loading
  {
    const auto child = node.find_child(name);
    if(child.valid())
      return withNode(child);
    if(required)
      BOOST_THROW_EXCEPTION(Exception{detail::notDefinedMessage(name)});
    return std::nullopt;
  }

  // Saving: the child keyed name, created when absent. Loading: the child
  // keyed name; an absent key throws "Node <name> not defined".
  [[nodiscard]] BaseSerializer operator[](std::string_view name) const
  {
    if constexpr(Loading)
    {
      detail::requireMap(node);
      const auto child = node.find_child(name);
      if(!child.valid())
        BOOST_THROW_EXCEPTION(Exception{detail::notDefinedMessage(name)});
      return withNode(child);
    }
    else
    {
      ensureIsMap();
      const auto child = node.find_child(name);
      return withNode(child.created() ? child : node.append_child(name));
    }
  }

  // Saving: appends an unkeyed child (a sequence element); a node with no
  // kind yet becomes a sequence.
  [[nodiscard]] BaseSerializer newChild() const requires(!Loading)
  {
    if(node.kind() == NodeKind::None)
      node.set_kind(NodeKind::Seq);
    return withNode(node.append_child());
  }

  // Saving: creates the node if needed and makes it a map. Loading: a node
  // that is no map throws serialization::Exception "expected a map, ...".
  void ensureIsMap() const
  {
    if constexpr(Loading)
    {
      detail::requireMap(node);
    }
    else
    {
      node.set_kind(NodeKind::Map);
      gsl_Ensures(node.is_map());
    }
  }

  // tags and null

  // Saving: the node carries makeTag(tag) (written to a file on scalars
  // only). Loading: a scalar must carry exactly that tag (else WrongForm);
  // maps and sequences are not checked.
  void tag(std::string_view tag) const
  {
    gsl_Expects(!tag.empty());
    if constexpr(Loading)
    {
      if(!node.is_val())
        return;
      const auto actual = node.tag();
      if(actual.empty())
        BOOST_THROW_EXCEPTION(WrongForm{detail::noTagMessage(tag)});
      if(!detail::tagMatches(actual, tag))
        BOOST_THROW_EXCEPTION(WrongForm{detail::wrongTagMessage(tag, actual)});
    }
    else
    {
      node.set_stored_tag(detail::storeTag(node.tree(), tag));
    }
  }

  // Writes the null value: the scalar "~" tagged "!!null" (replacing any tag).
  void setNull() const requires(!Loading)
  {
    node.set_stored_val(detail::NullValue);
    node.set_stored_tag(detail::NullTag);
  }

  // Whether the node holds the null value; a plain "~" without the tag does not.
  [[nodiscard]] bool isNull() const requires Loading
  {
    if(!node.valid() || node.kind() == NodeKind::None)
      return false;
    return node.tag() == detail::NullTag;
  }

  // Whether the node is an untagged scalar that is empty or a plain null word ("~", "null", ...): how other YAML
  // tools may write back the null value. For fields whose text can never be such a word.
  [[nodiscard]] bool isPlainNull() const requires Loading
  {
    if(!node.is_val() || !node.tag().empty())
      return false;
    const auto text = node.val();
    return text.empty() || std::find(PlainNullWords.begin(), PlainNullWords.end(), text) != PlainNullWords.end();
  }

  // deferred work

  // Queues callback(copy of this serializer) to run after the record of the
  // document operation, in the order queued.
  template <typename F> void lazy(F&& callback) const
  {
    lazyQueue->emplace([callback = std::forward<F>(callback), ser = *this]() { callback(ser); });
  }

  // Runs the queue until it is empty, including work queued meanwhile. An
  // exception leaves the remaining entries queued.
  void processLazyQueue() const
  {
    while(!lazyQueue->empty())
    {
      auto entry = std::move(lazyQueue->front());
      lazyQueue->pop();
      entry();
    }
  }

private:
  void members() const
  {
  }

  template <typename TName, typename TValue, typename... Rest>
  void members(TName&& name, TValue&& value, Rest&&... rest) const
  {
    if constexpr(std::is_same_v<std::remove_cvref_t<TName>, KeyWithFallback>)
      member(name, value);
    else
      member(std::string_view{name}, value);
    members(std::forward<Rest>(rest)...);
  }

  template <typename T> void member(const KeyWithFallback& name, T& value) const
  {
    if constexpr(Loading)
    {
      detail::requireMap(node);
      member(node.find_child(name.key).valid() ? name.key : name.fallback, value);
    }
    else
    {
      member(name.key, value);
    }
  }

  template <typename T> void member(std::string_view name, T& value) const
  {
    using V = std::remove_cv_t<T>;
    if constexpr(!Loading)
    {
      if constexpr(detail::IsDefault<V> || detail::IsOptional<V> || detail::IsOptionalOrPlainNull<V>)
        saveMember(name, value.value);
      else
        saveMember(name, value);
    }
    else if constexpr(detail::IsDefault<V>)
    {
      detail::requireMap(node);
      const auto ser = createMapMemberSerializer(name, false);
      if(ser.has_value())
        serializeDeserialize(name, value.value, *ser);
      else
        value.value = value.defaultValue;
    }
    else if constexpr(detail::IsOptional<V>)
    {
      detail::requireMap(node);
      const auto ser = createMapMemberSerializer(name, false);
      if(ser.has_value() && !ser->isNull())
        serializeDeserialize(name, value.value, *ser);
    }
    else if constexpr(detail::IsOptionalOrPlainNull<V>)
    {
      detail::requireMap(node);
      const auto ser = createMapMemberSerializer(name, false);
      if(ser.has_value() && !ser->isNull() && !ser->isPlainNull())
        serializeDeserialize(name, value.value, *ser);
    }
    else
    {
      detail::requireMap(node);
      const auto ser = createMapMemberSerializer(name, true);
      gsl_Assert(ser.has_value());
      serializeDeserialize(name, value, *ser);
    }
  }

  template <typename T> void saveMember(std::string_view name, T& value) const
  {
    ensureIsMap();
    const auto ser = createMapMemberSerializer(name);
    gsl_Assert(ser.has_value());
    serializeDeserialize(name, value, *ser);
  }
};
} // namespace serialization
