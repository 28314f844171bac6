// What the settings screen works on: the engine's one shared configuration, the push of that configuration to the
// running engine, and the two facts that decide which rows the screen offers.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <optional>

namespace engine
{
class Engine;
struct EngineConfig;
} // namespace engine

namespace menu
{
struct SettingsTarget
{
  // Changed in place, row by row, the moment the player makes a change.
  gsl_lite::not_null<std::shared_ptr<engine::EngineConfig>> config;
  // Hands the configuration to the running engine at once (engine::Engine::applySettings); never empty.
  std::function<void()> applySettings;
  // The driver's largest anisotropy level; none without anisotropic filtering support.
  std::optional<float> maxAnisotropy;
  // Whether "network.yaml" holds co-op settings that can log in.
  bool coopSettingsValid = false;
  // The window's framebuffer size now, in pixels, from which the UI scale used is worked out; empty where it is not
  // known.
  std::function<glm::ivec2()> displaySize{};
};

// The engine's configuration and settings push, the GL driver's anisotropy support, the window's size and the co-op
// settings read from "network.yaml" in the engine's user-data folder now; a missing or malformed file counts as not
// valid and is logged. Main thread, with the engine's GL context current.
[[nodiscard]] SettingsTarget makeSettingsTarget(engine::Engine& engine);
} // namespace menu
