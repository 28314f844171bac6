// The engine's CPU-side RGBA8 picture: loaded from files, wrapped around raw pixels, cropped, resized,
// bordered, premultiplied, saved as PNG and uploaded as a texture.
#pragma once

#include "pixel.h"
#include "texture.h"

#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace cimg_library
{
template <typename T> struct CImg;
}

namespace gl
{
// Always four channels (R, G, B, A). The pixels sit in one of two memory layouts, planar (one plane per
// channel) or interleaved (R, G, B, A of a pixel together, the order of an RGBA8 upload); every operation
// brings the picture into the layout it needs, so the layout shows only in the cost of conversions.
// Copies are deep. Not thread-safe.
class CImgWrapper final
{
public:
  // Loads a picture file chosen by its extension: PNG, JPEG, BMP, PNM/PPM/PGM, or PCX (8-bit, run-length
  // encoded, 256-colour palette). Three-channel pictures get an opaque alpha channel. Throws
  // std::runtime_error naming the file when it cannot be read, its format is not one of these, or it is
  // not a colour picture.
  explicit CImgWrapper(const std::filesystem::path& path);
  explicit CImgWrapper(const std::string& filename);
  // Wraps width x height interleaved RGBA8 pixels: copied, or shared when shared is true (the caller's
  // memory is then read and written in place until an operation needs to rearrange it).
  CImgWrapper(const uint8_t* data, int width, int height, bool shared);
  // Transparent black, interleaved: a page filled by copying interleaved pictures in and uploaded as it is never
  // needs rearranging.
  CImgWrapper(int width, int height);
  explicit CImgWrapper(int size);

  CImgWrapper(const CImgWrapper& other);
  CImgWrapper& operator=(const CImgWrapper& other);
  CImgWrapper(CImgWrapper&&) noexcept;
  CImgWrapper& operator=(CImgWrapper&&) noexcept;
  ~CImgWrapper();

  void interleave();
  void deinterleave();

  [[nodiscard]] int width() const;
  [[nodiscard]] int height() const;

  // The pixel at column x, row y.
  [[nodiscard]] SRGBA8& pixel(int x, int y);
  // One channel (0 to 3) of the pixel at column x, row y.
  [[nodiscard]] uint8_t operator()(int x, int y, int channel) const;
  // All pixels, row by row, as straight or premultiplied RGBA8 texels.
  template <typename PixelT = SRGBA8> [[nodiscard]] std::span<PixelT> pixels()
  {
    static_assert(std::is_same_v<PixelT, SRGBA8> || std::is_same_v<PixelT, PremultipliedSRGBA8>);
    return std::span<PixelT>{reinterpret_cast<PixelT*>(interleavedData()), pixelCount()};
  }

  // Resamples with Lanczos interpolation.
  void resize(const glm::ivec2& size);
  // Keeps columns x0..x1 and rows y0..y1, inclusive; parts outside the picture become 0.
  void crop(int x0, int y0, int x1, int y1);
  // Grows by 16 pixels on every side, repeating the nearest edge pixel.
  void extendBorder();
  // R, G and B (sRGB-encoded) become the encoding of their linear value times A / 255; alpha 255 keeps them.
  void premultiplyAlpha();
  // Sets every alpha to 255 and reverses the row order (for pixels read back from a framebuffer).
  void makeOpaqueAndFlipY();
  // Draws other into this picture at (x, y), fully opaque.
  void paste(int x, int y, const CImgWrapper& other);
  // Writes an 8-bit RGBA PNG to the open file descriptor, which stays open; name is the file it is for, told in
  // errors. A write the system refuses throws std::filesystem::filesystem_error with its reason (as "No space left
  // on device"); a failure of the image library throws std::runtime_error.
  void writePng(int descriptor, const std::filesystem::path& name);
  // Writes an 8-bit RGBA PNG to path through a core::TemporaryFile beside it, renamed over path once whole, so an
  // existing file stays intact on failure and no link is written through. Throws
  // std::filesystem::filesystem_error naming path when the system refuses, std::runtime_error when the library fails.
  void savePng(const std::filesystem::path& path);

  // A premultiplied sRGB texture of the picture's size, holding the pixels as they are.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Texture2D<PremultipliedSRGBA8>>> toTexture(std::string_view label);

private:
  explicit CImgWrapper(std::unique_ptr<cimg_library::CImg<uint8_t>> image, bool interleaved);
  [[nodiscard]] uint8_t* interleavedData();
  [[nodiscard]] std::size_t pixelCount() const;
  // Replaces a shared image by an owned copy.
  void unshare();

  std::unique_ptr<cimg_library::CImg<uint8_t>> m_image;
  bool m_interleaved = false;
};
} // namespace gl
