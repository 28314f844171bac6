/*
 * These tests check that RenderSettings survive a save to YAML and a load back. Saved values sit
 * under a "config" map, and the tests cover key order, how null and absent keys are handled, range
 * checks on load and the getters that derive values for the renderer. Loading applies keys one at
 * a time onto an existing object, so each test picks its starting object on purpose. A value that
 * fails its check throws serialization::Exception with the key path, except a CRT version while
 * the effect is off, which is only warned of.
 */
#include "render/rendersettings.h"
#include "serialization/exception.h"
#include "support/logcapture.h"
#include "support/yamltext.h"

#include <gtest/gtest.h>

namespace
{
// The keys in the order saving writes them. Contrast is stored under the misspelt "constrast", and
// only that key loads it.
const std::vector<std::string> FileKeys = {"crtActive", "crtVersion", "dof", "lensDistortion", "filmGrain",
  "fullscreen", "bilinearFiltering", "waterDenoise", "hbao", "edges", "velvia", "fxaaActive", "fxaaPreset", "bloom",
  "brightnessEnabled", "brightness", "contrastEnabled", "constrast", "moreLights", "dustActive", "dustDensity",
  "highQualityShadows", "anisotropyLevel", "anisotropyActive", "renderResolutionDivisor",
  "renderResolutionDivisorActive", "uiScaleMultiplier", "uiScaleActive", "muzzleFlashLight", "lightingMode",
  "lightingModeActive", "glidosPack"};

// Loads {config: <yaml>} into settings.
void load(const std::string& yaml, render::RenderSettings& settings)
{
  // Only indented lines belong under "config:", so every case string starts each line with two
  // spaces.
  testsupport::loadYaml("config:\n" + yaml, settings);
}

// Every field away from its default.
render::RenderSettings changedSettings()
{
  render::RenderSettings s;
  s.crtActive = true;
  s.crtVersion = 2;
  s.dof = false;
  s.lensDistortion = false;
  s.filmGrain = false;
  s.fullscreen = true;
  s.bilinearFiltering = true;
  s.anisotropyLevel = 16;
  s.anisotropyActive = false;
  s.waterDenoise = true;
  s.hbao = false;
  s.edges = true;
  s.velvia = false;
  s.fxaaActive = false;
  // The default is 39, as the failed-narrowing test shows, so 10 is a real change.
  s.fxaaPreset = 10;
  s.bloom = false;
  s.brightnessEnabled = true;
  // -100 is the lowest value the loader accepts for brightness and contrast.
  s.brightness = -100;
  s.contrastEnabled = true;
  s.contrast = 55;
  s.moreLights = false;
  s.dustActive = false;
  // 10 is the top of the 1 to 10 range dustDensity accepts.
  s.dustDensity = 10;
  s.highQualityShadows = false;
  s.renderResolutionDivisor = 8;
  s.renderResolutionDivisorActive = true;
  s.uiScaleMultiplier = 3;
  s.uiScaleActive = true;
  s.lightingModeActive = false;
  s.lightingMode = 3;
  // The backslashes and embedded quotes make saving quote the scalar; the round trip proves the
  // string comes back unchanged.
  s.glidosPack = "C:\\packs\\Glidos \"HD\"\\equiv.txt";
  s.muzzleFlashLight = false;
  return s;
}

TEST(RenderSettings, DefaultsAreWrittenInKeyOrderAndReadBack)
{
  const render::RenderSettings defaults;
  const auto yaml = testsupport::saveYaml(defaults);
  EXPECT_EQ(testsupport::mapKeys(yaml, {"config"}), FileKeys);
  // The default anisotropy level is saved as 4294967295, which is the top of the range the loader
  // accepts.
  EXPECT_NE(yaml.find("anisotropyLevel: 4294967295\n"), std::string::npos) << yaml;
  // An unset pack is written as an explicit tagged null, not left out.
  EXPECT_NE(yaml.find("glidosPack: !!null ~\n"), std::string::npos) << yaml;

  // A null pack keeps the current value, so start from an unset one.
  render::RenderSettings loaded = changedSettings();
  loaded.glidosPack.reset();
  testsupport::loadYaml(yaml, loaded);
  // This equality shows that every field changedSettings altered was overwritten by the saved
  // default.
  EXPECT_EQ(loaded, defaults);
}

TEST(RenderSettings, ChangedValuesRoundTrip)
{
  const auto changed = changedSettings();
  const auto yaml = testsupport::saveYaml(changed);
  // A negative value is written as a plain scalar.
  EXPECT_NE(yaml.find("brightness: -100\n"), std::string::npos) << yaml;
  // The contrast field is saved under the misspelt key.
  EXPECT_NE(yaml.find("constrast: 55\n"), std::string::npos) << yaml;

  render::RenderSettings loaded;
  testsupport::loadYaml(yaml, loaded);
  EXPECT_EQ(loaded, changed);
}

TEST(RenderSettings, AbsentAndNullKeysKeepTheCurrentValues)
{
  struct Case
  {
    const char* yaml;
    render::RenderSettings expected;
  };
  // Each expected object is a default one with only the fields its yaml sets changed.
  auto contrast = render::RenderSettings{};
  contrast.contrast = -20;
  auto pack = render::RenderSettings{};
  pack.glidosPack = "/packs/equiv.txt";
  auto few = render::RenderSettings{};
  few.crtVersion = 2;
  few.brightness = -100;
  // 255 and 0 are the ends of their ranges, so they load without error.
  few.fxaaPreset = 255;
  few.anisotropyLevel = 0;

  const Case cases[] = {
    {"  {}\n", render::RenderSettings{}},
    {"  glidosPack: !!null ~\n", render::RenderSettings{}},
    {"  dof: !!null ~\n  glidosPack: !!null ~\n", render::RenderSettings{}},
    // other YAML tools write the stored null back plain
    {"  glidosPack: ~\n", render::RenderSettings{}},
    {"  glidosPack: null\n", render::RenderSettings{}},
    {"  glidosPack: NULL\n", render::RenderSettings{}},
    {"  glidosPack:\n", render::RenderSettings{}},
    // a hand-written null keeps the value
    {"  hbao: ~\n", render::RenderSettings{}},
    {"  hbao: null\n  brightness:\n  crtVersion: ~\n", render::RenderSettings{}},
    // Only the misspelt key holds the contrast.
    {"  contrast: 40\n", render::RenderSettings{}},
    {"  constrast: -20\n", contrast},
    {"  glidosPack: /packs/equiv.txt\n", pack},
    {"  crtVersion: 2\n  brightness: -100\n  fxaaPreset: 255\n  anisotropyLevel: 0\n", few},
  };
  // Each case loads into a fresh default object, so an absent or null key must leave the default
  // in place.
  for(const auto& c : cases)
  {
    render::RenderSettings loaded;
    load(c.yaml, loaded);
    EXPECT_EQ(loaded, c.expected) << c.yaml;
  }
}

TEST(RenderSettings, BadValuesFailTheLoad)
{
  struct Case
  {
    const char* yaml;
    const char* message;
  };
  const Case cases[] = {
    {"  fxaaPreset: 256\n", "256 is not in the range 0 to 255"},
    {"  dustDensity: -1\n", "-1 is not in the range 1 to 10"},
    {"  brightness: bright\n", "expected a whole number from -100 to 100"},
    {"  hbao: yes\n", "expected on or off (1 or 0)"},
    {"  anisotropyLevel: 4294967296\n", "4294967296 is not in the range 0 to 4294967295"},
    {"  lightingMode: 1.5\n", "expected a whole number from 1 to 3"},
    {"  dof: [1]\n", "expected on or off (1 or 0), but got a sequence"},
    {"  - dof\n", "expected a map, but got a sequence"},
    {"  renderSettings\n", "expected a map, but got a scalar"},
  };
  for(const auto& c : cases)
  {
    // Each case gets its own log capture, so one case's warnings can't satisfy another case's
    // message.
    testsupport::LogCapture log;
    render::RenderSettings loaded;
    try
    {
      load(c.yaml, loaded);
      // This line is reached only when the load did not throw.
      ADD_FAILURE() << "no failure for " << c.yaml;
    }
    catch(const std::exception& e)
    {
      // The message is searched for in the text failureText builds from the exception and the
      // captured log.
      EXPECT_NE(testsupport::failureText(e, log).find(c.message), std::string::npos) << c.yaml << ": " << e.what();
    }
  }
}

// These failures must be serialization::Exception, with a key path made of "config." and the key
// as written in the file, and an exact message.
TEST(RenderSettings, ValuesNoOptionOffersAreRefusedUnderTheirKeys)
{
  struct Case
  {
    const char* yaml;
    const char* key;
    const char* message;
  };
  const Case cases[] = {
    // the settings screen offers -100 to 100, whatever the field holds
    {"  brightness: 120\n", "config.brightness", "120 is not in the range -100 to 100"},
    {"  brightness: -101\n", "config.brightness", "-101 is not in the range -100 to 100"},
    {"  brightness: 200\n", "config.brightness", "200 is not in the range -100 to 100"},
    {"  brightness: 99999999999999999999\n", "config.brightness",
      "99999999999999999999 is not in the range -100 to 100"},
    {"  constrast: 101\n", "config.constrast", "101 is not in the range -100 to 100"},
    {"  constrast: -128\n", "config.constrast", "-128 is not in the range -100 to 100"},
    // no CRT effect has that version, and the effect is on: the version alone is at fault
    {"  crtVersion: 3\n  crtActive: true\n", "config.crtVersion", "3 is not in the range 0 to 2"},
    {"  crtActive: 1\n  crtVersion: 9\n", "config.crtVersion", "9 is not in the range 0 to 2"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.yaml);
    render::RenderSettings loaded;
    try
    {
      load(c.yaml, loaded);
      ADD_FAILURE() << "no failure";
    }
    catch(const serialization::Exception& e)
    {
      EXPECT_EQ(e.keyPath(), c.key);
      EXPECT_STREQ(e.what(), c.message);
    }
  }

  // the ends of the range load
  render::RenderSettings loaded;
  // A leading plus sign is accepted.
  load("  brightness: -100\n  constrast: +100\n", loaded);
  EXPECT_EQ(loaded.brightness, -100);
  EXPECT_EQ(loaded.contrast, 100);
}

// A bad CRT version does not throw when the effect is off, either by default as in the first
// string or set false as in the second. It is replaced by 1 and logged, and keys after it still
// load.
TEST(RenderSettings, AnUnknownCrtVersionWhileTheEffectIsOffIsWarnedOfAndReplacedByTheDefault)
{
  for(const auto* yaml : {"  crtVersion: 3\n", "  crtActive: false\n  crtVersion: 255\n"})
  {
    testsupport::LogCapture log;
    render::RenderSettings loaded;
    // Starting from 0 and false means the 1 and true checked below can only come from the load.
    loaded.crtVersion = 0;
    loaded.hbao = false;
    ASSERT_NO_THROW(load(std::string{yaml} + "  hbao: true\n", loaded)) << yaml;
    EXPECT_EQ(loaded.crtVersion, 1) << yaml;
    EXPECT_TRUE(loaded.hbao) << "the rest of the settings load: " << yaml;
    EXPECT_TRUE(log.contains("is none of 0 to 2; the CRT effect is off, so the default 1 is used")) << yaml;
  }
}

TEST(RenderSettings, FailedNarrowingKeepsTheOldValue)
{
  render::RenderSettings loaded;
  // Loading is not all or nothing: crtVersion is applied before fxaaPreset throws, and fxaaPreset
  // keeps its default of 39.
  EXPECT_THROW(load("  crtVersion: 0\n  fxaaPreset: 300\n", loaded), serialization::Exception);
  EXPECT_EQ(loaded.crtVersion, 0); // read before the failure
  EXPECT_EQ(loaded.fxaaPreset, 39);
}

TEST(RenderSettings, DerivedValues)
{
  struct Case
  {
    std::uint8_t divisor;
    bool active;
    std::uint8_t expected;
  };
  // A hand-edited 0 must never reach a division.
  const Case cases[] = {{2, false, 1}, {0, false, 1}, {4, true, 4}, {0, true, 1}, {1, true, 1}, {255, true, 255}};
  // Both getters share one rule, so one table drives both. The stored value is returned only when
  // active and not 0, otherwise 1; for example {4, true} gives 4 and {2, false} gives 1.
  for(const auto& c : cases)
  {
    render::RenderSettings s;
    s.renderResolutionDivisor = c.divisor;
    s.renderResolutionDivisorActive = c.active;
    s.uiScaleMultiplier = c.divisor;
    s.uiScaleActive = c.active;
    EXPECT_EQ(s.getRenderResolutionDivisor(), c.expected) << int{c.divisor} << " " << c.active;
    EXPECT_EQ(s.getUiScaleMultiplier(), c.expected) << int{c.divisor} << " " << c.active;
  }

  render::RenderSettings s;
  s.lightingMode = 3;
  s.brightness = -35;
  s.contrast = 20;
  s.anisotropyLevel = 8;
  // lightingModeActive and anisotropyActive are on by default, so the stored 3 and 8 come through.
  EXPECT_EQ(s.getLightingMode(), 3);
  EXPECT_EQ(s.getAnisotropyLevel(), 8.0f);
  // a stored 0 never reaches a sampler
  s.anisotropyLevel = 0;
  EXPECT_EQ(s.getAnisotropyLevel(), 1.0f);
  // Brightness and contrast are off by default, so the getters give 0 whatever is stored.
  EXPECT_EQ(s.getBrightness(), 0);
  EXPECT_EQ(s.getContrast(), 0);
  s.lightingModeActive = false;
  s.anisotropyActive = false;
  s.brightnessEnabled = true;
  s.contrastEnabled = true;
  EXPECT_EQ(s.getLightingMode(), 0);
  // Inactive anisotropy gives no level at all, not a level of 1.
  EXPECT_EQ(s.getAnisotropyLevel(), std::nullopt);
  EXPECT_EQ(s.getBrightness(), -35);
  EXPECT_EQ(s.getContrast(), 20);
}
} // namespace
