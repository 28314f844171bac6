// A request from outside to end the program (SIGTERM at a logout, a shutdown or a kill; SIGHUP when the terminal that
// started it closes, and right after SIGTERM at a logout; SIGINT from Ctrl+C in the terminal), taken as the player
// closing the window: the engine ends its run as a closed window ends it (its settings written), the launcher closes,
// and the program ends with exit code 0. None of these signals is a fault, so none is reported as a crash.
#pragma once

namespace core
{
// What a termination signal does, given the signal of the request that came before it (0: none came yet).
enum class TerminationAnswer
{
  // The request: recorded, and the program ends in order.
  Request,
  // Part of the request that came before (a logout's SIGHUP after its SIGTERM, a closing terminal's second SIGHUP):
  // the program goes on ending in order.
  SameRequest,
  // The player insists (Ctrl+C again while the program is ending): the signal's default ends the process at once.
  EndAtOnce,
};

// The signals taken as termination requests: SIGTERM, SIGHUP and SIGINT. Only a SIGINT after an earlier request
// ends the process at once: SIGTERM and SIGHUP come from the system, often together (a logout sends both, a closing
// terminal may send SIGHUP twice), so they never cut an orderly end short, while a second Ctrl+C is the player's own.
[[nodiscard]] TerminationAnswer answerToTerminationSignal(int signal, int earlierRequest) noexcept;

// Installs the handlers of the termination signals once per process. The handler only records the request (an atomic
// flag, and a byte on a pipe for event loops that wait on file descriptors), or ends the process when the player
// insists (see answerToTerminationSignal). SIGHUP and SIGINT that the process was started with ignored (nohup, a
// background job of a shell without job control) stay ignored, as their starter asked, and each is logged at info
// level: "SIGHUP was ignored when the program started, and stays ignored".
void installTerminationRequestHandlers();

// Logs the lines of the signals left ignored again, as installTerminationRequestHandlers logged them (none before it
// ran): for a log that was set up after it.
void logTerminationSignalsKeptIgnored();

// Whether a termination request has come; stays true for the rest of the process.
[[nodiscard]] bool terminationRequested() noexcept;

// The signal of the first request (SIGTERM, SIGHUP or SIGINT); 0 while none has come.
[[nodiscard]] int terminationRequestSignal() noexcept;

// The name of a termination signal ("SIGTERM", "SIGHUP", "SIGINT"); "no signal" for 0 or any other.
[[nodiscard]] const char* terminationSignalName(int signal) noexcept;

// The read end of the pipe that receives a byte when the request comes, non-blocking, for an event loop to watch; -1
// before the handlers are installed or when the pipe could not be made. The reader drains it with
// drainTerminationRequests.
[[nodiscard]] int terminationRequestFd() noexcept;
void drainTerminationRequests() noexcept;
} // namespace core
