// Drives the real program's engine window from inside its process: preloaded (LD_PRELOAD) into the executable, it
// stands between the engine and GLFW.
//
// - It shows the engine one gamepad that is never pressed. The engine reads a connected gamepad's state exactly once
//   each time it reads its input (once per logic tick), so the driver counts these reads as its clock: what it does
//   depends on how many ticks the engine has run, never on how fast the machine is.
// - It plays the input script named in QE_TEST_INPUT_SCRIPT through the key callback the engine installs, as the
//   keyboard would, with the keys held at each read applied just before the engine looks at them.
// - It paces the engine's frames to at least one tick period each (at most one frame is drawn per tick), which keeps
//   a software renderer from drawing frames nobody looks at.
// - When the script has run out it closes the window.
// - It creates the window at the size QE_TEST_WINDOW_SIZE ("<width>x<height>") when that is set.
// - It keeps the window focused for the engine, whatever other windows the X server gets meanwhile.
// - It ends an engine that has stopped reading its input before the script is through: once the window is open, a
//   stretch of 90 s without a read (the longest in a sound run, a level load, takes a few seconds; a test may set
//   another number of seconds as QE_TEST_STALL_LIMIT) is reported with the read and the step it stopped at, followed by
//   the stack of every thread of the engine as gdb shows it (the thread that holds the others up need not be the main
//   one); then the engine's main thread is sent SIGABRT, whose crash report logs that thread's stack and writes the
//   crash dump. So a hang fails the run with a message long before the test's time limit.
//
// The script holds one step a line; "#" starts a comment:
//   <reads> [<key> ...]   holds the keys (none: all released) for that many reads
//   mark <text>           writes "mark <text> at read <n>" to the report
//   wait <text>           holds no key until the engine's log (the file QE_TEST_LOG) has a line with the text after
//                         what the previous wait found; the read at which it is there goes on with the next step;
//                         after MaxWaitReads reads without it the driver reports the wait and closes the window
//   close                 closes the window (the player clicks its close button)
// Keys are named as in the program's key bindings: W A S D Q E R X Space LeftShift LeftControl Escape Enter F5 F6 F12
// and the digits. The report (QE_TEST_REPORT) gets "engine: <what happened>" lines.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace
{
constexpr int DriverJoystick = GLFW_JOYSTICK_1;
constexpr auto FramePeriod = std::chrono::milliseconds{34};
constexpr long MaxWaitReads = 600;
constexpr auto DefaultStallLimit = std::chrono::seconds{90};
// how long gdb may take to show the stacks before it is ended, well within what the test leaves a run after a stall
constexpr auto StackReportLimit = std::chrono::seconds{60};

struct Step
{
  enum class Kind
  {
    Hold,
    Mark,
    Wait,
    Close,
  };
  Kind kind = Kind::Hold;
  long reads = 0;
  std::set<int> keys;
  std::string text;
  // the script's line, comment removed
  std::string line;
};

struct KeyName
{
  const char* name;
  int key;
};

constexpr KeyName KeyNames[] = {
  {"W", GLFW_KEY_W},
  {"A", GLFW_KEY_A},
  {"S", GLFW_KEY_S},
  {"D", GLFW_KEY_D},
  {"Q", GLFW_KEY_Q},
  {"E", GLFW_KEY_E},
  {"R", GLFW_KEY_R},
  {"X", GLFW_KEY_X},
  {"Space", GLFW_KEY_SPACE},
  {"LeftShift", GLFW_KEY_LEFT_SHIFT},
  {"LeftControl", GLFW_KEY_LEFT_CONTROL},
  {"Escape", GLFW_KEY_ESCAPE},
  {"Enter", GLFW_KEY_ENTER},
  {"F5", GLFW_KEY_F5},
  {"F6", GLFW_KEY_F6},
  {"F12", GLFW_KEY_F12},
  {"0", GLFW_KEY_0},
  {"1", GLFW_KEY_1},
  {"2", GLFW_KEY_2},
  {"3", GLFW_KEY_3},
  {"4", GLFW_KEY_4},
  {"5", GLFW_KEY_5},
  {"6", GLFW_KEY_6},
};

void report(const std::string& line)
{
  const char* file = std::getenv("QE_TEST_REPORT");
  if(file == nullptr)
    return;
  std::ofstream out{file, std::ios::app};
  out << "engine: " << line << '\n';
}

int keyOf(const std::string& name)
{
  for(const auto& entry : KeyNames)
    if(name == entry.name)
      return entry.key;
  report("unknown key " + name);
  std::abort();
}

std::chrono::seconds stallLimit()
{
  const char* text = std::getenv("QE_TEST_STALL_LIMIT");
  if(text == nullptr)
    return DefaultStallLimit;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if(end == text || *end != '\0' || seconds <= 0)
  {
    report(std::string{"QE_TEST_STALL_LIMIT is no number of seconds: "} + text);
    std::abort();
  }
  return std::chrono::seconds{seconds};
}

// Appends the stack of every thread of this process, as gdb attached to it shows them, to the report: gdb runs as a
// child that this process lets trace it (where the system lets only a parent trace its children), and ends when it
// has shown them, leaving the threads to run on.
void reportEveryThreadsStack()
{
  const char* file = std::getenv("QE_TEST_REPORT");
  if(file == nullptr)
    return;
  report("the stack of every thread, as gdb shows it:");
  const auto pid = std::to_string(::getpid());
  const char* const arguments[] = {"gdb", "-nx", "-batch", "-iex", "set debuginfod enabled off", "-p", pid.c_str(),
    "-ex", "thread apply all bt", nullptr};
  int go[2];
  if(::pipe2(go, O_CLOEXEC) != 0)
  {
    report(std::string{"cannot start gdb: "} + std::strerror(errno));
    return;
  }
  const pid_t gdb = ::fork();
  if(gdb == 0)
  {
    // only calls that are safe in the child of a process with threads
    char ready = 0;
    while(::read(go[0], &ready, 1) < 0 && errno == EINTR)
    {
    }
    const int out = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if(out >= 0)
    {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
    }
    ::execvp(arguments[0], const_cast<char* const*>(arguments));
    constexpr char failed[] = "engine: cannot run gdb\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, failed, sizeof(failed) - 1);
    ::_exit(127);
  }
  ::close(go[0]);
  if(gdb < 0)
  {
    ::close(go[1]);
    report(std::string{"cannot start gdb: "} + std::strerror(errno));
    return;
  }
  ::prctl(PR_SET_PTRACER, static_cast<unsigned long>(gdb), 0, 0, 0);
  [[maybe_unused]] const auto written = ::write(go[1], "1", 1);
  ::close(go[1]);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + StackReportLimit;
  pid_t ended = 0;
  while((ended = ::waitpid(gdb, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds{100});
  if(ended == 0)
  {
    ::kill(gdb, SIGKILL);
    ::waitpid(gdb, &status, 0);
    report("gdb took longer than " + std::to_string(StackReportLimit.count()) + " s and was ended");
  }
  report("end of the stacks");
}

std::vector<Step> readScript()
{
  std::vector<Step> steps;
  const char* file = std::getenv("QE_TEST_INPUT_SCRIPT");
  if(file == nullptr)
    return steps;
  std::ifstream in{file};
  if(!in.is_open())
  {
    report(std::string{"cannot read the input script "} + file);
    std::abort();
  }
  for(std::string line; std::getline(in, line);)
  {
    if(const auto comment = line.find('#'); comment != std::string::npos)
      line.erase(comment);
    std::istringstream words{line};
    std::string first;
    if(!(words >> first))
      continue;
    Step step;
    step.line = line;
    if(first == "mark")
    {
      step.kind = Step::Kind::Mark;
      std::getline(words >> std::ws, step.text);
    }
    else if(first == "wait")
    {
      step.kind = Step::Kind::Wait;
      std::getline(words >> std::ws, step.text);
    }
    else if(first == "close")
    {
      step.kind = Step::Kind::Close;
    }
    else
    {
      step.reads = std::stol(first);
      for(std::string key; words >> key;)
        step.keys.insert(keyOf(key));
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

template <typename T> T real(const char* name)
{
  void* symbol = dlsym(RTLD_NEXT, name);
  if(symbol == nullptr)
    std::abort();
  return reinterpret_cast<T>(symbol);
}

struct Driver
{
  std::vector<Step> steps = readScript();
  // written by the engine's thread, read by the stall watch
  std::atomic<std::size_t> step = 0;
  std::atomic<long> reads = 0;
  std::atomic<bool> finished = false;
  long readsLeftInStep = -1;
  std::set<int> held;
  GLFWwindow* window = nullptr;
  GLFWkeyfun keyCallback = nullptr;
  std::chrono::steady_clock::time_point lastSwap{};
  std::chrono::steady_clock::time_point windowOpened{};
  pthread_t engineThread{};
  // the log's text read so far, and where the next wait starts looking
  std::string log;
  std::size_t logSearchedFrom = 0;

  bool logHas(const std::string& text)
  {
    if(const char* file = std::getenv("QE_TEST_LOG"); file != nullptr)
    {
      std::ifstream in{file, std::ios::binary};
      in.seekg(static_cast<std::streamoff>(log.size()));
      log.append(std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{});
    }
    const auto at = log.find(text, logSearchedFrom);
    if(at == std::string::npos)
      return false;
    logSearchedFrom = at + text.size();
    return true;
  }

  void setHeld(const std::set<int>& keys)
  {
    if(keyCallback == nullptr || window == nullptr)
      return;
    for(const int key : held)
      if(keys.count(key) == 0)
        keyCallback(window, key, 0, GLFW_RELEASE, 0);
    for(const int key : keys)
      if(held.count(key) == 0)
        keyCallback(window, key, 0, GLFW_PRESS, 0);
    held = keys;
  }

  void close()
  {
    setHeld({});
    if(window != nullptr)
      glfwSetWindowShouldClose(window, GLFW_TRUE);
  }

  // Where the script stands, for a report: the step's line and the last mark before it.
  [[nodiscard]] std::string describeStep(std::size_t at) const
  {
    if(at >= steps.size())
      return "after the script's last step";
    std::string text = "in the step \"" + steps[at].line + "\" (step " + std::to_string(at + 1) + " of the script)";
    for(auto i = at; i-- > 0;)
      if(steps[i].kind == Step::Kind::Mark)
        return text + " after mark \"" + steps[i].text + "\"";
    return text + " before the first mark";
  }

  // Runs on a thread of its own from the window's opening: ends the engine if it stops reading its input while the
  // script runs.
  void watchForStall()
  {
    const auto limit = stallLimit();
    auto lastReads = reads.load();
    auto lastChange = std::chrono::steady_clock::now();
    while(!finished)
    {
      std::this_thread::sleep_for(std::chrono::seconds{1});
      const auto now = std::chrono::steady_clock::now();
      if(const auto current = reads.load(); current != lastReads)
      {
        lastReads = current;
        lastChange = now;
        continue;
      }
      if(finished || now - lastChange < limit)
        continue;
      report("stalled: no input read for " + std::to_string(limit.count()) + " s after read " +
             std::to_string(lastReads) + ", " + describeStep(step) + "; ending the engine");
      finished = true;
      reportEveryThreadsStack();
      // the crash report of the engine's own handler shows where that thread stands, and writes the crash dump
      ::pthread_kill(engineThread, SIGABRT);
      return;
    }
  }

  // One input read of the engine: the keys of the current step go down.
  void onRead()
  {
    ++reads;
    while(!finished)
    {
      if(step >= steps.size())
      {
        report("script ended at read " + std::to_string(reads));
        finished = true;
        close();
        return;
      }
      auto& current = steps[step];
      switch(current.kind)
      {
      case Step::Kind::Mark:
        report(
          "mark " + current.text + " at read " + std::to_string(reads) + " (" +
          std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - windowOpened).count()) +
          " s)");
        ++step;
        continue;
      case Step::Kind::Wait:
        if(logHas(current.text))
        {
          readsLeftInStep = -1;
          ++step;
          continue;
        }
        if(readsLeftInStep < 0)
          readsLeftInStep = MaxWaitReads;
        if(--readsLeftInStep == 0)
        {
          report("wait for \"" + current.text + "\" gave up at read " + std::to_string(reads));
          finished = true;
          close();
          return;
        }
        setHeld({});
        return;
      case Step::Kind::Close:
        report("close at read " + std::to_string(reads));
        finished = true;
        close();
        return;
      case Step::Kind::Hold:
        if(readsLeftInStep < 0)
          readsLeftInStep = current.reads;
        if(readsLeftInStep == 0)
        {
          readsLeftInStep = -1;
          ++step;
          continue;
        }
        --readsLeftInStep;
        setHeld(current.keys);
        return;
      }
    }
  }
};

Driver& driver()
{
  static Driver instance;
  return instance;
}
} // namespace

extern "C"
{
  GLFWwindow* glfwCreateWindow(int width, int height, const char* title, GLFWmonitor* monitor, GLFWwindow* share)
  {
    static const auto next =
      real<GLFWwindow* (*)(int, int, const char*, GLFWmonitor*, GLFWwindow*)>("glfwCreateWindow");
    // The X server has no window manager to maximise the window: it keeps the size it is created with.
    if(const char* size = std::getenv("QE_TEST_WINDOW_SIZE"); size != nullptr)
      std::sscanf(size, "%dx%d", &width, &height);
    auto* window = next(width, height, title, monitor, share);
    auto& d = driver();
    d.window = window;
    d.windowOpened = std::chrono::steady_clock::now();
    report(window != nullptr ? "window opened" : "window failed");
    static bool watching = false;
    if(window != nullptr && !d.steps.empty() && !std::exchange(watching, true))
    {
      d.engineThread = ::pthread_self();
      std::thread{&Driver::watchForStall, &d}.detach();
    }
    return window;
  }

  GLFWkeyfun glfwSetKeyCallback(GLFWwindow* window, GLFWkeyfun callback)
  {
    static const auto next = real<GLFWkeyfun (*)(GLFWwindow*, GLFWkeyfun)>("glfwSetKeyCallback");
    driver().keyCallback = callback;
    return next(window, callback);
  }

  // Every window another process of the test run opens on the shared X server takes the input focus for good, and
  // without it the engine reads every key as released: the engine hears only that its window has the focus.
  GLFWwindowfocusfun glfwSetWindowFocusCallback(GLFWwindow* window, GLFWwindowfocusfun callback)
  {
    static const auto next =
      real<GLFWwindowfocusfun (*)(GLFWwindow*, GLFWwindowfocusfun)>("glfwSetWindowFocusCallback");
    static GLFWwindowfocusfun engines = nullptr;
    const auto previous = std::exchange(engines, callback);
    constexpr GLFWwindowfocusfun focusedAlways = [](GLFWwindow* focused, int)
    {
      engines(focused, GLFW_TRUE);
    };
    next(window, callback == nullptr ? nullptr : focusedAlways);
    return previous;
  }

  void glfwSwapBuffers(GLFWwindow* window)
  {
    static const auto next = real<void (*)(GLFWwindow*)>("glfwSwapBuffers");
    next(window);
    auto& d = driver();
    std::this_thread::sleep_until(d.lastSwap + FramePeriod);
    d.lastSwap = std::chrono::steady_clock::now();
  }

  int glfwJoystickPresent(int jid)
  {
    static const auto next = real<int (*)(int)>("glfwJoystickPresent");
    return jid == DriverJoystick ? GLFW_TRUE : next(jid);
  }

  int glfwJoystickIsGamepad(int jid)
  {
    static const auto next = real<int (*)(int)>("glfwJoystickIsGamepad");
    return jid == DriverJoystick ? GLFW_TRUE : next(jid);
  }

  const char* glfwGetGamepadName(int jid)
  {
    static const auto next = real<const char* (*)(int)>("glfwGetGamepadName");
    return jid == DriverJoystick ? "Test driver" : next(jid);
  }

  const char* glfwGetJoystickName(int jid)
  {
    static const auto next = real<const char* (*)(int)>("glfwGetJoystickName");
    return jid == DriverJoystick ? "Test driver" : next(jid);
  }

  int glfwGetGamepadState(int jid, GLFWgamepadstate* state)
  {
    static const auto next = real<int (*)(int, GLFWgamepadstate*)>("glfwGetGamepadState");
    if(jid != DriverJoystick)
      return next(jid, state);
    std::memset(state, 0, sizeof(*state));
    driver().onRead();
    return GLFW_TRUE;
  }
}
