// Real file systems that refuse what a failing disk refuses (a tmpfs remounted read-only, a full tmpfs), mounted in a
// mount namespace of the calling process's own, so that no other process sees them and they go with the process.
// Needs the administrator's powers, as the tests run in CI; meant for a copy of the test process
// (testsupport::inEndedProcess).
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>

namespace testsupport
{
// Moves the process into a mount namespace of its own, in which no mount or unmount reaches another process.
inline void enterPrivateMountNamespace()
{
  if(::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    throw std::runtime_error{std::string{"cannot enter a mount namespace of its own: "} + std::strerror(errno)};
}

// Mounts a tmpfs of bytes on folder (made when missing).
inline void mountTmpfs(const std::filesystem::path& folder, std::size_t bytes)
{
  std::filesystem::create_directories(folder);
  const auto options = "size=" + std::to_string(bytes);
  if(::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
    throw std::runtime_error{"cannot mount a tmpfs on " + folder.string() + ": " + std::strerror(errno)};
}

// Remounts the tmpfs on folder read-only, or writable again.
inline void remountTmpfs(const std::filesystem::path& folder, bool readOnly)
{
  if(::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) != 0)
    throw std::runtime_error{"cannot remount the tmpfs on " + folder.string() + ": " + std::strerror(errno)};
}
} // namespace testsupport
