// A game object with a skeleton.
#pragma once

#include "object.h"

namespace engine::objects
{
class ModelObject : public Object
{
};
} // namespace engine::objects
