// Loading outside data that may be damaged anywhere (a settings file edited by hand): each element of a list that
// fails to load costs that element, or the value inside it that failed, and the load goes on in the same pass. A file
// with many damaged elements so reads in time that grows with its size, rather than once more per damaged element.
#pragma once

#include "serialization/exception.h"
#include "serialization/serialization.h"
#include "serialization/yamltree.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace serialization
{
// The node at the key path (positions counting dropped siblings, as in the file) below from, with its parent;
// {NoNode, NoNode} when the path is empty, names no node or passes a dropped one.
[[nodiscard]] std::pair<NodeId, NodeId> findNodeAndParent(
  const Tree& tree, NodeId from, const std::vector<Exception::KeyStep>& keySteps) noexcept;

// The elements dropped during the load of one document: what a loading serializer hands to the lists (vector, deque,
// map) so that they leave out an element that fails. A serializer without one loads strictly: the first failure ends
// the load. Dropped nodes stay in the tree, marked (see Tree), so positions keep being those of the file.
class ElementDrops
{
public:
  explicit ElementDrops(Tree& tree) noexcept : m_tree{tree}
  {
  }
  ElementDrops(const ElementDrops&) = delete;
  ElementDrops& operator=(const ElementDrops&) = delete;

  // Runs loadElement(), which loads the element at position (counting from 0 in the file) of list; a failed load leaves
  // no part of the element in its container. A failure inside the element drops the node at its key path and loads the
  // element again, so that every value of it that reads is kept; a failure of the element itself, or one that only
  // follows from a value dropped before, drops the element. Each failure that is not such a consequence is kept (see
  // takeFailures). A failure that queued deferred work is thrown on, since that work cannot be taken back; so is a
  // failed contract.
  template <typename F>
  void load(NodeId list, NodeId element, std::size_t position, const LazyQueue& queue, F&& loadElement)
  {
    std::vector<Exception::KeyStep> droppedLast;
    while(true)
    {
      const auto queued = queue.size();
      try
      {
        detail::placingFailures(loadElement, [](const Exception&) {});
        return;
      }
      catch(const Exception& failure)
      {
        if(queue.size() != queued)
          throw;
        if(!dropFailed(list, element, position, failure, droppedLast))
          return;
      }
    }
  }

  // The failures kept since the last call, in the order found, each with its whole key path from the document's root
  // (the root key first).
  [[nodiscard]] std::vector<Exception> takeFailures();

private:
  struct Failure
  {
    NodeId list;
    Exception failure; // its key path starts at the element's position in the list
  };

  // Keeps the failure unless it follows from droppedLast, and drops the node it names; false when that is the
  // element, which is then no longer loaded.
  bool dropFailed(NodeId list, NodeId element, std::size_t position, const Exception& failure,
    std::vector<Exception::KeyStep>& droppedLast);

  Tree& m_tree;
  std::vector<Failure> m_failures;
};
} // namespace serialization
