#include "core/logging.h"
#include "program.h"

int main(int argc, char** argv)
{
  // The launcher window and the engine run arrive with their subsystems; until
  // then the launcher closes at once.
  const ProgramSeams seams{
    [](int /*argc*/, char** /*argv*/) -> std::optional<launcher::LaunchRequest>
    {
      BOOST_LOG_TRIVIAL(warning) << "This build has no launcher yet";
      return std::nullopt;
    },
    [](const std::string& /*language*/, const std::string& gameflowId, bool /*borderless*/)
    { BOOST_LOG_TRIVIAL(error) << "This build cannot run the game flow " << gameflowId << " yet"; },
  };
  return runProgram(argc, argv, seams);
}
