/*
 * Creates and tears down GLFW windows with their GL contexts, and keeps GLFW running while at
 * least one window lives. The constructor calls initGlfw and counts the window in liveWindows once
 * it exists; release undoes both and calls endGlfwIfUnused. Focus sits in a mutex-guarded map
 * keyed by window handle: the GLFW focus callback writes it while events are polled, and isFocused
 * reads it from any thread. When the 4.5 core context cannot be made, a hidden probe window
 * reports the driver's actual version before the exception leaves. Full-screen mode saves the
 * windowed rectangle so setWindowed can restore it.
 */
#include "window.h"

#include "calltiming.h"
#include "cimgwrapper.h"
#include "core/logging.h"
#include "core/terminationrequest.h"
#include "glstartup.h"
#include "renderstate.h"
#include "texture.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <boost/throw_exception.hpp>
#include <cstddef>
#include <gsl/gsl-lite.hpp>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace gl
{
namespace
{
// Shared between onFocus, which GLFW calls during event polling, and isFocused, which may run on
// another thread, so every access takes the mutex.
struct FocusMap
{
  std::mutex mutex;
  std::unordered_map<GLFWwindow*, bool> focused;
};

FocusMap& focusMap()
{
  static FocusMap map;
  return map;
}

void onFocus(GLFWwindow* window, int focused)
{
  auto& map = focusMap();
  const std::lock_guard lock{map.mutex};
  map.focused[window] = focused == GLFW_TRUE;
}

void onGlfwError(int code, const char* description)
{
  // GLFW may pass no description, so a null pointer is streamed as an empty string.
  BOOST_LOG_TRIVIAL(error) << "glfw Error " << code << ": " << (description != nullptr ? description : "");
}

// Windows alive now; GLFW runs while there is at least one. Main thread only.
std::size_t& liveWindows()
{
  static std::size_t count = 0;
  return count;
}

// Ends GLFW when no window is left: ending it under a live window would destroy that window and unload
// the GL library its context (and every loaded GL entry point) lives in.
void endGlfwIfUnused() noexcept
{
  if(liveWindows() != 0)
    return;
  // The callback is removed together with the library; the next initGlfw installs it again.
  glfwSetErrorCallback(nullptr);
  glfwTerminate();
}

// The last GLFW error: its code (GLFW_NO_ERROR for none) and its description.
std::pair<int, std::string> lastGlfwError()
{
  const char* description = nullptr;
  // glfwGetError also clears the error, so each error is fetched once; the description pointer
  // stays null when there is none.
  const int code = glfwGetError(&description);
  return {code, description != nullptr ? description : ""};
}

// For a driver that cannot create a context of the version asked for: throws MissingDriverFeature describing the
// driver by a context of whatever version it gives, made in a hidden window that is gone again before the throw.
[[noreturn]] void throwVersionUnavailable()
{
  GLFWwindow* const previous = glfwGetCurrentContext();
  // Drops the 4.5 core and other hints the constructor left set, so the probe gets whatever
  // context the driver offers; the reset after creation keeps the hidden flag from reaching later
  // windows.
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* const probe = glfwCreateWindow(16, 16, "QueltEngine", nullptr, nullptr);
  glfwDefaultWindowHints();
  if(probe == nullptr)
  {
    BOOST_LOG_TRIVIAL(warning) << "No GL context of any version can be created: " << lastGlfwError().second;
    // With no context at all, the loader handed over finds no GL procedure, so the driver is
    // described without any GL query.
    throwGlVersionUnavailable([](const char*) -> GlProcedure { return nullptr; });
  }
  glfwMakeContextCurrent(probe);
  try
  {
    throwGlVersionUnavailable(&glfwGetProcAddress);
  }
  catch(...)
  {
    // The caller's context is made current again before the probe is destroyed, and the exception
    // goes on to the constructor.
    glfwMakeContextCurrent(previous);
    glfwDestroyWindow(probe);
    throw;
  }
}
} // namespace

void initGlfw()
{
  // Installed before glfwInit so that start-up errors are logged too; glfwInit on an already
  // started library returns GLFW_TRUE at once, so every window can call this.
  glfwSetErrorCallback(&onGlfwError);
  if(glfwInit() != GLFW_TRUE)
  {
    BOOST_LOG_TRIVIAL(fatal) << "Failed to initialize GLFW";
    BOOST_THROW_EXCEPTION(std::runtime_error("Failed to initialize GLFW"));
  }
}

Window::Window(const std::vector<std::filesystem::path>& iconPaths, const glm::ivec2& size, bool borderless)
    : m_windowSize{size}
{
  initGlfw();

  glfwWindowHint(GLFW_SRGB_CAPABLE, GLFW_TRUE);
  glfwWindowHint(GLFW_DEPTH_BITS, 32);
  glfwWindowHint(GLFW_RED_BITS, 8);
  glfwWindowHint(GLFW_GREEN_BITS, 8);
  glfwWindowHint(GLFW_BLUE_BITS, 8);
  glfwWindowHint(GLFW_ALPHA_BITS, 8);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
  if(borderless)
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
  glfwWindowHint(GLFW_CONTEXT_NO_ERROR, GLFW_TRUE);
  glfwWindowHint(GLFW_MAXIMIZED, GLFW_TRUE);

  m_window = glfwCreateWindow(size.x, size.y, "QueltEngine", nullptr, nullptr);
  if(m_window == nullptr)
  {
    const auto [code, description] = lastGlfwError();
    if(code == GLFW_VERSION_UNAVAILABLE)
    {
      BOOST_LOG_TRIVIAL(error) << "Failed to create window: " << description;
      try
      {
        // Leaves only by throwing; the window count has not been raised yet, so GLFW is ended here
        // if no other window lives.
        throwVersionUnavailable();
      }
      catch(...)
      {
        endGlfwIfUnused();
        throw;
      }
    }
    BOOST_LOG_TRIVIAL(fatal) << "Failed to create window: " << description;
    endGlfwIfUnused();
    BOOST_THROW_EXCEPTION(std::runtime_error("Failed to create window"));
  }

  // Counted only after creation succeeded, matching the decrement in release, which runs only for
  // a non-null handle.
  ++liveWindows();
  glfwSetWindowFocusCallback(m_window, &onFocus);
  // Seeds the map as focused, so isFocused reports true before the first focus event arrives.
  onFocus(m_window, GLFW_TRUE);

  try
  {
    std::vector<CImgWrapper> icons;
    // Both vectors are reserved so no element moves: each GLFWimage points into the pixels of its
    // CImgWrapper, and glfwSetWindowIcon copies the pixels before it returns.
    icons.reserve(iconPaths.size());
    std::vector<GLFWimage> images;
    images.reserve(iconPaths.size());
    for(const auto& path : iconPaths)
    {
      auto& icon = icons.emplace_back(path);
      icon.interleave();
      images.emplace_back(
        GLFWimage{icon.width(), icon.height(), reinterpret_cast<unsigned char*>(icon.pixels().data())});
    }
    // narrow throws when the count does not fit an int; an empty list passes null, which leaves
    // GLFW's default icon.
    glfwSetWindowIcon(m_window, gsl_lite::narrow<int>(images.size()), images.empty() ? nullptr : images.data());

    glfwMakeContextCurrent(m_window);
    initializeGl(&glfwGetProcAddress);
  }
  catch(...)
  {
    // A throwing constructor runs no destructor, so the window, its focus entry and its count are
    // undone here, ending GLFW if no other window lives.
    release();
    throw;
  }

  updateViewport();
  if(!borderless)
    glfwSetInputMode(m_window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
  glfwSwapInterval(1);
}

Window::~Window()
{
  release();
}

void Window::release() noexcept
{
  if(m_window == nullptr)
    return;
  // Clearing the member first makes any later call return at the check above.
  auto* window = std::exchange(m_window, nullptr);
  glfwSetWindowFocusCallback(window, nullptr);
  glfwDestroyWindow(window);
  // The count drops before endGlfwIfUnused reads it; while other windows live, GLFW keeps running.
  --liveWindows();
  endGlfwIfUnused();

  auto& map = focusMap();
  const std::lock_guard lock{map.mutex};
  map.focused.erase(window);
}

void Window::makeContextCurrent()
{
  glfwMakeContextCurrent(m_window);
  // The render-state cache described the context current before.
  static_cast<void>(RenderState::getCurrentState(true));
}

void Window::updateViewport()
{
  glm::ivec2 size{0, 0};
  glfwGetFramebufferSize(m_window, &size.x, &size.y);
  if(size != m_viewport)
    m_viewport = size;
}

void Window::swapBuffers() const
{
  detail::timeForeignCall([this]() { glfwSwapBuffers(m_window); });
  // the frame's work is submitted: the driver takes back the handles deleted before it once it has finished
  Texture::framePresented();
}

void Window::pollEvents()
{
  glfwPollEvents();
}

bool Window::shouldClose() const
{
  // a termination request from outside closes the window as the player would
  return glfwWindowShouldClose(m_window) == GLFW_TRUE || core::terminationRequested();
}

void Window::setFullscreen()
{
  if(m_isFullscreen)
    return;

  // The window is moved and resized over the primary monitor at its current video mode; the mode
  // itself is never changed.
  auto* monitor = glfwGetPrimaryMonitor();
  gsl_Assert(monitor != nullptr);
  // glfwGetError with null both reads and clears the error, so each assertion covers only the call
  // just before it.
  gsl_Assert(glfwGetError(nullptr) == 0);
  const auto* mode = glfwGetVideoMode(monitor);
  gsl_Assert(mode != nullptr);
  gsl_Assert(glfwGetError(nullptr) == 0);

  // The windowed rectangle is saved before anything changes, for setWindowed to restore.
  glfwGetWindowPos(m_window, &m_windowPos.x, &m_windowPos.y);
  gsl_Assert(glfwGetError(nullptr) == 0);
  glfwGetWindowSize(m_window, &m_windowSize.x, &m_windowSize.y);
  gsl_Assert(glfwGetError(nullptr) == 0);

  glm::ivec2 monitorPos{0, 0};
  glfwGetMonitorPos(monitor, &monitorPos.x, &monitorPos.y);
  gsl_Assert(glfwGetError(nullptr) == 0);

  glfwSetWindowAttrib(m_window, GLFW_DECORATED, GLFW_FALSE);
  gsl_Assert(glfwGetError(nullptr) == 0);
  glfwSetWindowAttrib(m_window, GLFW_RESIZABLE, GLFW_FALSE);
  gsl_Assert(glfwGetError(nullptr) == 0);
  glfwSetWindowPos(m_window, monitorPos.x, monitorPos.y);
  gsl_Assert(glfwGetError(nullptr) == 0);
  glfwSetWindowSize(m_window, mode->width, mode->height);
  gsl_Assert(glfwGetError(nullptr) == 0);

  m_isFullscreen = true;
}

void Window::setWindowed()
{
  if(!m_isFullscreen)
    return;

  glfwSetWindowAttrib(m_window, GLFW_DECORATED, GLFW_TRUE);
  gsl_Assert(glfwGetError(nullptr) == 0);
  glfwSetWindowAttrib(m_window, GLFW_RESIZABLE, GLFW_TRUE);
  gsl_Assert(glfwGetError(nullptr) == 0);
  glfwSetWindowPos(m_window, m_windowPos.x, m_windowPos.y);
  gsl_Assert(glfwGetError(nullptr) == 0);
  glfwSetWindowSize(m_window, m_windowSize.x, m_windowSize.y);
  gsl_Assert(glfwGetError(nullptr) == 0);

  m_isFullscreen = false;
}

bool Window::isFocused() const
{
  auto& map = focusMap();
  const std::lock_guard lock{map.mutex};
  // A released window has a null handle, which has no entry, so it reads as unfocused.
  const auto it = map.focused.find(m_window);
  return it != map.focused.end() && it->second;
}
} // namespace gl
