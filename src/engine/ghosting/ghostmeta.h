// Ghost recording files of a level, the metadata of a kept recording and how its run ended.
//
// Every level run records into "<level>.rec" in the game flow's ghost folder (user-data folder / "ghosts" /
// game-flow id). A recording the player keeps becomes "<level>.bin", the only file read back (its replay), and is
// described by "<level>.yml" and packed with it into "<level>.tar.xz" for sharing.
#pragma once

#include "core/enumutil.h"
#include "core/units.h"
#include "serialization/named_enum.h"
#include "serialization/quantity.h"
#include "serialization/string.h"

#include <cstdint>
#include <filesystem>
#include <string>

// clang-format off
// One row per way a recorded run can end: Row(Name, value).
#define QE_GHOST_FINISH_STATES(Row) \
  Row(Unfinished, 0)                \
  Row(Death, 1)                     \
  Row(Completed, 2)
// clang-format on

namespace archive
{
class WriteOnlyXzArchive;
} // namespace archive

namespace engine
{
// Adds file to the archive under its bare file name (logged at debug).
void addArchiveFile(archive::WriteOnlyXzArchive& archive, const std::filesystem::path& file);
} // namespace engine

namespace engine::ghosting
{
template <typename E> struct EnumUtil;

// How the recorded run left the level.
enum class GhostFinishState : std::int32_t
{
  QE_GHOST_FINISH_STATES(QE_ENUM_ENUMERATOR)
};

namespace detail
{
inline constexpr core::EnumEntry<GhostFinishState> ghostFinishStateNames[] = {QE_GHOST_FINISH_STATES(QE_ENUM_ENTRY)};
} // namespace detail

template <> struct EnumUtil<GhostFinishState> : core::EnumNameTable<detail::ghostFinishStateNames, "GhostFinishState">
{
};

// Completed when the level is finished and the character alive, Death when the character's health is 0 or below,
// else Unfinished.
[[nodiscard]] constexpr GhostFinishState getFinishState(bool levelFinished, core::Health health) noexcept
{
  const bool alive = health > core::Health{0};
  if(!alive)
    return GhostFinishState::Death;
  return levelFinished ? GhostFinishState::Completed : GhostFinishState::Unfinished;
}

// The metadata of a kept recording, stored under the root key "ghost" of "<level>.yml".
struct GhostMeta
{
  using FinishStateName = serialization::NamedEnum<GhostFinishState, EnumUtil<GhostFinishState>>;

  // Frames in the kept stream.
  core::Frame duration{0};
  GhostFinishState finishState = GhostFinishState::Unfinished;
  // The level file's stem: no folder, no extension.
  std::filesystem::path level;
  std::string gameflow;

  // Keys "duration" (tagged "frame"), "finishState" (tagged "GhostFinishState"), "level" (tagged "path") and
  // "gameflow", in this order; all four are required on loading.
  template <typename TContext> void serialize(const serialization::Serializer<TContext>& ser) const
  {
    ser("duration", duration, "finishState", FinishStateName{finishState}, "level", level, "gameflow", gameflow);
  }

  template <typename TContext> void deserialize(const serialization::Deserializer<TContext>& ser)
  {
    FinishStateName state{finishState};
    ser("duration", duration, "finishState", state, "level", level, "gameflow", gameflow);
    finishState = state;
  }

  bool operator==(const GhostMeta&) const = default;
};

// The files of one level in its game flow's ghost folder.
struct GhostFilePaths
{
  // The running recording; removed when the run ends unless it is kept.
  std::filesystem::path recording;
  // The kept recording, replayed on later runs.
  std::filesystem::path kept;
  // Metadata of the kept recording.
  std::filesystem::path meta;
  // The kept recording and its metadata in one package.
  std::filesystem::path package;
};

// User-data folder / "ghosts" / gameflowId.
[[nodiscard]] std::filesystem::path getGhostFolder(
  const std::filesystem::path& userDataDir, const std::string& gameflowId);
// The files for levelFile (a level file path; only its stem is used, with any extension left in the stem replaced):
// LEVEL2.PHD gives LEVEL2.rec, LEVEL2.bin, LEVEL2.yml and LEVEL2.tar.xz in ghostFolder.
[[nodiscard]] GhostFilePaths getGhostFilePaths(
  const std::filesystem::path& ghostFolder, const std::filesystem::path& levelFile);

// Writes the metadata beside the kept recording keptFile ("<level>.bin"): "<level>.yml" with the record under the
// root key "ghost", written atomically, then the package "<level>.tar.xz" holding the ".bin" and the ".yml" under
// their bare file names. Throws std::runtime_error, writing nothing, when the kept recording is missing, and
// serialization::Exception when the metadata cannot be written, also when an entry of its name is a link or no
// regular file (left as it is, never written through); an existing package is only replaced by a complete one.
void writeMetaAndPackage(const std::filesystem::path& keptFile, const GhostMeta& meta);

// Reads "<level>.yml".
[[nodiscard]] GhostMeta readMeta(const std::filesystem::path& metaFile);
} // namespace engine::ghosting
