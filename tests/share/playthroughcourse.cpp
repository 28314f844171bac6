#include "playthroughcourse.h"

#include "engine/worldrun/playthroughcourse.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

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
    script += "\nmark " + step.done + "\n";
  }
  return script;
}
} // namespace playthrough
