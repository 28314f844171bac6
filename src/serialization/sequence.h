// Helpers of the sequence serializers (vector, deque, array, frozen vectors).
#pragma once

#include "serialization/elementdrops.h"
#include "serialization/exception.h"
#include "serialization/serialization.h"
#include "serialization/yamltree.h"

#include <boost/throw_exception.hpp>
#include <cstddef>
#include <string>
#include <utility>

namespace serialization::detail
{
// Makes the node a sequence and appends every element of range in order.
// Elements are not wrapped as members: a failure is reported under the
// member that holds the container.
template <typename TRange, typename TContext>
void serializeSequence(const TRange& range, const Serializer<TContext>& ser)
{
  ser.node.set_kind(NodeKind::Seq);
  for(const auto& element : range)
    serializeValue(element, ser.newChild());
}

// Calls f(child serializer) for every child in document order. A failure in a
// child leaves as serialization::Exception with the child's position in front
// of its key path (other exceptions converted, keeping their message); a
// failed contract passes unchanged. A dropped child is passed over, but
// counts: positions are those in the file.
template <typename TContext, typename F> void forEachChild(const Deserializer<TContext>& ser, F&& f)
{
  const Tree& tree = ser.node.tree();
  std::size_t position = 0;
  for(NodeId child = tree.firstChild(ser.node.id()); child != NoNode; child = tree.nextSibling(child), ++position)
  {
    if(tree.dropped(child))
      continue;
    placingFailures([&] { f(ser.withNode({tree, child})); },
      [position](Exception& e) { e.addEnclosingIndex(position); });
  }
}

// forEachChild for a container that can do without any of its elements (a vector, a deque, a map), where f adds the
// element only when it loaded whole. When the load drops damaged elements (ser.elementDrops), an element that fails
// is left out and the others are loaded (see ElementDrops::load).
template <typename TContext, typename F> void forEachDroppableChild(const Deserializer<TContext>& ser, F&& f)
{
  if(ser.elementDrops == nullptr)
  {
    forEachChild(ser, std::forward<F>(f));
    return;
  }
  const Tree& tree = ser.node.tree();
  std::size_t position = 0;
  for(NodeId child = tree.firstChild(ser.node.id()); child != NoNode; child = tree.nextSibling(child), ++position)
  {
    if(tree.dropped(child))
      continue;
    placingFailures(
      [&] {
        ser.elementDrops->load(ser.node.id(), child, position, *ser.lazyQueue, [&] { f(ser.withNode({tree, child})); });
      },
      [position](Exception& e) { e.addEnclosingIndex(position); });
  }
}

// Loading: the node must be a sequence of exactly count elements, else
// serialization::Exception "expected a sequence, but got ..." or "expected a
// sequence of <count> elements, but got <children>".
template <typename TNode> void requireSeqOfSize(const TNode& node, std::size_t count)
{
  requireSeq(node);
  if(node.num_children() != count)
    BOOST_THROW_EXCEPTION(Exception{"expected a sequence of " + std::to_string(count) + " elements, but got "
                                    + std::to_string(node.num_children())});
}

// Loads every child into the existing element of the same position; the
// caller has checked that the counts match.
template <typename TRange, typename TContext> void deserializeInPlace(TRange& range, const Deserializer<TContext>& ser)
{
  auto it = std::begin(range);
  forEachChild(ser, [&it](const Deserializer<TContext>& element) { deserializeValue(*it++, element); });
}
} // namespace serialization::detail
