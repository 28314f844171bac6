/*
 * Builds and caches linked shader programs. Each request names a vertex shader, a fragment shader
 * and optionally a geometry shader, plus a list of defines. getOrLink turns these into a key made
 * of the file names and the sorted defines. On a known key it returns the stored program;
 * otherwise it compiles each stage from under m_root, links them and keeps the program. The named
 * getters only pick files and defines, mostly from boolean flags or numbered defines, so repeated
 * requests with equal arguments get the stored program back.
 */
#include "shadercache.h"

#include "core/logging.h"

#include <algorithm>
#include <optional>

namespace render::material
{
namespace
{
// Takes the list by value and sorts the copy, so the caller's order of defines does not change the
// key: {"SKELETAL", "IN_WATER"} and {"IN_WATER", "SKELETAL"} both become "IN_WATER;SKELETAL".
std::vector<std::string> sorted(std::vector<std::string> defines)
{
  std::sort(defines.begin(), defines.end());
  return defines;
}

std::string joined(const std::vector<std::string>& sortedDefines)
{
  std::string result;
  // The separator goes only between entries: {"A", "B"} gives "A;B", a single entry gives "A", and
  // an empty list gives an empty string.
  for(std::size_t i = 0; i < sortedDefines.size(); ++i)
  {
    if(i != 0)
      result += ';';
    result += sortedDefines[i];
  }
  return result;
}

// A define is added only when its flag is set.
void addIf(std::vector<std::string>& defines, bool flag, const char* define)
{
  if(flag)
    defines.emplace_back(define);
}

// A define that carries a value: numbered("SPRITEMODE", 2) gives "SPRITEMODE 2". Signed values
// keep their sign, so a brightness of -5 gives "BRIGHTNESS -5".
std::string numbered(const char* name, int value)
{
  return std::string{name} + " " + std::to_string(value);
}
} // namespace

// Each file as given, not prefixed by m_root, followed by ';', then the sorted defines. For
// example, flat.vert and fx_fxaa.frag with preset 12 give
// "flat.vert;fx_fxaa.frag;FXAA_QUALITY__PRESET 12".
std::string makeShaderCacheKey(const std::vector<std::filesystem::path>& files, const std::vector<std::string>& defines)
{
  std::string key;
  for(const auto& file : files)
    key += file.string() + ";";
  return key + joined(sorted(defines));
}

// Names a single stage, so stages compiled from the same file under different define sets carry
// distinct labels.
std::string makeShaderLabel(const std::filesystem::path& file, const std::vector<std::string>& defines)
{
  return file.string() + ";" + joined(sorted(defines));
}

gsl_lite::not_null<std::shared_ptr<ShaderProgram>> ShaderCache::get(
  const std::filesystem::path& vertex, const std::filesystem::path& fragment, const std::vector<std::string>& defines)
{
  return getOrLink({vertex, fragment}, defines);
}

gsl_lite::not_null<std::shared_ptr<ShaderProgram>> ShaderCache::get(const std::filesystem::path& vertex,
  const std::filesystem::path& fragment, const std::filesystem::path& geometry, const std::vector<std::string>& defines)
{
  return getOrLink({vertex, fragment, geometry}, defines);
}

ShaderCache::ProgramPtr ShaderCache::getOrLink(
  const std::vector<std::filesystem::path>& files, const std::vector<std::string>& defines)
{
  // The files are vertex, then fragment, then an optional geometry shader; the two get overloads
  // fix this order.
  gsl_Expects(files.size() == 2 || files.size() == 3);
  const auto key = makeShaderCacheKey(files, defines);
  // On a hit the shared program comes back without compiling anything and without logging.
  if(const auto it = m_programs.find(key); it != m_programs.end())
    return it->second;

  BOOST_LOG_TRIVIAL(debug) << "Loading shader program " << key;
  const auto& vertex = files[0];
  const auto& fragment = files[1];
  // The stages receive the defines in the caller's order; only the key and the labels use the
  // sorted list.
  const auto vertexShader = gl::VertexShader::create(m_root / vertex, defines, makeShaderLabel(vertex, defines));
  const auto fragmentShader =
    gl::FragmentShader::create(m_root / fragment, defines, makeShaderLabel(fragment, defines));
  auto program = [&]()
  {
    // The geometry stage is compiled only when a third file is present.
    if(files.size() == 2)
      return gsl_lite::make_shared<ShaderProgram>(key, vertexShader, fragmentShader);
    const auto& geometry = files[2];
    const auto geometryShader =
      gl::GeometryShader::create(m_root / geometry, defines, makeShaderLabel(geometry, defines));
    return gsl_lite::make_shared<ShaderProgram>(key, vertexShader, fragmentShader, geometryShader);
  }();
  // The program is stored only after every stage has been created and the program built. The key
  // was just found absent, so emplace always inserts.
  m_programs.emplace(key, program);
  return program;
}

ShaderCache::ProgramPtr ShaderCache::getScreenEffect(const char* fragment)
{
  // Every screen effect draws with the flat.vert vertex shader and no defines.
  return get("flat.vert", fragment, {});
}

ShaderCache::ProgramPtr ShaderCache::getFlat(bool withAlphaMultiplier, bool invertY, bool withAspectRatio)
{
  std::vector<std::string> defines;
  addIf(defines, withAlphaMultiplier, "ALPHA_MULTIPLIER");
  addIf(defines, invertY, "INVERT_Y");
  addIf(defines, withAspectRatio, "ASPECT_RATIO");
  return get("flat.vert", "flat.frag", defines);
}

ShaderCache::ProgramPtr ShaderCache::getBackdrop(bool withAlphaMultiplier)
{
  std::vector<std::string> defines;
  addIf(defines, withAlphaMultiplier, "ALPHA_MULTIPLIER");
  return get("backdrop.vert", "flat.frag", defines);
}

ShaderCache::ProgramPtr ShaderCache::getGeometry(
  bool inWater, bool skeletal, bool roomShadowing, bool opaque, uint8_t spriteMode)
{
  std::vector<std::string> defines;
  addIf(defines, inWater, "IN_WATER");
  addIf(defines, skeletal, "SKELETAL");
  addIf(defines, roomShadowing, "ROOM_SHADOWING");
  // An opaque request enables early fragment tests in the shader.
  addIf(defines, opaque, "EARLY_FRAGMENT_TEST");
  // Added even for a mode of 0, so world geometry keys always contain "SPRITEMODE 0" and never
  // collide with the sprite modes 1 to 3.
  defines.emplace_back(numbered("SPRITEMODE", spriteMode));
  return get("geometry.vert", "geometry.frag", defines);
}

ShaderCache::ProgramPtr ShaderCache::getCSMDepthOnly(bool skeletal)
{
  std::vector<std::string> defines;
  addIf(defines, skeletal, "SKELETAL");
  // Cascaded shadow depth needs no colour output, hence the empty fragment shader.
  return get("csm_depth_only.vert", "empty.frag", defines);
}

ShaderCache::ProgramPtr ShaderCache::getDepthOnly(bool skeletal)
{
  std::vector<std::string> defines;
  addIf(defines, skeletal, "SKELETAL");
  return get("depth_only.vert", "depth_only.frag", defines);
}

ShaderCache::ProgramPtr ShaderCache::getWaterSurface()
{
  return get("water_surface.vert", "water_surface.frag", {});
}

ShaderCache::ProgramPtr ShaderCache::getFXAA(uint8_t preset)
{
  return get("flat.vert", "fx_fxaa.frag", {numbered("FXAA_QUALITY__PRESET", preset)});
}

ShaderCache::ProgramPtr ShaderCache::getCRTV0()
{
  return getScreenEffect("fx_crt_v0.frag");
}

ShaderCache::ProgramPtr ShaderCache::getCRTV1()
{
  return getScreenEffect("fx_crt_v1.frag");
}

ShaderCache::ProgramPtr ShaderCache::getCRTV2()
{
  return getScreenEffect("fx_crt_v2.frag");
}

ShaderCache::ProgramPtr ShaderCache::getBrightnessContrast(int8_t brightness, int8_t contrast)
{
  // Each brightness and contrast pair compiles its own program, because both values are baked in
  // as defines.
  return get(
    "flat.vert", "fx_brightness_contrast.frag", {numbered("BRIGHTNESS", brightness), numbered("CONTRAST", contrast)});
}

ShaderCache::ProgramPtr ShaderCache::getVelvia()
{
  return getScreenEffect("fx_velvia.frag");
}

ShaderCache::ProgramPtr ShaderCache::getDeath()
{
  return getScreenEffect("fx_death.frag");
}

ShaderCache::ProgramPtr ShaderCache::getFilmGrain()
{
  return getScreenEffect("fx_film_grain.frag");
}

ShaderCache::ProgramPtr ShaderCache::getLensDistortion()
{
  return getScreenEffect("fx_lens_distortion.frag");
}

ShaderCache::ProgramPtr ShaderCache::getMasking(bool ao, bool edges)
{
  std::vector<std::string> defines;
  addIf(defines, ao, "AO");
  addIf(defines, edges, "EDGES");
  return get("flat.vert", "fx_masking.frag", defines);
}

ShaderCache::ProgramPtr ShaderCache::getUnderwaterMovement()
{
  return getScreenEffect("fx_underwater_movement.frag");
}

ShaderCache::ProgramPtr ShaderCache::getHBAO()
{
  return getScreenEffect("hbao.frag");
}

ShaderCache::ProgramPtr ShaderCache::getEdgeDetection()
{
  return getScreenEffect("edge_detection.frag");
}

ShaderCache::ProgramPtr ShaderCache::getEdgeDilation()
{
  return getScreenEffect("edge_dilation.frag");
}

ShaderCache::ProgramPtr ShaderCache::getReflective()
{
  return getScreenEffect("fx_reflective.frag");
}

ShaderCache::ProgramPtr ShaderCache::getBloom()
{
  return getScreenEffect("fx_bloom.frag");
}

ShaderCache::ProgramPtr ShaderCache::getFastGaussBlur(uint8_t extent, uint8_t blurDim)
{
  return getFastBlur("gauss", extent, blurDim);
}

ShaderCache::ProgramPtr ShaderCache::getFastBoxBlur(uint8_t extent, uint8_t blurDim)
{
  return getFastBlur("box", extent, blurDim);
}

ShaderCache::ProgramPtr ShaderCache::getFastBlur(const char* kind, uint8_t extent, uint8_t blurDim)
{
  // extent picks the shader file by kernel width, so extent 2 gives blur_fast_gauss_5.frag (2 * 2
  // + 1). blurDim must be 1 to 3 and reaches the shader as BLUR_DIM.
  gsl_Expects(extent > 0);
  gsl_Expects(blurDim > 0);
  gsl_Expects(blurDim <= 3);
  return get("flat.vert", std::string{"blur_fast_"} + kind + "_" + std::to_string(2 * extent + 1) + ".frag",
    {numbered("BLUR_DIM", blurDim)});
}

ShaderCache::ProgramPtr ShaderCache::getBloomDownsample()
{
  return getScreenEffect("bloom_downsample.frag");
}

ShaderCache::ProgramPtr ShaderCache::getBloomUpsample()
{
  return getScreenEffect("bloom_upsample.frag");
}

ShaderCache::ProgramPtr ShaderCache::getVSMSquare()
{
  return getScreenEffect("vsm_square.frag");
}

ShaderCache::ProgramPtr ShaderCache::getWorldComposition(bool inWater, bool dof)
{
  std::vector<std::string> defines;
  addIf(defines, inWater, "IN_WATER");
  addIf(defines, dof, "DOF");
  return get("flat.vert", "composition.frag", defines);
}

ShaderCache::ProgramPtr ShaderCache::getLightning()
{
  return get("lightning.vert", "lightning.frag", {});
}

ShaderCache::ProgramPtr ShaderCache::getUi()
{
  return get("ui.vert", "ui.frag", {});
}

ShaderCache::ProgramPtr ShaderCache::getDust()
{
  return get("dust.vert", "dust.frag", {});
}

ShaderCache::ProgramPtr ShaderCache::getGhost()
{
  // The ghost program is always skeletal; no non-skeletal variant exists.
  return get("ghost.vert", "ghost.frag", {"SKELETAL"});
}

ShaderCache::ProgramPtr ShaderCache::getGhostName()
{
  // Uses the geometry vertex shader in sprite mode 2, the value of SpriteMaterialMode::Billboard,
  // with its own fragment shader.
  return get("geometry.vert", "ghost_name.frag", {"SPRITEMODE 2"});
}
} // namespace render::material
