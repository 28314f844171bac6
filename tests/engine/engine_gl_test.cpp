// The engine brought up and torn down for real, on a window under Xvfb with the null sound backend.
#include "core/quoted.h"
#include "engine/audioengine.h"
#include "engine/bugreport.h"
#include "engine/engine.h"
#include "engine/engineconfig.h"
#include "engine/gameflowstandins.h"
#include "engine/presenter.h"
#include "engine/savegame.h"
#include "hid/inputhandler.h"
#include "render/renderpipeline.h"
#include "serialization/yamldocument.h"
#include "shared/scopedenvironment.h"
#include "support/asplayer.h"
#include "support/buildpaths.h"
#include "support/filesizelimit.h"
#include "support/logcapture.h"
#include "support/tempdir.h"
#include "support/windowfocus.h"
#include "zemgl/gl/cimgwrapper.h"
#include "zemgl/gl/frame.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glstartup.h"
#include "zemgl/gl/window.h"

// glad before GLFW, which would include the system GL header
#include <glad/gl.h>
// clang-format off
#include <GLFW/glfw3.h>
// clang-format on
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace
{
using enginetest::NoSoundtracks;

using enginetest::FixedScript;

engine::GameflowScriptFactory fixedScript(std::vector<std::filesystem::path> missing = {})
{
  return [missing](const std::filesystem::path&)
  {
    return std::make_unique<FixedScript>(missing);
  };
}

// The folders of one run: the engine data folder as the build ships it, but with a splash picture of one dark
// colour, and an empty user-data folder.
struct Folders
{
  Folders()
  {
    const auto root = testsupport::freshTempDir("engine");
    engineData = root / "engine";
    userData = root / "user";
    std::filesystem::create_directories(engineData);
    std::filesystem::create_directories(userData);
    for(const auto& entry : std::filesystem::directory_iterator{testsupport::buildPath("QE_ENGINE_DATA_BUILD_DIR")})
      if(entry.path().filename() != "splash.png")
        std::filesystem::create_symlink(entry.path(), engineData / entry.path().filename());
    gl::CImgWrapper splash{64, 48};
    for(auto& pixel : splash.pixels())
      pixel = {std::array<uint8_t, 4>{0, 0, 40, 255}};
    splash.savePng((engineData / "splash.png").string());
  }

  [[nodiscard]] std::unique_ptr<engine::Engine> start(
    const engine::GameflowScriptFactory& script = fixedScript(), const std::string& locale = "en_GB.UTF-8") const
  {
    return std::make_unique<engine::Engine>(userData, engineData, locale, "test", glm::ivec2{320, 200}, false, script);
  }

  std::filesystem::path engineData;
  std::filesystem::path userData;
};

std::string readText(const std::filesystem::path& path)
{
  std::ifstream file{path};
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// RGBA bytes of the framebuffer bound for reading, bottom row first.
std::vector<uint8_t> readBound(const glm::ivec2& size)
{
  std::vector<uint8_t> rgba(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4);
  gl::readPixelsRgba8(size, rgba);
  return rgba;
}

// Pixels of a rectangle (GL coordinates, from the bottom) whose every colour channel is at least 150.
int brightPixels(const std::vector<uint8_t>& rgba, int width, glm::ivec2 from, glm::ivec2 to)
{
  int count = 0;
  for(int y = from.y; y < to.y; ++y)
    for(int x = from.x; x < to.x; ++x)
    {
      const auto* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      if(p[0] >= 150 && p[1] >= 150 && p[2] >= 150)
        ++count;
    }
  return count;
}

class EngineGlTest : public testing::Test
{
protected:
  void SetUp() override
  {
    if(std::getenv("DISPLAY") == nullptr)
    {
      if(std::getenv("CI") != nullptr)
        FAIL() << "no display";
      GTEST_SKIP() << "no display";
    }
  }

  Folders folders;
};
} // namespace

TEST(EngineTest, MissingGameFilesAreLoggedOneByOneThenRefused)
{
  const Folders folders;
  testsupport::LogCapture log;
  try
  {
    std::ignore = folders.start(fixedScript({"DATA/LEVEL1.PHD", "FMV/CORE.RPL"}));
    FAIL() << "the engine started without its game files";
  }
  catch(const std::runtime_error& ex)
  {
    EXPECT_STREQ(ex.what(), "Missing required game file(s)");
  }
  EXPECT_EQ(log.messages(boost::log::trivial::fatal),
    (std::vector<std::string>{
      R"(Missing required game file "DATA/LEVEL1.PHD")", R"(Missing required game file "FMV/CORE.RPL")"}));
  EXPECT_FALSE(std::filesystem::exists(folders.userData / "config.yaml")) << "nothing is written for a failed start";
}

TEST(EngineTest, AGameFileThatIsNoFileIsNamedAndToldWhatItIs)
{
  const Folders folders;
  // the game flow's asset folder (FixedScript's "game"), its files in another case than the script spells them
  const auto assets = folders.userData / "data" / "game";
  std::filesystem::create_directories(assets / "data");
  std::filesystem::create_directories(assets / "fmv" / "core.rpl");
  ASSERT_EQ(::mkfifo((assets / "data" / "level2.phd").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", assets / "data" / "level3.phd");
  std::filesystem::create_symlink("../fmv", assets / "data" / "level4.phd");
  std::filesystem::create_symlink("nowhere.phd", assets / "data" / "level5.phd");
  const auto quoted = [&](const char* file)
  {
    return core::quoted(assets / file);
  };
  struct Case
  {
    std::vector<std::filesystem::path> missing;
    std::string locale;
    std::string told;
    // the files named in the log: each once
    std::size_t logged;
  };
  const Case cases[] = {
    {{"DATA/LEVEL1.PHD", "DATA/LEVEL5.PHD"}, "en_GB.UTF-8", "Missing required game file(s)", 2},
    {{"FMV/CORE.RPL", "DATA/LEVEL2.PHD", "DATA/LEVEL3.PHD", "DATA/LEVEL4.PHD"}, "en_GB.UTF-8",
      "The game file " + quoted("fmv/core.rpl") +
        " is a folder, not a file.\n"
        "The game file " +
        quoted("data/level2.phd") +
        " is a named pipe, not a file.\n"
        "The game file " +
        quoted("data/level3.phd") +
        " (a link to \"/dev/null\") is a device, not a file.\n"
        "The game file " +
        quoted("data/level4.phd") + " (a link to \"../fmv\") is a folder, not a file.",
      4},
    // the program's own words in every language: the launcher tells them in its own
    {{"DATA/LEVEL2.PHD"}, "fr_FR.UTF-8", "The game file " + quoted("data/level2.phd") + " is a named pipe, not a file.",
      1},
    // a file the game flow names twice (a level that is the title's too), or in another case, is told once
    {{"DATA/LEVEL2.PHD", "DATA/LEVEL1.PHD", "DATA/LEVEL2.PHD", "data/level2.phd", "DATA/LEVEL1.PHD"}, "en_GB.UTF-8",
      "Missing required game file(s)\nThe game file " + quoted("data/level2.phd") + " is a named pipe, not a file.", 2},
    // the last in English: the tests after this one read the texts as written
    {{"DATA/LEVEL1.PHD", "FMV/CORE.RPL"}, "en_GB.UTF-8",
      "Missing required game file(s)\nThe game file " + quoted("fmv/core.rpl") + " is a folder, not a file.", 2},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.told);
    testsupport::LogCapture log;
    try
    {
      std::ignore = folders.start(fixedScript(c.missing), c.locale);
      ADD_FAILURE() << "the engine started without its game files";
    }
    catch(const std::runtime_error& ex)
    {
      EXPECT_EQ(ex.what(), c.told);
    }
    EXPECT_EQ(log.messages(boost::log::trivial::fatal).size(), c.logged) << "each file is named in the log once";
  }
  EXPECT_EQ(std::filesystem::status(assets / "data" / "level2.phd").type(), std::filesystem::file_type::fifo)
    << "left as it is, never opened";
  EXPECT_FALSE(std::filesystem::exists(folders.userData / "config.yaml")) << "nothing is written for a failed start";
}

TEST_F(EngineGlTest, ReadsClampsAndWritesTheConfiguration)
{
  {
    engine::EngineConfig config;
    config.renderSettings.anisotropyLevel = 1000;
    config.restoreHealth = false;
    serialization::YAMLDocument<false> document{folders.userData / "config.yaml"};
    document.serialize("config", &config, config);
    document.write();
  }

  testsupport::LogCapture log;
  auto engine = folders.start();
  EXPECT_TRUE(log.contains("Detected user's locale is "));
  EXPECT_TRUE(log.contains("Locale override is en_GB.UTF-8"));
  EXPECT_EQ(engine->getLocaleWithoutEncoding(), "en_GB");
  EXPECT_FALSE(engine->getEngineConfig().restoreHealth) << "the configuration was read";

  const auto expectedAnisotropy = engine::clampAnisotropyLevel(
    1000, gl::hasAnisotropicFilteringExtension() ? std::optional{gl::getMaxAnisotropyLevel()} : std::nullopt);
  EXPECT_EQ(engine->getEngineConfig().renderSettings.anisotropyLevel, expectedAnisotropy);

  engine.reset();
  const auto text = readText(folders.userData / "config.yaml");
  for(const auto* key : {"renderSettings", "displaySettings", "audioSettings", "inputMappings", "restoreHealth",
        "pulseLowHealthHealthBar", "lowHealthMonochrome", "buttBubbles", "waterBedBubbles", "animSmoothing",
        "saveReminderEnabled", "saveReminderMinutes", "selectFirstFreeOrOldestSlot", "delaySaveEnabled",
        "delaySaveDurationSeconds", "mediPackPreservationEnabled", "mediPackPreservation"})
    EXPECT_NE(text.find(std::string{"\n  "} + key + ":"), std::string::npos) << key;

  engine::EngineConfig written;
  const serialization::YAMLDocument<true> document{folders.userData / "config.yaml"};
  document.deserialize("config", &written, written);
  EXPECT_EQ(written.renderSettings.anisotropyLevel, expectedAnisotropy);
  EXPECT_FALSE(written.restoreHealth);
}

TEST_F(EngineGlTest, ANewPresenterShowsBooting)
{
  engine::Presenter presenter{folders.engineData, {320, 200}, render::RenderSettings{}, false,
    []()
    {
      return 0.0f;
    }};
  // "Booting" in white at the lower left over the dark splash, nothing bright elsewhere
  const auto display = presenter.getDisplayViewport();
  const auto& backbuffer = presenter.getRenderSystem().getRenderPipeline().getBackbuffer();
  backbuffer->bind();
  const auto pixels = readBound(display);
  backbuffer->unbind();
  EXPECT_GT(brightPixels(pixels, display.x, {40, 95}, {400, 145}), 50);
  EXPECT_EQ(brightPixels(pixels, display.x, {0, 150}, display), 0);
  EXPECT_EQ(brightPixels(pixels, display.x, {0, 0}, {display.x, 90}), 0);
}

TEST_F(EngineGlTest, AConfigFolderIsToldAndLeftAsItIs)
{
  const auto configFile = folders.userData / "config.yaml";
  std::filesystem::create_directories(configFile);
  testsupport::LogCapture log;
  auto engine = folders.start();
  const std::vector<std::string> expected{core::quoted(configFile) +
                                          " is a folder; the default settings are used, and no settings can be kept "
                                          "until it is moved away"};
  EXPECT_EQ(engine->getNotices(), expected);
  EXPECT_EQ(engine->getEngineConfig().restoreHealth, engine::EngineConfig{}.restoreHealth);
  EXPECT_EQ(engine->writeConfiguration(), std::nullopt) << "nothing is tried, so nothing fails";
  EXPECT_NO_THROW(engine.reset());
  EXPECT_FALSE(log.contains("Could not write the configuration"));
  EXPECT_TRUE(std::filesystem::is_directory(configFile));
}

TEST_F(EngineGlTest, AConfigurationThatCannotBeReadIsToldAndNeverReplaced)
{
  const auto configFile = folders.userData / "config.yaml";
  // asking for the file's status fails, though the file may be fine
  std::filesystem::create_symlink("config.yaml", configFile);

  testsupport::LogCapture log;
  auto engine = folders.start();
  const std::vector<std::string> expected{"Cannot query " + core::quoted(configFile) +
                                          ": Too many levels of symbolic links; the default settings are used, and "
                                          "the file is left as it is"};
  EXPECT_EQ(engine->getNotices(), expected);
  const auto errors = log.messages(boost::log::trivial::error);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), expected[0]), 1) << "logged once";
  EXPECT_EQ(engine->getEngineConfig().inputMappings, engine::getDefaultModernInputMappings());
  engine.reset();
  EXPECT_TRUE(std::filesystem::is_symlink(configFile));
  EXPECT_EQ(std::filesystem::read_symlink(configFile), "config.yaml");
  EXPECT_FALSE(std::filesystem::exists(folders.userData / "config.yaml.bak"));
}

