// Per-node and per-mesh parameter values: setters keyed by resource name (interned, see ParameterKey) that win
// over nothing but a material parameter's own setter.
#pragma once

#include "uniformparameter.h"

#include <boost/container/flat_map.hpp>
#include <string>
#include <type_traits>

namespace render::material
{
// Base of scene nodes and meshes. A mesh's override wins over its node's for the same name.
class MaterialParameterOverrider
{
public:
  MaterialParameterOverrider() = default;
  virtual ~MaterialParameterOverrider() = default;
  MaterialParameterOverrider(const MaterialParameterOverrider&) = delete;
  MaterialParameterOverrider& operator=(const MaterialParameterOverrider&) = delete;
  MaterialParameterOverrider(MaterialParameterOverrider&&) = delete;
  MaterialParameterOverrider& operator=(MaterialParameterOverrider&&) = delete;

  // Stores the function under name, replacing an earlier one of the same kind and name.
  void bind(const std::string& name, UniformParameter::Setter setter)
  {
    m_uniformSetters.insert_or_assign(internParameterName(name), std::move(setter));
  }
  void bind(const std::string& name, UniformBlockParameter::Binder binder)
  {
    m_uniformBlockBinders.insert_or_assign(internParameterName(name), std::move(binder));
  }
  void bind(const std::string& name, BufferParameter::Binder binder)
  {
    m_bufferBinders.insert_or_assign(internParameterName(name), std::move(binder));
  }

  // The stored function of that name, or null.
  [[nodiscard]] const UniformParameter::Setter* findUniformSetter(const std::string& name) const
  {
    return find(m_uniformSetters, findParameterName(name));
  }
  [[nodiscard]] const UniformBlockParameter::Binder* findUniformBlockBinder(const std::string& name) const
  {
    return find(m_uniformBlockBinders, findParameterName(name));
  }
  [[nodiscard]] const BufferParameter::Binder* findBufferBinder(const std::string& name) const
  {
    return find(m_bufferBinders, findParameterName(name));
  }
  // The same by the name's key, as a draw looks them up.
  [[nodiscard]] const UniformParameter::Setter* findUniformSetter(ParameterKey key) const
  {
    return find(m_uniformSetters, key);
  }
  [[nodiscard]] const UniformBlockParameter::Binder* findUniformBlockBinder(ParameterKey key) const
  {
    return find(m_uniformBlockBinders, key);
  }
  [[nodiscard]] const BufferParameter::Binder* findBufferBinder(ParameterKey key) const
  {
    return find(m_bufferBinders, key);
  }
  // The same by the resource type of the parameter kind (UniformParameter::Resource, ...).
  template <typename Resource>
  [[nodiscard]] const typename OwnSetter<Resource>::Function* findFunction(ParameterKey key) const
  {
    if constexpr(std::is_same_v<Resource, UniformParameter::Resource>)
      return find(m_uniformSetters, key);
    else if constexpr(std::is_same_v<Resource, UniformBlockParameter::Resource>)
      return find(m_uniformBlockBinders, key);
    else
    {
      static_assert(std::is_same_v<Resource, BufferParameter::Resource>);
      return find(m_bufferBinders, key);
    }
  }

  // Asks for the stored keys a draw searches, so that they are on their way before the first search: the draw
  // calls that ran since the last draw left them cold.
  void prefetchOverrides() const noexcept
  {
    prefetch(m_uniformSetters);
    prefetch(m_uniformBlockBinders);
    prefetch(m_bufferBinders);
  }

private:
  template <typename Map> static void prefetch(const Map& map) noexcept
  {
    if(!map.empty())
      __builtin_prefetch(&*map.begin());
  }
  template <typename Map> static const typename Map::mapped_type* find(const Map& map, ParameterKey key)
  {
    if(key == nullptr || map.empty())
      return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
  }

  boost::container::flat_map<ParameterKey, UniformParameter::Setter> m_uniformSetters;
  boost::container::flat_map<ParameterKey, UniformBlockParameter::Binder> m_uniformBlockBinders;
  boost::container::flat_map<ParameterKey, BufferParameter::Binder> m_bufferBinders;
};

// The function a draw uses for a parameter without an own setter: the mesh's override of that key, else (node not
// null) the node's; null when neither has one.
template <typename Resource>
[[nodiscard]] const typename OwnSetter<Resource>::Function* findOverride(
  ParameterKey key, const MaterialParameterOverrider* node, const MaterialParameterOverrider& mesh)
{
  if(const auto* function = mesh.findFunction<Resource>(key))
    return function;
  return node != nullptr ? node->findFunction<Resource>(key) : nullptr;
}
} // namespace render::material
