/*
 * Loads pictures from files, either through the image library's PNG, JPEG, BMP and PNM decoders or
 * through its own PCX reader, and holds them as one CImg plus a flag for the layout. Planar
 * pictures use the library's usual axes (x, y, one slice, four channels); interleaved ones put the
 * four channels on the x axis, the picture's columns on y and its rows on z. Each operation calls
 * interleave() or deinterleave() first, and these swap the axes with permute_axes. Saving always
 * goes through the planar layout, through a temporary file that is renamed over the target.
 */
#include "cimgwrapper.h"

#include "core/quoted.h"
#include "core/regularfile.h"
#include "core/temporaryfile.h"

// No display code is compiled in and the library prints nothing; its errors still reach this code
// as CImgException.
#define cimg_display 0
#define cimg_verbosity 0
#define cimg_use_png
#define cimg_use_jpeg
// The library prints the time and date it was compiled at (__TIME__, __DATE__) in its own information text, which
// nothing here shows; with them every compilation differed from the last and ccache never reused one.
#define cimg_date ""
#define cimg_time ""
#include <CImg.h>
#include <algorithm>
#include <array>
#include <boost/throw_exception.hpp>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <istream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace gl
{
namespace
{
using Image = cimg_library::CImg<uint8_t>;

// The extra parentheses keep the commas of the braced initialiser inside the macro's one argument.
[[noreturn]] void throwWriteError(const std::filesystem::path& name, int error)
{
  BOOST_THROW_EXCEPTION(
    (std::filesystem::filesystem_error{"Cannot save image", name, std::error_code{error, std::generic_category()}}));
}

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what)
{
  BOOST_THROW_EXCEPTION(std::runtime_error("Cannot load image " + core::quoted(path) + ": " + what));
}

// Little-endian: bytes 0x3F, 0x01 give 0x013F = 319.
uint16_t readU16(const std::array<uint8_t, 128>& header, std::size_t offset)
{
  return static_cast<uint16_t>(header[offset] | (header[offset + 1] << 8u));
}

// An 8-bit, single-plane, run-length encoded PCX picture with the 256-colour palette at the end of the
// file, as a planar RGBA image.
std::unique_ptr<Image> loadPcx(const std::filesystem::path& path)
{
  const auto check = [&path](bool condition, const char* what)
  {
    if(!condition)
      fail(path, what);
  };

  const auto opened = core::openRegularFileStream(path, core::Links::Followed);
  auto& stream = *opened;

  std::array<uint8_t, 128> header{};
  // The 128-byte header always precedes the pixel data.
  stream.read(reinterpret_cast<char*>(header.data()), header.size());
  check(stream.good(), "truncated header");
  const uint8_t zsoft = header[0];
  const uint8_t version = header[1];
  const uint8_t encoding = header[2];
  const uint8_t bpp = header[3];
  const uint16_t minX = readU16(header, 4);
  const uint16_t minY = readU16(header, 6);
  const uint16_t maxX = readU16(header, 8);
  const uint16_t maxY = readU16(header, 10);
  const uint8_t planes = header[65];
  // Byte 0 must be 10, byte 2 must be 1 (run-length encoding), byte 3 must be 8 bits per pixel,
  // and byte 65 must be one plane.
  check(zsoft == 10 && version >= 5 && bpp == 8 && encoding == 1 && planes == 1,
    "not an 8-bit single-plane run-length encoded PCX of version 5 or later");
  check(maxX >= minX, "maxX is below minX");
  check(maxY >= minY, "maxY is below minY");
  // The bounds are inclusive: minX 0 and maxX 319 give 320 columns.
  const int width = maxX - minX + 1;
  const int height = maxY - minY + 1;

  // Filled in interleaved order, returned planar.
  auto image = std::make_unique<Image>(4, width, height, 1, 0);
  auto* px = image->data();

  std::array<std::array<uint8_t, 3>, 256> palette{};
  // The palette is the last 768 bytes (256 × RGB), so it is read before the pixels; the stream
  // then seeks back to byte 128.
  stream.seekg(-768, std::ios::end);
  check(stream.good(), "file too short for the 256-colour palette");
  stream.read(reinterpret_cast<char*>(palette.data()), sizeof(palette));
  check(stream.good(), "cannot read the 256-colour palette");

  stream.seekg(128, std::ios::beg);
  // The rows are decoded as one continuous run of width × height indices, so a run may carry over
  // from one row into the next.
  std::size_t remainingPixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  while(remainingPixels > 0)
  {
    const int b = stream.get();
    check(stream.good(), "pixel data ends early");
    std::size_t repeat = 1;
    int index = b;
    // A byte with both top bits set is a count in its low six bits followed by the index: 0xC5
    // repeats the next index 5 times. A count of 0 writes nothing.
    if(b >= 192)
    {
      repeat = static_cast<std::size_t>(b & 0x3F);
      index = stream.get();
      check(stream.good(), "pixel data ends early");
    }
    // Without this check a run could write past the end of the image buffer.
    check(repeat <= remainingPixels, "a run goes past the last pixel");
    // get() returned a byte here, so index is 0–255 and always names a palette entry.
    const auto& colour = palette[static_cast<std::size_t>(index)];
    for(std::size_t i = 0; i < repeat; ++i)
    {
      *px++ = colour[0];
      *px++ = colour[1];
      *px++ = colour[2];
      *px++ = 255;
    }
    remainingPixels -= repeat;
  }

  // Turns 4 × width × height (interleaved) into width × height × 1 × 4.
  image->permute_axes("yzcx");
  return image;
}

// The cast to unsigned char keeps tolower defined for bytes above 127; ".PNG" becomes ".png".
std::string lowerExtension(const std::filesystem::path& path)
{
  auto extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
    [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Only the image library's own decoders: for other formats it would start external programs.
std::unique_ptr<Image> loadFile(const std::filesystem::path& path)
try
{
  const auto extension = lowerExtension(path);
  if(extension == ".pcx")
    return loadPcx(path);

  const bool png = extension == ".png";
  const bool jpeg = extension == ".jpg" || extension == ".jpeg" || extension == ".jpe";
  const bool bmp = extension == ".bmp";
  const bool pnm = extension == ".ppm" || extension == ".pgm" || extension == ".pnm" || extension == ".pbm";
  if(!png && !jpeg && !bmp && !pnm)
    fail(path, "unsupported image format");

  // opened here, so that a named pipe under the name is told instead of waited on
  auto fd = core::openRegularFile(path, core::Links::Followed);
  // When fdopen fails, the release below is skipped, so fd still holds the descriptor.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{::fdopen(fd.get(), "rb"), &std::fclose};
  if(file == nullptr)
    fail(path, "cannot open the file");
  (void)fd.release(); // the stream closes it

  auto image = std::make_unique<Image>();
  try
  {
    // Each decoder produces the planar layout, which suits m_interleaved's default of false.
    if(png)
      image->load_png(file.get());
    else if(jpeg)
      image->load_jpeg(file.get());
    else if(bmp)
      image->load_bmp(file.get());
    else
      image->load_pnm(file.get());
  }
  catch(const cimg_library::CImgException& e)
  {
    // fail throws std::runtime_error, not core::FileError, so the handler below lets it pass.
    fail(path, e.what());
  }
  return image;
}
catch(const core::FileError& e)
{
  // Reports a failure to open the file under the picture's path, in the same form as the decoders'
  // errors.
  fail(path, e.reason());
}
} // namespace

CImgWrapper::CImgWrapper(std::unique_ptr<Image> image, bool interleaved)
    : m_image{std::move(image)}, m_interleaved{interleaved}
{
}

CImgWrapper::CImgWrapper(const std::filesystem::path& path) : CImgWrapper{path.string()}
{
}

CImgWrapper::CImgWrapper(const std::string& filename) : m_image{loadFile(filename)}
{
  // channels(0, 3) widens the picture to four channels with a zero fourth one, and that channel is
  // then filled opaque.
  if(m_image->spectrum() == 3)
    m_image->channels(0, 3).get_shared_channel(3).fill(255);
  // One- and two-channel pictures still have fewer than four channels at this point, so they are
  // rejected here.
  if(m_image->spectrum() != 4 || m_image->depth() != 1)
    fail(filename, "has " + std::to_string(m_image->spectrum()) + " channels, expected 3 or 4");
}

// The caller's data is cast to non-const because a shared picture is written in place.
CImgWrapper::CImgWrapper(const uint8_t* data, int width, int height, bool shared)
    : m_image{std::make_unique<Image>(const_cast<uint8_t*>(data), 4, width, height, 1, shared)}, m_interleaved{true}
{
  gsl_Expects(data != nullptr && width >= 0 && height >= 0);
}

CImgWrapper::CImgWrapper(int width, int height)
    : m_image{std::make_unique<Image>(4, width, height, 1, 0)}, m_interleaved{true}
{
}

CImgWrapper::CImgWrapper(int size) : CImgWrapper{size, size}
{
}

// Passing false makes even a copy of a shared picture own its pixels.
CImgWrapper::CImgWrapper(const CImgWrapper& other)
    : m_image{std::make_unique<Image>(*other.m_image, false)}, m_interleaved{other.m_interleaved}
{
}

CImgWrapper& CImgWrapper::operator=(const CImgWrapper& other)
{
  if(this != &other)
  {
    m_image = std::make_unique<Image>(*other.m_image, false);
    m_interleaved = other.m_interleaved;
  }
  return *this;
}

// A moved-from wrapper holds no image, so only assigning to it or destroying it is valid.
CImgWrapper::CImgWrapper(CImgWrapper&&) noexcept = default;
CImgWrapper& CImgWrapper::operator=(CImgWrapper&&) noexcept = default;
CImgWrapper::~CImgWrapper() = default;

void CImgWrapper::unshare()
{
  // Rearranging then works on owned memory and leaves the caller's buffer as it is.
  if(m_image->is_shared())
    m_image = std::make_unique<Image>(*m_image, false);
}

void CImgWrapper::interleave()
{
  if(m_interleaved)
    return;
  unshare();
  // Turns width × height × 1 × 4 into 4 × width × height × 1.
  m_image->permute_axes("cxyz");
  m_interleaved = true;
}

void CImgWrapper::deinterleave()
{
  if(!m_interleaved)
    return;
  unshare();
  m_image->permute_axes("yzcx");
  m_interleaved = false;
}

// In the interleaved layout the picture's columns lie on the image's y axis and its rows on z.
int CImgWrapper::width() const
{
  return m_interleaved ? m_image->height() : m_image->width();
}

int CImgWrapper::height() const
{
  return m_interleaved ? m_image->depth() : m_image->height();
}

// Interleaves the whole picture if it is planar. In a 320-wide picture, (5, 2) is texel 2 × 320 +
// 5 = 645.
SRGBA8& CImgWrapper::pixel(int x, int y)
{
  gsl_Expects(x >= 0 && x < width() && y >= 0 && y < height());
  return pixels<SRGBA8>()[static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) +
                          static_cast<std::size_t>(x)];
}

// Reads in either layout without converting, which is why it can be const.
uint8_t CImgWrapper::operator()(int x, int y, int channel) const
{
  gsl_Expects(x >= 0 && x < width() && y >= 0 && y < height() && channel >= 0 && channel < 4);
  return m_interleaved ? (*m_image)(channel, x, y, 0) : (*m_image)(x, y, 0, channel);
}

uint8_t* CImgWrapper::interleavedData()
{
  interleave();
  return m_image->data();
}

std::size_t CImgWrapper::pixelCount() const
{
  return gsl_lite::narrow<std::size_t>(width()) * gsl_lite::narrow<std::size_t>(height());
}

// Keeps the current layout; in the interleaved one the channel axis stays at 4, so only columns
// and rows are resampled.
void CImgWrapper::resize(const glm::ivec2& size)
{
  constexpr int Lanczos = 6;
  constexpr int Neumann = 1;
  if(m_interleaved)
    m_image = std::make_unique<Image>(m_image->get_resize(4, size.x, size.y, 1, Lanczos, Neumann));
  else
    m_image = std::make_unique<Image>(m_image->get_resize(size.x, size.y, 1, 4, Lanczos, Neumann));
}

// Both ends are inclusive: crop(10, 20, 41, 51) leaves 32 × 32 pixels. In the interleaved layout
// the x range 0–3 keeps all channels.
void CImgWrapper::crop(int x0, int y0, int x1, int y1)
{
  constexpr unsigned int ZeroOutside = 0;
  if(m_interleaved)
    m_image = std::make_unique<Image>(m_image->get_crop(0, x0, y0, 0, 3, x1, y1, 0, ZeroOutside));
  else
    m_image = std::make_unique<Image>(m_image->get_crop(x0, y0, 0, 0, x1, y1, 0, 3, ZeroOutside));
}

// A resize without interpolation, centred (0.5) on the column and row axes, places the picture 16
// pixels in on each side of a 32-pixel larger frame, and the Neumann boundary repeats its edge
// pixels. A 100 × 60 picture becomes 132 × 92.
void CImgWrapper::extendBorder()
{
  constexpr int Border = 32;
  constexpr int NoInterpolation = 0;
  constexpr int Neumann = 1;
  const int w = width() + Border;
  const int h = height() + Border;
  if(m_interleaved)
    m_image =
      std::make_unique<Image>(m_image->get_resize(4, w, h, 1, NoInterpolation, Neumann, 0.0f, 0.5f, 0.5f, 0.0f));
  else
    m_image =
      std::make_unique<Image>(m_image->get_resize(w, h, 1, 4, NoInterpolation, Neumann, 0.5f, 0.5f, 0.0f, 0.0f));
}

// Worked example: encoded 255 at alpha 128 is linear 1.0, times 128 / 255 gives 0.502, which
// encodes to 188. Alpha 0 gives black.
void CImgWrapper::premultiplyAlpha()
{
  // The texels are sRGB-encoded and read back decoded: the colour is multiplied in linear light, so that what a
  // sampler returns (filtered or not) is alpha times the linear colour.
  static const auto linear = []
  {
    std::array<float, 256> table{};
    for(std::size_t i = 0; i < table.size(); ++i)
    {
      const float v = static_cast<float>(i) / 255.0f;
      table[i] = v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    }
    return table;
  }();
  const auto encoded = [](float v)
  {
    const float e = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return static_cast<uint8_t>(std::lround(std::clamp(e, 0.0f, 1.0f) * 255.0f));
  };
  // pixels() interleaves first, so each p is one pixel's four bytes.
  for(auto& p : pixels<SRGBA8>())
  {
    const unsigned alpha = p.channels[3];
    if(alpha == 255u)
      continue;
    for(std::size_t c = 0; c < 3; ++c)
      p.channels[c] = encoded(linear[p.channels[c]] * static_cast<float>(alpha) / 255.0f);
  }
}

// Rows lie on the y axis only in the planar layout; mirroring the interleaved one along y would
// reverse the columns instead.
void CImgWrapper::makeOpaqueAndFlipY()
{
  deinterleave();
  m_image->get_shared_channel(3).fill(255);
  m_image->mirror('y');
  interleave();
}

// This picture takes the other's layout, so both images' axes mean the same thing when draw_image
// copies.
void CImgWrapper::paste(int x, int y, const CImgWrapper& other)
{
  if(other.m_interleaved)
  {
    interleave();
    m_image->draw_image(0, x, y, 0, *other.m_image);
  }
  else
  {
    deinterleave();
    m_image->draw_image(x, y, 0, 0, *other.m_image);
  }
}

void CImgWrapper::writePng(int descriptor, const std::filesystem::path& name)
{
  // save_png expects the planar layout, with the channels on the spectrum axis.
  deinterleave();
  // a stream of its own on a copy of the descriptor: closing it leaves the caller's open
  const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  // F_DUPFD_CLOEXEC also keeps the copy out of programs started by exec.
  if(copy < 0)
    throwWriteError(name, errno);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{::fdopen(copy, "wb"), &std::fclose};
  if(file == nullptr)
  {
    // close may change errno, so fdopen's reason is saved first.
    const int error = errno;
    ::close(copy);
    throwWriteError(name, error);
  }
  // Cleared so that an errno left over from earlier is not blamed for a library failure.
  errno = 0;
  try
  {
    m_image->save_png(file.get());
  }
  catch(const cimg_library::CImgException& e)
  {
    // a write the system refused stops the library with a text of its own; the system's reason is the true one
    if(std::ferror(file.get()) != 0 && errno != 0)
      throwWriteError(name, errno);
    BOOST_THROW_EXCEPTION(std::runtime_error("Cannot save image " + core::quoted(name) + ": " + e.what()));
  }
  // Buffered data reaches the system only at flush, so a full disk may show up only here; EIO
  // stands in when errno says nothing.
  if(std::fflush(file.get()) != 0 || std::ferror(file.get()) != 0)
    throwWriteError(name, errno != 0 ? errno : EIO);
  // release() keeps the unique_ptr from closing the stream a second time.
  if(std::fclose(file.release()) != 0)
    throwWriteError(name, errno);
}

// writePng names path in its errors, but TemporaryFile may name its own file, so every
// filesystem_error is thrown again under path with the same code. runtime_error from the library
// passes through unchanged.
void CImgWrapper::savePng(const std::filesystem::path& path)
{
  // a file of its own beside the target, renamed over it once whole: a failure midway leaves an existing file intact
  try
  {
    core::TemporaryFile file{path, std::nullopt};
    writePng(file.descriptor(), path);
    file.finish();
    file.replace(path);
  }
  catch(const std::filesystem::filesystem_error& e)
  {
    // named by the file it was to become
    BOOST_THROW_EXCEPTION((std::filesystem::filesystem_error{"Cannot save image", path, e.code()}));
  }
}

// No conversion happens here: straight-alpha texels with alpha below 255 would be read as
// premultiplied unless premultiplyAlpha ran first.
gsl_lite::not_null<std::shared_ptr<Texture2D<PremultipliedSRGBA8>>> CImgWrapper::toTexture(std::string_view label)
{
  auto texture = gsl_lite::make_shared<Texture2D<PremultipliedSRGBA8>>(glm::ivec2{width(), height()}, label);
  texture->assign(pixels<PremultipliedSRGBA8>());
  return texture;
}
} // namespace gl