TEST_F(EngineGlTest, UnusableSettingsTakeTheirDefaultsAndTheRunGoesOn)
{
  const auto configFile = folders.userData / "config.yaml";
  const auto where = core::quoted(configFile);
  const std::string damaged = "config:\n  audioSettings: {globalVolume: -1, musicVolume: 0.5}\n  restoreHealth: 0\n";
  testsupport::writeTextFile(configFile, damaged);

  testsupport::LogCapture log;
  auto engine = folders.start();
  const std::vector<std::string> expected{
    where + ", key config.audioSettings.globalVolume: -1 is not in the range 0 to 1; the default is used",
    "The file as it was is kept as " + core::quoted(folders.userData / "config.yaml.bak"),
  };
  EXPECT_EQ(engine->getNotices(), expected);
  const auto warnings = log.messages(boost::log::trivial::warning);
  for(const auto& notice : expected)
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), notice), 1) << "logged once: " << notice;
  EXPECT_TRUE(log.messages(boost::log::trivial::fatal).empty());
  const auto& config = engine->getEngineConfig();
  EXPECT_EQ(config.audioSettings, (engine::AudioSettings{1.0f, 0.5f, engine::AudioSettings::DefaultSfxVolume}));
  EXPECT_FALSE(config.restoreHealth) << "the settings that read are kept";
  EXPECT_EQ(readText(folders.userData / "config.yaml.bak"), damaged) << "the player's file is kept whole";

  // the player's file was mended in place as it was read, before the run could end in any way
  engine::EngineConfig mended;
  EXPECT_TRUE(engine::loadEngineConfig(configFile, mended).faults.empty());
  EXPECT_FALSE(mended.restoreHealth);
  EXPECT_EQ(mended.audioSettings, config.audioSettings);
  engine.reset();

  engine::EngineConfig written;
  const auto reading = engine::loadEngineConfig(configFile, written);
  EXPECT_TRUE(reading.faults.empty());
  EXPECT_FALSE(written.restoreHealth);
  EXPECT_EQ(written.audioSettings.musicVolume, 0.5f);

  // the next run reads it without a notice and keeps no new backup
  engine = folders.start();
  EXPECT_TRUE(engine->getNotices().empty());
  engine.reset();
  EXPECT_FALSE(std::filesystem::exists(folders.userData / "config.yaml.1.bak"));
}

