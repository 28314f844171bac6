// The playthrough's movement course as input script lines (see enginedriver.cpp); the course itself, its player and
// its steps are shared with the course's kit test (engine/worldrun/playthroughcourse.h).
#pragma once

#include <string>

namespace playthrough
{
// The course's steps, each marked with what the player has done by its end; a few take a screenshot as they start.
[[nodiscard]] std::string courseScript();
} // namespace playthrough
