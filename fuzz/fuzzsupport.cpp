/*
 * Gives each fuzz process one scratch folder under the temporary folder, named with two random
 * numbers, made by the first scratchFolder call and removed when that function's static is
 * destroyed at exit; freshFolder empties a named folder in it for each input. writeFolder scans
 * the input line by line, each marker line flushing the content gathered so far into the file the
 * previous marker named and setting the next path. prepareProcess makes failed contracts abort and
 * turns Boost.Log off.
 */
#include "fuzzsupport.h"

#include "gsl/contractfailure.h"

#include <algorithm>
#include <boost/log/core.hpp>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzz
{
namespace
{
class ScratchFolder
{
public:
  ScratchFolder()
  {
    std::random_device random;
    m_path = std::filesystem::temp_directory_path() /
             ("qe-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
  }
  ~ScratchFolder()
  {
    std::error_code ignored;
    // Errors are ignored, since a destructor run at exit must not throw.
    std::filesystem::remove_all(m_path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const noexcept
  {
    return m_path;
  }

private:
  std::filesystem::path m_path;
};

constexpr std::string_view FileMarker = "=== ";
constexpr std::size_t MaxFolderFiles = 64;
constexpr std::size_t MaxPathDepth = 4;

[[nodiscard]] bool isPlainElement(std::string_view element)
{
  if(element.empty() || element == "." || element == "..")
    return false;
  return std::all_of(element.begin(), element.end(),
    [](char c)
    {
      // No slash, backslash or colon passes, so a path joined from such elements stays relative
      // and below the folder it is joined to.
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
             c == '-' || c == '(' || c == ')';
    });
}

// The relative path of a marker line, or empty when it is not one to use.
[[nodiscard]] std::filesystem::path plainPath(std::string_view text)
{
  // The marker line arrives with its line end, which must not become part of the file name.
  while(!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  std::filesystem::path result;
  std::size_t depth = 0;
  while(!text.empty())
  {
    const auto slash = text.find('/');
    const auto element = text.substr(0, slash);
    // Depth counts elements: "a/b/c/d" passes, "a/b/c/d/e" fails at "e"; "a//b" or a leading slash
    // gives an empty element and fails.
    if(!isPlainElement(element) || ++depth > MaxPathDepth)
      return {};
    result /= std::string{element};
    text = slash == std::string_view::npos ? std::string_view{} : text.substr(slash + 1);
  }
  return result;
}
} // namespace

const std::filesystem::path& scratchFolder()
{
  static const ScratchFolder folder;
  return folder.path();
}

std::filesystem::path freshFolder(const std::string& name)
{
  const auto folder = scratchFolder() / name;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  return folder;
}

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
  std::ofstream out{path, std::ios::binary | std::ios::trunc};
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void prepareProcess()
{
  gsl_lite::abortOnFailedContract();
  if(std::getenv("QE_FUZZ_LOG") != nullptr)
    return;
  boost::log::core::get()->set_logging_enabled(false);
}

void writeFolder(const std::filesystem::path& folder, std::span<const std::uint8_t> input)
{
  const std::string_view text{reinterpret_cast<const char*>(input.data()), input.size()};
  std::filesystem::path current;
  std::string content;
  std::size_t files = 0;
  const auto flush = [&]()
  {
    // An empty current path, from text before the first marker or from a refused path, drops its
    // content; past 64 written files all further content is dropped.
    if(current.empty() || files >= MaxFolderFiles)
      return;
    const auto path = folder / current;
    std::error_code error;
    // A parent folder that cannot be made, for example where a file already stands, drops this
    // file only.
    std::filesystem::create_directories(path.parent_path(), error);
    if(error)
      return;
    writeFile(path, std::span{reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
    ++files;
  };

  std::size_t pos = 0;
  while(pos < text.size())
  {
    const auto end = text.find('\n', pos);
    // The line keeps its "\n", so content keeps its line ends; an unterminated last line runs to
    // the end of the input.
    const auto line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos + 1);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if(line.starts_with(FileMarker))
    {
      flush();
      current = plainPath(line.substr(FileMarker.size()));
      content.clear();
      continue;
    }
    content += line;
  }
  // The last file has no following marker to flush it.
  flush();
}
} // namespace fuzz
