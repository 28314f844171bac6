// The player's configuration, stored in "config.yaml" under the root key "config".
#pragma once

#include "engine/inputmappings.h"
#include "render/rendersettings.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"
#include "serialization/settingsfile.h"
#include "serialization/vector.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine
{
// Whether ghosts and the co-op players' names are drawn.
struct DisplaySettings
{
  bool ghost = false;        // the local ghost is recorded and played back
  bool showCoopNames = true; // the other co-op players' names are drawn over their ghosts

  [[nodiscard]] bool operator==(const DisplaySettings&) const = default;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("ghost", ghost, "showCoopNames", showCoopNames);
  }

  // Absent or null keys keep the current values.
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    ser("ghost", serialization::Optional{ghost}, "showCoopNames", serialization::Optional{showCoopNames});
  }
};

// Volumes, linear from 0 to 1: the listener's gain, and the base gains of the music and sound-effect voice groups.
// Loading refuses a volume outside 0 to 1 (NaN included): the listener takes no negative gain.
struct AudioSettings
{
  static constexpr float DefaultGlobalVolume = 1.0f;
  static constexpr float DefaultMusicVolume = 0.8f;
  static constexpr float DefaultSfxVolume = 0.8f;

  float globalVolume = DefaultGlobalVolume;
  float musicVolume = DefaultMusicVolume;
  float sfxVolume = DefaultSfxVolume;

  [[nodiscard]] bool operator==(const AudioSettings&) const = default;

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("globalVolume", globalVolume, "musicVolume", musicVolume, "sfxVolume", sfxVolume);
  }

  // Absent keys, and the null value, take their defaults; any other value than a number from 0 to 1 is refused
  // under its key ("expected a number from 0 to 1", or the range message for a number outside).
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    globalVolume = DefaultGlobalVolume;
    musicVolume = DefaultMusicVolume;
    sfxVolume = DefaultSfxVolume;
    serialization::InRange global{globalVolume, 0.0f, 1.0f};
    serialization::InRange music{musicVolume, 0.0f, 1.0f};
    serialization::InRange sfx{sfxVolume, 0.0f, 1.0f};
    // clang-format off
    ser("globalVolume", serialization::Optional{global},
        "musicVolume",  serialization::Optional{music},
        "sfxVolume",    serialization::Optional{sfx});
    // clang-format on
  }
};

// The player's persistent configuration: render, display, audio and input settings and the gameplay options. One
// record per engine run, built with the defaults, loaded from "config.yaml" when that exists, changed in place by the
// option screens and written back when the engine ends. Used on the main thread only.
struct EngineConfig
{
  // All defaults, with the modern input mapping sets named in the language set up now.
  EngineConfig();

  render::RenderSettings renderSettings{};
  DisplaySettings displaySettings{};
  AudioSettings audioSettings{};
  std::vector<NamedInputMappingConfig> inputMappings;

  bool restoreHealth = true;                 // the player's health is refilled at every level start
  bool pulseLowHealthHealthBar = true;       // the health bar pulses at low health
  bool lowHealthMonochrome = true;           // the picture loses its colour at very low health
  bool buttBubbles = false;                  // cosmetic bubbles given off by the player character
  bool waterBedBubbles = true;               // small bubbles in all water
  bool animSmoothing = true;                 // choppy model animations are smoothed
  bool saveReminderEnabled = false;          // a save reminder shows at regular intervals
  std::uint8_t saveReminderMinutes = 15;     // minutes between save reminders
  bool selectFirstFreeOrOldestSlot = false;  // a manual save preselects the first free or else the oldest slot
  bool delaySaveEnabled = false;             // overwriting a savegame needs "Yes" held for a while
  std::uint8_t delaySaveDurationSeconds = 3; // that while, in seconds
  bool mediPackPreservationEnabled = false;  // a medi pack is not used when most of it would be wasted
  std::uint8_t mediPackPreservation = 50;    // the percentage of a medi pack that this preserves

