/*
 * Draws UTF-8 text with FreeType into CPU images and measures its box. FreeType itself starts
 * lazily once per process. Each Font owns a cache manager whose face requester opens the file
 * named in its FontFaceRequest; the Font's own address is the face id. walkGlyphs decodes the
 * text, finds each glyph index through the character-map cache and its rendered bitmap through the
 * bitmap cache, and hands each glyph to a callback. It then advances the pen by kerning and
 * advance; the drawText variants blend or write coverage, and getBounds joins the boxes.
 */
#include "font.h"

#include "core/logging.h"

#include <boost/throw_exception.hpp>
#include <cmath>
#include <cstdlib>
#include <ft2build.h>
#include <glm/common.hpp>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include <gsl/gsl-lite.hpp>
#include <stdexcept>
#include <utf8.h>
#include <vector>

namespace gl
{
namespace detail
{
// What the face requester reports back: FreeType's C code lies between it and the font, so it returns
// an error code instead of throwing, and the font throws once FreeType has returned.
struct FontFaceRequest
{
  std::filesystem::path path;
  // Set by the requester, so getFace can tell a file that is no font from other lookup failures.
  bool failed = false;
};
} // namespace detail

namespace
{
using FaceRequest = detail::FontFaceRequest;

// Shared by every Font; set by loadFreeTypeLib and cleared at process exit.
FT_Library freeTypeLib = nullptr;

// The face id is ignored: each manager serves exactly one file, given through requestData. The
// face index is 0.
FT_Error ftcFaceRequester(FTC_FaceID /*faceId*/, FT_Library library, FT_Pointer requestData, FT_Face* face)
{
  auto* request = static_cast<FaceRequest*>(requestData);
  const auto error = FT_New_Face(library, request->path.string().c_str(), 0, face);
  if(error != 0)
  {
    BOOST_LOG_TRIVIAL(fatal) << "Failed to load font " << request->path << ": " << getFreeTypeErrorString(error);
    request->failed = true;
  }
  return error;
}

// An invalid code point, such as a surrogate or anything above 0x10FFFF, is logged as "?".
std::string toUtf8(char32_t codePoint)
{
  std::string result;
  try
  {
    utf8::append(static_cast<uint32_t>(codePoint), std::back_inserter(result));
  }
  catch(const utf8::exception&)
  {
    result = "?";
  }
  return result;
}
} // namespace

FT_Library loadFreeTypeLib()
{
  if(freeTypeLib != nullptr)
    return freeTypeLib;

  if(const auto error = FT_Init_FreeType(&freeTypeLib); error != 0)
  {
    // Cleared so that a later call tries to start FreeType again.
    freeTypeLib = nullptr;
    BOOST_LOG_TRIVIAL(fatal) << "Failed to load freetype library: " << getFreeTypeErrorString(error);
    BOOST_THROW_EXCEPTION(std::runtime_error("Failed to load freetype library"));
  }
  gsl_Ensures(freeTypeLib != nullptr);
  // Registered only after the first successful start, so the library is freed once.
  std::atexit(
    []
    {
      FT_Done_FreeType(freeTypeLib);
      freeTypeLib = nullptr;
    });
  return freeTypeLib;
}

std::string getFreeTypeErrorString(int code)
{
  struct ErrorMessage
  {
    int code;
    const char* message;
  };
#undef FTERRORS_H_
// X-macro: each error the header defines becomes {value, message}, and the list's start and end
// become the array's braces. The header's include guard is undefined first so the list expands
// here even if it was included before.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST }
  static constexpr ErrorMessage Messages[] =
#include FT_ERRORS_H
    ;
  // A linear search; the list is short and this runs only when reporting an error.
  for(const auto& [value, message] : Messages)
  {
    if(value == code)
      return message;
  }
  return "(Unknown error)";
}

// One glyph's small bitmap, placed at the pen.
struct Font::Glyph
{
  // Points into a cache node that walkGlyphs unreferences right after the callback, so a callback
  // must not keep it.
  const FTC_SBitRec_& bitmap;
  glm::ivec2 pen;
};

Font::Font(std::filesystem::path path) : m_path{std::move(path)}
{
  BOOST_LOG_TRIVIAL(debug) << "Loading font " << m_path;
  // Made before the manager, which keeps this pointer for every later face request.
  m_request = std::make_unique<FaceRequest>(FaceRequest{m_path});

  // The zero limits leave FreeType's default numbers of faces, sizes and bytes.
  if(const auto error = FTC_Manager_New(loadFreeTypeLib(), 0, 0, 0, &ftcFaceRequester, m_request.get(), &m_cache);
     error != 0)
  {
    BOOST_LOG_TRIVIAL(fatal) << "Failed to create cache manager: " << getFreeTypeErrorString(error);
    BOOST_THROW_EXCEPTION(std::runtime_error("Failed to create cache manager"));
  }
  gsl_Ensures(m_cache != nullptr);

  try
  {
    if(const auto error = FTC_CMapCache_New(m_cache, &m_cmapCache); error != 0)
    {
      BOOST_LOG_TRIVIAL(fatal) << "Failed to create cmap cache: " << getFreeTypeErrorString(error);
      BOOST_THROW_EXCEPTION(std::runtime_error("Failed to create cmap cache"));
    }
    gsl_Ensures(m_cmapCache != nullptr);

    if(const auto error = FTC_SBitCache_New(m_cache, &m_sbitCache); error != 0)
    {
      BOOST_LOG_TRIVIAL(fatal) << "Failed to create sbit cache: " << getFreeTypeErrorString(error);
      BOOST_THROW_EXCEPTION(std::runtime_error("Failed to create sbit cache"));
    }
    gsl_Ensures(m_sbitCache != nullptr);

    // The first face lookup opens the file, so a bad file throws here rather than at the first
    // draw.
    const auto* face = getFace();
    const auto h = face->ascender - face->descender;
    gsl_Assert(h != 0);
    // font height divided by ascender − descender: height 2500, ascender 1800 and descender −400
    // give 2500 / 2200 ≈ 1.136, so size 48 becomes pixel size 54.
    m_lineHeightScale = static_cast<float>(face->height) / static_cast<float>(h);
  }
  catch(...)
  {
    // A throwing constructor runs no destructor, so the manager and the caches it made are freed
    // here.
    FTC_Manager_Done(m_cache);
    throw;
  }
}

Font::~Font()
{
  FTC_Manager_Done(m_cache);
}

// Looked up on every call because the cache may close and reopen the face; the cache owns the
// returned face.
FT_Face Font::getFace()
{
  FT_Face face = nullptr;
  if(FTC_Manager_LookupFace(m_cache, static_cast<FTC_FaceID>(this), &face) != 0)
  {
    if(m_request->failed)
      BOOST_THROW_EXCEPTION(std::runtime_error("Failed to load font"));
    BOOST_THROW_EXCEPTION(std::runtime_error("Failed to retrieve face information"));
  }
  return face;
}

int Font::getGlyphKernAdvance(uint32_t leftGlyph, uint32_t rightGlyph)
{
  auto* face = getFace();
  if(face->size == nullptr)
  {
    // Scaled kerning needs an active size; a face fresh from the cache has none until a glyph was
    // looked up. The label size stands in.
    FTC_ScalerRec scaler{};
    scaler.face_id = static_cast<FTC_FaceID>(this);
    scaler.width = scaler.height = static_cast<FT_UInt>(static_cast<float>(LabelSize) * m_lineHeightScale);
    scaler.pixel = 1;
    FT_Size size = nullptr;
    if(FTC_Manager_LookupSize(m_cache, &scaler, &size) != 0)
      BOOST_THROW_EXCEPTION(std::runtime_error("Failed to retrieve kerning information"));
  }
  FT_Vector delta{};
  if(FT_Get_Kerning(face, leftGlyph, rightGlyph, FT_KERNING_DEFAULT, &delta) != 0)
    BOOST_THROW_EXCEPTION(std::runtime_error("Failed to retrieve kerning information"));
  const auto x = gsl_lite::narrow<float>(delta.x);
  // delta is 26.6 fixed point: −128 is −2 pixels, and times a scale of 1.136 it rounds to −2.
  return static_cast<int>(std::lroundf(x / 64.0f * m_lineHeightScale));
}

template <typename OnGlyph>
void Font::walkGlyphs(
  const char* text, glm::ivec2 pen, int pixelSize, bool logCodePointAsNumber, const OnGlyph& onGlyph)
{
  const std::string_view utf8Text{text};
  std::vector<char32_t> codePoints;
  // Invalid UTF-8 throws here, before anything is drawn.
  utf8::utf8to32(utf8Text.begin(), utf8Text.end(), std::back_inserter(codePoints));

  FTC_ImageTypeRec imageType{};
  imageType.face_id = static_cast<FTC_FaceID>(this);
  imageType.width = static_cast<FT_UInt>(pixelSize);
  imageType.height = static_cast<FT_UInt>(pixelSize);
  // Asks the cache for rendered bitmaps at pixelSize × pixelSize.
  imageType.flags = FT_LOAD_RENDER;

  FT_UInt previousGlyph = 0;
  for(const auto codePoint : codePoints)
  {
    // Cmap index −1 selects the face's current character map.
    const auto glyph = FTC_CMapCache_Lookup(m_cmapCache, static_cast<FTC_FaceID>(this), -1, codePoint);
    // Glyph 0 is the missing glyph: nothing is drawn and the pen stays, and the kerning pair then
    // spans the skipped code point.
    if(glyph == 0)
    {
      if(logCodePointAsNumber)
        BOOST_LOG_TRIVIAL(warning) << "Failed to load character '" << static_cast<uint32_t>(codePoint) << "'";
      else
        BOOST_LOG_TRIVIAL(warning) << "Failed to load character '" << toUtf8(codePoint) << "'";
      continue;
    }

    FTC_SBit sbit = nullptr;
    FTC_Node node = nullptr;
    if(const auto error = FTC_SBitCache_Lookup(m_sbitCache, &imageType, glyph, &sbit, &node); error != 0)
    {
      BOOST_LOG_TRIVIAL(warning) << "Failed to load from sbit cache: " << getFreeTypeErrorString(error);
      // A failed lookup may still have taken a node reference, which is released so the cache can
      // free it.
      if(node != nullptr)
        FTC_Node_Unref(node, m_cache);
      continue;
    }

    onGlyph(Glyph{*sbit, pen});

    // Kerning of a pair moves the glyphs after its second glyph.
    if(previousGlyph != 0)
      pen.x += getGlyphKernAdvance(previousGlyph, glyph);
    pen.x += sbit->xadvance;
    // yadvance moves the pen for vertical text; for horizontal text it is normally 0.
    pen.y += sbit->yadvance;

    FTC_Node_Unref(node, m_cache);
    previousGlyph = glyph;
  }
}

namespace
{
// Calls plot(x, y, coverage) for every pixel of the glyph inside an image of the given size.
template <typename Plot>
void forEachCoveredPixel(
  const FTC_SBitRec_& bitmap, const glm::ivec2& pen, const glm::ivec2& imageSize, const Plot& plot)
{
  // Glyphs without ink, such as a space, have no buffer but still advance the pen.
  if(bitmap.buffer == nullptr)
    return;
  for(int j = 0; j < bitmap.height; ++j)
  {
    // top is the distance from the baseline up to the bitmap, and image rows grow downwards.
    const int y = pen.y - bitmap.top + j;
    if(y < 0 || y >= imageSize.y)
      continue;
    for(int k = 0; k < bitmap.width; ++k)
    {
      const int x = pen.x + bitmap.left + k;
      if(x < 0 || x >= imageSize.x)
        continue;
      // Rows are pitch bytes apart, which can be more than the width.
      plot(x, y, bitmap.buffer[j * bitmap.pitch + k]);
    }
  }
}
} // namespace

void Font::drawText(Image<PremultipliedSRGBA8>& image, const char* text, const glm::ivec2& position,
  const PremultipliedSRGBA8& color, int size)
{
  gsl_Expects(text != nullptr);
  gsl_Expects(size > 0);
  // The requested size is scaled the same way as at construction, so size 48 at scale 1.136
  // renders at 54 pixels.
  const auto pixelSize = static_cast<int>(static_cast<float>(size) * m_lineHeightScale);
  walkGlyphs(text, position, pixelSize, true,
    [&image, &color](const Glyph& glyph)
    {
      forEachCoveredPixel(glyph.bitmap, glyph.pen, image.getSize(),
        [&image, &color](int x, int y, uint8_t coverage)
        {
          // Coverage scales the colour's alpha: alpha 200 and coverage 128 give 25600 / 255 = 100.
          const unsigned a = color.channels[3] * unsigned{coverage} / 255u;
          if(a == 0)
            return;
          auto& destination = image.at(x, y);
          // Full coverage of an opaque colour replaces the pixel outright.
          if(a == 255)
          {
            destination = color;
            destination.channels[3] = 255;
            return;
          }
          // Otherwise each channel mixes the source, weighted by a, with the destination, weighted
          // by 255 − a, in integer steps that round down.
          for(std::size_t c = 0; c < 4; ++c)
          {
            const unsigned source = c == 3 ? a : color.channels[c];
            destination.channels[c] =
              static_cast<uint8_t>(source * a / 255u + (255u - a) * destination.channels[c] / 255u);
          }
        });
    });
}

void Font::drawText(Image<PremultipliedSRGBA8>& image, const std::string& text, const glm::ivec2& position, uint8_t red,
  uint8_t green, uint8_t blue, uint8_t alpha, int size)
{
  // Integer premultiplication rounds down: red 200 at alpha 128 gives 100.
  const auto premultiply = [alpha](uint8_t value)
  {
    return static_cast<uint8_t>(unsigned{value} * alpha / 255u);
  };
  drawText(image, text.c_str(), position,
    PremultipliedSRGBA8{{premultiply(red), premultiply(green), premultiply(blue), alpha}}, size);
}

void Font::drawText(Image<ScalarByte>& image, const char* text, const glm::ivec2& position)
{
  gsl_Expects(text != nullptr);
  const auto pixelSize = static_cast<int>(static_cast<float>(LabelSize) * m_lineHeightScale);
  walkGlyphs(text, position, pixelSize, false,
    [&image](const Glyph& glyph)
    {
      // Overlapping glyphs overwrite each other's coverage, including the zero coverage inside a
      // later glyph's box.
      forEachCoveredPixel(glyph.bitmap, glyph.pen, image.getSize(),
        [&image](int x, int y, uint8_t coverage) { image.at(x, y).channels[0] = coverage; });
    });
}

void Font::drawText(Image<ScalarByte>& image, const std::string& text, const glm::ivec2& position)
{
  drawText(image, text.c_str(), position);
}

TextBounds Font::getBounds(const char* text)
{
  gsl_Expects(text != nullptr);
  const auto pixelSize = static_cast<int>(static_cast<float>(LabelSize) * m_lineHeightScale);
  // Starts as the point (0, 0), so empty text gives an empty box at the origin.
  TextBounds bounds;
  walkGlyphs(text, {0, 0}, pixelSize, false,
    [&bounds](const Glyph& glyph)
    {
      // A glyph with left 2, top 30, width 20 and height 34 at pen (0, 0) covers (2, −30) to (22,
      // 4).
      const glm::ivec2 topLeft{glyph.pen.x + glyph.bitmap.left, glyph.pen.y - glyph.bitmap.top};
      bounds.min = glm::min(bounds.min, topLeft);
      bounds.max = glm::max(bounds.max, topLeft + glm::ivec2{glyph.bitmap.width, glyph.bitmap.height});
    });
  return bounds;
}

TextBounds Font::getBounds(const std::string& text)
{
  return getBounds(text.c_str());
}
} // namespace gl
