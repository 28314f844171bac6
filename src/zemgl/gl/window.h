// The engine's window with its OpenGL 4.5 core context; GLFW starts with the first window and ends with the last.
#pragma once

#include <filesystem>
#include <glm/vec2.hpp>
#include <vector>

struct GLFWwindow;

namespace gl
{
// Installs the GLFW error callback (every GLFW error is logged at severity error) and starts GLFW;
// throws std::runtime_error "Failed to initialize GLFW" when it cannot start.
void initGlfw();

// The game has one window at a time; tests may hold several, each with its own context. Created maximised
// and focused, with the GL context current and initialised; destroying the window whose context is current
// leaves none current. Swaps wait for vertical sync. Main thread only, except isFocused().
class Window final
{
public:
  // iconPaths: picture files, one per icon size. A borderless window is undecorated and keeps the normal
  // cursor; otherwise the cursor is hidden and captured. A driver that cannot make a GL 4.5 core context, or
  // lacks another start-up requirement, throws MissingDriverFeature (see initializeGl).
  Window(const std::vector<std::filesystem::path>& iconPaths, const glm::ivec2& size, bool borderless);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  Window(Window&&) = delete;
  Window& operator=(Window&&) = delete;

  // Makes this window's context current again (after another window's was) and resets the render-state
  // cache to it.
  void makeContextCurrent();

  // Reads the framebuffer size; 0 x 0 while minimised.
  void updateViewport();
  // Framebuffer size in pixels as of the last updateViewport().
  [[nodiscard]] const glm::ivec2& getViewport() const noexcept
  {
    return m_viewport;
  }

  void swapBuffers() const;
  // Processes the pending events of every window (input callbacks run here).
  static void pollEvents();
  // Whether the user asked to close the window, or a termination request (SIGTERM, SIGHUP, SIGINT) asks the program to end.
  [[nodiscard]] bool shouldClose() const;

  // A borderless window covering the primary monitor (no video-mode change); remembers the windowed
  // rectangle. Does nothing when already full screen.
  void setFullscreen();
  // Restores decoration, resizability and the remembered rectangle. Does nothing when not full screen.
  void setWindowed();
  [[nodiscard]] bool isFullscreen() const noexcept
  {
    return m_isFullscreen;
  }

  // Whether the window has the input focus; thread-safe.
  [[nodiscard]] bool isFocused() const;

  // The GLFW handle, for input callbacks and event polling.
  [[nodiscard]] GLFWwindow* getWindow() const noexcept
  {
    return m_window;
  }

private:
  // Destroys the window, and ends GLFW if it was the last one.
  void release() noexcept;

  GLFWwindow* m_window = nullptr;
  glm::ivec2 m_windowPos{0, 0};
  glm::ivec2 m_windowSize;
  glm::ivec2 m_viewport{0, 0};
  bool m_isFullscreen = false;
};
} // namespace gl
