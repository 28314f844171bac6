// Draws the pictures of the engine data folder: the window icons "logo_<size>.png", "splash.png" and the controller
// button icons with their "buttons.yaml". Run by the build; the pictures are the project's own drawings.
//
// Usage: qe_make_enginedata <output folder>
#define cimg_display 0
#define cimg_verbosity 0
#define cimg_use_png
// The library prints the time and date it was compiled at (__TIME__, __DATE__) in its own information text, which
// nothing here shows; with them every compilation differed from the last and ccache never reused one.
#define cimg_date ""
#define cimg_time ""
#include <CImg.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace
{
using Image = cimg_library::CImg<unsigned char>;
using Colour = std::array<unsigned char, 4>;

constexpr std::array LogoSizes{24, 32, 64, 128, 256, 512};
// Shapes are drawn this many times larger and then averaged down, which smooths their edges.
constexpr int Supersampling = 4;

constexpr Colour Gold{232, 184, 72, 255};
constexpr Colour DeepTeal{18, 72, 84, 255};
constexpr Colour Teal{40, 128, 140, 255};
constexpr Colour White{245, 245, 240, 255};
constexpr Colour Charcoal{34, 36, 40, 235};

Image averagedDown(const Image& large, int width, int height)
{
  // Resizes to the target size with interpolation type 2, CImg's moving average: each output pixel
  // is the mean of the block it covers, so with Supersampling 4 each 4×4 block of the large image
  // becomes one pixel, alpha included.
  return large.get_resize(width, height, 1, 4, 2);
}

// A gold ring around a teal disc with the tail of a "Q" across its lower right.
Image drawLogo(int size)
{
  // Example for size 64: big is 256, centre 128 and outer 117.76, so the discs have radii 117, 91,
  // 61 and 40. Each disc covers the middle of the one before it, leaving a gold ring from 91 to
  // 117, deep teal from 61 to 91, gold from 40 to 61 and a teal core.
  const int big = size * Supersampling;
  Image image(big, big, 1, 4, 0);
  const float centre = big / 2.0f;
  const float outer = big * 0.46f;
  image.draw_circle(int(centre), int(centre), int(outer), Gold.data());
  image.draw_circle(int(centre), int(centre), int(outer * 0.78f), DeepTeal.data());
  image.draw_circle(int(centre), int(centre), int(outer * 0.52f), Gold.data());
  image.draw_circle(int(centre), int(centre), int(outer * 0.34f), Teal.data());

  // The tail: a slanted bar from the ring's inside to beyond its lower right edge.
  const float t = big * 0.07f;
  const float x0 = centre + outer * 0.15f;
  const float y0 = centre + outer * 0.15f;
  const float x1 = centre + outer * 0.95f;
  // The end lies 0.95·outer along both axes, about 1.34·outer from the centre, so the bar runs
  // past the gold ring. Pixels beyond the image edge are not drawn.
  const float y1 = centre + outer * 0.95f;
  // CImg's draw_polygon takes an N×2 image: column i holds point i, with row 0 for x and row 1 for
  // y.
  cimg_library::CImg<int> tail(4, 2);
  tail(0, 0) = int(x0 - t);
  tail(0, 1) = int(y0 + t);
  tail(1, 0) = int(x0 + t);
  tail(1, 1) = int(y0 - t);
  tail(2, 0) = int(x1 + t);
  tail(2, 1) = int(y1 - t);
  tail(3, 0) = int(x1 - t);
  tail(3, 1) = int(y1 + t);
  image.draw_polygon(tail, Gold.data());
  return averagedDown(image, size, size);
}

// Text of the built-in font, `height` pixels high, on a transparent background.
Image drawText(const std::string& text, const Colour& colour, unsigned height)
{
  // The font draws into a one-channel mask that it sizes to the text; the mask is the coverage.
  const unsigned char ink = 255;
  Image mask;
  mask.draw_text(0, 0, text.c_str(), &ink, 0, 1.0f, height);
  // Only the alpha depends on the mask. The colour's RGB goes into every pixel, so edge pixels
  // blended later keep the right hue.
  Image result(mask.width(), mask.height(), 1, 4, 0);
  cimg_forXY(mask, x, y)
  {
    for(int c = 0; c < 3; ++c)
      result(x, y, 0, c) = colour[c];
    // Coverage scales the colour's own alpha. Mask value 128 with alpha 255 gives 128.
    result(x, y, 0, 3) = static_cast<unsigned char>(mask(x, y) * colour[3] / 255);
  }
  return result;
}

// Lays a straight-alpha RGBA source over the target with its top left at (x0, y0). Source pixels
// outside the target are skipped. Colour is mixed by the source alpha, and the result alpha is As
// + At·(1 − As). Example: As 128 over At 255 gives 128 + 255·(1 − 0.502) ≈ 255.
void blend(Image& target, const Image& source, int x0, int y0)
{
  cimg_forXY(source, x, y)
  {
    const int tx = x0 + x;
    const int ty = y0 + y;
    if(tx < 0 || ty < 0 || tx >= target.width() || ty >= target.height())
      continue;
    const float alpha = source(x, y, 0, 3) / 255.0f;
    for(int c = 0; c < 3; ++c)
      target(tx, ty, 0, c)
        = static_cast<unsigned char>(std::lround(source(x, y, 0, c) * alpha + target(tx, ty, 0, c) * (1 - alpha)));
    target(tx, ty, 0, 3) = static_cast<unsigned char>(
      std::lround(source(x, y, 0, 3) + target(tx, ty, 0, 3) * (1 - alpha)));
  }
}

// A dark gradient with the logo and the program's name.
Image drawSplash()
{
  constexpr int Width = 1024;
  constexpr int Height = 576;
  // Every channel starts at 255, so the alpha stays opaque while the loop below overwrites only
  // RGB.
  Image image(Width, Height, 1, 4, 255);
  for(int y = 0; y < Height; ++y)
  {
    // f runs from 0 on the top row to 1 on the bottom row. Red goes from 8 to 28, green from 24 to
    // 72 and blue from 30 to 86.
    const float f = float(y) / (Height - 1);
    for(int x = 0; x < Width; ++x)
    {
      image(x, y, 0, 0) = static_cast<unsigned char>(8 + 20 * f);
      image(x, y, 0, 1) = static_cast<unsigned char>(24 + 48 * f);
      image(x, y, 0, 2) = static_cast<unsigned char>(30 + 56 * f);
    }
  }
  const auto logo = drawLogo(256);
  // The 256-pixel logo is centred across the width and fills rows 96 to 351.
  blend(image, logo, (Width - logo.width()) / 2, 96);
  auto title = drawText("QueltEngine", Gold, 53);
  // The text is drawn at height 53 and enlarged by half, to about 79 pixels. It is placed at row
  // 392, below the logo.
  title.resize(title.width() * 3 / 2, title.height() * 3 / 2, 1, 4, 2);
  blend(image, title, (Width - title.width()) / 2, 392);
  return image;
}

// What an icon shows: a word, or one of the drawn symbols.
enum class Symbol
{
  Text,
  Cross,
  Circle,
  Square,
  Triangle,
  ArrowUp,
  ArrowRight,
  ArrowDown,
  ArrowLeft
};

// isAxis picks the YAML tag written for the input. text is used only when symbol is Symbol::Text.
struct Icon
{
  std::string_view input; // the button's or axis' stored name
  bool isAxis;
  Symbol symbol;
  std::string_view text;
};

struct Layout
{
  std::string_view name;
  std::string_view filePrefix;
  // Both layouts list the same 21 inputs in the same order, each with its own label.
  std::array<Icon, 21> icons;
};

// clang-format off
constexpr std::array Layouts{
  Layout{"PS", "ps", {{
    {"A", false, Symbol::Cross, ""},
    {"B", false, Symbol::Circle, ""},
    {"X", false, Symbol::Square, ""},
    {"Y", false, Symbol::Triangle, ""},
    {"LeftBumper", false, Symbol::Text, "L1"},
    {"RightBumper", false, Symbol::Text, "R1"},
    {"Back", false, Symbol::Text, "SELECT"},
    {"Start", false, Symbol::Text, "START"},
    {"Guide", false, Symbol::Text, "PS"},
    {"LeftThumb", false, Symbol::Text, "L3"},
    {"RightThumb", false, Symbol::Text, "R3"},
    {"DPadUp", false, Symbol::ArrowUp, ""},
    {"DPadRight", false, Symbol::ArrowRight, ""},
    {"DPadDown", false, Symbol::ArrowDown, ""},
    {"DPadLeft", false, Symbol::ArrowLeft, ""},
    {"LeftX", true, Symbol::Text, "LX"},
    {"LeftY", true, Symbol::Text, "LY"},
    {"RightX", true, Symbol::Text, "RX"},
    {"RightY", true, Symbol::Text, "RY"},
    {"LeftTrigger", true, Symbol::Text, "L2"},
    {"RightTrigger", true, Symbol::Text, "R2"},
  }}},
  Layout{"Generic", "generic", {{
    {"A", false, Symbol::Text, "A"},
    {"B", false, Symbol::Text, "B"},
    {"X", false, Symbol::Text, "X"},
    {"Y", false, Symbol::Text, "Y"},
    {"LeftBumper", false, Symbol::Text, "LB"},
    {"RightBumper", false, Symbol::Text, "RB"},
    {"Back", false, Symbol::Text, "BACK"},
    {"Start", false, Symbol::Text, "START"},
    {"Guide", false, Symbol::Text, "HOME"},
    {"LeftThumb", false, Symbol::Text, "LS"},
    {"RightThumb", false, Symbol::Text, "RS"},
    {"DPadUp", false, Symbol::ArrowUp, ""},
    {"DPadRight", false, Symbol::ArrowRight, ""},
    {"DPadDown", false, Symbol::ArrowDown, ""},
    {"DPadLeft", false, Symbol::ArrowLeft, ""},
    {"LeftX", true, Symbol::Text, "LX"},
    {"LeftY", true, Symbol::Text, "LY"},
    {"RightX", true, Symbol::Text, "RX"},
    {"RightY", true, Symbol::Text, "RY"},
    {"LeftTrigger", true, Symbol::Text, "LT"},
    {"RightTrigger", true, Symbol::Text, "RT"},
  }}},
};
// clang-format on

constexpr int IconHeight = 64;

// Draws a filled triangle in a square of the image's height, centred on (c, c). Example at the
// supersampled height 256: c is 128 and a is 76, so ArrowUp has its tip at (128, 52) and its base
// from (52, 166) to (204, 166).
void drawArrow(Image& image, Symbol symbol, const Colour& colour)
{
  const int s = image.height();
  const int c = s / 2;
  const int a = s * 3 / 10;
  cimg_library::CImg<int> points(3, 2);
  auto set = [&points](int i, int x, int y)
  {
    points(i, 0) = x;
    points(i, 1) = y;
  };
  switch(symbol)
  {
  case Symbol::ArrowUp:
    set(0, c, c - a), set(1, c + a, c + a / 2), set(2, c - a, c + a / 2);
    break;
  case Symbol::ArrowDown:
    set(0, c, c + a), set(1, c - a, c - a / 2), set(2, c + a, c - a / 2);
    break;
  case Symbol::ArrowLeft:
    set(0, c - a, c), set(1, c + a / 2, c - a), set(2, c + a / 2, c + a);
    break;
  case Symbol::ArrowRight:
    set(0, c + a, c), set(1, c - a / 2, c + a), set(2, c - a / 2, c - a);
    break;
  case Symbol::Text:
  case Symbol::Cross:
  case Symbol::Circle:
  case Symbol::Square:
  case Symbol::Triangle:
    // Every enumerator is listed and there is no default, so a compiler switch warning can flag a
    // new Symbol left unhandled here.
    throw std::logic_error{"not an arrow"};
  }
  image.draw_polygon(points, colour.data());
}

// A dark round button (a rounded bar for words) with a light symbol or word on it.
Image drawIcon(const Icon& icon)
{
  // The word is drawn at final size and blended in only after the shape is averaged down, so the
  // text is never shrunk.
  const int big = IconHeight * Supersampling;
  Image word;
  if(icon.symbol == Symbol::Text)
    word = drawText(std::string{icon.text}, White, 38);
  // Words get 16 pixels of padding on each side, with 64 as the minimum. A 100-pixel word gives
  // width 132.
  const int width = icon.symbol == Symbol::Text
                      ? std::max(IconHeight, word.width() + IconHeight / 2)
                      : IconHeight;
  const int bigWidth = width * Supersampling;

  Image image(bigWidth, big, 1, 4, 0);
  // The radius 124 leaves a 4-pixel margin at large scale, which is one pixel after averaging.
  const int r = big / 2 - Supersampling;
  image.draw_circle(big / 2, big / 2, r, Charcoal.data());
  image.draw_circle(bigWidth - big / 2, big / 2, r, Charcoal.data());
  // Two end discs joined by a rectangle make a rounded bar. When width equals the height the two
  // discs coincide and the icon is round.
  image.draw_rectangle(big / 2, big / 2 - r, bigWidth - big / 2, big / 2 + r, Charcoal.data());

  const int c = big / 2;
  // At big 256, a is 70 and line is 18. Outlines are 2·line, 36 large pixels, which becomes 9
  // after averaging.
  const int a = big * 11 / 40;
  const int line = big / 14;
  constexpr Colour Green{96, 200, 168, 255};
  constexpr Colour Red{232, 96, 104, 255};
  constexpr Colour Blue{120, 160, 232, 255};
  constexpr Colour Pink{216, 136, 200, 255};
  switch(icon.symbol)
  {
  case Symbol::Text:
    break;
  case Symbol::Cross:
    // Thickness comes from repeating each one-pixel diagonal with horizontal offsets from −18 to
    // 18.
    for(int d = -line; d <= line; ++d)
    {
      image.draw_line(c - a + d, c - a, c + a + d, c + a, Blue.data());
      image.draw_line(c + a + d, c - a, c - a + d, c + a, Blue.data());
    }
    break;
  case Symbol::Circle:
    image.draw_circle(c, c, a, Red.data());
    // Outline shapes are cut out by painting the background Charcoal over their middle.
    image.draw_circle(c, c, a - 2 * line, Charcoal.data());
    break;
  case Symbol::Square:
    image.draw_rectangle(c - a, c - a, c + a, c + a, Pink.data());
    image.draw_rectangle(c - a + 2 * line, c - a + 2 * line, c + a - 2 * line, c + a - 2 * line, Charcoal.data());
    break;
  case Symbol::Triangle:
  {
    cimg_library::CImg<int> outer(3, 2);
    outer(0, 0) = c, outer(0, 1) = c - a;
    outer(1, 0) = c + a, outer(1, 1) = c + a * 3 / 4;
    outer(2, 0) = c - a, outer(2, 1) = c + a * 3 / 4;
    image.draw_polygon(outer, Green.data());
    // The same triangle shrunk towards its centroid leaves an outline.
    const int cy = (2 * (c + a * 3 / 4) + (c - a)) / 3;
    cimg_library::CImg<int> inner(3, 2);
    for(int i = 0; i < 3; ++i)
    {
      // Each corner moves to 11/20 of its distance from the centroid.
      inner(i, 0) = c + (outer(i, 0) - c) * 11 / 20;
      inner(i, 1) = cy + (outer(i, 1) - cy) * 11 / 20;
    }
    image.draw_polygon(inner, Charcoal.data());
    break;
  }
  case Symbol::ArrowUp:
  case Symbol::ArrowRight:
  case Symbol::ArrowDown:
  case Symbol::ArrowLeft:
    drawArrow(image, icon.symbol, White);
    break;
  }

  // The word is centred on the averaged icon.
  auto result = averagedDown(image, width, IconHeight);
  if(icon.symbol == Symbol::Text)
    blend(result, word, (width - word.width()) / 2, (IconHeight - word.height()) / 2);
  return result;
}

void save(const Image& image, const std::filesystem::path& path)
{
  image.save_png(path.c_str());
}

// The file name of an icon, relative to "buttons.yaml".
std::string iconFileName(const Layout& layout, const Icon& icon)
{
  // Builds the prefix, an underscore, the input lowercased and ".png", for example
  // "ps_dpadup.png".
  std::string name{layout.filePrefix};
  name += '_';
  for(const char ch : icon.input)
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name + ".png";
}

void writeButtonIcons(const std::filesystem::path& folder)
{
  // The icon pictures are saved into this folder, so it has to exist first.
  std::filesystem::create_directories(folder);
  std::string yaml = "# The controller button icon layouts; the input mapping sets name one in \"controllerType\".\n";
  yaml += "layouts:\n";
  for(const auto& layout : Layouts)
  {
    yaml += "  - name: " + std::string{layout.name} + "\n    icons:\n";
    for(const auto& icon : layout.icons)
    {
      const auto file = iconFileName(layout, icon);
      save(drawIcon(icon), folder / file);
      // Each icon adds an entry such as "- key: !<GlfwGamepadButton> A" with "value: ps_a.png"
      // under its layout's icons.
      yaml += "      - key: !<" + std::string{icon.isAxis ? "GlfwAxis" : "GlfwGamepadButton"} + "> "
              + std::string{icon.input} + "\n        value: " + file + "\n";
    }
  }
  // Binary mode writes "\n" unchanged on every platform. trunc replaces an older file.
  std::ofstream out{folder / "buttons.yaml", std::ios::binary | std::ios::trunc};
  out << yaml;
  // A failed open or write leaves the stream failed, and flush then reports it. This turns a
  // silent failure into an exit code of 1.
  if(!out.flush())
    throw std::runtime_error{"cannot write " + (folder / "buttons.yaml").string()};
}
} // namespace

int main(int argc, char** argv)
{
  // A wrong argument count exits with 2, before any folder is created.
  if(argc != 2)
  {
    std::cerr << "usage: qe_make_enginedata <output folder>\n";
    return 2;
  }
  try
  {
    const std::filesystem::path output{argv[1]};
    // The folder is created before the first logo is saved into it. The splash and button-icons
    // outputs are written into it as well.
    std::filesystem::create_directories(output);
    for(const int size : LogoSizes)
      save(drawLogo(size), output / ("logo_" + std::to_string(size) + ".png"));
    save(drawSplash(), output / "splash.png");
    writeButtonIcons(output / "button-icons");
  }
  catch(const std::exception& e)
  {
    std::cerr << "qe_make_enginedata: " << e.what() << '\n';
    return 1;
  }
  catch(...)
  {
    // Exceptions not derived from std::exception end up here and also exit with 1.
    std::cerr << "qe_make_enginedata: CImg failed\n";
    return 1;
  }
  return 0;
}
