// Saving a record to YAML text and loading one from inline YAML.
#pragma once

#include "serialization/yamldocument.h"
#include "testfiles.h"

#include <string>
#include <utility>

namespace serializationtest
{
// The owner of documents whose records need nothing from outside.
struct NoContext
{
};
inline NoContext noContext;

// The file text of a document holding record under the root key "doc".
template <typename T, typename TContext = NoContext>
std::string saveText(const T& record, TContext* context = &noContext)
{
  const TempDir dir;
  serialization::YAMLDocument<false> doc{dir / "doc.yaml"};
  doc.serialize("doc", context, record);
  doc.write();
  return readText(dir / "doc.yaml");
}

// Loads record from the root key "doc" of inline YAML.
template <typename T, typename TContext = NoContext>
void loadText(const std::string& yaml, T&& record, TContext* context = &noContext)
{
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  doc.deserialize("doc", context, std::forward<T>(record));
}

// A record of one member, for values that are not records themselves.
template <typename T> struct Field
{
  T& value;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("v", value);
  }
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser) const
  {
    ser("v", value);
  }
};
template <typename T> Field(T&) -> Field<T>;

// The file text of {doc: {v: value}}.
template <typename T, typename TContext = NoContext>
std::string saveValue(const T& value, TContext* context = &noContext)
{
  return saveText(Field{value}, context);
}

// What saveValue writes after "v:", without the final line break: " 200" for
// a scalar, "\n    - 1\n    - 2" for a block sequence.
template <typename T, typename TContext = NoContext>
std::string valueText(const T& value, TContext* context = &noContext)
{
  const auto text = saveValue(value, context);
  const std::string prefix = "doc:\n  v:";
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  return text.substr(prefix.size(), text.size() - prefix.size() - 1);
}

// Loads value from "doc:\n  v: " + yamlValue.
template <typename T, typename TContext = NoContext>
void loadValue(const std::string& yamlValue, T&& value, TContext* context = &noContext)
{
  loadText("doc:\n  v: " + yamlValue + "\n", Field<std::remove_reference_t<T>>{value}, context);
}

// Loads value from the node of "v: " + yamlValue with no member around it, so
// exceptions leave unconverted.
template <typename T, typename TContext = NoContext>
void loadDirect(const std::string& yamlValue, T&& value, TContext* context = &noContext)
{
  const auto doc = serialization::YAMLDocument<true>::fromText("v: " + yamlValue + "\n");
  const serialization::Deserializer<TContext> ser{doc.root().find_child("v"), context};
  serialization::deserializeValue(value, ser);
  ser.processLazyQueue();
}

// The message of the serialization::Exception that f throws.
template <typename F> std::string messageOf(F&& f)
{
  try
  {
    f();
  }
  catch(const serialization::Exception& e)
  {
    return e.what();
  }
  return "no serialization::Exception";
}
} // namespace serializationtest
