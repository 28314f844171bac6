// Picture files and the CPU-side RGBA picture: loading PNG and PCX, the two layouts, editing operations,
// saving, and the texture upload.
#include "core/quoted.h"
#include "glfixture.h"
#include "support/filesizelimit.h"
#include "support/namedpipe.h"
#include "zemgl/gl/cimgwrapper.h"

#define cimg_display 0
#define cimg_verbosity 0
#define cimg_use_png
#define cimg_use_jpeg
// no time of compiling in the library's information text, so that ccache can reuse the compilation
#define cimg_date ""
#define cimg_time ""
#include <CImg.h>
#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <glad/gl.h>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Rgba = std::array<uint8_t, 4>;
using CImgWrapperGlTest = gltest::GlTest;

// Gives each test an empty scratch folder of its own in the system temp folder, named with the
// process id and the test's name so that concurrent runs and separate tests never share files.
class CImgWrapperTest : public testing::Test
{
protected:
  void SetUp() override
  {
    m_root = fs::temp_directory_path() / ("qe-cimg-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing first removes anything left under the same name by an earlier run that stopped
    // before TearDown, so every test starts from an empty folder.
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  void TearDown() override
  {
    // Removes the folder with everything a test wrote into it: pictures, pipes, links and broken
    // files.
    fs::remove_all(m_root);
  }

  fs::path m_root;
};

// Reads one pixel through the wrapper's (x, y, channel) operator as R, G, B, A, so the same checks
// hold whichever internal layout the picture is in.
Rgba rgba(const gl::CImgWrapper& image, int x, int y)
{
  return {image(x, y, 0), image(x, y, 1), image(x, y, 2), image(x, y, 3)};
}

// An 8-bit PCX of width x height: header, run-length data, the palette marker and a palette whose entry i
// is (i, 255 - i, i / 2).
std::vector<uint8_t> pcx(int width, int height, const std::vector<uint8_t>& data)
{
  std::vector<uint8_t> bytes;
  // 128 header bytes, the run-length data, one marker byte and 256 palette entries of 3 bytes
  // each.
  bytes.reserve(128 + data.size() + 1 + 768);
  bytes.resize(128, 0);
  bytes[0] = 10;
  bytes[1] = 5;
  bytes[2] = 1;
  bytes[3] = 8;
  // Only the low bytes of maxX and maxY are written and minX and minY stay 0, so width and height
  // can go up to 256; pcx(3, 2, ...) stores 2 and 1.
  bytes[8] = static_cast<uint8_t>(width - 1);
  bytes[10] = static_cast<uint8_t>(height - 1);
  // A plane count of 1, which the loader's "single-plane" check requires.
  bytes[65] = 1;
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.push_back(12);
  for(int i = 0; i < 256; ++i)
  {
    bytes.push_back(static_cast<uint8_t>(i));
    bytes.push_back(static_cast<uint8_t>(255 - i));
    bytes.push_back(static_cast<uint8_t>(i / 2));
  }
  return bytes;
}

Rgba paletteColor(int i)
{
  return {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), 255};
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement, before
// the caller opens it.
fs::path writeFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream{path, std::ios::binary}.write(
    reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST_F(CImgWrapperTest, LoadsPicturesAsFourChannels)
{
  // All zero except pixel (2, 1); loading must add an opaque alpha, so that pixel reads (200, 0,
  // 100, 255) and the others (0, 0, 0, 255).
  cimg_library::CImg<uint8_t> rgb(3, 2, 1, 3, 0);
  rgb(2, 1, 0, 0) = 200;
  rgb(2, 1, 0, 2) = 100;
  const auto rgbPath = (m_root / "rgb.png").string();
  rgb.save_png(rgbPath.c_str());
  cimg_library::CImg<uint8_t> withAlpha(2, 2, 1, 4, 10);
  withAlpha(1, 0, 0, 3) = 77;
  // The upper-case extension must still load as a PNG.
  const auto alphaPath = (m_root / "alpha.PNG").string();
  withAlpha.save_png(alphaPath.c_str());
  const auto greyPath = (m_root / "grey.png").string();
  // A one-channel picture, which loading rejects with its channel count in the message.
  cimg_library::CImg<uint8_t>(2, 2, 1, 1, 5).save_png(greyPath.c_str());

  const gl::CImgWrapper loadedRgb{rgbPath};
  EXPECT_EQ(loadedRgb.width(), 3);
  EXPECT_EQ(loadedRgb.height(), 2);
  EXPECT_EQ(rgba(loadedRgb, 2, 1), (Rgba{200, 0, 100, 255}));
  EXPECT_EQ(rgba(loadedRgb, 0, 0), (Rgba{0, 0, 0, 255}));

  const auto jpegPath = (m_root / "solid.jpg").string();
  cimg_library::CImg<uint8_t> solid(8, 8, 1, 3);
  solid.get_shared_channel(0).fill(200);
  solid.get_shared_channel(1).fill(100);
  solid.get_shared_channel(2).fill(50);
  // JPEG is lossy even at quality 100, so the colour channels may differ by up to 2, while alpha
  // must still be exactly 255.
  solid.save_jpeg(jpegPath.c_str(), 100);
  const gl::CImgWrapper loadedJpeg{jpegPath};
  const auto jpegPixel = rgba(loadedJpeg, 3, 3);
  for(std::size_t c = 0; c < 3; ++c)
    EXPECT_NEAR(jpegPixel[c], solid(3, 3, 0, static_cast<unsigned>(c)), 2) << c;
  EXPECT_EQ(jpegPixel[3], 255);

  const gl::CImgWrapper loadedAlpha{fs::path{alphaPath}};
  EXPECT_EQ(rgba(loadedAlpha, 1, 0), (Rgba{10, 10, 10, 77}));
  EXPECT_EQ(rgba(loadedAlpha, 0, 0), (Rgba{10, 10, 10, 10}));

  struct Case
  {
    std::string path;
    std::string message;
  };
  // Each of these loads must throw a runtime_error whose text holds the reason and the file's name
  // quoted by core::quoted.
  const Case failures[] = {
    {greyPath, "has 1 channels, expected 3 or 4"},
    {(m_root / "missing.png").string(), "Cannot load image"},
    {(m_root / "picture.tga").string(), "unsupported image format"},
    // a name that would break the message's line, escaped as every quoted name is
    {(m_root / "a\nnothing\nb.tga").string(), "unsupported image format"},
  };
  for(const auto& [path, message] : failures)
  {
    try
    {
      const gl::CImgWrapper image{path};
      ADD_FAILURE() << path << " loaded";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_NE(std::string{e.what()}.find(message), std::string::npos) << e.what();
      EXPECT_NE(std::string{e.what()}.find(core::quoted(path)), std::string::npos) << "names the file: " << e.what();
    }
  }
}

TEST_F(CImgWrapperTest, DecodesPcxRuns)
{
  // 3 x 2 pixels: a run of 4 times index 200 (0xC4), index 7 literally, a single-pixel run of index 250.
  const auto path = writeFile(m_root / "TILE.PCX", pcx(3, 2, {0xC4, 200, 7, 0xC1, 250}));
  gl::CImgWrapper image{path};
  EXPECT_EQ(image.width(), 3);
  EXPECT_EQ(image.height(), 2);
  // Pixels fill row by row, so run pixel i lands at (i % 3, i / 3): the four 200s cover (0, 0),
  // (1, 0), (2, 0) and (0, 1), then 7, below 0xC0 and so taken as a literal index, fills (1, 1).
  for(int i = 0; i < 4; ++i)
    EXPECT_EQ(rgba(image, i % 3, i / 3), paletteColor(200)) << i;
  EXPECT_EQ(rgba(image, 1, 1), paletteColor(7));
  EXPECT_EQ(rgba(image, 2, 1), paletteColor(250)) << "the last pixel from a single-pixel run";

  // 0xC0 is a run of count 0 with value 99; the following 5 is a literal that fills the only
  // pixel.
  const auto withEmptyRun = writeFile(m_root / "empty-run.pcx", pcx(1, 1, {0xC0, 99, 5}));
  EXPECT_EQ(rgba(gl::CImgWrapper{withEmptyRun}, 0, 0), paletteColor(5)) << "a run of 0 writes nothing";
}

TEST_F(CImgWrapperTest, RejectsBrokenPcxFilesNamingTheProblem)
{
  // Each broken file starts from a valid 1 x 1 picture with one literal pixel, and one field is
  // then changed.
  auto badHeader = pcx(1, 1, {1});
  badHeader[3] = 4;
  auto inverted = pcx(1, 1, {1});
  // A minX of 5 above a maxX of 0.
  inverted[4] = 5;
  auto noPalette = pcx(1, 1, {1});
  // 130 bytes keep the 128-byte header, the pixel byte and the marker, but drop the whole palette.
  noPalette.resize(130);
  struct Case
  {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
    {"run past the last pixel", pcx(2, 1, {0xC3, 1}), "a run goes past the last pixel"},
    {"not 8 bits", badHeader, "not an 8-bit single-plane run-length encoded PCX"},
    {"maxX below minX", inverted, "maxX is below minX"},
    {"no palette", noPalette, "palette"},
    {"pixel data ends early", pcx(255, 255, {}), "pixel data ends early"},
    {"truncated header", std::vector<uint8_t>(20, 10), "truncated header"},
  };
  for(const auto& c : cases)
  {
    // Every case writes the same name, replacing the previous case's file; the raw path must also
    // appear in the message.
    const auto path = writeFile(m_root / "broken.pcx", c.bytes);
    try
    {
      const gl::CImgWrapper image{path};
      ADD_FAILURE() << c.name << ": loaded";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_NE(std::string{e.what()}.find(c.message), std::string::npos) << c.name << ": " << e.what();
      EXPECT_NE(std::string{e.what()}.find(path.string()), std::string::npos) << c.name;
    }
  }
}

// A named pipe under a texture pack image's name is told naming it, never waited on, whatever the format.
TEST_F(CImgWrapperTest, NamedPipesAreToldNotWaitedOn)
{
  // Each format gets a pipe of its own, so every format's loading path is checked; opening a FIFO
  // for reading blocks until a writer appears, so a loader that opened one would hang.
  std::vector<fs::path> pipes;
  for(const char* name : {"pipe.png", "pipe.jpg", "pipe.bmp", "pipe.ppm", "pipe.pcx"})
  {
    pipes.emplace_back(m_root / name);
    testsupport::makeNamedPipe(pipes.back());
  }
  // watchdog.fired() below reports whether any of these pipes was waited on.
  const testsupport::PipeWatchdog watchdog{pipes};
  for(const auto& pipe : pipes)
  {
    SCOPED_TRACE(pipe);
    try
    {
      const gl::CImgWrapper image{pipe};
      ADD_FAILURE() << "loaded";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(
        std::string{e.what()}, "Cannot load image " + core::quoted(pipe) + ": it is a named pipe, not a regular file");
    }
  }
  EXPECT_FALSE(watchdog.fired()) << "waited on a named pipe";
}

TEST_F(CImgWrapperTest, LayoutsAreInvisibleToCallers)
{
  // A new picture starts with every channel 0, which the deep-copy check below relies on.
  gl::CImgWrapper image{5, 3};
  EXPECT_EQ(image.width(), 5);
  EXPECT_EQ(image.height(), 3);
  image.pixel(4, 2) = gl::SRGBA8{{1, 2, 3, 4}};
  EXPECT_EQ(image.width(), 5);
  EXPECT_EQ(image.height(), 3);
  EXPECT_EQ(rgba(image, 4, 2), (Rgba{1, 2, 3, 4}));
  // Changing the storage layout must not change what any coordinate reads; pixels() then holds 15
  // = 5 x 3 entries, the last being pixel (4, 2).
  image.deinterleave();
  EXPECT_EQ(rgba(image, 4, 2), (Rgba{1, 2, 3, 4}));
  EXPECT_EQ(image.pixels().size(), 15u);
  EXPECT_EQ(image.pixels().back(), (gl::SRGBA8{{1, 2, 3, 4}}));

  const gl::CImgWrapper copy = image;
  image.pixel(0, 0) = gl::SRGBA8{{9, 9, 9, 9}};
  EXPECT_EQ(rgba(copy, 0, 0), (Rgba{0, 0, 0, 0})) << "copies are deep";
}

TEST_F(CImgWrapperTest, SharedMemoryIsEditedInPlaceUntilRearranged)
{
  std::vector<uint8_t> memory{10, 20, 30, 128, 40, 50, 60, 255};
  gl::CImgWrapper shared{memory.data(), 2, 1, true};
  shared.premultiplyAlpha();
  // 10, 20, 30 at alpha 128 premultiplied in linear light, encoded again: 5, 12, 19; alpha 255 stays as it was
  EXPECT_EQ(memory, (std::vector<uint8_t>{5, 12, 19, 128, 40, 50, 60, 255}));
  // Keeps the single pixel (0, 0) in a new owned buffer, so the write that follows no longer
  // reaches memory.
  shared.crop(0, 0, 0, 0);
  shared.pixel(0, 0) = gl::SRGBA8{{0, 0, 0, 0}};
  EXPECT_EQ(memory[0], 5) << "cropping made an owned copy";

  std::vector<uint8_t> source{1, 2, 3, 4};
  gl::CImgWrapper copied{source.data(), 1, 1, false};
  copied.pixel(0, 0) = gl::SRGBA8{{0, 0, 0, 0}};
  EXPECT_EQ(source[0], 1);
}

TEST_F(CImgWrapperTest, CropExtendResizeFlipAndPaste)
{
  gl::CImgWrapper image{2, 2};
  image.pixel(0, 0) = gl::SRGBA8{{255, 0, 0, 255}};
  image.pixel(1, 0) = gl::SRGBA8{{0, 255, 0, 255}};
  image.pixel(0, 1) = gl::SRGBA8{{0, 0, 255, 10}};
  image.pixel(1, 1) = gl::SRGBA8{{7, 7, 7, 255}};

  auto cropped = image;
  // x runs from 1 to 3 inclusive, giving width 3 - 1 + 1 = 3, so columns 2 and 3 lie past the
  // 2-pixel source and read as 0.
  cropped.crop(1, 0, 3, 1);
  EXPECT_EQ(cropped.width(), 3);
  EXPECT_EQ(rgba(cropped, 0, 0), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(rgba(cropped, 2, 1), (Rgba{0, 0, 0, 0})) << "beyond the right edge is 0";

  gl::CImgWrapper dot{1, 1};
  dot.pixel(0, 0) = gl::SRGBA8{{11, 22, 33, 44}};
  dot.extendBorder();
  // 1 + 2 * 16 = 33, a border of 16 pixels on each side; the 2 x 2 picture below grows to 34 x 34,
  // so (33, 33) is the border beyond its bottom-right pixel.
  EXPECT_EQ(dot.width(), 33);
  EXPECT_EQ(dot.height(), 33);
  for(const auto& [x, y] : {std::pair{0, 0}, std::pair{16, 16}, std::pair{32, 32}, std::pair{0, 32}})
    EXPECT_EQ(rgba(dot, x, y), (Rgba{11, 22, 33, 44})) << x << ", " << y;

  auto bordered = image;
  // Deinterleaved first, so the border is also checked in the other layout.
  bordered.deinterleave();
  bordered.extendBorder();
  EXPECT_EQ(rgba(bordered, 0, 0), (Rgba{255, 0, 0, 255})) << "the border repeats the nearest edge pixel";
  EXPECT_EQ(rgba(bordered, 33, 33), (Rgba{7, 7, 7, 255}));

  auto resized = image;
  resized.resize({4, 6});
  EXPECT_EQ(resized.width(), 4);
  EXPECT_EQ(resized.height(), 6);

  auto flipped = image;
  // Rows swap: (0, 0) takes the old (0, 1), whose alpha 10 becomes 255, and (1, 1) takes the old
  // (1, 0).
  flipped.makeOpaqueAndFlipY();
  EXPECT_EQ(rgba(flipped, 0, 0), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(rgba(flipped, 1, 1), (Rgba{0, 255, 0, 255}));

  gl::CImgWrapper canvas{3, 3};
  // The 2 x 2 picture covers (1..2, 1..2) of the 3 x 3 canvas, leaving row 0 and column 0
  // untouched.
  canvas.paste(1, 1, image);
  EXPECT_EQ(rgba(canvas, 0, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(rgba(canvas, 1, 1), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(rgba(canvas, 1, 2), (Rgba{0, 0, 255, 10})) << "pasted fully opaque: the pixels replace";
}

TEST_F(CImgWrapperTest, SavesPngsAndKeepsTheOldFileOnFailure)
{
  gl::CImgWrapper image{2, 1};
  image.pixel(1, 0) = gl::SRGBA8{{1, 2, 3, 4}};
  const auto path = (m_root / "shot.png").string();
  image.savePng(path);
  EXPECT_EQ(rgba(gl::CImgWrapper{path}, 1, 0), (Rgba{1, 2, 3, 4}));
  // A successful save leaves no file under the temporary name beside the target.
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  // The folder does not exist, so the save fails with an exception.
  EXPECT_THROW(image.savePng((m_root / "no-folder" / "shot.png").string()), std::runtime_error);
}

// A picture is written through a temporary file of its own: whatever stands under a name a writer once used beside the
// target is left as it is, and a failed write tells the system's reason, naming the target, and leaves nothing.
TEST_F(CImgWrapperTest, WritesPngsThroughATemporaryFileOfItsOwn)
{
  gl::CImgWrapper image{2, 1};
  image.pixel(1, 0) = gl::SRGBA8{{1, 2, 3, 4}};
  const auto path = m_root / "shot.png";
  const auto victim = m_root / "victim.txt";
  {
    // The 12-byte text the check at the end of this block expects unchanged.
    std::ofstream{victim} << "the player's";
  }
  // A symbolic link under the target's name plus ".tmp"; after the save it must still be a link,
  // the victim still 12 bytes, and the target a regular file.
  fs::create_symlink(victim, m_root / "shot.png.tmp");
  image.savePng(path);
  EXPECT_EQ(rgba(gl::CImgWrapper{path}, 1, 0), (Rgba{1, 2, 3, 4}));
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_TRUE(fs::is_symlink(m_root / "shot.png.tmp"));
  EXPECT_EQ(fs::file_size(victim), 12u) << "never written through the link";

  // the system's reason, the target's name
  const auto fullDisk = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fullDisk, 0);
  try
  {
    image.writePng(fullDisk, path);
    ADD_FAILURE() << "a full disk took the picture";
  }
  catch(const fs::filesystem_error& e)
  {
    EXPECT_EQ(e.code(), std::errc::no_space_on_device);
    EXPECT_EQ(e.path1(), path);
  }
  // F_GETFD returns -1 on a closed descriptor, so this checks that writePng did not close it.
  EXPECT_NE(::fcntl(fullDisk, F_GETFD), -1) << "the caller's descriptor stays open";
  ::close(fullDisk);

  const auto before = fs::file_size(path);
  try
  {
    // While the limit is in scope, the write fails once the file grows past 16 bytes, which the
    // catch below expects as file_too_large.
    const testsupport::FileSizeLimit limit{16};
    image.savePng(path);
    ADD_FAILURE() << "a picture grew past the limit";
  }
  catch(const fs::filesystem_error& e)
  {
    EXPECT_EQ(e.code(), std::errc::file_too_large);
    EXPECT_EQ(e.path1(), path);
  }
  EXPECT_EQ(fs::file_size(path), before) << "the earlier picture stays whole";
  // Exactly the picture, the ".tmp" link and victim.txt, so the failed save removed its temporary
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator{m_root}, fs::directory_iterator{}), 3)
    << "the picture, the link and its file, nothing else";
}

TEST_F(CImgWrapperGlTest, UploadsItselfAsATexture)
{
  gl::CImgWrapper image{3, 1};
  image.pixel(2, 0) = gl::SRGBA8{{10, 20, 30, 40}};
  // Uploaded from the deinterleaved layout, so the upload must handle it.
  image.deinterleave();
  const auto texture = image.toTexture("picture");
  EXPECT_EQ(texture->getSize(), glm::ivec2(3, 1));
  std::array<Rgba, 3> texels{};
  // sizeof(texels) is 3 * 4 = 12 bytes, exactly the one row of GL_RGBA bytes being read back.
  glGetTextureImage(texture->getHandle(), 0, GL_RGBA, GL_UNSIGNED_BYTE, sizeof(texels), texels.data());
  EXPECT_EQ(texels[2], (Rgba{10, 20, 30, 40}));
}
} // namespace
