/*
 * Parses the brace-and-string text format of the storefront's lists into a VdfObject tree.
 * Tokenizer turns the stream into strings and braces, counting lines for error messages and
 * dropping white space, "//" comments and bracketed conditions. readVdf then keeps a stack of open
 * objects. Each key's string value becomes an attribute, and each braced value becomes a child
 * once its closing brace arrives. Any syntax error throws runtime_error naming the source and
 * line; include and base directives are read and ignored.
 */
#include "launcher/vdf.h"

#include "core/logging.h"

#include <boost/throw_exception.hpp>
#include <fstream>
#include <istream>
#include <stdexcept>

namespace launcher
{
namespace
{
enum class TokenKind
{
  String,
  Open,
  Close,
  End,
};

struct Token
{
  // End is also the default, so a default Token reads as the end of input.
  TokenKind kind = TokenKind::End;
  std::string text;
  // Only unquoted "#include" and "#base" are directives; a quoted one is an ordinary key.
  bool quoted = false;
  int line = 0;
};

// Splits the text into strings and braces, dropping white space, comments
// and conditions.
class Tokenizer
{
public:
  Tokenizer(std::istream& in, const std::string& sourceName) : m_in{in}, m_sourceName{sourceName}
  {
    skipByteOrderMark();
  }

  [[nodiscard]] Token next()
  {
    while(true)
    {
      skipSpace();
      const auto c = m_in.peek();
      if(c == std::char_traits<char>::eof())
        return {TokenKind::End, {}, false, m_line};
      if(c == '/' && skipComment())
        continue;
      if(c == '[')
      {
        skipCondition();
        continue;
      }
      if(c == '{' || c == '}')
      {
        m_in.get();
        return {c == '{' ? TokenKind::Open : TokenKind::Close, {}, false, m_line};
      }
      if(c == '"')
        return quotedString();
      // Whatever remains here is at least one character of a bare word, since space, braces,
      // quotes and the end were handled above, so the loop always advances.
      return bareWord();
    }
  }

  [[noreturn]] void fail(int line, const std::string& what) const
  {
    BOOST_THROW_EXCEPTION(std::runtime_error{m_sourceName + ":" + std::to_string(line) + ": " + what});
  }

private:
  void skipByteOrderMark()
  {
    static constexpr std::string_view Bom{"\xEF\xBB\xBF"};
    for(const char b : Bom)
    {
      // Each byte is compared as unsigned because peek returns the byte's value from 0 to 255,
      // never a negative char.
      if(m_in.peek() != static_cast<unsigned char>(b))
        return;
      m_in.get();
    }
  }

  int get()
  {
    const auto c = m_in.get();
    // Line counting happens only in this method; the comment and bare-word readers stop before a
    // newline, so skipSpace still counts it.
    if(c == '\n')
      ++m_line;
    return c;
  }

  static bool isSpace(int c) noexcept
  {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  }

  void skipSpace()
  {
    while(isSpace(m_in.peek()))
      get();
  }

  // At a "/": skips a "//" comment up to the line's end. A single "/" starts
  // a bare word instead.
  bool skipComment()
  {
    m_in.get();
    if(m_in.peek() != '/')
    {
      // The slash is put back, so bareWord reads it as the word's first character.
      m_in.unget();
      return false;
    }
    while(m_in.peek() != std::char_traits<char>::eof() && m_in.peek() != '\n')
      m_in.get();
    return true;
  }

  void skipCondition()
  {
    const int line = m_line;
    while(true)
    {
      const auto c = get();
      // The error names the line where the condition began, not the line where the input ended.
      if(c == std::char_traits<char>::eof())
        fail(line, "unterminated condition");
      if(c == ']')
        return;
    }
  }

  Token quotedString()
  {
    const int line = m_line;
    m_in.get();
    Token token{TokenKind::String, {}, true, line};
    while(true)
    {
      auto c = get();
      if(c == std::char_traits<char>::eof())
        fail(line, "unterminated string");
      if(c == '"')
        return token;
      if(c == '\\')
      {
        switch(m_in.peek())
        {
        case '\\':
        case '"':
          c = get();
          break;
        case 'n':
          get();
          c = '\n';
          break;
        case 't':
          get();
          c = '\t';
          break;
        // For "C:\games" the backslash is kept, and the "g" is read on the next round as an
        // ordinary character.
        default:
          // Not an escape: the backslash stands for itself (as in an
          // unescaped Windows path).
          break;
        }
      }
      token.text.push_back(static_cast<char>(c));
    }
  }

