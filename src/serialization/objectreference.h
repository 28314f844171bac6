// A reference to a game object, saved as the object's 16-bit id.
//
//   ser("lookAt", serialization::ObjectReference{m_lookAt});
//
// The context of the document (the world) must provide
// getObjectManager().getObjects(): a map ordered by 16-bit id whose values
// are (not-null) shared pointers to the objects' common base class.
// Loading resolves the id after the whole document operation's record has
// been read, so the referenced shared pointer must outlive that operation.
#pragma once

#include "serialization/pointers.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <boost/throw_exception.hpp>
#include <cstdint>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <stdexcept>

namespace serialization
{
template <typename T> class ObjectReference
{
public:
  // Saving and loading.
  explicit ObjectReference(std::shared_ptr<T>& ptr) noexcept : m_ptr{&ptr}, m_target{&ptr}
  {
  }
  // Saving only.
  explicit ObjectReference(const std::shared_ptr<T>& ptr) noexcept : m_target{&ptr}
  {
  }

  // A null pointer, or an object the object manager does not hold by id,
  // is written as the null value; otherwise a map {id: <object id>}.
  template <typename TContext> void serialize(const Serializer<TContext>& ser) const
  {
    const auto& target = *m_target;
    if(target == nullptr)
    {
      ser.setNull();
      return;
    }
    ser.tag("objectref");
    for(const auto& [id, object] : ser.context->getObjectManager().getObjects())
    {
      if(detail::asShared(object).get() == target.get())
      {
        ser("id", static_cast<std::uint16_t>(id));
        return;
      }
    }
    ser.setNull();
  }

  // The null value resets the pointer at once; otherwise the id is resolved
  // by deferred work: an id without an object throws std::out_of_range, an
  // object of another class than T gives null.
  template <typename TContext> void deserialize(const Deserializer<TContext>& ser) const
  {
    gsl_Expects(m_ptr != nullptr);
    if(ser.isNull())
    {
      *m_ptr = nullptr;
      return;
    }
    ser.lazy(
      [ptr = m_ptr](const Deserializer<TContext>& ser)
      {
        ser.tag("objectref");
        std::uint16_t id = 0;
        ser("id", id);
        const auto& objects = ser.context->getObjectManager().getObjects();
        const auto it = objects.find(id);
        if(it == objects.end())
          BOOST_THROW_EXCEPTION(std::out_of_range{"invalid map<K, T> key"});
        const auto& tmp = detail::asShared(it->second);
        gsl_Assert(tmp != nullptr);
        *ptr = std::dynamic_pointer_cast<T>(tmp);
      });
  }

private:
  std::shared_ptr<T>* m_ptr = nullptr;
  const std::shared_ptr<T>* m_target;
};
} // namespace serialization
