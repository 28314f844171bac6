// Records to YAML text and back, for tests of stored records.
#pragma once

#include "serialization/yamldocument.h"
#include "shared/scopedenvironment.h"
#include "support/logcapture.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport
{
// The owner of documents whose records need nothing from their owner.
struct NoContext
{
};

// The file text of a document that holds record under rootKey.
template <typename T> [[nodiscard]] std::string saveYaml(const T& record, std::string_view rootKey = "config")
{
  NoContext context;
  const TemporaryFolder folder;
  const auto path = folder.path() / "doc.yaml";
  serialization::YAMLDocument<false> doc{path};
  doc.serialize(rootKey, &context, record);
  doc.write();
  return readTextFile(path);
}

// Loads record from rootKey of YAML text.
template <typename T> void loadYaml(const std::string& yaml, T& record, std::string_view rootKey = "config")
{
  NoContext context;
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  doc.deserialize(rootKey, &context, record);
}

// The keys of the map at path (a list of keys from the document's root), in file order.
[[nodiscard]] inline std::vector<std::string> mapKeys(const std::string& yaml, const std::vector<std::string>& path)
{
  const auto doc = serialization::YAMLDocument<true>::fromText(yaml);
  auto node = doc.root();
  for(const auto& key : path)
    node = node.find_child(key);
  std::vector<std::string> keys;
  for(auto child = node.first_child(); child.valid(); child = child.next_sibling())
    keys.emplace_back(child.key());
  return keys;
}

// What a failed load reports: the exception's text and the fatal records, where contract failures name the failed
// expression ("  - expression node.is_map()").
[[nodiscard]] inline std::string failureText(const std::exception& e, const LogCapture& log)
{
  std::string text = e.what();
  for(const auto& message : log.messages(boost::log::trivial::fatal))
    text += "\n" + message;
  return text;
}
} // namespace testsupport
