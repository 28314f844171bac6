/*
 * Reads a game flow's metadata file into a GameflowMeta, first checking that the root key holds a
 * map, then deserializing that map with every serialization error rethrown with the quoted file
 * name in front.
 */
#include "shared/gameflowmeta.h"

#include "core/quoted.h"
#include "serialization/yamldocument.h"

#include <boost/throw_exception.hpp>

namespace launcher
{
namespace
{
constexpr const char* RootKey = "meta";
} // namespace

GameflowMeta readGameflowMeta(const std::filesystem::path& file)
{
  const serialization::YAMLDocument<true> document{file};
  if(!document.root().find_child(RootKey).is_map())
    BOOST_THROW_EXCEPTION(
      serialization::Exception{"Game-flow metadata " + core::quoted(file) + " has no map under the key " + RootKey});

  GameflowMeta meta;
  try
  {
    document.deserialize(RootKey, &meta, meta);
  }
  catch(const serialization::Exception& e)
  {
    BOOST_THROW_EXCEPTION(serialization::Exception{"Game-flow metadata " + core::quoted(file) + ": " + e.what()});
  }
  return meta;
}
} // namespace launcher