TEST_F(EngineGlTest, ATexturePackThatCannotBeLookedAtNowIsSkippedAndTheSettingKept)
{
  const auto configFile = folders.userData / "config.yaml";
  // a folder whose status cannot be asked for now, as a network share that is not mounted yet
  const auto pack = folders.userData / "pack";
  std::filesystem::create_symlink("pack", pack);
  {
    engine::EngineConfig config;
    config.renderSettings.glidosPack = pack.string();
    config.restoreHealth = false;
    serialization::YAMLDocument<false> document{configFile};
    document.serialize("config", &config, config);
    document.write();
  }

  testsupport::LogCapture log;
  auto engine = folders.start();
  const std::vector<std::string> expected{core::quoted(configFile) +
                                          ", key config.renderSettings.glidosPack: the texture pack folder " +
                                          core::quoted(pack) +
                                          " cannot be looked at (Too many levels of symbolic links); this run goes "
                                          "without the texture pack, and the setting is kept"};
  EXPECT_EQ(engine->getNotices(), expected);
  const auto warnings = log.messages(boost::log::trivial::warning);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), expected[0]), 1) << "logged once";
  EXPECT_EQ(engine->getGlidos(), nullptr);
  EXPECT_EQ(engine->getEngineConfig().renderSettings.glidosPack, pack.string());
  engine.reset();

  engine::EngineConfig written;
  EXPECT_TRUE(engine::loadEngineConfig(configFile, written).faults.empty());
  EXPECT_EQ(written.renderSettings.glidosPack, pack.string()) << "the player's choice is kept";
  EXPECT_FALSE(written.restoreHealth);
  EXPECT_FALSE(std::filesystem::exists(folders.userData / "config.yaml.bak")) << "the file read whole";

  // once the folder is there, the next run uses it
  std::filesystem::remove(pack);
  std::filesystem::create_directory(pack);
  engine = folders.start();
  EXPECT_TRUE(engine->getNotices().empty());
  EXPECT_NE(engine->getGlidos(), nullptr);
}

