// A test's way to an object of a world: a handle that looks the object up on every use and fails clearly once the
// world has removed it, so that a test cannot read an object freed by the tick that removed it.
#pragma once

#include "engine/objectmanager.h"
#include "engine/objects/object.h"
#include "engine/objects/objectworld.h"

#include <boost/throw_exception.hpp>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace testsupport::testworld
{
// The object the world held under an id when the handle was made. It keeps no object alive: `->` and `*` reach the
// object as long as the world holds it and throw std::logic_error ("object <id> is gone ...") after a tick removed
// it. A test that means to look at an object after the tick that removes it holds it (hold()) before that tick; one
// that checks that the object went asks gone().
template <typename T> class ObjectHandle final
{
public:
  ObjectHandle(std::weak_ptr<T> object, uint16_t id) : m_object{std::move(object)}, m_id{id}
  {
  }

  // The object for one expression: kept alive until the expression's end.
  [[nodiscard]] std::shared_ptr<T> operator->() const
  {
    return hold();
  }
  // For passing the object on; valid while the world holds the object (not across a tick that may remove it).
  [[nodiscard]] T& operator*() const
  {
    return *hold();
  }
  // The object itself, alive as long as the caller keeps the pointer, even after the world removed it.
  [[nodiscard]] std::shared_ptr<T> hold() const
  {
    auto object = m_object.lock();
    if(object == nullptr)
      BOOST_THROW_EXCEPTION(std::logic_error{"object " + std::to_string(m_id) +
                                             " is gone: a tick removed it from its world (hold it before that tick "
                                             "to look at it afterwards, or check that it is gone)"});
    return object;
  }
  // Whether the object was destroyed (its world removed it and nobody holds it).
  [[nodiscard]] bool gone() const noexcept
  {
    return m_object.expired();
  }
  [[nodiscard]] uint16_t getId() const noexcept
  {
    return m_id;
  }

private:
  std::weak_ptr<T> m_object;
  uint16_t m_id;
};

// The object of type T that the world holds under the id; std::logic_error when there is none or it is of another
// type.
template <typename T> [[nodiscard]] ObjectHandle<T> objectOf(const engine::objects::ObjectWorld& world, uint16_t id)
{
  const auto object = world.getObjectManager().getObject(id);
  if(object == nullptr)
    BOOST_THROW_EXCEPTION(std::logic_error{"the world holds no object " + std::to_string(id)});
  auto typed = std::dynamic_pointer_cast<T>(object);
  if(typed == nullptr)
    BOOST_THROW_EXCEPTION(std::logic_error{"object " + std::to_string(id) + " is not a " + typeid(T).name()});
  return ObjectHandle<T>{typed, id};
}
} // namespace testsupport::testworld
