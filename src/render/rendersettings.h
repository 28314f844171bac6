// The player's graphics options, stored under "renderSettings" in "config.yaml".
#pragma once

#include "core/logging.h"
#include "serialization/optional.h"
#include "serialization/scalars.h"
#include "serialization/serialization.h"
#include "serialization/string.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace render
{
// Every graphics option the settings screen changes. A plain value: the renderer keeps copies. Loading checks that a
// value fits its field, and that a value the settings screen offers from a table below (brightness, contrast, dust
// density, render-resolution divisor, UI scale, lighting mode) lies in the range from the table's smallest to its
// largest value; readers that need a value from the offered set (crtVersion, fxaaPreset, ...) check it themselves.
// Read the derived values (render-resolution divisor, UI scale, lighting mode, ...) through the getters below rather
// than the raw fields.
struct RenderSettings
{
  // The values the settings screen's rows offer, in the order they offer them; the one table of each key's range.
  static constexpr std::array<std::uint8_t, 3> CrtVersions{0, 1, 2};
  static constexpr auto Adjustments = []
  {
    // -100 to 100 in steps of 5
    std::array<std::int8_t, 41> steps{};
    for(std::size_t i = 0; i < steps.size(); ++i)
      steps.at(i) = static_cast<std::int8_t>(-100 + 5 * static_cast<int>(i));
    return steps;
  }();
  // 1 the densest
  static constexpr std::array<std::uint8_t, 6> DustDensities{10, 5, 4, 3, 2, 1};
  static constexpr std::array<std::uint8_t, 7> RenderResolutionDivisors{2, 3, 4, 5, 6, 7, 8};
  static constexpr std::array<std::uint8_t, 7> UiScaleMultipliers{2, 3, 4, 5, 6, 7, 8};
  static constexpr std::array<std::int32_t, 3> LightingModes{1, 2, 3};

  bool crtActive = false;
  static constexpr std::uint8_t MaxCrtVersion = std::ranges::max(CrtVersions);
  static constexpr std::uint8_t DefaultCrtVersion = 1;
  std::uint8_t crtVersion = DefaultCrtVersion; // 0, 1 or 2
  bool dof = true;
  bool lensDistortion = true;
  bool filmGrain = true;
  bool fullscreen = false;
  bool bilinearFiltering = false;
  std::uint32_t anisotropyLevel = std::numeric_limits<std::uint32_t>::max(); // all bits: the driver's maximum
  bool anisotropyActive = true;
  bool waterDenoise = false;
  bool hbao = true;
  bool edges = false;
  bool velvia = true;
  bool fxaaActive = true;
  std::uint8_t fxaaPreset = 39; // the shader's quality preset: 10, 15, 29 or 39
  bool bloom = true;
  // the range of the brightness and contrast adjustments
  static constexpr std::int8_t MinAdjustment = std::ranges::min(Adjustments);
  static constexpr std::int8_t MaxAdjustment = std::ranges::max(Adjustments);
  bool brightnessEnabled = false;
  std::int8_t brightness = 0; // MinAdjustment to MaxAdjustment
  bool contrastEnabled = false;
  std::int8_t contrast = 0; // MinAdjustment to MaxAdjustment; stored under the key "constrast"
  bool moreLights = true;
  bool dustActive = true;
  static constexpr std::uint8_t MinDustDensity = std::ranges::min(DustDensities);
  static constexpr std::uint8_t MaxDustDensity = std::ranges::max(DustDensities);
  std::uint8_t dustDensity = 1;
  bool highQualityShadows = true;
  static constexpr std::uint8_t MinDivisor = std::ranges::min(RenderResolutionDivisors);
  static constexpr std::uint8_t MaxDivisor = std::ranges::max(RenderResolutionDivisors);
  static constexpr std::uint8_t MinUiScale = std::ranges::min(UiScaleMultipliers);
  static constexpr std::uint8_t MaxUiScale = std::ranges::max(UiScaleMultipliers);
  std::uint8_t renderResolutionDivisor = 2;
  bool renderResolutionDivisorActive = false;
  std::uint8_t uiScaleMultiplier = 2;
  bool uiScaleActive = false;
  bool lightingModeActive = true;
  static constexpr std::int32_t MinLightingMode = std::ranges::min(LightingModes);
  static constexpr std::int32_t MaxLightingMode = std::ranges::max(LightingModes);
  std::int32_t lightingMode = 1;         // 1, 2 or 3
  std::optional<std::string> glidosPack; // the Glidos texture pack's path, if one is used
  bool muzzleFlashLight = true;

  [[nodiscard]] bool operator==(const RenderSettings&) const = default;

  // derived values

  // The divisor of the world's render resolution: 1 while inactive, and never below 1 (a hand-edited 0 is kept in the
  // record but not used as a divisor).
  [[nodiscard]] std::uint8_t getRenderResolutionDivisor() const noexcept
  {
    return renderResolutionDivisorActive ? std::max<std::uint8_t>(renderResolutionDivisor, 1) : 1;
  }

  // The divisor of the UI resolution (the UI's scale-up factor): 1 while inactive, and never below 1.
  [[nodiscard]] std::uint8_t getUiScaleMultiplier() const noexcept
  {
    return uiScaleActive ? std::max<std::uint8_t>(uiScaleMultiplier, 1) : 1;
  }

  // The amount of dynamic lighting; 0 (the level's static lighting only) while inactive.
  [[nodiscard]] std::int32_t getLightingMode() const noexcept
  {
    return lightingModeActive ? lightingMode : 0;
  }

  // The anisotropic filtering level, at least 1 (a hand-edited 0 is no level a sampler takes), or none while
  // inactive.
  [[nodiscard]] std::optional<float> getAnisotropyLevel() const noexcept
  {
    return anisotropyActive ? std::optional<float>{static_cast<float>(std::max<std::uint32_t>(anisotropyLevel, 1))}
                            : std::nullopt;
  }

  // The brightness and contrast adjustments; 0 while disabled.
  [[nodiscard]] std::int8_t getBrightness() const noexcept
  {
    return brightnessEnabled ? brightness : std::int8_t{0};
  }
  [[nodiscard]] std::int8_t getContrast() const noexcept
  {
    return contrastEnabled ? contrast : std::int8_t{0};
  }

  // serialization

  // Writes every key. The key order is the file's, which differs slightly from the field order.
  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    serializeMembers(ser, *this, [](auto& field) -> decltype(field) { return field; });
  }

  // Reads the keys that are present; absent or null keys keep the current values, so files of earlier versions load
  // and a hand-written "~" keeps the value. A value outside the range the settings screen offers for its key is
  // refused under its key, and so is a value of the wrong kind, both naming that range. A CRT version no CRT effect
  // has is refused under its key while the effect is on (it would otherwise fail only when the renderer builds it,
  // mid-run); while it is off, a warning is logged and the default version is used.
  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    ser.ensureIsMap();
    serializeMembers(ser, *this, [](auto& field) { return serialization::OptionalOrPlainNull{field}; });
    if(crtActive)
    {
      serialization::requireInRange("crtVersion", crtVersion, std::uint8_t{0}, MaxCrtVersion);
    }
    else if(crtVersion > MaxCrtVersion)
    {
      BOOST_LOG_TRIVIAL(warning) << "The render settings' crtVersion " << static_cast<int>(crtVersion)
                                 << " is none of 0 to " << static_cast<int>(MaxCrtVersion)
                                 << "; the CRT effect is off, so the default " << static_cast<int>(DefaultCrtVersion)
                                 << " is used";
      crtVersion = DefaultCrtVersion;
    }
  }

