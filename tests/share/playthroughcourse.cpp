#include "playthroughcourse.h"

#include "engine/worldrun/playthroughcourse.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace playthrough
{
namespace
{
struct KeyOf
{
  hid::Action action;
  const char* key;
};

// the default keyboard bindings of the actions the course holds
constexpr KeyOf CourseKeys[] = {
  {hid::Action::Forward, "W"},
  {hid::Action::Backward, "S"},
  {hid::Action::Walk, "LeftShift"},
  {hid::Action::Jump, "Space"},
  {hid::Action::Action, "LeftControl"},
};

// the steps at whose start the script takes a screenshot: in the air over the pit, under water, at the surface
constexpr std::string_view PhotographedSteps[] = {
  "climbed onto the ledge and ran into the pool",
  "swam",
  "climbed out of the pool",
};

const char* keyOf(hid::Action action)
{
  const auto it = std::find_if(
    std::begin(CourseKeys), std::end(CourseKeys), [action](const KeyOf& entry) { return entry.action == action; });
  if(it == std::end(CourseKeys))
    throw std::invalid_argument{"the course holds an action without a key"};
  return it->key;
}
} // namespace

std::string courseScript()
{
  std::string script;
  for(const auto& step : worldtest::course::steps())
  {
    script += std::to_string(step.ticks);
    for(const auto action : step.held)
      script += std::string{" "} + keyOf(action);
    if(std::find(std::begin(PhotographedSteps), std::end(PhotographedSteps), step.done) != std::end(PhotographedSteps))
      script += " F12";
    script += "\nmark " + step.done + "\n";
  }
  return script;
}
} // namespace playthrough
