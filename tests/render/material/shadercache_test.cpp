// The shader cache: keys and labels, one program per key, failures that store nothing, and the
// catalogue's files and defines.
#include "render/material/shadercache.h"
#include "shaderfiles.h"
#include "support/logcapture.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"

#include <algorithm>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{
using boost::log::trivial::debug;
using boost::log::trivial::error;
using boost::log::trivial::fatal;
using render::material::makeShaderCacheKey;
using render::material::makeShaderLabel;
using render::material::ShaderCache;
using ShaderCacheTest = gltest::GlTest;

// The key is each file in the given order followed by ";", then the defines sorted and joined by
// ";", so without defines it ends in ";" and a repeated define stays repeated.
TEST(ShaderCacheKey, FilesThenSortedDefines)
{
  struct Case
  {
    std::vector<std::filesystem::path> files;
    std::vector<std::string> defines;
    std::string key;
  };
  const std::vector<Case> cases{
    {{"flat.vert", "flat.frag"}, {}, "flat.vert;flat.frag;"},
    {{"flat.vert", "flat.frag"}, {"INVERT_Y", "ALPHA_MULTIPLIER"}, "flat.vert;flat.frag;ALPHA_MULTIPLIER;INVERT_Y"},
    {{"geometry.vert", "geometry.frag"}, {"IN_WATER", "ROOM_SHADOWING", "EARLY_FRAGMENT_TEST", "SPRITEMODE 0"},
      "geometry.vert;geometry.frag;EARLY_FRAGMENT_TEST;IN_WATER;ROOM_SHADOWING;SPRITEMODE 0"},
    {{"a.vert", "a.frag", "a.geom"}, {"B", "A", "B"}, "a.vert;a.frag;a.geom;A;B;B"},
    // Byte-wise order: upper case before lower case, "A" before "A_B".
    {{"v", "f"}, {"b", "A_B", "A"}, "v;f;A;A_B;b"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(makeShaderCacheKey(c.files, c.defines), c.key);

  // A label uses the same format for one file.
  EXPECT_EQ(makeShaderLabel("flat.vert", {}), "flat.vert;");
  EXPECT_EQ(makeShaderLabel("flat.frag", {"INVERT_Y", "ALPHA_MULTIPLIER"}), "flat.frag;ALPHA_MULTIPLIER;INVERT_Y");
}

// The catalogue over the engine's own shader folder.
class CatalogueTest : public gltest::GlTest
{
protected:
  std::filesystem::path m_folder = rendertest::engineShaderFolder();
};

TEST_F(CatalogueTest, GettersNameTheirFilesAndDefines)
{
  ShaderCache cache{m_folder};
  // Each getter's expected key shows how its flags map to files and defines: geometry(true, false,
  // true, true, 0) gives IN_WATER, ROOM_SHADOWING, EARLY_FRAGMENT_TEST and SPRITEMODE 0, and a
  // Gauss blur of extent 4 picks the 9-tap file (2 × 4 + 1) while a box blur of extent 2 picks the
  // 5-tap one.
  const std::vector<std::pair<std::string, ShaderCache::ProgramPtr>> cases{
    {"flat.vert;flat.frag;", cache.getFlat(false, false, false)},
    {"flat.vert;flat.frag;ALPHA_MULTIPLIER;INVERT_Y", cache.getFlat(true, true, false)},
    {"flat.vert;flat.frag;ASPECT_RATIO", cache.getFlat(false, false, true)},
    {"backdrop.vert;flat.frag;ALPHA_MULTIPLIER", cache.getBackdrop(true)},
    {"geometry.vert;geometry.frag;EARLY_FRAGMENT_TEST;IN_WATER;ROOM_SHADOWING;SPRITEMODE 0",
      cache.getGeometry(true, false, true, true, 0)},
    {"geometry.vert;geometry.frag;SKELETAL;SPRITEMODE 2", cache.getGeometry(false, true, false, false, 2)},
    {"geometry.vert;ghost_name.frag;SPRITEMODE 2", cache.getGhostName()},
    {"csm_depth_only.vert;empty.frag;SKELETAL", cache.getCSMDepthOnly(true)},
    {"depth_only.vert;depth_only.frag;", cache.getDepthOnly(false)},
    {"water_surface.vert;water_surface.frag;", cache.getWaterSurface()},
    {"flat.vert;fx_fxaa.frag;FXAA_QUALITY__PRESET 39", cache.getFXAA(39)},
    {"flat.vert;fx_crt_v0.frag;", cache.getCRTV0()},
    {"flat.vert;fx_crt_v1.frag;", cache.getCRTV1()},
    {"flat.vert;fx_crt_v2.frag;", cache.getCRTV2()},
    {"flat.vert;fx_brightness_contrast.frag;BRIGHTNESS -3;CONTRAST 0", cache.getBrightnessContrast(-3, 0)},
    {"flat.vert;fx_velvia.frag;", cache.getVelvia()},
    {"flat.vert;fx_death.frag;", cache.getDeath()},
    {"flat.vert;fx_film_grain.frag;", cache.getFilmGrain()},
    {"flat.vert;fx_lens_distortion.frag;", cache.getLensDistortion()},
    {"flat.vert;fx_masking.frag;AO;EDGES", cache.getMasking(true, true)},
    {"flat.vert;fx_underwater_movement.frag;", cache.getUnderwaterMovement()},
    {"flat.vert;hbao.frag;", cache.getHBAO()},
    {"flat.vert;edge_detection.frag;", cache.getEdgeDetection()},
    {"flat.vert;edge_dilation.frag;", cache.getEdgeDilation()},
    {"flat.vert;fx_reflective.frag;", cache.getReflective()},
    {"flat.vert;fx_bloom.frag;", cache.getBloom()},
    {"flat.vert;blur_fast_gauss_9.frag;BLUR_DIM 3", cache.getFastGaussBlur(4, 3)},
    {"flat.vert;blur_fast_box_5.frag;BLUR_DIM 1", cache.getFastBoxBlur(2, 1)},
    {"flat.vert;bloom_downsample.frag;", cache.getBloomDownsample()},
    {"flat.vert;bloom_upsample.frag;", cache.getBloomUpsample()},
    {"flat.vert;vsm_square.frag;", cache.getVSMSquare()},
    {"flat.vert;composition.frag;DOF;IN_WATER", cache.getWorldComposition(true, true)},
    {"lightning.vert;lightning.frag;", cache.getLightning()},
    {"ui.vert;ui.frag;", cache.getUi()},
    {"dust.vert;dust.frag;", cache.getDust()},
    {"ghost.vert;ghost.frag;SKELETAL", cache.getGhost()},
  };
  // Collects raw program pointers; its size equalling the case count means no two getters share a
  // program.
  std::set<const render::material::ShaderProgram*> distinct;
  for(const auto& [key, program] : cases)
  {
    EXPECT_EQ(program->getId(), key);
    // The first get() unwraps the not_null and the second the shared pointer.
    distinct.insert(program.get().get());
  }
  EXPECT_EQ(distinct.size(), cases.size());
}

TEST_F(CatalogueTest, SameKeyIsLoadedOnceWhateverTheDefineOrder)
{
  ShaderCache cache{m_folder};
  testsupport::LogCapture log;
  gltest::GlCallLog calls;
  // The first lookup loads and labels the program; its glObjectLabel calls are kept, and the log
  // is then cleared.
  const auto first = cache.get("flat.vert", "flat.frag", {"INVERT_Y", "ALPHA_MULTIPLIER"});
  const auto labels = calls.calls("glObjectLabel");
  calls.clear();
  const auto second = cache.get("flat.vert", "flat.frag", {"ALPHA_MULTIPLIER", "INVERT_Y"});
  EXPECT_EQ(first, second);
  // The same defines in another order make the same key, so the second lookup is a cache hit that
  // makes no GL call.
  EXPECT_TRUE(calls.calls().empty());
  const auto debugLines = log.messages(debug);
  ASSERT_FALSE(debugLines.empty());
  // The debug line carries the sorted key, and only one "Loading shader program" line appears.
  EXPECT_EQ(debugLines.front(), "Loading shader program flat.vert;flat.frag;ALPHA_MULTIPLIER;INVERT_Y");
  EXPECT_EQ(std::count_if(debugLines.begin(), debugLines.end(),
              [](const auto& m) { return m.starts_with("Loading shader program"); }),
    1);
  // Shaders and program are labelled with their labels and the key (lengths in the label calls).
  const auto labelLength = [](const std::string& text)
  {
    return std::to_string(text.size());
  };
  // Three labels: two shaders and the program; the vertex shader's label is its file plus the
  // sorted defines, and the program's is the full key.
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_NE(labels[0].find("," + labelLength("flat.vert;ALPHA_MULTIPLIER;INVERT_Y") + ","), std::string::npos);
  EXPECT_NE(
    labels[2].find("," + labelLength("flat.vert;flat.frag;ALPHA_MULTIPLIER;INVERT_Y") + ","), std::string::npos);

  // A define twice is another program.
  const auto twice = cache.get("flat.vert", "flat.frag", {"INVERT_Y", "ALPHA_MULTIPLIER", "INVERT_Y"});
  EXPECT_NE(twice, first);
  EXPECT_EQ(twice->getId(), "flat.vert;flat.frag;ALPHA_MULTIPLIER;INVERT_Y;INVERT_Y");
}

TEST_F(ShaderCacheTest, FailuresStoreNothingAndRetry)
{
  rendertest::TempShaderFolder folder;
  folder.write("ok.vert", rendertest::PassThroughVertex);
  folder.write("ok.frag", rendertest::WhiteFragment);
  // An empty fragment file.
  folder.write("blank.frag", "");
  folder.write("broken.frag", "void main() { this is not glsl; }");
  // The fragment stage reads v_missing, which the pass-through vertex shader does not write, so
  // compiling succeeds and linking fails.
  folder.write("unlinkable.frag", "in vec4 v_missing; layout(location = 0) out vec4 c; void main() { c = v_missing; }");
  ShaderCache cache{folder.path()};

  struct Case
  {
    const char* fragment;
    std::string message;
    boost::log::trivial::severity_level severity;
    std::string record;
  };
  // Each case gives the exception text, the log severity and the start of the record it must log:
  // a missing file logs at fatal, the others at error.
  const std::vector<Case> cases{
    {"missing.frag", "required file not found", fatal, "Could not find required file "},
    {"blank.frag", "Failed to create shader from sources", error, "Failed to read vertex shader from file '"},
    {"broken.frag", "Failed to compile shader program", error, "Failed to compile shader program broken.frag;"},
    {"unlinkable.frag", "Failed to link program", error, "Failed to link program"},
  };
  for(const auto& c : cases)
  {
    // Each case runs twice: the failure stores nothing, so the second attempt logs "Loading shader
    // program" and fails again.
    for(int attempt = 0; attempt < 2; ++attempt)
    {
      testsupport::LogCapture log;
      try
      {
        static_cast<void>(cache.get("ok.vert", c.fragment, {}));
        ADD_FAILURE() << c.fragment << ": no exception";
      }
      catch(const std::runtime_error& e)
      {
        EXPECT_EQ(std::string{e.what()}, c.message) << c.fragment;
      }
      EXPECT_TRUE(log.contains("Loading shader program ok.vert;" + std::string{c.fragment} + ";")) << c.fragment;
      const auto records = log.messages(c.severity);
      EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const auto& m) { return m.starts_with(c.record); }))
        << c.fragment;
    }
  }
  // Other variants are unaffected.
  EXPECT_EQ(cache.get("ok.vert", "ok.frag", {})->getId(), "ok.vert;ok.frag;");
}

TEST_F(ShaderCacheTest, BlurPreconditionsFailBeforeAnyLookup)
{
  // A folder that does not exist, so any lookup that got as far as loading would fail differently;
  // the fail_fast proves the checks run first.
  ShaderCache cache{"/nonexistent"};
  struct Case
  {
    uint8_t extent;
    uint8_t blurDim;
    bool gauss;
    const char* expression;
  };
  // extent must be above 0 and blurDim between 1 and 3; with both wrong, extent is checked first.
  for(const auto& c : {Case{0, 1, false, "extent > 0"}, Case{1, 0, true, "blurDim > 0"},
        Case{1, 4, true, "blurDim <= 3"}, Case{0, 4, true, "extent > 0"}})
  {
    testsupport::LogCapture log;
    EXPECT_THROW(static_cast<void>(
                   c.gauss ? cache.getFastGaussBlur(c.extent, c.blurDim) : cache.getFastBoxBlur(c.extent, c.blurDim)),
      gsl_lite::fail_fast);
    EXPECT_TRUE(log.contains(c.expression)) << c.expression;
    // Nothing was loaded, so no lookup happened.
    EXPECT_FALSE(log.contains("Loading shader program"));
  }
}
} // namespace