private:
  // The pack's entry: other YAML tools write the stored null back as a plain "~" (or "null"), which is no pack path.
  template <typename TPack> struct PackEntry
  {
    TPack& pack;

    template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
    {
      serialization::serializeValue(pack, ser);
    }
    template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser) const
    {
      if(!ser.isPlainNull())
        serialization::deserializeValue(pack, ser);
    }
  };

  // The one list of keys for both directions; wrap turns a field into what the serializer is given.
  template <typename TSerializer, typename TSettings, typename TWrap>
  static void serializeMembers(const TSerializer& ser, TSettings& s, const TWrap& wrap)
  {
    PackEntry<std::remove_reference_t<decltype((s.glidosPack))>> pack{s.glidosPack};
    serialization::InRange brightness{s.brightness, MinAdjustment, MaxAdjustment};
    serialization::InRange contrast{s.contrast, MinAdjustment, MaxAdjustment};
    // deserialize decides what an unknown version means
    serialization::InRange crtVersion{
      s.crtVersion, std::uint8_t{0}, MaxCrtVersion, serialization::OutsideRange::Read};
    serialization::InRange dustDensity{s.dustDensity, MinDustDensity, MaxDustDensity};
    serialization::InRange renderResolutionDivisor{s.renderResolutionDivisor, MinDivisor, MaxDivisor};
    serialization::InRange uiScaleMultiplier{s.uiScaleMultiplier, MinUiScale, MaxUiScale};
    serialization::InRange lightingMode{s.lightingMode, MinLightingMode, MaxLightingMode};
    // The contrast is stored under the misspelt key "constrast", as files have it.
    // clang-format off
    ser("crtActive",                    wrap(s.crtActive),
        "crtVersion",                   wrap(crtVersion),
        "dof",                          wrap(s.dof),
        "lensDistortion",               wrap(s.lensDistortion),
        "filmGrain",                    wrap(s.filmGrain),
        "fullscreen",                   wrap(s.fullscreen),
        "bilinearFiltering",            wrap(s.bilinearFiltering),
        "waterDenoise",                 wrap(s.waterDenoise),
        "hbao",                         wrap(s.hbao),
        "edges",                        wrap(s.edges),
        "velvia",                       wrap(s.velvia),
        "fxaaActive",                   wrap(s.fxaaActive),
        "fxaaPreset",                   wrap(s.fxaaPreset),
        "bloom",                        wrap(s.bloom),
        "brightnessEnabled",            wrap(s.brightnessEnabled),
        "brightness",                   wrap(brightness),
        "contrastEnabled",              wrap(s.contrastEnabled),
        "constrast",                    wrap(contrast),
        "moreLights",                   wrap(s.moreLights),
        "dustActive",                   wrap(s.dustActive),
        "dustDensity",                  wrap(dustDensity),
        "highQualityShadows",           wrap(s.highQualityShadows),
        "anisotropyLevel",              wrap(s.anisotropyLevel),
        "anisotropyActive",             wrap(s.anisotropyActive),
        "renderResolutionDivisor",      wrap(renderResolutionDivisor),
        "renderResolutionDivisorActive", wrap(s.renderResolutionDivisorActive),
        "uiScaleMultiplier",            wrap(uiScaleMultiplier),
        "uiScaleActive",                wrap(s.uiScaleActive),
        "muzzleFlashLight",             wrap(s.muzzleFlashLight),
        "lightingMode",                 wrap(lightingMode),
        "lightingModeActive",           wrap(s.lightingModeActive),
        "glidosPack",                   wrap(pack));
    // clang-format on
  }
};
} // namespace render