TEST_F(EngineGlTest, CapturedScreenIsTopRowFirstAndOpaque)
{
  auto engine = folders.start();
  auto& presenter = *engine->getPresenter();
  const auto display = presenter.getDisplayViewport();
  ASSERT_GE(display.y, 2);

  // the window's framebuffer: a red top half and a blue, transparent bottom half
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, display.y / 2, display.x, display.y - display.y / 2);
  glClearColor(1, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  auto image = presenter.captureScreen();
  ASSERT_EQ(image.width(), display.x);
  ASSERT_EQ(image.height(), display.y);
  const auto pixels = image.pixels();
  const auto& top = pixels[0];
  const auto& bottom = pixels[pixels.size() - 1];
  EXPECT_EQ(top.channels[0], 255);
  EXPECT_EQ(top.channels[2], 0);
  EXPECT_EQ(bottom.channels[0], 0);
  EXPECT_EQ(bottom.channels[2], 255);
  for(const auto& pixel : pixels)
    ASSERT_EQ(pixel.channels[3], 255);
}

// A screenshot key is handled before the tick's frame is drawn, when the window holds no defined picture: the
// capture waits for the frame and takes it just before the swap, once.
TEST_F(EngineGlTest, AFinishedFrameIsCapturedBeforeItsSwap)
{
  auto engine = folders.start();
  auto& presenter = *engine->getPresenter();
  ASSERT_TRUE(presenter.preFrame());
  const auto display = presenter.getDisplayViewport();

  int captures = 0;
  std::array<uint8_t, 4> centre{};
  presenter.captureFinishedFrame(
    [&](gl::CImgWrapper& picture)
    {
      ++captures;
      ASSERT_EQ(picture.width(), display.x);
      ASSERT_EQ(picture.height(), display.y);
      const auto pixels = picture.pixels();
      const auto& pixel = pixels[static_cast<std::size_t>(display.y / 2 * display.x + display.x / 2)];
      std::copy(std::begin(pixel.channels), std::end(pixel.channels), centre.begin());
    });
  int laterCaptures = 0;
  presenter.captureFinishedFrame([&](gl::CImgWrapper& /*picture*/) { ++laterCaptures; });
  EXPECT_EQ(captures, 0);

  presenter.withBackbuffer(
    []()
    {
      glDisable(GL_SCISSOR_TEST);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(0, 1, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    });
  presenter.swapBuffers();
  EXPECT_EQ(captures, 1);
  EXPECT_EQ(laterCaptures, 1) << "a screenshot and a bug report in one tick both get the frame";
  EXPECT_EQ(centre[0], 0);
  EXPECT_EQ(centre[1], 255);
  EXPECT_EQ(centre[2], 0);

  presenter.swapBuffers();
  EXPECT_EQ(captures, 1);
}

TEST_F(EngineGlTest, AVideosPictureReachesTheWindowAsDecoded)
{
  auto engine = folders.start();
  auto& presenter = *engine->getPresenter();
  // the first picture of the clip, as shown: four coloured quarters
  std::optional<gl::CImgWrapper> shown;
  presenter.captureFinishedFrame([&shown](gl::CImgWrapper& picture) { shown.emplace(picture); });
  presenter.playVideo(testsupport::buildPath("QE_VIDEO_FIXTURE_DIR") / "quadrants.mkv");
  ASSERT_TRUE(shown.has_value());
  const auto display = presenter.getDisplayViewport();
  ASSERT_EQ(shown->width(), display.x);

  struct Quarter
  {
    const char* name;
    int x;
    int y;
    std::array<int, 3> color;
  };
  // the middle of each quarter, top row first; the picture fills the window's height or width
  const Quarter quarters[] = {
    {"top left", display.x * 3 / 8, display.y / 4, {224, 48, 16}},
    {"top right", display.x * 5 / 8, display.y / 4, {16, 64, 208}},
    {"bottom left", display.x * 3 / 8, display.y * 3 / 4, {32, 192, 64}},
    {"bottom right", display.x * 5 / 8, display.y * 3 / 4, {224, 224, 224}},
  };
  for(const auto& q : quarters)
  {
    for(int channel = 0; channel < 3; ++channel)
      EXPECT_NEAR((*shown)(q.x, q.y, channel), q.color.at(static_cast<std::size_t>(channel)), 24)
        << q.name << ", channel " << channel;
  }
}

TEST_F(EngineGlTest, AVideoPlaysToItsEndAndTheMenuKeySkipsIt)
{
  auto engine = folders.start();
  auto& presenter = *engine->getPresenter();
  const std::filesystem::path clip = testsupport::buildPath("QE_VIDEO_FIXTURE_DIR") / "tiny.mkv";
  const std::filesystem::path longClip = testsupport::buildPath("QE_VIDEO_FIXTURE_DIR") / "long.mkv";

  {
    // each picture of the clip (10 of 64 x 48) is uploaded once, as it is shown
    const gltest::GlCallLog log;
    presenter.playVideo(clip);
    const auto uploads = log.calls("glTextureSubImage2D");
    EXPECT_EQ(std::count_if(uploads.begin(), uploads.end(),
                [](const std::string& call) { return call.find(",0,0,0,64,48,") != std::string::npos; }),
      10)
      << "played to its end";
  }

  // the menu key, pressed while the long clip plays, ends it early
  auto* window = presenter.getWindow()->getWindow();
  const auto keyCallback = glfwSetKeyCallback(window, nullptr);
  glfwSetKeyCallback(window, keyCallback);
  ASSERT_NE(keyCallback, nullptr);
  // input counts only while the window has the focus
  testsupport::keepWindowFocused(window);
  std::atomic_bool playing{true};
  std::thread presser{[&]()
    {
      std::this_thread::sleep_for(std::chrono::milliseconds{500});
      if(playing)
        keyCallback(window, GLFW_KEY_ESCAPE, 0, GLFW_PRESS, 0);
    }};
  presenter.playVideo(longClip);
  playing = false;
  presser.join();
  // the video's last input update saw the key newly pressed: it ended on the key, not at the clip's end
  EXPECT_TRUE(presenter.getInputHandler().hasDebouncedAction(hid::Action::Menu)) << "skipped";
  keyCallback(window, GLFW_KEY_ESCAPE, 0, GLFW_RELEASE, 0);

  EXPECT_THROW(presenter.playVideo(folders.userData / "absent.mkv"), std::runtime_error);
}

TEST(BugReportTest, DateTimeTextAndFreeNames)
{
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 4;
  local.tm_mday = 6;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  EXPECT_EQ(engine::toDateTimeString(std::mktime(&local)), "2024-05-06 07-08-09");

  const auto dir = testsupport::freshTempDir("freepath");
  EXPECT_EQ(engine::firstFreePath(dir / "a", ".png"), dir / "a.png");
  testsupport::writeTextFile(dir / "a.png", "");
  testsupport::writeTextFile(dir / "a (2).png", "");
  // a link that leads nowhere holds its name too
  std::filesystem::create_symlink("nowhere", dir / "a (3).png");
  EXPECT_EQ(engine::firstFreePath(dir / "a", ".png"), dir / "a (4).png");
}

TEST_F(EngineGlTest, TwoBugReportsAndScreenshotsInOneSecondKeepBothAndFailuresOnlyLog)
{
  engine::Presenter presenter{folders.engineData, {320, 200}, render::RenderSettings{}, false,
    []()
    {
      return 0.0f;
    }};
  testsupport::writeTextFile(folders.userData / "queltengine.0.log", "log");
  testsupport::writeTextFile(folders.userData / "other.txt", "");
  std::vector<std::filesystem::path> saved;
  const auto saveWorld = [&saved](const std::filesystem::path& path)
  {
    saved.emplace_back(path);
    testsupport::writeTextFile(path, "save");
  };

  std::vector<std::optional<std::string>> done;
  const auto report = [&done](const std::optional<std::string>& failure)
  {
    done.push_back(failure);
  };
  engine::makeBugReport(folders.userData, presenter, saveWorld, report);
  engine::makeBugReport(folders.userData, presenter, saveWorld, report);
  ASSERT_EQ(saved.size(), 2u);
  // the pictures wait for the frame being drawn, and the reports for their pictures
  EXPECT_FALSE(std::filesystem::exists(saved[0].parent_path() / "screenshot.png"));
  EXPECT_TRUE(done.empty());
  presenter.swapBuffers();
  EXPECT_EQ(done, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
  EXPECT_NE(saved[0].parent_path(), saved[1].parent_path());
  for(const auto& save : saved)
  {
    const auto folder = save.parent_path();
    EXPECT_EQ(folder.parent_path(), folders.userData / "bugreports");
    EXPECT_EQ(testsupport::readTextFile(folder / "queltengine.0.log"), "log");
    EXPECT_FALSE(std::filesystem::exists(folder / "other.txt"));
    EXPECT_GT(std::filesystem::file_size(folder / "screenshot.png"), 0u);
  }

  const auto takeScreenshot = [&presenter](const std::filesystem::path& userData)
  {
    auto picture = presenter.captureScreen();
    return engine::saveScreenshot(picture, userData);
  };
  ASSERT_EQ(takeScreenshot(folders.userData), std::nullopt);
  ASSERT_EQ(takeScreenshot(folders.userData), std::nullopt);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{folders.userData / "screenshots"},
              std::filesystem::directory_iterator{}),
    2);

  // folders that cannot be made: logged, and the game goes on
  const auto blocked = folders.userData / "blocked";
  std::filesystem::create_directories(blocked);
  testsupport::writeTextFile(blocked / "bugreports", "");
  testsupport::writeTextFile(blocked / "screenshots", "");
  testsupport::LogCapture log;
  done.clear();
  engine::makeBugReport(blocked, presenter, saveWorld, report);
  EXPECT_EQ(done,
    (std::vector<std::optional<std::string>>{"The bug report was not saved. The folder \"" +
                                             (blocked / "bugreports").string() + "\" cannot be made: File exists"}));
  EXPECT_EQ(takeScreenshot(blocked),
    "The folder \"" + (blocked / "screenshots").string() + "\" cannot be made: Not a directory");
  EXPECT_TRUE(log.contains("Could not write the bug report: "));
  EXPECT_TRUE(log.contains("Could not write the screenshot: "));
  EXPECT_EQ(saved.size(), 2u);
}

