// The base of every game object.
#pragma once

namespace engine::objects
{
// Game objects are held by std::shared_ptr (by the object manager, and by
// scripts while they customise a new object) and referred to by id
// elsewhere. The dynamic type decides the script class an object is handed
// to scripts as.
class Object
{
public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;
};
} // namespace engine::objects
