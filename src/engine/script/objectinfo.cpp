/*
 * Out-of-line destructor and the default customize, which leaves objects unchanged.
 */
#include "objectinfo.h"

namespace engine::script
{
ObjectInfo::~ObjectInfo() = default;

void ObjectInfo::customize(std::shared_ptr<objects::Object> /*object*/)
{
}
} // namespace engine::script
