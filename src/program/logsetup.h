// The program's log sinks: the console log, the rotating file log, and the
// processor report written before every engine run.
//
// Both sinks use the record format core::LogFormat. The file sink is kept in a
// program-wide handle so that the crash report can rotate it; attaching a new
// file sink replaces the kept one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Logs to the standard error stream (the stand-in for a console window),
// severity info and above.
void initConsoleLogging();

// Logs every severity into user-data folder / "queltengine.%N.log", flushed
// after every record. The numbering continues after the log files already in
// the folder; when a file is closed, the folder keeps the ten newest. Throws
// std::filesystem::filesystem_error naming the folder (or another
// std::exception of the logging library) when the folder takes no new file,
// and std::runtime_error naming the entry when something under a log file
// name is neither a file nor a character device (a named pipe, a folder);
// no sink is attached then. A record that cannot be written later (a full
// disk) costs the records only: the file log drops the rest, the failure is
// said once on the standard error stream and waits for takeFileLogFailure.
void initFileLogging(const std::filesystem::path& userDataDir);

// Why the file log stopped: its folder and the reason ("No space left on
// device").
struct FileLogFailure
{
  std::filesystem::path folder;
  std::string reason;
};

// The failure of the file log since the last call, if there was one; given
// once. A file log whose folder cannot take 64 KiB more (a full disk) fails
// here, even while its file still takes the records that fit in the space it
// holds: which later record would fail first is chance. Where the file
// system has no files without a name (vfat, NFS, FUSE), the room is checked
// with a temporary file of the program's (shared::LogProbeFileName), gone
// when the call returns or, after a kill, at the next start's sweep.
[[nodiscard]] std::optional<FileLogFailure> takeFileLogFailure();

// Whether records reach a log file: a file log is attached and has not
// failed.
[[nodiscard]] bool hasWorkingFileLog();

// Closes the current log file and hands it to the collector (which keeps the
// ten newest); a later record starts the next file. No-op without a file log.
void rotateFileLog();

// Detaches the sinks added by initConsoleLogging and initFileLogging; the log
// file is closed and collected.
void closeLogging();

// Three info records: "CPU vendor: ", "CPU brand: " and "CPU features: " with
// the supported ones of sse, sse2, sse3, ssse3, sse4_1, sse4_2, sse4a, avx,
// avx2, in that order, each followed by a blank.
void logCpuInfo();