  Token bareWord()
  {
    Token token{TokenKind::String, {}, false, m_line};
    while(true)
    {
      const auto c = m_in.peek();
      if(c == std::char_traits<char>::eof() || isSpace(c) || c == '"' || c == '{' || c == '}')
        return token;
      token.text.push_back(static_cast<char>(m_in.get()));
    }
  }

  std::istream& m_in;
  const std::string& m_sourceName;
  int m_line = 1;
};

bool isDirective(const Token& token)
{
  return !token.quoted && (token.text == "#include" || token.text == "#base");
}

std::string quotedText(const std::string& text)
{
  return "\"" + text + "\"";
}
} // namespace

const std::string* VdfObject::attribute(std::string_view key) const
{
  const auto it = attributes.find(key);
  // The pointer stays valid only while the object and its attributes are unchanged.
  return it != attributes.end() ? &it->second : nullptr;
}

VdfObject readVdf(std::istream& in, const std::string& sourceName)
{
  Tokenizer tokens{in, sourceName};

  // The root's name, after any directives.
  auto token = tokens.next();
  while(token.kind == TokenKind::String && isDirective(token))
  {
    BOOST_LOG_TRIVIAL(debug) << "Ignoring " << token.text << " in " << sourceName;
    // The file name is checked and then discarded; the named file is never read.
    if(tokens.next().kind != TokenKind::String)
      tokens.fail(token.line, "expected a file name after " + token.text);
    token = tokens.next();
  }
  if(token.kind == TokenKind::End)
    tokens.fail(token.line, "no root object");
  if(token.kind != TokenKind::String)
    tokens.fail(token.line, "expected the root object's name");

  std::vector<VdfObject> open;
  // open.back() is always the innermost unfinished object, with the root at the bottom of the
  // stack.
  open.emplace_back().name = std::move(token.text);
  if(const auto brace = tokens.next(); brace.kind != TokenKind::Open)
    tokens.fail(brace.line, "expected \"{\" after " + quotedText(open.back().name));

  while(true)
  {
    auto key = tokens.next();
    switch(key.kind)
    {
    case TokenKind::End:
      tokens.fail(key.line, "unterminated object " + quotedText(open.back().name));
    case TokenKind::Open:
      tokens.fail(key.line, "expected a key before \"{\"");
    case TokenKind::Close:
    {
      // The root's closing brace ends the parse, and anything after it is not read.
      if(open.size() == 1)
        return std::move(open.back());
      auto done = std::move(open.back());
      open.pop_back();
      // A finished object joins its parent only now, so children keep their file order, and
      // duplicate names stay as separate children.
      open.back().children.emplace_back(std::move(done));
      continue;
    }
    case TokenKind::String:
      break;
    }

    if(isDirective(key))
    {
      BOOST_LOG_TRIVIAL(debug) << "Ignoring " << key.text << " in " << sourceName;
      if(tokens.next().kind != TokenKind::String)
        tokens.fail(key.line, "expected a file name after " + key.text);
      continue;
    }

    auto value = tokens.next();
    switch(value.kind)
    {
    case TokenKind::String:
      // A repeated key overwrites its earlier value.
      open.back().attributes[std::move(key.text)] = std::move(value.text);
      break;
    case TokenKind::Open:
      // open.size() counts the open objects, the root included, so at most MaxVdfDepth objects can
      // be open at once.
      if(open.size() == MaxVdfDepth)
        tokens.fail(value.line, "objects nested deeper than " + std::to_string(MaxVdfDepth) + " levels");
      open.emplace_back().name = std::move(key.text);
      break;
    case TokenKind::Close:
    case TokenKind::End:
      tokens.fail(value.line, "expected a value or \"{\" after " + quotedText(key.text));
    }
  }
}

VdfObject readVdfFile(const std::filesystem::path& file)
{
  // Binary mode keeps every byte; a carriage return is then dropped by the tokenizer as white
  // space.
  std::ifstream in{file, std::ios::binary};
  if(!in.is_open())
    BOOST_THROW_EXCEPTION(std::runtime_error{"Could not open " + file.string()});
  return readVdf(in, file.string());
}
} // namespace launcher
