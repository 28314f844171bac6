// The folders and files of the source and build trees that tests read, looked up at run time.
#pragma once

#include <filesystem>
#include <string_view>

namespace testsupport
{
// The path the build gives the name (CMake: qe_test_path(<name> <path>)), e.g. buildPath("QE_SHADER_DIR"). The
// build writes every such path into "testpaths.txt" at the top of the build folder, which is found from the running
// executable's folder upwards, so that no compilation holds the clone's own folder. Throws, naming the file, when
// there is no such file or it does not name the path.
[[nodiscard]] std::filesystem::path buildPath(std::string_view name);
} // namespace testsupport
