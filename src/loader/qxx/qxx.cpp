/*
 * Loads a Glidos texture pack into one map from texture part (tile key plus rectangle) to
 * replacement image path, and tracks the newest write time of every file it reads or maps. When
 * "equiv.txt" exists, the Glidos constructor reads its equivalence sets first and then reads every
 * other ".txt" file in name order as a PathMap. Each PathMap writes its key folders' images into
 * the shared map and follows link chains through readSymlink. Equiv::resolve then runs once per
 * mapping root and gives every part of a set the target of a mapped part. Without "equiv.txt",
 * loadFolderLayout maps images straight from key-named sub-folders.
 */
#include "qxx.h"

#include "core/i18n.h"
#include "core/logging.h"
#include "core/regularfile.h"
#include "util/helpers.h"

#include <algorithm>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/throw_exception.hpp>
#include <charconv>
#include <chrono>
#include <gsl/gsl-lite.hpp>
#include <istream>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace loader::qxx
{
namespace
{
namespace fs = std::filesystem;

// A link chain longer than this is treated as broken even without a repeated
// file (a repeated file is caught earlier; this bounds paths that name one
// file in ever different spellings).
constexpr size_t MaxLinkChainLength = 64;

// 40 ms between progress messages while equiv.txt is read, so at most about 25 messages a second.
constexpr auto EquivProgressInterval = std::chrono::nanoseconds{40'000'000};

// Every reader calls this for each file it opens or maps, so the Glidos member ends up as the
// maximum over all of them.
void raiseTo(fs::file_time_type& newest, const fs::file_time_type& time)
{
  newest = std::max(newest, time);
}

// Reads a pack's text file line by line, each line trimmed (so CR LF line ends
// read like LF), and counts the bytes consumed for progress reports.
class LineReader
{
public:
  explicit LineReader(std::istream& stream) : m_stream{stream}
  {
  }

  bool next(std::string& line)
  {
    // getline drops the '\n'. The +1 counts it back, except on a last line with no newline, where
    // eof is set: "ab\ncd" counts 3 then 2, which is 5, the file size.
    if(!std::getline(m_stream, line))
      return false;
    m_consumed += line.size() + (m_stream.eof() ? 0 : 1);
    // Trimmed only after counting, so stripped spaces and CR still count as consumed bytes.
    boost::algorithm::trim(line);
    return true;
  }

  // Like next(), but passes over empty lines and "//" comments.
  bool nextStatement(std::string& line)
  {
    while(next(line))
    {
      // The test runs on the trimmed line, so indented "//" comments are skipped too.
      if(!line.empty() && !line.starts_with("//"))
        return true;
    }
    return false;
  }

  [[nodiscard]] uintmax_t consumed() const noexcept
  {
    return m_consumed;
  }

private:
  std::istream& m_stream;
  uintmax_t m_consumed = 0;
};

// The path text after a "KEYWORD:" prefix, trimmed, with "\" turned into "/".
fs::path pathAfterColon(const std::string& line)
{
  // Callers only pass lines they have checked for a "KEYWORD:" prefix, so the first ':' is the one
  // after the keyword.
  auto text = line.substr(line.find(':') + 1);
  boost::algorithm::trim(text);
  boost::algorithm::replace_all(text, "\\", "/");
  return fs::path{text};
}

// The directory's entries sorted by name, so that every machine reads a pack
// in the same order.
std::vector<fs::directory_entry> sortedEntries(const fs::path& dir)
{
  // Listing throws filesystem_error when dir cannot be read; loadFolderLayout catches that for key
  // folders.
  std::vector<fs::directory_entry> entries{fs::directory_iterator{dir}, fs::directory_iterator{}};
  std::sort(entries.begin(), entries.end(),
    [](const fs::directory_entry& a, const fs::directory_entry& b)
    { return a.path().filename() < b.path().filename(); });
  return entries;
}

// Accepts exactly 32 ASCII letters or digits in either case, which is wider than hex: a
// 32-character name made of 'Z's passes.
bool isTextureKeyFolderName(std::string_view name)
{
  return name.size() == 32 &&
         std::all_of(name.begin(), name.end(),
           [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Follows a chain of link files ("TLNK: <path relative to root>") from root /
// relPath to the file it ends at, which need not exist.
fs::path readSymlink(const fs::path& root, fs::path relPath, fs::file_time_type& newest)
{
  // Normalised full paths of the link files visited so far; meeting one twice means the chain
  // loops.
  std::set<fs::path> chain;
  while(true)
  {
    auto full = root / relPath;
    // Only ".txt" paths are link files. Any other extension ends the chain whether or not the file
    // exists, and its time counts only when it is a regular file.
    if(relPath.extension() != ".txt")
    {
      if(fs::is_regular_file(full))
        raiseTo(newest, fs::last_write_time(full));
      return full;
    }

    // Normalising makes "a/./b.txt" and "a/b.txt" one entry, so a loop cannot hide behind a
    // different spelling.
    if(!chain.insert(full.lexically_normal()).second)
    {
      std::ostringstream message;
      message << "Glidos texture link chain loops back to " << full.lexically_normal();
      BOOST_THROW_EXCEPTION(std::runtime_error{message.str()});
    }
    // The set grows by one on each pass, so the 65th distinct link file throws.
    if(chain.size() > MaxLinkChainLength)
    {
      BOOST_THROW_EXCEPTION(std::runtime_error{
        "Glidos texture link chain is longer than " + std::to_string(MaxLinkChainLength) + " links"});
    }

    const auto file = core::openRegularFileStream(util::ensureFileExists(full), core::Links::Followed);
    raiseTo(newest, fs::last_write_time(full));
    std::string line;
    // Only the first line is read; anything after it in the link file is ignored.
    std::getline(*file, line);
    boost::algorithm::trim(line);
    if(!line.starts_with("TLNK:"))
      BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to parse Glidos texture link file"});
    // The new path is joined to root on the next pass, not to the link file's own folder.
    relPath = pathAfterColon(line);
  }
}

// One group of texture parts that share one replacement image.
struct EquivSet
{
  // A set, so a part listed twice in one group is kept once.
  std::set<TexturePart> parts;
  // Set by resolve(); later calls for other mapping roots skip the set.
  bool resolved = false;

  // Reads parts up to and including "EndEquiv" (or the end of the file).
  void read(LineReader& reader)
  {
    std::string line;
    while(reader.nextStatement(line))
    {
      if(line == "EndEquiv")
        return;
      // The TexturePart text constructor throws on a malformed line, which aborts the whole Equiv
      // constructor.
      parts.emplace(line);
    }
  }
};

// "equiv.txt": the pack's equivalence sets in file order.
class Equiv
{
public:
  Equiv(const fs::path& path, const Glidos::StatusCallback& statusCallback, fs::file_time_type& newest)
  {
    const auto file = core::openRegularFileStream(path, core::Links::Followed);
    raiseTo(newest, fs::last_write_time(path));
    // The floor of 1 keeps the percentage below from dividing by zero for an empty file.
    const auto fileSize = std::max<uintmax_t>(fs::file_size(path), 1);

    LineReader reader{*file};
    std::string line;
    // The header must be the very first line; comments and blank lines are not allowed before it.
    if(!reader.next(line) || line != "GLIDOS TEXTURE EQUIV")
      BOOST_THROW_EXCEPTION(std::runtime_error{"Invalid texture equiv header"});

    auto nextProgress = std::chrono::steady_clock::now() + EquivProgressInterval;
    while(reader.nextStatement(line))
    {
      if(const auto now = std::chrono::steady_clock::now(); now >= nextProgress)
      {
        nextProgress = now + EquivProgressInterval;
        // For example, 5,000 of 20,000 bytes consumed gives 25; the min caps the value at 100.
        const auto percent = std::min<uintmax_t>(reader.consumed() * 100 / fileSize, 100);
        statusCallback(core::translateFormat("Glidos - Loading equiv.txt (%1%%%)", percent));
      }
      if(line == "BeginEquiv")
      {
        // read() consumes lines up to "EndEquiv", so the loop picks up after the group; statements
        // outside any group are ignored.
        m_equivSets.emplace_back().read(reader);
      }
    }
  }

  // Maps every part of each unresolved set that has a part known in mappings
  // to that part's file, seen from root.
  void resolve(const fs::path& root, std::map<TexturePart, fs::path>& mappings,
    const Glidos::StatusCallback& statusCallback, fs::file_time_type& newest)
  {
    if(m_equivSets.empty())
      return;

    BOOST_LOG_TRIVIAL(info) << "Resolving " << m_equivSets.size() << " equiv sets...";
    // Sets resolved by earlier calls are counted in, so the percentage continues from where the
    // previous root left off.
    size_t resolvedCount = gsl_lite::narrow_cast<size_t>(
      std::count_if(m_equivSets.begin(), m_equivSets.end(), [](const EquivSet& set) { return set.resolved; }));
    const auto sendProgress = [&]()
    {
      // For example, 30 of 120 sets resolved reports 25.
      statusCallback(
        core::translateFormat("Glidos - Resolving maps (%1%%%)", resolvedCount * 100 / m_equivSets.size()));
    };
    sendProgress();

    // Computed lazily, at most once per call, and only when some set needs it.
    std::optional<fs::path> canonicalRoot;
    for(auto& set : m_equivSets)
    {
      if(set.resolved)
        continue;

      fs::path source;
      // Parts mapped to an empty path count as unmapped. When several parts are mapped, the last
      // one in part order wins, and a warning is logged if the paths differ.
      for(const auto& part : set.parts)
      {
        const auto it = mappings.find(part);
        if(it == mappings.end() || it->second.empty())
          continue;
        if(!source.empty() && source != it->second)
          BOOST_LOG_TRIVIAL(warning) << "Ambiguous source reference in equiv set";
        source = it->second;
        if(fs::is_regular_file(source))
          raiseTo(newest, fs::last_write_time(source));
      }

      if(source.empty())
      {
        if(set.parts.empty())
          BOOST_LOG_TRIVIAL(debug) << "Invalid equiv set: No entry references a known texture part (empty set)";
        else
          BOOST_LOG_TRIVIAL(debug) << "Invalid equiv set: No entry references a known texture part (example: "
                                   << set.parts.begin()->tile << "/" << set.parts.begin()->rect << ")";
        continue;
      }

      if(!canonicalRoot.has_value())
        canonicalRoot = fs::weakly_canonical(root);
      // The source path is made relative to this root, both sides canonical, so that readSymlink
      // can join it back onto root and follow any links again. Its exceptions leave resolve and
      // the Glidos constructor.
      const auto target =
        readSymlink(root, fs::weakly_canonical(source).lexically_relative(*canonicalRoot), newest).lexically_normal();
      for(const auto& part : set.parts)
      {
        // operator[] adds parts that are not yet mapped; a part already mapped to another file is
        // overwritten after the error is logged.
        auto& mapped = mappings[part];
        if(!mapped.empty() && mapped != target)
        {
          BOOST_LOG_TRIVIAL(error) << "Equiv set references already mapped texture part: " << target << " vs. "
                                   << mapped;
        }
        mapped = target;
      }

      set.resolved = true;
      ++resolvedCount;
      // Progress is sent every 10 resolved sets; the constructor sends the final 100%.
      if(resolvedCount % 10 == 0)
        sendProgress();
    }
  }

private:
  std::vector<EquivSet> m_equivSets;
};

// One mapping file: per texture key a folder of rectangle-named images, which
// it enters into the pack's mappings when read.
class PathMap
{
public:
  PathMap(const fs::path& path, std::map<TexturePart, fs::path>& mappings, fs::file_time_type& newest)
  {
    // Read before opening, so a missing file already throws filesystem_error here.
    raiseTo(newest, fs::last_write_time(path));
    const auto file = core::openRegularFileStream(util::ensureFileExists(path), core::Links::Followed);
    LineReader reader{*file};
    std::string line;
    if(!reader.next(line) || line != "GLIDOS TEXTURE MAPPING")
      BOOST_THROW_EXCEPTION(std::runtime_error{"Invalid texture mapping header"});

    std::optional<fs::path> root;
    fs::path base;
    std::map<std::string, fs::path> keyFolders;
    while(reader.nextStatement(line))
    {
      // ROOT is relative to the mapping file's folder and may appear only once.
      if(line.starts_with("ROOT:"))
      {
        if(root.has_value())
          BOOST_THROW_EXCEPTION(std::runtime_error{"Multiple 'ROOT' statements"});
        root = path.parent_path() / pathAfterColon(line);
      }
      else if(line.starts_with("BASE:"))
      {
        // BASE may change between key lines; each key line uses the BASE read before it.
        base = pathAfterColon(line);
      }
      else
      {
        std::vector<std::string> parts;
        // Splits at every single space or tab, so "KEY  folder" with two spaces gives three pieces
        // and throws below.
        boost::algorithm::split(parts, line, boost::algorithm::is_any_of(" \t"));
        if(parts.size() != 2 || parts[0].size() != 32)
          BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to parse mapping line"});
        boost::algorithm::replace_all(parts[1], "\\", "/");
        if(!keyFolders.emplace(parts[0], base / parts[1]).second)
          BOOST_THROW_EXCEPTION(std::runtime_error{"Texture path mapping already registered"});
      }
    }
    // Without a ROOT statement, folders are relative to the mapping file.
    m_root = root.value_or(path.parent_path());

    // Folders are mapped only after every line is read, because a ROOT statement anywhere in the
    // file applies to all key lines.
    for(const auto& [key, folder] : keyFolders)
      mapFolder(key, m_root / folder, mappings, newest);
  }

  [[nodiscard]] const fs::path& getRoot() const noexcept
  {
    return m_root;
  }

private:
  void mapFolder(
    const std::string& key, const fs::path& dir, std::map<TexturePart, fs::path>& mappings, fs::file_time_type& newest)
  {
    // A missing folder only skips that key; the rest of the pack still loads.
    if(!fs::is_directory(dir))
    {
      BOOST_LOG_TRIVIAL(warning) << "Directory " << dir << " does not exist, skipping";
      return;
    }

    for(const auto& entry : sortedEntries(dir))
    {
      std::optional<Rectangle> rect;
      try
      {
        // The throwing constructor also logs at error level, so a non-image file such as a text
        // note gets an error entry and then the debug one below.
        rect.emplace(entry.path().filename().string());
      }
      catch(const std::runtime_error&)
      {
        BOOST_LOG_TRIVIAL(debug) << "No texture coordinates in filename " << entry.path();
        continue;
      }

      try
      {
        // Cached once per PathMap, on the first image that needs it.
        if(!m_canonicalRoot.has_value())
          m_canonicalRoot = fs::weakly_canonical(m_root);
        // Both sides are canonical so that symlinks and ".." resolve the same way; readSymlink
        // then joins the result back onto m_root.
        const auto relPath = fs::weakly_canonical(entry.path()).lexically_relative(*m_canonicalRoot);
        // insert_or_assign lets a later mapping file replace an earlier file's image for the same
        // part. A link error (filesystem errors included, being runtime_errors) skips only this
        // image.
        mappings.insert_or_assign(TexturePart{key, *rect}, readSymlink(m_root, relPath, newest).lexically_normal());
      }
      catch(const std::runtime_error& e)
      {
        BOOST_LOG_TRIVIAL(debug) << "Failed to follow texture links: " << e.what();
      }
    }
  }

  fs::path m_root;
  std::optional<fs::path> m_canonicalRoot;
};

// Runs read() and names the pack file in the log when it fails.
template <typename Read> decltype(auto) readPackFile(const fs::path& file, Read&& read)
{
  try
  {
    // decltype(auto) passes read()'s result through, so Equiv and PathMap come back by value.
    return std::forward<Read>(read)();
  }
  catch(const std::exception& e)
  {
    BOOST_LOG_TRIVIAL(error) << "Failed to read Glidos pack file " << file << ": " << e.what();
    // Rethrown unchanged, so the caller sees the original exception type.
    throw;
  }
}

// Parses a decimal number of at least one digit at the front of text.
std::optional<int32_t> takeNumber(std::string_view& text)
{
  // Only digits are taken, so a sign never parses. from_chars fails for values above INT32_MAX,
  // such as "3000000000".
  const auto digits = std::find_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; }) - text.begin();
  int32_t value = 0;
  if(digits == 0 || std::from_chars(text.data(), text.data() + digits, value).ec != std::errc{})
    return std::nullopt;
  text.remove_prefix(gsl_lite::narrow_cast<size_t>(digits));
  return value;
}

bool takeLiteral(std::string_view& text, std::string_view literal)
{
  if(!text.starts_with(literal))
    return false;
  text.remove_prefix(literal.size());
  return true;
}

// "(a--b)" at the front of text.
std::optional<std::pair<int32_t, int32_t>> takeRange(std::string_view& text)
{
  // For example, "(0--64)(0--32).png" yields {0, 64} and leaves "(0--32).png".
  if(!takeLiteral(text, "("))
    return std::nullopt;
  const auto from = takeNumber(text);
  if(!from.has_value() || !takeLiteral(text, "--"))
    return std::nullopt;
  const auto to = takeNumber(text);
  if(!to.has_value() || !takeLiteral(text, ")"))
    return std::nullopt;
  return std::pair{*from, *to};
}
} // namespace

Rectangle::Rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) : m_xy0{x0, y0}, m_xy1{x1, y1}
{
  gsl_Expects(m_xy0.x < m_xy1.x);
  gsl_Expects(m_xy0.y < m_xy1.y);
}

// Members start zeroed only so that they can be assigned from the parsed value below.
Rectangle::Rectangle(const std::string& text) : m_xy0{}, m_xy1{}
{
  const auto parsed = tryParse(text);
  if(!parsed.has_value())
  {
    BOOST_LOG_TRIVIAL(error) << "Failed to parse Glidos texture coordinates: " << text;
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to parse Glidos texture coordinates"});
  }
  *this = *parsed;
}

std::optional<Rectangle> Rectangle::tryParse(std::string_view text)
{
  const auto x = takeRange(text);
  if(!x.has_value())
    return std::nullopt;
  const auto y = takeRange(text);
  // Whatever follows (an extension, mostly) must be on the same line.
  if(!y.has_value() || text.find_first_of("\r\n") != std::string_view::npos)
    return std::nullopt;
  // Rejects empty or inverted ranges, for example "(64--64)(0--32)", so the checked constructor's
  // contract always holds.
  if(x->first >= x->second || y->first >= y->second)
    return std::nullopt;
  // The pairs are x and y ranges, while the constructor takes both corners: x0, y0, x1, y1.
  return Rectangle{x->first, y->first, x->second, y->second};
}

bool Rectangle::operator<(const Rectangle& rhs) const noexcept
{
  return std::tie(m_xy0.x, m_xy1.x, m_xy0.y, m_xy1.y) < std::tie(rhs.m_xy0.x, rhs.m_xy1.x, rhs.m_xy0.y, rhs.m_xy1.y);
}

std::ostream& operator<<(std::ostream& os, const Rectangle& rect)
{
  return os << "(" << rect.getXY0().x << "," << rect.getXY0().y << ")-(" << rect.getXY1().x << "," << rect.getXY1().y
            << ")";
}

TexturePart::TexturePart(std::string tile, const Rectangle& rect) : tile{std::move(tile)}, rect{rect}
{
}

namespace
{
Rectangle parseTexturePartRect(const std::string& text, std::string& tile)
{
  std::vector<std::string> pieces;
  // "<32 characters>/(0--64)(0--32).png" splits into exactly two pieces; a second separator gives
  // more pieces and throws.
  boost::algorithm::split(pieces, text, boost::algorithm::is_any_of("/\\"));
  if(pieces.size() != 2 || pieces[0].size() != 32)
    BOOST_THROW_EXCEPTION(std::runtime_error{"Failed to parse Glidos texture part"});
  tile = std::move(pieces[0]);
  return Rectangle{pieces[1]};
}
} // namespace

// tile is declared before rect, so it is already constructed when rect's initializer writes into
// it.
TexturePart::TexturePart(const std::string& text) : rect{parseTexturePartRect(text, tile)}
{
}

bool TexturePart::operator<(const TexturePart& rhs) const noexcept
{
  return std::tie(tile, rect) < std::tie(rhs.tile, rhs.rect);
}

Glidos::Glidos(std::filesystem::path baseDir, const StatusCallback& statusCallback) : m_baseDir{std::move(baseDir)}
{
  if(!fs::is_directory(m_baseDir))
    BOOST_THROW_EXCEPTION(std::runtime_error{"Base path is not a directory"});

  BOOST_LOG_TRIVIAL(debug) << "Loading Glidos texture pack from " << m_baseDir;

  const auto equivPath = m_baseDir / "equiv.txt";
  // Without equiv.txt the pack is read as key-named folders, and no mapping files are read.
  if(!fs::is_regular_file(equivPath))
  {
    loadFolderLayout();
    return;
  }

  raiseTo(m_newestSourceTime, fs::last_write_time(equivPath));
  BOOST_LOG_TRIVIAL(debug) << "Loading equiv.txt";
  auto equiv = readPackFile(equivPath,
    [&]() {
      return Equiv{util::ensureFileExists(equivPath), statusCallback, m_newestSourceTime};
    });

  std::vector<PathMap> pathMaps;
  // Every other ".txt" in the base folder is a mapping file, read in name order; on the same part,
  // later files replace earlier ones.
  for(const auto& entry : sortedEntries(m_baseDir))
  {
    const auto& path = entry.path();
    if(!entry.is_regular_file() || path.extension() != ".txt" || path.filename() == "equiv.txt")
      continue;

    raiseTo(m_newestSourceTime, entry.last_write_time());
    statusCallback(core::translateFormat("Glidos - Loading %1%", path.filename().string()));
    BOOST_LOG_TRIVIAL(debug) << "Loading part map " << path;
    // PathMap fills m_mappings while it is constructed; the object is kept only for its root.
    pathMaps.emplace_back(readPackFile(path, [&]() { return PathMap{path, m_mappings, m_newestSourceTime}; }));
  }

  BOOST_LOG_TRIVIAL(debug) << "Resolving links and equiv sets for " << pathMaps.size() << " mappings";
  // Every PathMap has filled m_mappings before the first resolve, so each later call only handles
  // sets that earlier calls left unresolved.
  for(const auto& pathMap : pathMaps)
    equiv.resolve(pathMap.getRoot(), m_mappings, statusCallback, m_newestSourceTime);

  // resolve reports only every 10 sets, so completion is sent here.
  statusCallback(core::gettext("Glidos - Resolving maps (100%)"));
}

void Glidos::loadFolderLayout()
{
  for(const auto& keyDir : sortedEntries(m_baseDir))
  {
    const auto key = keyDir.path().filename().string();
    if(!keyDir.is_directory() || !isTextureKeyFolderName(key))
      continue;

    try
    {
      for(const auto& image : sortedEntries(keyDir.path()))
      {
        // tryParse skips non-rectangle names without logging.
        const auto rect = Rectangle::tryParse(image.path().filename().string());
        std::error_code ec;
        // The error_code overload skips an image whose time cannot be read instead of throwing.
        const auto time = image.last_write_time(ec);
        if(!rect.has_value() || ec)
          continue;
        // emplace keeps the first name in sorted order: "(0--64)(0--32).jpg" wins over
        // "(0--64)(0--32).png" for the same rectangle.
        m_mappings.emplace(TexturePart{key, *rect}, image.path());
        raiseTo(m_newestSourceTime, time);
      }
    }
    catch(const fs::filesystem_error&)
    {
      // A key folder that cannot be listed is passed over.
    }
  }
}

Glidos::TileMappings Glidos::getMappingsForTexture(const std::string& key) const
{
  // Parts are ordered by key first, so the key's parts are one run that starts
  // at the key with the smallest possible rectangle.
  static const Rectangle smallest{INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1};
  TileMappings result;
  // The loop stops at the first entry with a different tile.
  for(auto it = m_mappings.lower_bound(TexturePart{key, smallest}); it != m_mappings.end() && it->first.tile == key;
      ++it)
  {
    result.insert_or_assign(it->first.rect, it->second);
  }
  return result;
}

void Glidos::registerUnmappedPart(const std::string& key, const Rectangle& rect)
{
  // try_emplace with no value stores an empty path, and leaves an existing entry untouched.
  m_mappings.try_emplace(TexturePart{key, rect});
}
} // namespace loader::qxx