  // the numbers of the gameplay options the settings screen's rows offer, in their order: the one table of each key's
  // range, from its smallest to its largest value
  static constexpr std::array<std::uint8_t, 12> SaveReminderMinuteSteps{1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 45, 60};
  static constexpr std::array<std::uint8_t, 5> DelaySaveSecondSteps{1, 2, 3, 4, 5};
  static constexpr std::array<std::uint8_t, 9> MediPackPreservationSteps{10, 20, 30, 40, 50, 60, 70, 80, 90};
  static constexpr std::uint8_t MinSaveReminderMinutes = std::ranges::min(SaveReminderMinuteSteps);
  static constexpr std::uint8_t MaxSaveReminderMinutes = std::ranges::max(SaveReminderMinuteSteps);
  static constexpr std::uint8_t MinDelaySaveSeconds = std::ranges::min(DelaySaveSecondSteps);
  static constexpr std::uint8_t MaxDelaySaveSeconds = std::ranges::max(DelaySaveSecondSteps);
  static constexpr std::uint8_t MinMediPackPreservation = std::ranges::min(MediPackPreservationSteps);
  static constexpr std::uint8_t MaxMediPackPreservation = std::ranges::max(MediPackPreservationSteps);

  [[nodiscard]] bool operator==(const EngineConfig&) const = default;

  // Replaces the input mapping sets by the modern or the classic defaults.
  void resetInputMappings(bool modern);

  // serialization

  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("renderSettings", renderSettings, "displaySettings", displaySettings, "audioSettings", audioSettings,
      "inputMappings", inputMappings);
    serializeGameplayOptions(ser, *this, [](auto& field) -> decltype(field) { return field; });
  }

  // Absent records take their defaults (an absent "inputMappings" the modern sets); absent or null gameplay options
  // keep their current values. A number outside the range the settings screen offers for its key is refused under
  // its key, naming that range. Sets that bind the same input are made fit to be active together (see
  // removeSharedInputs). The first failure stops the load; the members read before it keep their new values.
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    // clang-format off
    ser("renderSettings",  serialization::Default{renderSettings, render::RenderSettings{}},
        "displaySettings", serialization::Default{displaySettings, DisplaySettings{}},
        "audioSettings",   serialization::Default{audioSettings, AudioSettings{}},
        "inputMappings",   serialization::Default{inputMappings, getDefaultModernInputMappings()});
    // clang-format on
    removeSharedInputs(inputMappings);
    serializeGameplayOptions(ser, *this, [](auto& field) { return serialization::Optional{field}; });
  }

private:
  // The one list of gameplay keys for both directions; wrap turns a field into what the serializer is given.
  template <typename TSerializer, typename TConfig, typename TWrap>
  static void serializeGameplayOptions(const TSerializer& ser, TConfig& c, const TWrap& wrap)
  {
    serialization::InRange saveReminderMinutes{c.saveReminderMinutes, MinSaveReminderMinutes, MaxSaveReminderMinutes};
    serialization::InRange delaySaveDurationSeconds{
      c.delaySaveDurationSeconds, MinDelaySaveSeconds, MaxDelaySaveSeconds};
    serialization::InRange mediPackPreservation{
      c.mediPackPreservation, MinMediPackPreservation, MaxMediPackPreservation};
    // clang-format off
    ser("restoreHealth",               wrap(c.restoreHealth),
        "pulseLowHealthHealthBar",     wrap(c.pulseLowHealthHealthBar),
        "lowHealthMonochrome",         wrap(c.lowHealthMonochrome),
        "buttBubbles",                 wrap(c.buttBubbles),
        "waterBedBubbles",             wrap(c.waterBedBubbles),
        "animSmoothing",               wrap(c.animSmoothing),
        "saveReminderEnabled",         wrap(c.saveReminderEnabled),
        "saveReminderMinutes",         wrap(saveReminderMinutes),
        "selectFirstFreeOrOldestSlot", wrap(c.selectFirstFreeOrOldestSlot),
        "delaySaveEnabled",            wrap(c.delaySaveEnabled),
        "delaySaveDurationSeconds",    wrap(delaySaveDurationSeconds),
        "mediPackPreservationEnabled", wrap(c.mediPackPreservationEnabled),
        "mediPackPreservation",        wrap(mediPackPreservation));
    // clang-format on
  }
};

// Reads the configuration file (root key "config") into config, keeping every value that reads. Each value that does
// not (of the wrong kind, out of its range) is one fault naming the file and the key path, such as
//   "/home/p/config.yaml", key config.audioSettings.globalVolume: -1 is not in the range 0 to 1
// and takes its default (a damaged element of a list, such as an input mapping set, is dropped from the list; when no
// mapping set is left, the modern sets are used); a file that is no YAML, or whose "config" is missing or no map, gives
// all defaults. A file that cannot be read is a read error and leaves config as it was.
[[nodiscard]] serialization::SettingsReading loadEngineConfig(const std::filesystem::path& file, EngineConfig& config);

} // namespace engine
