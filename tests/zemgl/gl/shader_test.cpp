// Shader sources: definitions, include resolution with its errors, and compilation.
#include "glfixture.h"
#include "support/logcapture.h"
#include "zemgl/gl/shader.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace
{
using boost::log::trivial::error;
namespace fs = std::filesystem;
using ShaderCompileTest = gltest::GlTest;

// Each test gets its own temporary folder, named after the process id and the test name, so
// concurrent runs and other tests never share files.
class ShaderFiles : public testing::Test
{
protected:
  void SetUp() override
  {
    m_root = fs::temp_directory_path() / ("qe-shader-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left over under the same name before the folder is created again.
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  void TearDown() override
  {
    fs::remove_all(m_root);
  }

  // Creates the parent folders so names such as "lib/b.glsl" work; an existing file is
  // overwritten.
  fs::path write(const std::string& name, const std::string& text) const
  {
    const auto path = m_root / name;
    fs::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before anything reads it.
    std::ofstream{path} << text;
    return path;
  }

  // A fresh included set per call means each shader is resolved as if nothing had been included
  // yet.
  std::string resolve(const fs::path& path) const
  {
    std::string out;
    std::set<fs::path> included;
    gl::resolveIncludes(path, gl::readAll(path), out, included);
    return out;
  }

  fs::path m_root;
};

// Each definition gets its own #define line, then IN_OUT follows: in for a fragment shader, out
// otherwise. With no definitions, a lone leading newline remains.
TEST(ShaderDefines, JoinsDefinitionsAndEndsWithTheInOutMacro)
{
  struct Case
  {
    std::vector<std::string> defines;
    bool fragment;
    std::string expected;
  };
  const Case cases[] = {
    {{}, false, "\n#define IN_OUT out\n"},
    {{}, true, "\n#define IN_OUT in\n"},
    {{"A", "B 2"}, true, "#define A\n#define B 2\n#define IN_OUT in\n"},
    {{"SHADOWS"}, false, "#define SHADOWS\n#define IN_OUT out\n"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(gl::makeDefines(c.defines, c.fragment), c.expected);
  EXPECT_EQ(gl::ShaderHeader.size(), 103u);
}

// The included set makes each file appear at most once per shader. A repeated or cyclic directive
// is replaced by nothing, so "A1 #include a A2" leaves "A1  A2" with both spaces. A nested include
// is found relative to the including file's folder. Paths are compared as spelled, so "b.glsl" and
// "./b.glsl" both insert B.
TEST_F(ShaderFiles, IncludesAreInsertedOncePerShader)
{
  struct Case
  {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files; // the first is the shader
    std::string expected;
  };
  const Case cases[] = {
    {"self include", {{"a.glsl", "A1 #include \"a.glsl\" A2"}}, "A1  A2"},
    {"mutual include", {{"a.glsl", "A[#include \"b.glsl\"]"}, {"b.glsl", "B[#include \"a.glsl\"]"}}, "A[B[]]"},
    {"diamond",
      {{"a.glsl", "#include \"b.glsl\"|#include \"c.glsl\""}, {"b.glsl", "B#include \"d.glsl\""},
        {"c.glsl", "C#include \"d.glsl\""}, {"d.glsl", "D"}},
      "BD|C"},
    {"inside a comment", {{"a.glsl", "// #include \"b.glsl\"\nx"}, {"b.glsl", "B"}}, "// B\nx"},
    {"folder part kept",
      {{"a.glsl", "#include \"lib/b.glsl\""}, {"lib/b.glsl", "B#include \"c.glsl\""}, {"lib/c.glsl", "C"}}, "BC"},
    {"two spellings of one file", {{"a.glsl", "#include \"b.glsl\"#include \"./b.glsl\""}, {"b.glsl", "B"}}, "BB"},
    {"text between directive and quote is dropped", {{"a.glsl", "#include   <\"b.glsl\">"}, {"b.glsl", "B"}}, "B>"},
  };
  for(const auto& c : cases)
  {
    // remove_all removes m_root itself too; write recreates the folders, and the previous case's
    // files are gone.
    fs::remove_all(m_root);
    fs::path shader;
    for(const auto& [name, text] : c.files)
    {
      const auto path = write(name, text);
      // The first file listed is the shader; the rest are only reached through its includes.
      if(shader.empty())
        shader = path;
    }
    EXPECT_EQ(resolve(shader), c.expected) << c.name;
  }
}

TEST_F(ShaderFiles, AbsoluteIncludeNamesAreTakenUnchanged)
{
  const auto library = write("elsewhere/lib.glsl", "L");
  const auto shader = write("a.glsl", "#include \"" + library.string() + "\"!");
  EXPECT_EQ(resolve(shader), "L!");
}

// A malformed directive drops the rest of its own file, keeping "B1 ", while the including file
// carries on with "]". One error is logged for it.
TEST_F(ShaderFiles, BrokenDirectivesStopOnlyTheirOwnFile)
{
  struct Case
  {
    const char* name;
    std::string included;
    std::string expected;
    std::string logged;
  };
  const Case cases[] = {
    {"missing leading quote", "B1 #include b.glsl", "[B1 ]", "' missing leading \"."},
    {"missing trailing quote", "B1 #include \"b.glsl", "[B1 ]", "' missing trailing \"."},
  };
  for(const auto& c : cases)
  {
    write("b.glsl", c.included);
    const auto shader = write("a.glsl", "[#include \"b.glsl\"]");
    const testsupport::LogCapture log;
    EXPECT_EQ(resolve(shader), c.expected) << c.name;
    const auto errors = log.messages(error);
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_TRUE(errors[0].starts_with("Compile failed for shader '")) << errors[0];
    EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
  }
}

// A failing include throws a runtime_error naming both files, instead of returning the partial
// text, and logs the failure against the includer.
TEST_F(ShaderFiles, IncludesThatCannotBeReadFailTheShader)
{
  // a missing, an unreadable, an empty include and a folder: each is an error naming the file, never a shader
  // compiled from the text collected up to there
  write("empty.glsl", "");
  const auto locked = write("locked.glsl", "L");
  fs::permissions(locked, fs::perms::none);
  fs::create_directories(m_root / "folder.glsl");
  // Some users can read a file with no permissions; when the lock has no effect, that case is
  // skipped rather than failed.
  const bool lockHolds = !std::ifstream{locked}.is_open(); // a privileged user reads it anyway
  for(const std::string name : {"missing.glsl", "locked.glsl", "empty.glsl", "folder.glsl"})
  {
    if(name == "locked.glsl" && !lockHolds)
      continue;
    SCOPED_TRACE(name);
    write("b.glsl", "B1 #include \"" + name + "\" B2");
    const auto shader = write("a.glsl", "[#include \"b.glsl\"]");
    const testsupport::LogCapture log;
    try
    {
      static_cast<void>(resolve(shader));
      ADD_FAILURE() << "no exception";
    }
    catch(const std::runtime_error& e)
    {
      EXPECT_EQ(std::string{e.what()}, "Failed to include shader file \"" + (m_root / name).string() + "\" in \"" +
                                         (m_root / "b.glsl").string() + "\"");
    }
    EXPECT_TRUE(log.contains("Compile failed for shader '\"" + (m_root / "b.glsl").string() + "\"': failed to include'\"" +
                             (m_root / name).string() + "\"'"));
  }
  fs::permissions(locked, fs::perms::owner_all);

  EXPECT_THROW(static_cast<void>(gl::readAll(m_root / "none")), std::runtime_error);
  EXPECT_THROW(static_cast<void>(gl::readAll(m_root)), std::runtime_error) << "a folder is not a regular file";
}

// create turns an unreadable or empty source file into a generic runtime_error, and the log names
// the file.
TEST_F(ShaderFiles, CreateRejectsMissingAndEmptyFiles)
{
  const auto empty = write("empty.vert", "");
  const testsupport::LogCapture log;
  try
  {
    static_cast<void>(gl::VertexShader::create(empty, {}, "empty"));
    FAIL() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_STREQ(e.what(), "Failed to create shader from sources");
  }
  EXPECT_TRUE(log.contains("Failed to read vertex shader from file '\"" + empty.string() + "\"'."));
  EXPECT_THROW(static_cast<void>(gl::FragmentShader::create(m_root / "none.frag", {}, "none")), std::runtime_error);
}

// Needs a GL context from the fixture. ok.frag compiles only if the include is resolved and the
// "COLOR 1.0" definition is added, since common.glsl uses COLOR.
TEST_F(ShaderCompileTest, CompilesFilesWithIncludesAndReportsFailures)
{
  const auto root = fs::temp_directory_path() / ("qe-shader-compile-" + std::to_string(::getpid()));
  fs::create_directories(root);
  std::ofstream{root / "common.glsl"} << "vec4 tint() { return vec4(COLOR); }\n";
  std::ofstream{root / "ok.frag"}
    << "#include \"common.glsl\"\nlayout(location = 0) out vec4 c;\nvoid main() { c = tint(); }\n";
  std::ofstream{root / "bad.frag"} << "void main() { undefined(); }\n";

  EXPECT_NO_THROW(static_cast<void>(gl::FragmentShader::create(root / "ok.frag", {"COLOR 1.0"}, "ok")));

  const testsupport::LogCapture log;
  try
  {
    static_cast<void>(gl::FragmentShader::create(root / "bad.frag", {}, "bad-shader"));
    ADD_FAILURE() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    // A compile error throws a generic message; the details go to the log under the shader's
    // label.
    EXPECT_STREQ(e.what(), "Failed to compile shader program");
  }
  EXPECT_TRUE(log.contains("Failed to compile shader program bad-shader"));
  EXPECT_TRUE(log.contains("Shader info log: ")) << "the info log comes first, at debug severity";

  // Without a path the text is compiled as it is: a directive stays and fails to compile.
  EXPECT_THROW((gl::FragmentShader{{}, "#include \"common.glsl\"\nvoid main() {}\n", {}, "raw"}), std::runtime_error);
  fs::remove_all(root);
}
} // namespace
