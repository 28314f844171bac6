#include "core/temporaryfile.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
TEST(TemporaryFile, ANameOfAnyTargetTellsItsWriter)
{
  struct Case
  {
    const char* name;
    std::optional<long> writer;
  };
  const Case cases[] = {
    {"quicksave.yaml.queltengine-1234-0.tmp", 1234},
    {"LEVEL1.rec.queltengine-7-12.tmp", 7},
    // a target whose own name holds the marker: the last one counts
    {"a.queltengine-1-2.tmp.queltengine-3-4.tmp", 3},
    {".queltengine-12-0.tmp", std::nullopt},
    {"queltengine-12-0.tmp", std::nullopt},
    {"quicksave.yaml.queltengine-12.tmp", std::nullopt},
    {"quicksave.yaml.queltengine--0.tmp", std::nullopt},
    {"quicksave.yaml.queltengine-x-0.tmp", std::nullopt},
    {"quicksave.yaml.queltengine-12-0.tmp~", std::nullopt},
    {"quicksave.yaml.1-2.tmp", std::nullopt},
    {"quicksave.yaml", std::nullopt},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(core::temporaryFileWriter(c.name), c.writer);
  }
}

TEST(TemporaryFile, AWriterIsGoneOnlyWhenNoProcessOfItsIdRuns)
{
  const ::pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if(ended == 0)
    ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  EXPECT_TRUE(core::temporaryFileWriterGone(ended));
  // this process, and the first process of the system, which runs as another user's may
  EXPECT_FALSE(core::temporaryFileWriterGone(::getpid()));
  EXPECT_FALSE(core::temporaryFileWriterGone(1));
  // no process id at all
  EXPECT_FALSE(core::temporaryFileWriterGone(0));
  EXPECT_FALSE(core::temporaryFileWriterGone(-5));
  EXPECT_FALSE(core::temporaryFileWriterGone(static_cast<long>(INT_MAX) + 1));
}
} // namespace
