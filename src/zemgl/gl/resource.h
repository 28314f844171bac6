// Owners of GL objects: a name plus the functions that create, delete and (for bindable kinds) bind it.
#pragma once

#include "api.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace gl
{
// Owns one GL object from construction to destruction, labelled once at creation. The object kinds of the
// library derive from it; they live on the heap behind shared or unique pointers and are never copied.
template <api::ObjectIdentifier Identifier> class Resource
{
public:
  // (count, names): creates or deletes count objects.
  using Allocator = std::function<void(int32_t, uint32_t*)>;
  using Deleter = std::function<void(int32_t, const uint32_t*)>;

  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  Resource(Resource&&) = delete;
  Resource& operator=(Resource&&) = delete;

  virtual ~Resource()
  {
    if(m_handle != 0)
      m_deleter(1, &m_handle);
  }

  // The GL name; 0 means there is no object.
  [[nodiscard]] uint32_t getHandle() const noexcept
  {
    return m_handle;
  }

protected:
  // Creates the object and labels it; a label of GL_MAX_LABEL_LENGTH characters or more is cut to one
  // character less, and an empty label sets none.
  Resource(Allocator allocator, Deleter deleter, std::string_view label)
      : m_allocator{std::move(allocator)}, m_deleter{std::move(deleter)}
  {
    m_allocator(1, &m_handle);
    api::objectLabel(Identifier, m_handle, label, true);
  }

private:
  uint32_t m_handle = 0;
  Allocator m_allocator;
  Deleter m_deleter;
};

// A resource that must be bound to be used (vertex arrays, framebuffers). It unbinds itself as it dies.
template <api::ObjectIdentifier Identifier> class BindableResource : public Resource<Identifier>
{
public:
  using Binder = std::function<void(uint32_t)>;

  ~BindableResource() override
  {
    if(this->getHandle() != 0)
      m_binder(0);
  }

  void bind() const
  {
    if(this->getHandle() != 0)
      m_binder(this->getHandle());
  }

  // Binds name 0, always.
  void unbind() const
  {
    m_binder(0);
  }

protected:
  BindableResource(typename Resource<Identifier>::Allocator allocator, Binder binder,
    typename Resource<Identifier>::Deleter deleter, std::string_view label)
      : Resource<Identifier>{std::move(allocator), std::move(deleter), label}, m_binder{std::move(binder)}
  {
  }

private:
  Binder m_binder;
};
} // namespace gl
