// Text and paths as YAML scalars.
//
// A string is its bytes; the null value reads as the empty string, a map or a
// sequence throws "expected text, but got a map". A path is its narrow-string
// form tagged "path".
#pragma once

#include "serialization/scalars.h"
#include "serialization/serialization.h"

#include <filesystem>
#include <string>

namespace serialization
{
template <typename TContext> void serialize(const std::string& value, const Serializer<TContext>& ser)
{
  ser.node.set_val(value);
}

template <typename TContext> void deserialize(std::string& value, const Deserializer<TContext>& ser)
{
  if(ser.isNull())
    value.clear();
  else
    value.assign(detail::scalarText(ser.node, [] { return detail::TextWords; }));
}

template <typename TContext> void serialize(const std::filesystem::path& value, const Serializer<TContext>& ser)
{
  ser.tag("path");
  ser.node.set_val(value.string());
}

template <typename TContext> void deserialize(std::filesystem::path& value, const Deserializer<TContext>& ser)
{
  ser.tag("path");
  std::string text;
  deserialize(text, ser);
  value = std::move(text);
}
} // namespace serialization
