// Runs every file of the folders (or the files) named on the command line through the target's
// LLVMFuzzerTestOneInput once, in name order, as libFuzzer does when it is given files to run. A crash or a leaked
// exception ends the process and so fails the test; otherwise it prints how many inputs ran.
#include "fuzzsupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv)
{
  if(LLVMFuzzerInitialize != nullptr)
    LLVMFuzzerInitialize(&argc, &argv);

  std::vector<std::filesystem::path> inputs;
  for(int i = 1; i < argc; ++i)
  {
    const std::filesystem::path path{argv[i]};
    if(std::filesystem::is_directory(path))
    {
      for(const auto& entry : std::filesystem::directory_iterator{path})
        if(entry.is_regular_file())
          inputs.emplace_back(entry.path());
    }
    else if(std::filesystem::is_regular_file(path))
    {
      inputs.emplace_back(path);
    }
  }
  std::sort(inputs.begin(), inputs.end());

  for(const auto& input : inputs)
  {
    std::ifstream file{input, std::ios::binary};
    const std::vector<char> bytes{std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
    std::printf("running %s (%zu bytes)\n", input.string().c_str(), bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("%zu passed, 0 failed\n", inputs.size());
  return inputs.empty() ? 1 : 0;
}
