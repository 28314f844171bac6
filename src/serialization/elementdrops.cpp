/*
 * Drops the failing parts of list elements during a lenient load and reports the failures with
 * full key paths. When an element's load throws, dropFailed follows the exception's key steps to
 * the failing node, marks it dropped and tells the caller whether to retry the element.
 * takeFailures later walks the tree once to find each affected list's path and puts it in front of
 * every kept failure.
 */
#include "serialization/elementdrops.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

namespace serialization
{
std::pair<NodeId, NodeId> findNodeAndParent(
  const Tree& tree, NodeId from, const std::vector<Exception::KeyStep>& keySteps) noexcept
{
  constexpr std::pair<NodeId, NodeId> none{NoNode, NoNode};
  NodeId parent = NoNode;
  NodeId node = from;
  for(const auto& step : keySteps)
  {
    parent = node;
    if(const auto* key = std::get_if<std::string>(&step))
    {
      node = tree.findChild(parent, *key);
    }
    else
    {
      node = tree.firstChild(parent);
      for(auto position = std::get<std::size_t>(step); position > 0 && node != NoNode; --position)
        node = tree.nextSibling(node);
    }
    // Index steps count every sibling that nextSibling yields, and reaching no node or a dropped
    // one means the path leads nowhere loadable.
    if(node == NoNode || tree.dropped(node))
      return none;
  }
  // Only an empty path leaves parent unset, which means the failure belongs to the element itself.
  if(parent == NoNode)
    return none;
  return {node, parent};
}

bool ElementDrops::dropFailed(NodeId list, NodeId element, std::size_t position, const Exception& failure,
  std::vector<Exception::KeyStep>& droppedLast)
{
  // a failure of a node holding the one dropped last is that drop's consequence, not a fault of its own
  const auto& steps = failure.keySteps();
  // E.g. after dropping ["a", 2], a failure at ["a"] is a consequence and is not kept, while one
  // at ["b"] or ["a", 2] is kept.
  const bool consequence =
    steps.size() < droppedLast.size() && std::equal(steps.begin(), steps.end(), droppedLast.begin());
  if(!consequence)
  {
    m_failures.push_back({list, failure});
    m_failures.back().failure.addEnclosingIndex(position);
  }

  const auto [node, parent] = findNodeAndParent(m_tree, element, steps);
  // The element itself, or an unreachable path, is dropped from its list, which ends the retries
  // for it.
  if(node == NoNode)
  {
    m_tree.dropChild(list, element);
    return false;
  }
  m_tree.dropChild(parent, node);
  droppedLast = steps;
  return true;
}

std::vector<Exception> ElementDrops::takeFailures()
{
  std::vector<Exception> failures;
  if(m_failures.empty())
    return failures;

  // The key paths of the lists, found in one walk of the tree.
  std::unordered_map<NodeId, std::vector<Exception::KeyStep>> paths;
  for(const auto& f : m_failures)
    paths.try_emplace(f.list);
  auto unknown = paths.size();
  struct Level
  {
    NodeId next; // the next child to visit
    std::size_t position;
  };
  std::vector<Level> levels{{m_tree.firstChild(Tree::root()), 0}};
  std::vector<Exception::KeyStep> steps;
  while(!levels.empty() && unknown > 0)
  {
    const auto [node, position] = levels.back();
    if(node == NoNode)
    {
      levels.pop_back();
      if(!steps.empty())
        steps.pop_back();
      continue;
    }
    levels.back() = {m_tree.nextSibling(node), position + 1};
    if(m_tree.hasKey(node))
      steps.emplace_back(std::in_place_type<std::string>, m_tree.key(node));
    else
      steps.emplace_back(position);
    if(const auto it = paths.find(node); it != paths.end())
    {
      it->second = steps;
      --unknown;
    }
    levels.push_back({m_tree.firstChild(node), 0});
  }

  failures.reserve(m_failures.size());
  for(auto& [list, failure] : m_failures)
  {
    auto& named = failures.emplace_back(std::move(failure));
    // A list never reached, such as the root, keeps an empty path and gains no steps. Steps go
    // innermost first because each call prepends.
    const auto& path = paths[list];
    for(auto step = path.rbegin(); step != path.rend(); ++step)
    {
      if(const auto* key = std::get_if<std::string>(&*step))
        named.addEnclosingKey(*key);
      else
        named.addEnclosingIndex(std::get<std::size_t>(*step));
    }
  }
  m_failures.clear();
  return failures;
}
} // namespace serialization
