// What the fuzz targets share: a scratch folder per process, the input written to files, and a silent log.
//
// Every target defines LLVMFuzzerTestOneInput (and may define LLVMFuzzerInitialize). With QE_FUZZ libFuzzer drives
// them; in the ordinary build replaydriver.cpp feeds them the files of the corpus and regression folders, so CI runs
// every kept input through the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace fuzz
{
// The process's scratch folder under the system's temporary folder: made on first use, removed at exit.
[[nodiscard]] const std::filesystem::path& scratchFolder();

// An emptied folder of that name in the scratch folder.
[[nodiscard]] std::filesystem::path freshFolder(const std::string& name);

// Writes the bytes to the file, replacing it.
void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Readies the process for fuzzing: a failed contract aborts it (a catch of "any error" in a reader cannot hide one),
// and the log is off, since damaged inputs make the readers log at length, which would only slow the fuzzing. With
// the environment variable QE_FUZZ_LOG set, the log stays on (to look into one input).
void prepareProcess();

// Lays out a folder from one input, so that a reader of folders can be fuzzed. The input is lines; a line
// "=== <path>" starts a file of that relative path, and the lines up to the next such line are its content (with
// their line ends). A path is used only when each of its elements is made of letters, digits and "._-()" and is not
// "." or "..", at most four elements deep; the content of another is dropped. Text before the first such line is
// dropped too. At most 64 files.
void writeFolder(const std::filesystem::path& folder, std::span<const std::uint8_t> input);

[[nodiscard]] inline std::span<const std::uint8_t> bytesOf(const std::uint8_t* data, std::size_t size)
{
  return {data, size};
}
} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
