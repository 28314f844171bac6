// Where the user data lies in a CD sector, for cooked and raw sector layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace image
{
// Cooked sectors hold only their user data.
inline constexpr std::uint64_t CookedSectorSize = 2048;
// Raw sectors: 12 bytes of sync and a 4-byte header, then (Mode 2 XA) an
// 8-byte sub-header of file, channel, submode and coding, written twice.
inline constexpr std::size_t SectorHeadSize = 24;
inline constexpr std::size_t Mode1DataOffset = 16;
inline constexpr std::size_t Mode2XaDataOffset = 24;
inline constexpr std::size_t SubmodeOffset = 18;
inline constexpr std::size_t SubmodeCopyOffset = 22;
// Submode bit 5: the sector is XA Form 2.
inline constexpr std::uint8_t SubmodeForm2 = 0x20;
inline constexpr std::size_t Form1DataSize = 2048;
inline constexpr std::size_t Form2DataSize = 2324;

// The user-data size of a sector from its first 24 bytes: 2048, or for an XA
// track 2048 (Form 1) or 2324 (Form 2) by the sub-header's form bit. None
// when the submode and its copy differ (a damaged sub-header).
[[nodiscard]] std::optional<std::size_t> userDataSize(std::span<const std::uint8_t, SectorHeadSize> head, bool mode2xa);

// Where a sector's user data starts: 0 for cooked sectors, else after the
// raw head (and the XA sub-header).
[[nodiscard]] std::size_t userDataOffset(std::uint64_t sectorSize, bool mode2xa) noexcept;
} // namespace image
