// Compiled and linked shader programs, one per combination of shader files and defines, and the
// catalogue of every program the engine uses.
#pragma once

#include "shaderprogram.h"

#include <cstdint>
#include <filesystem>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace render::material
{
// The cache key of a program: the file names (as passed, relative to the shader folder), each followed by
// ";", then the defines sorted byte-wise (duplicates kept) joined with ";". Also the program's id and label.
[[nodiscard]] std::string makeShaderCacheKey(
  const std::vector<std::filesystem::path>& files, const std::vector<std::string>& defines);
// The label of one compiled shader: its file name, ";", the sorted defines joined with ";".
[[nodiscard]] std::string makeShaderLabel(const std::filesystem::path& file, const std::vector<std::string>& defines);

// Loads programs from the shader folder on first request and keeps them for the cache's lifetime; a
// failed build stores nothing, so a later request tries again. Main thread with the GL context current.
class ShaderCache final
{
public:
  explicit ShaderCache(std::filesystem::path root) : m_root{std::move(root)}
  {
  }

  // Missing, empty or broken files and failed links throw std::runtime_error (see gl::Shader and
  // ShaderProgram); the defines reach the shader source in the caller's order.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<ShaderProgram>> get(const std::filesystem::path& vertex,
    const std::filesystem::path& fragment, const std::vector<std::string>& defines);
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<ShaderProgram>> get(const std::filesystem::path& vertex,
    const std::filesystem::path& fragment, const std::filesystem::path& geometry,
    const std::vector<std::string>& defines);

  // catalogue
  using ProgramPtr = gsl_lite::not_null<std::shared_ptr<ShaderProgram>>;
  [[nodiscard]] ProgramPtr getFlat(bool withAlphaMultiplier, bool invertY, bool withAspectRatio);
  [[nodiscard]] ProgramPtr getBackdrop(bool withAlphaMultiplier);
  // spriteMode: 0 for world and model geometry, else the sprite material mode.
  [[nodiscard]] ProgramPtr getGeometry(
    bool inWater, bool skeletal, bool roomShadowing, bool opaque, uint8_t spriteMode);
  [[nodiscard]] ProgramPtr getCSMDepthOnly(bool skeletal);
  [[nodiscard]] ProgramPtr getDepthOnly(bool skeletal);
  [[nodiscard]] ProgramPtr getWaterSurface();
  [[nodiscard]] ProgramPtr getFXAA(uint8_t preset);
  [[nodiscard]] ProgramPtr getCRTV0();
  [[nodiscard]] ProgramPtr getCRTV1();
  [[nodiscard]] ProgramPtr getCRTV2();
  [[nodiscard]] ProgramPtr getBrightnessContrast(int8_t brightness, int8_t contrast);
  [[nodiscard]] ProgramPtr getVelvia();
  [[nodiscard]] ProgramPtr getDeath();
  [[nodiscard]] ProgramPtr getFilmGrain();
  [[nodiscard]] ProgramPtr getLensDistortion();
  [[nodiscard]] ProgramPtr getMasking(bool ao, bool edges);
  [[nodiscard]] ProgramPtr getUnderwaterMovement();
  [[nodiscard]] ProgramPtr getHBAO();
  [[nodiscard]] ProgramPtr getEdgeDetection();
  [[nodiscard]] ProgramPtr getEdgeDilation();
  [[nodiscard]] ProgramPtr getReflective();
  [[nodiscard]] ProgramPtr getBloom();
  // Preconditions: extent > 0, 0 < blurDim <= 3 (the number of channels blurred).
  [[nodiscard]] ProgramPtr getFastGaussBlur(uint8_t extent, uint8_t blurDim);
  [[nodiscard]] ProgramPtr getFastBoxBlur(uint8_t extent, uint8_t blurDim);
  [[nodiscard]] ProgramPtr getBloomDownsample();
  [[nodiscard]] ProgramPtr getBloomUpsample();
  [[nodiscard]] ProgramPtr getVSMSquare();
  [[nodiscard]] ProgramPtr getWorldComposition(bool inWater, bool dof);
  [[nodiscard]] ProgramPtr getLightning();
  [[nodiscard]] ProgramPtr getUi();
  [[nodiscard]] ProgramPtr getDust();
  [[nodiscard]] ProgramPtr getGhost();
  [[nodiscard]] ProgramPtr getGhostName();

private:
  // The program of the vertex, fragment and (when there are three files) geometry shader with the defines, linked
  // on the first request and cached under the files and the sorted defines.
  [[nodiscard]] ProgramPtr getOrLink(
    const std::vector<std::filesystem::path>& files, const std::vector<std::string>& defines);
  [[nodiscard]] ProgramPtr getScreenEffect(const char* fragment);
  // "blur_fast_<kind>_<2 extent + 1>.frag" over blurDim channels (1 to 3); extent must not be 0.
  [[nodiscard]] ProgramPtr getFastBlur(const char* kind, uint8_t extent, uint8_t blurDim);

  std::unordered_map<std::string, ProgramPtr> m_programs;
  std::filesystem::path m_root;
};
} // namespace render::material
