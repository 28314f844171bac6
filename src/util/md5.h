// MD5 digests (RFC 1321) as 32 upper-case hexadecimal characters.
//
// Texture pages are keyed by the digest of their bytes, and the texture cache
// of a replacement pack is named after the digest of the pack's path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace util
{
// An incremental digest: update() any number of times with ranges of any
// length, then finalize(); a second finalize() does nothing.
class Md5
{
public:
  Md5() noexcept = default;

  // size bytes at data; data may be null only when size is 0.
  void update(const void* data, std::size_t size);
  void finalize() noexcept;

  [[nodiscard]] bool isFinalized() const noexcept
  {
    return m_finalized;
  }

  // The 16 digest bytes as "%02X" each, in digest order; empty until finalized.
  [[nodiscard]] std::string hexDigest() const;

private:
  void transform(const uint8_t* block) noexcept;

  std::array<uint32_t, 4> m_state{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  uint64_t m_bitCount = 0;
  std::array<uint8_t, 64> m_buffer{};
  std::array<uint8_t, 16> m_digest{};
  bool m_finalized = false;
};

// The digest of size bytes at data; the empty input gives the digest of the
// empty message.
[[nodiscard]] std::string md5(const void* data, std::size_t size);
} // namespace util
