// TrueType text rendered with FreeType's caches into CPU-side images, which callers upload as textures.
#pragma once

#include "image.h"
#include "pixel.h"

#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

// FreeType's handle types, declared as FreeType does.
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FTC_ManagerRec_* FTC_Manager;
typedef struct FTC_CMapCacheRec_* FTC_CMapCache;
typedef struct FTC_SBitCacheRec_* FTC_SBitCache;

namespace gl
{
namespace detail
{
struct FontFaceRequest;
}

// The process-wide FreeType library, created on first use and released at process exit. Throws
// std::runtime_error "Failed to load freetype library" when FreeType cannot start.
[[nodiscard]] FT_Library loadFreeTypeLib();

// The message of a FreeType error code; "(Unknown error)" for a code FreeType does not define.
[[nodiscard]] std::string getFreeTypeErrorString(int code);

// The box of a text: minimum and maximum corner in pixels, y growing downwards.
struct TextBounds
{
  glm::ivec2 min{0, 0};
  glm::ivec2 max{0, 0};

  [[nodiscard]] bool operator==(const TextBounds&) const = default;
};

// One font file with its own cache manager, character-map cache and glyph-bitmap cache. Text is UTF-8;
// invalid UTF-8 throws utfcpp's exception. A code point without a glyph is logged and skipped. Positions
// are of the pen on the baseline. Main thread only.
class Font final
{
public:
  // The nominal pixel size of label drawing and getBounds().
  static constexpr int LabelSize = 48;

  // Opens the font; throws std::runtime_error "Failed to load font" when the file is no font.
  explicit Font(std::filesystem::path path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  Font(Font&&) = delete;
  Font& operator=(Font&&) = delete;

  // Blends the text in a premultiplied colour into the image at a pixel size of size.
  void drawText(Image<PremultipliedSRGBA8>& image, const char* text, const glm::ivec2& position,
    const PremultipliedSRGBA8& color, int size);
  // As above with a straight colour, premultiplied first.
  void drawText(Image<PremultipliedSRGBA8>& image, const std::string& text, const glm::ivec2& position, uint8_t red,
    uint8_t green, uint8_t blue, uint8_t alpha, int size);
  // Writes the glyph coverage at the label size into a single-channel image, replacing what was there.
  void drawText(Image<ScalarByte>& image, const char* text, const glm::ivec2& position);
  void drawText(Image<ScalarByte>& image, const std::string& text, const glm::ivec2& position);

  // The box of the text drawn from the origin at the label size; it always contains the origin.
  [[nodiscard]] TextBounds getBounds(const char* text);
  [[nodiscard]] TextBounds getBounds(const std::string& text);

  [[nodiscard]] FT_Face getFace();
  // Horizontal kerning of the glyph pair, in pixels at the current scale.
  [[nodiscard]] int getGlyphKernAdvance(uint32_t leftGlyph, uint32_t rightGlyph);

private:
  struct Glyph;
  // Places every glyph of the text from pen on, calling onGlyph(Glyph) for each one found in the caches.
  template <typename OnGlyph>
  void walkGlyphs(const char* text, glm::ivec2 pen, int pixelSize, bool logCodePointAsNumber, const OnGlyph& onGlyph);

  FTC_Manager m_cache = nullptr;
  FTC_CMapCache m_cmapCache = nullptr;
  FTC_SBitCache m_sbitCache = nullptr;
  float m_lineHeightScale = 1;
  std::filesystem::path m_path;
  // What the cache manager's face requester opens, and whether that failed.
  std::unique_ptr<detail::FontFaceRequest> m_request;
};
} // namespace gl
