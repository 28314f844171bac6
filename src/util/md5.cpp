/*
 * Computes MD5 incrementally. update() gathers input into 64-byte blocks and folds each full block
 * into the four-word state through transform(). finalize() feeds the padding and the little-endian
 * bit count through update() itself, then writes the state out as the 16 digest bytes that
 * hexDigest() prints. m_bitCount counts every byte given to update() and also tells how full
 * m_buffer is, so no update() may follow finalize().
 */
#include "md5.h"

#include <algorithm>
#include <gsl/gsl-lite.hpp>

namespace util
{
namespace
{
// One constant per step of transform(), indexed by the step number 0..63.
constexpr std::array<uint32_t, 64> SineTable{
  0xd76aa478,
  0xe8c7b756,
  0x242070db,
  0xc1bdceee,
  0xf57c0faf,
  0x4787c62a,
  0xa8304613,
  0xfd469501,
  0x698098d8,
  0x8b44f7af,
  0xffff5bb1,
  0x895cd7be,
  0x6b901122,
  0xfd987193,
  0xa679438e,
  0x49b40821,
  0xf61e2562,
  0xc040b340,
  0x265e5a51,
  0xe9b6c7aa,
  0xd62f105d,
  0x02441453,
  0xd8a1e681,
  0xe7d3fbc8,
  0x21e1cde6,
  0xc33707d6,
  0xf4d50d87,
  0x455a14ed,
  0xa9e3e905,
  0xfcefa3f8,
  0x676f02d9,
  0x8d2a4c8a,
  0xfffa3942,
  0x8771f681,
  0x6d9d6122,
  0xfde5380c,
  0xa4beea44,
  0x4bdecfa9,
  0xf6bb4b60,
  0xbebfbc70,
  0x289b7ec6,
  0xeaa127fa,
  0xd4ef3085,
  0x04881d05,
  0xd9d4d039,
  0xe6db99e5,
  0x1fa27cf8,
  0xc4ac5665,
  0xf4292244,
  0x432aff97,
  0xab9423a7,
  0xfc93a039,
  0x655b59c3,
  0x8f0ccc92,
  0xffeff47d,
  0x85845dd1,
  0x6fa87e4f,
  0xfe2ce6e0,
  0xa3014314,
  0x4e0811a1,
  0xf7537e82,
  0xbd3af235,
  0x2ad7d2bb,
  0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr std::array<uint32_t, 16> Shifts{7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// Callers only pass amounts from Shifts, which are all between 4 and 23.
constexpr uint32_t rotl(uint32_t x, uint32_t n) noexcept
{
  return (x << n) | (x >> (32u - n));
}
} // namespace

void Md5::update(const void* data, std::size_t size)
{
  gsl_Expects(!m_finalized);
  gsl_Expects(data != nullptr || size == 0);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The bytes already waiting in m_buffer. For example, after 100 bytes m_bitCount is 800, so 36
  // bytes wait and the next update() first takes up to 28 bytes to complete that block.
  auto used = static_cast<std::size_t>((m_bitCount / 8) % 64);
  // The count grows before any copy, so finalize() can read the message length from it. The
  // padding it adds then counts too.
  m_bitCount += static_cast<uint64_t>(size) * 8;

  if(used != 0)
  {
    const auto take = std::min(size, 64 - used);
    std::copy_n(bytes, take, m_buffer.begin() + used);
    used += take;
    bytes += take;
    size -= take;
    // The partial block is still not full, so nothing is transformed and the bytes stay buffered
    // for the next call.
    if(used < 64)
      return;
    transform(m_buffer.data());
  }
  for(; size >= 64; size -= 64, bytes += 64)
    transform(bytes);
  // Fewer than 64 bytes remain here; they wait in m_buffer for a later update() or for the
  // padding.
  std::copy_n(bytes, size, m_buffer.begin());
}

void Md5::finalize() noexcept
{
  if(m_finalized)
    return;

  // The message length is taken before padding, because the update() calls below add the padding's
  // bytes to m_bitCount.
  const uint64_t bitCount = m_bitCount;
  std::array<uint8_t, 72> padding{};
  padding[0] = 0x80;
  const auto used = static_cast<std::size_t>((bitCount / 8) % 64);
  // The padding ends the data 8 bytes short of a block boundary. With 10 bytes used that is 46
  // bytes; with 60 used it is 60 bytes (60 + 60 = 120, which is 56 past one block), so the 8
  // length bytes then close the last block.
  const auto padLength = used < 56 ? 56 - used : 120 - used;
  update(padding.data(), padLength);
  std::array<uint8_t, 8> length{};
  for(std::size_t i = 0; i < 8; ++i)
    length[i] = static_cast<uint8_t>(bitCount >> (8 * i));
  update(length.data(), length.size());

  for(std::size_t i = 0; i < 16; ++i)
    m_digest[i] = static_cast<uint8_t>(m_state[i / 4] >> (8 * (i % 4)));
  m_finalized = true;
}

std::string Md5::hexDigest() const
{
  if(!m_finalized)
    return {};
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string result(32, '0');
  for(std::size_t i = 0; i < m_digest.size(); ++i)
  {
    // High nibble first: the byte 0x3A becomes "3A".
    result[2 * i] = Hex[m_digest[i] >> 4u];
    result[2 * i + 1] = Hex[m_digest[i] & 0x0fu];
  }
  return result;
}

void Md5::transform(const uint8_t* block) noexcept
{
  std::array<uint32_t, 16> m{};
  // Each group of four block bytes becomes one word, read little-endian.
  for(std::size_t i = 0; i < 16; ++i)
    m[i] = static_cast<uint32_t>(block[4 * i]) | (static_cast<uint32_t>(block[4 * i + 1]) << 8u) |
           (static_cast<uint32_t>(block[4 * i + 2]) << 16u) | (static_cast<uint32_t>(block[4 * i + 3]) << 24u);

  auto [a, b, c, d] = m_state;
  for(uint32_t i = 0; i < 64; ++i)
  {
    uint32_t f = 0;
    uint32_t g = 0;
    // Each sixteen steps form one round, with its own mixing function and its own order of message
    // words.
    switch(i / 16)
    {
    case 0:
      f = (b & c) | (~b & d);
      g = i;
      break;
    case 1:
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
      break;
    case 2:
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
      break;
    default:
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
      break;
    }
    // The rotation comes from the round's four amounts; step 17, for example, uses Shifts[5],
    // which is 9.
    const uint32_t rotated = rotl(a + f + SineTable[i] + m[g], Shifts[(i / 16) * 4 + i % 4]);
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  // The block's result is added to the state from before the block, not put in its place.
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
}

// Runs one update() and finalize() on a fresh context, so the result is never empty.
std::string md5(const void* data, std::size_t size)
{
  Md5 context;
  context.update(data, size);
  context.finalize();
  return context.hexDigest();
}
} // namespace util
