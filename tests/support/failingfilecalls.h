// A disk whose renames, removals or hard links fail, as a failing disk's or a file system's made read-only midway do,
// for tests of what a program leaves when its steps fail one after another.
#pragma once

#include <filesystem>
#include <functional>

namespace testsupport
{
enum class FileCall
{
  Rename,
  Unlink,
  Link,
};

// For its lifetime, each rename, unlink and link of the process fails with the error fails(call, path, to) returns
// for it (to is empty for an unlink), or is the system's when that is 0. The object file that defines it puts its own
// rename, unlink and link in place of the system's for the whole binary, so a binary that uses it has them pass
// through here; outside a FailingFileCalls they do what the system's do.
class FailingFileCalls
{
public:
  using Decide = std::function<int(FileCall call, const std::filesystem::path& path, const std::filesystem::path& to)>;

  explicit FailingFileCalls(Decide fails);
  ~FailingFileCalls();
  FailingFileCalls(const FailingFileCalls&) = delete;
  FailingFileCalls& operator=(const FailingFileCalls&) = delete;

  // The error call fails with now, or 0; for the stand-ins of the calls.
  [[nodiscard]] int errorOf(FileCall call, const char* path, const char* to) const;

private:
  Decide m_fails;
};
} // namespace testsupport
