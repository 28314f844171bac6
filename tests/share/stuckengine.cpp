// A stand-in for an engine that stops reading its input, for the playthrough's driver preloaded into it: with the
// program's crash reporting installed as the engine has it, it opens a window, reads the gamepad three times (three
// ticks) and then waits for good for its "rasteriser" thread, which never returns. Run it in a user-data folder (one
// with a "data" folder): the crash dump goes to its "crashdumps". Exits 2 when it cannot set up.
#include "program/crashreport.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <thread>
#include <unistd.h>

// Not inlined, and outside an anonymous namespace, so that a stack shows them under these names.
[[gnu::noinline]] void rasteriseForever()
{
  for(;;)
    ::pause();
}

[[gnu::noinline]] void waitForTheRasteriser(std::thread& rasteriser)
{
  rasteriser.join();
  // no tail call: this frame stays on the stack
  asm volatile("" ::: "memory");
}

int main()
{
  if(!initCrashReporting() || glfwInit() != GLFW_TRUE)
    return 2;
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  if(glfwCreateWindow(64, 64, "stuck engine", nullptr, nullptr) == nullptr)
    return 2;
  GLFWgamepadstate state{};
  for(int tick = 0; tick < 3; ++tick)
    glfwGetGamepadState(GLFW_JOYSTICK_1, &state);
  std::thread rasteriser{&rasteriseForever};
  waitForTheRasteriser(rasteriser);
  return 0;
}