// A bug report is whole only with its picture, written at the next swap: it is announced then, or what was not
// written is told, naming the file and the reason; nothing of the picture's temporary file stays.
TEST_F(EngineGlTest, ABugReportIsAnnouncedOnlyOnceItsScreenshotIsWritten)
{
  engine::Presenter presenter{folders.engineData, {320, 200}, render::RenderSettings{}, false,
    []()
    {
      return 0.0f;
    }};
  testsupport::writeTextFile(folders.userData / "queltengine.0.log", "log");
  // a bug report whose savegame is written at once into report's folder; what it tells lands in done
  const auto startBugReport = [this, &presenter](
                                std::filesystem::path& report, std::vector<std::optional<std::string>>& done)
  {
    engine::makeBugReport(
      folders.userData, presenter,
      [&report](const std::filesystem::path& path)
      {
        report = path.parent_path();
        testsupport::writeTextFile(path, "save");
      },
      [&done](const std::optional<std::string>& failure) { done.push_back(failure); });
  };
  struct Case
  {
    const char* name;
    // done to the report's folder before the swap: what keeps its picture out
    std::function<void(const std::filesystem::path& folder)> block;
    // the reason after the picture's name; empty: the report is whole
    std::string reason;
  };
  const Case cases[] = {
    {"nothing in the way", [](const std::filesystem::path&) {}, ""},
    {"a folder under the picture's name",
      [](const std::filesystem::path& folder) { std::filesystem::create_directory(folder / "screenshot.png"); },
      "Is a directory"},
    {"a read-only folder",
      [](const std::filesystem::path& folder) {
        std::filesystem::permissions(
          folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
      },
      "Permission denied"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::filesystem::path report;
    std::vector<std::optional<std::string>> done;
    startBugReport(report, done);
    ASSERT_FALSE(report.empty());
    EXPECT_TRUE(done.empty()) << "not announced before its picture is written";
    c.block(report);
    {
      const testsupport::AsPlayer asPlayer;
      presenter.swapBuffers();
    }
    std::filesystem::permissions(report, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    const auto picture = report / "screenshot.png";
    if(c.reason.empty())
      EXPECT_EQ(done, (std::vector<std::optional<std::string>>{std::nullopt}));
    else
      EXPECT_EQ(
        done, (std::vector<std::optional<std::string>>{"The bug report was saved without its screenshot. " +
                                                       core::quoted(picture) + " cannot be written: " + c.reason}));
    std::vector<std::string> names;
    for(const auto& entry : std::filesystem::directory_iterator{report})
      if(entry.path().filename() != "screenshot.png")
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"queltengine.0.log", "save.yaml"}));
    EXPECT_EQ(std::filesystem::is_regular_file(picture), c.reason.empty());
  }

  // a disk that takes no more: the picture's write fails midway
  std::vector<std::optional<std::string>> done;
  std::filesystem::path report;
  startBugReport(report, done);
  {
    const testsupport::FileSizeLimit limit{64};
    presenter.swapBuffers();
  }
  EXPECT_EQ(done, (std::vector<std::optional<std::string>>{"The bug report was saved without its screenshot. " +
                                                           core::quoted(report / "screenshot.png") +
                                                           " cannot be written: File too large"}));
  EXPECT_FALSE(std::filesystem::exists(report / "screenshot.png"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator{report}, std::filesystem::directory_iterator{}), 2);
}

