/*
 * Builds a camera point from its level record, copying position, room and flags.
 */
#include "camerasink.h"

#include "loader/file/item.h"

namespace engine::world
{
CameraSink::CameraSink(const loader::file::Camera& record)
    : position{record.position}, room{record.room}, flags{record.flags}
{
}
} // namespace engine::world
