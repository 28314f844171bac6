// A request from outside to end the program (SIGTERM at a logout, a shutdown or a kill; SIGINT from Ctrl+C in the
// terminal), taken as the player closing the window: the engine ends its run as a closed window ends it (its settings
// written), the launcher closes, and the program ends with exit code 0. Neither signal is a fault, so neither is
// reported as a crash.
#pragma once

namespace core
{
// Installs the handlers of SIGTERM and SIGINT once per process. The handler only records the request (an atomic flag,
// and a byte on a pipe for event loops that wait on file descriptors); a second request while the first is still
// being honoured ends the process at once, as the signal's default would, for a program that does not end.
void installTerminationRequestHandlers();

// Whether a termination request has come; stays true for the rest of the process.
[[nodiscard]] bool terminationRequested() noexcept;

// The signal of the first request (SIGTERM or SIGINT); 0 while none has come.
[[nodiscard]] int terminationRequestSignal() noexcept;

// The read end of the pipe that receives a byte when the request comes, non-blocking, for an event loop to watch; -1
// before the handlers are installed or when the pipe could not be made. The reader drains it with
// drainTerminationRequests.
[[nodiscard]] int terminationRequestFd() noexcept;
void drainTerminationRequests() noexcept;
} // namespace core