// A bug report whose savegame is refused, or stopped by a fault of the program, is told by what failed, never by the
// folder it was written in; no picture is taken for it, and nothing of it stays: no folder, no log copy.
TEST_F(EngineGlTest, ABugReportThatFailsNamesWhatFailed)
{
  engine::Presenter presenter{folders.engineData, {320, 200}, render::RenderSettings{}, false,
    []()
    {
      return 0.0f;
    }};
  testsupport::writeTextFile(folders.userData / "queltengine.0.log", std::string(4096, 'l'));
  // the names of all entries below folder, as paths relative to it
  const auto namesBelow = [](const std::filesystem::path& folder)
  {
    std::set<std::string> names;
    for(const auto& entry : std::filesystem::recursive_directory_iterator{folder})
      names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
  };
  struct Case
  {
    const char* name;
    std::function<void(const std::filesystem::path& savegame)> saveWorld;
    // what is told after "The bug report was not saved. ", the savegame's quoted name before it
    std::string told;
    // what is logged after the savegame's quoted name
    std::string logged;
  };
  const Case cases[] = {
    {"a folder under the savegame's name",
      [](const std::filesystem::path& savegame)
      {
        std::filesystem::create_directory(savegame);
        engine::writeSavegameFiles(savegame, "save", "meta");
      },
      " is a folder; savegames are never written over one, so it is left as it is", " is a folder"},
    {"a fault of the program", [](const std::filesystem::path&) { throw std::logic_error{"no level is loaded"}; },
      " cannot be written.", " stopped: no level is loaded"},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    const auto before = namesBelow(folders.userData);
    std::filesystem::path savegame;
    std::vector<std::optional<std::string>> done;
    engine::makeBugReport(
      folders.userData, presenter,
      [&savegame, &c](const std::filesystem::path& path)
      {
        savegame = path;
        c.saveWorld(path);
      },
      [&done](const std::optional<std::string>& failure) { done.push_back(failure); });
    EXPECT_EQ(done,
      (std::vector<std::optional<std::string>>{"The bug report was not saved. " + core::quoted(savegame) + c.told}));
    EXPECT_TRUE(log.contains(core::quoted(savegame) + c.logged));
    EXPECT_EQ(namesBelow(folders.userData), before) << "neither the report's folder nor \"bugreports\"";
    presenter.swapBuffers();
    EXPECT_EQ(done.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(savegame.parent_path() / "screenshot.png"));
  }

  // a disk that takes no more: a log copy fails midway; the reports there before stay
  const auto reports = folders.userData / "bugreports";
  testsupport::writeTextFile(reports / "earlier" / "queltengine.0.log", "earlier");
  const auto before = namesBelow(reports);
  std::vector<std::optional<std::string>> done;
  {
    const testsupport::FileSizeLimit limit{1024};
    engine::makeBugReport(
      folders.userData, presenter,
      [](const std::filesystem::path&) { ADD_FAILURE() << "a savegame written after a refused log copy"; },
      [&done](const std::optional<std::string>& failure) { done.push_back(failure); });
  }
  ASSERT_EQ(done.size(), 1u);
  ASSERT_TRUE(done[0].has_value());
  const auto start = "The bug report was not saved. \"" + reports.string() + "/";
  EXPECT_TRUE(
    done[0]->starts_with(start) && done[0]->ends_with("/queltengine.0.log\" cannot be written: File too large"))
    << *done[0];
  EXPECT_EQ(namesBelow(reports), before);
  EXPECT_EQ(testsupport::readTextFile(reports / "earlier" / "queltengine.0.log"), "earlier");
}

// A screenshot that cannot be written tells the system's reason, naming the picture, and leaves nothing behind.
TEST_F(EngineGlTest, AScreenshotThatCannotBeWrittenIsToldAndLeavesNothing)
{
  engine::Presenter presenter{folders.engineData, {320, 200}, render::RenderSettings{}, false,
    []()
    {
      return 0.0f;
    }};
  auto picture = presenter.captureScreen();
  const auto folder = folders.userData / "screenshots";
  std::filesystem::create_directories(folder);
  const auto toldOf = [&folder](const std::optional<std::string>& told, const std::string& reason)
  {
    ASSERT_TRUE(told.has_value());
    const auto start = "\"" + folder.string() + "/";
    const auto end = ".png\" cannot be written: " + reason;
    EXPECT_TRUE(told->starts_with(start) && told->ends_with(end)) << *told;
  };
  {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    const testsupport::AsPlayer asPlayer;
    toldOf(engine::saveScreenshot(picture, folders.userData), "Permission denied");
  }
  std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  {
    const testsupport::FileSizeLimit limit{64};
    toldOf(engine::saveScreenshot(picture, folders.userData), "File too large");
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(EngineGlTest, SavegamePathsMetaAndTheSaveReminder)
{
  auto engine = folders.start();
  const auto folder = folders.userData / "saves" / "test";
  std::filesystem::remove_all(folders.userData / "saves");

  // asking for a slot's meta or path makes nothing: the savegame folder is made only by a save
  EXPECT_EQ(engine->loadMeta(12), std::nullopt);
  EXPECT_EQ(engine->getSavegamePath(12), folder / "save_12.yaml");
  EXPECT_EQ(engine->getSavegamePath(std::nullopt), folder / "quicksave.yaml");
  EXPECT_FALSE(std::filesystem::exists(folders.userData / "saves"));

  // a folder named like a savegame is none; a savegame's own "meta" is read, not its sidecar's
  std::filesystem::create_directories(folder / "save_0.yaml");
  EXPECT_EQ(engine->loadMeta(0), std::nullopt);
  {
    std::ofstream{folder / "quicksave.yaml"} << "meta:\n  filename: data/level2.phd\n";
    std::ofstream{folder / "quicksave.meta.yaml"} << "meta:\n  filename: stale.phd\n";
  }
  const auto meta = engine->loadMeta(std::nullopt);
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->filename, "data/level2.phd");
  std::ofstream{folder / "save_3.yaml"} << "meta: [broken";
  EXPECT_THROW(std::ignore = engine->loadMeta(3), serialization::Exception);

  for(const uint8_t minutes : {uint8_t{15}, uint8_t{0}})
  {
    engine->getEngineConfig().saveReminderMinutes = minutes;
    const auto before = std::chrono::steady_clock::now();
    engine->resetSaveReminder();
    const auto after = std::chrono::steady_clock::now();
    EXPECT_GE(engine->getSaveReminderDue(), before + std::chrono::minutes{minutes});
    EXPECT_LE(engine->getSaveReminderDue(), after + std::chrono::minutes{minutes});
  }
}
