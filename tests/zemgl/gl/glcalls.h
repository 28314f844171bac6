// Records GL calls made through the loader while alive, as text such as "glEnable(2884)", and still
// forwards every call to the driver. Lets a test check which state changes and draws were sent.
#pragma once

#include <cstdint>
#include <glad/gl.h>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace gltest
{
namespace detail
{
// Shared by every hook: null means calls are only forwarded, not recorded. GlCallLog's constructor
// points it at its own vector and its destructor sets it back to null, so a hook records only
// while a GlCallLog is alive.
inline std::vector<std::string>*& activeLog()
{
  static std::vector<std::string>* log = nullptr;
  return log;
}

// Pointers print only as "null" or "ptr", so the text does not depend on an address. Unary plus
// promotes char-sized types such as GLboolean to int, so GL_TRUE prints as "1" rather than as a
// control character. Floats are streamed as they are, so 1.0f prints "1" and -0.0f prints "-0".
template <typename T> void appendArgument(std::ostringstream& out, const T& value)
{
  if constexpr(std::is_pointer_v<T>)
    out << (value == nullptr ? "null" : "ptr");
  else if constexpr(std::is_floating_point_v<T>)
    out << value;
  else
    out << +value;
}

// Builds "name(a,b,...)" with commas and no spaces, so format("glViewport", 0, 0, 64, 64) gives
// "glViewport(0,0,64,64)" and a call without arguments gives "name()".
template <typename... Args> std::string format(std::string_view name, const Args&... args)
{
  std::ostringstream out;
  out << name << '(';
  // The fold below writes this separator before each argument and then sets it to ",", so no comma
  // comes before the first argument.
  const char* separator = "";
  ((out << separator, appendArgument(out, args), separator = ","), ...);
  out << ')';
  return out.str();
}

// Only declared; the specialization below matches function-pointer types. Each slot address is its
// own instantiation, so every hooked entry point has its own original and name.
template <auto* Slot, typename Fn> struct Hook;
template <auto* Slot, typename R, typename... Args> struct Hook<Slot, R (*)(Args...)>
{
  // What the slot held when install ran; call forwards every call to it.
  static inline R (*original)(Args...) = nullptr;
  static inline const char* name = nullptr;

  // Logs the call before forwarding it. It forwards whether or not a log is active and returns
  // whatever the driver returns.
  static R call(Args... args)
  {
    if(auto* log = activeLog(); log != nullptr)
      log->emplace_back(format(name, args...));
    return original(args...);
  }

  // The slot must already hold the loaded driver function, because call forwards to whatever
  // install found there.
  static void install(const char* functionName)
  {
    name = functionName;
    original = *Slot;
    *Slot = &call;
  }

  // Writes back the pointer saved by the latest install.
  static void restore()
  {
    *Slot = original;
  }
};
} // namespace detail

// The text of one recorded call, for expected values.
template <typename... Args> std::string call(std::string_view name, const Args&... args)
{
  // Goes through the same formatting as the hooks, so it matches a recorded call only when each
  // argument prints the same way as the hooked parameter type would. A null pointer of any type
  // gives "null"; 1.0f and 1.0 both give "1".
  return detail::format(name, args...);
}

// X-macro over the hooked entry points: each name X receives is prefixed with glad_ to reach the
// loader's slot. A name added here is installed by the constructor and restored by the destructor.
#define QE_GL_HOOKED_FUNCTIONS(X)                                                                                      \
  X(glEnable)                                                                                                          \
  X(glDisable)                                                                                                         \
  X(glEnablei)                                                                                                         \
  X(glDisablei)                                                                                                        \
  X(glBlendFuncSeparatei)                                                                                              \
  X(glViewport)                                                                                                        \
  X(glUseProgram)                                                                                                      \
  X(glCullFace)                                                                                                        \
  X(glFrontFace)                                                                                                       \
  X(glLineWidth)                                                                                                       \
  X(glDepthMask)                                                                                                       \
  X(glColorMask)                                                                                                       \
  X(glDepthFunc)                                                                                                       \
  X(glScissor)                                                                                                         \
  X(glPolygonOffset)                                                                                                   \
  X(glObjectLabel)                                                                                                     \
  X(glGetIntegerv)                                                                                                     \
  X(glClearTexImage)                                                                                                   \
  X(glTextureSubImage2D)                                                                                               \
  X(glMapNamedBufferRange)                                                                                             \
  X(glFlushMappedNamedBufferRange)                                                                                     \
  X(glUnmapNamedBuffer)                                                                                                \
  X(glDrawElements)                                                                                                    \
  X(glDrawElementsInstanced)                                                                                           \
  X(glMakeTextureHandleResidentARB)                                                                                    \
  X(glMakeTextureHandleNonResidentARB)                                                                                 \
  X(glProgramUniform1i)                                                                                                \
  X(glProgramUniform1f)                                                                                                \
  X(glProgramUniform3f)                                                                                                \
  X(glProgramUniform3fv)                                                                                               \
  X(glProgramUniformHandleui64ARB)                                                                                     \
  X(glGetProgramResourceName)                                                                                          \
  X(glEnableVertexArrayAttrib)                                                                                         \
  X(glVertexArrayAttribFormat)                                                                                         \
  X(glVertexArrayAttribIFormat)                                                                                        \
  X(glVertexArrayAttribBinding)                                                                                        \
  X(glVertexArrayBindingDivisor)                                                                                       \
  X(glBindVertexArray)                                                                                                 \
  X(glBindFramebuffer)                                                                                                 \
  X(glMemoryBarrier)                                                                                                   \
  X(glNamedFramebufferDrawBuffers)                                                                                     \
  X(glNamedFramebufferDrawBuffer)                                                                                      \
  X(glNamedFramebufferReadBuffer)                                                                                      \
  X(glDeleteSamplers)                                                                                                  \
  X(glCreateBuffers)                                                                                                   \
  X(glNamedBufferSubData)                                                                                              \
  X(glBindBufferBase)                                                                                                  \
  X(glBindBufferRange)                                                                                                 \
  X(glClear)                                                                                                           \
  X(glClearColor)                                                                                                      \
  X(glClearDepth)

class GlCallLog
{
public:
  // Installs every hook first, and only then starts recording into m_calls.
  GlCallLog()
  {
// decltype(glad_fn) is the slot's function-pointer type, which selects the Hook specialization;
// #fn stores the bare name as the text that gets recorded.
#define QE_INSTALL(fn) detail::Hook<&glad_##fn, decltype(glad_##fn)>::install(#fn);
    QE_GL_HOOKED_FUNCTIONS(QE_INSTALL)
#undef QE_INSTALL
    detail::activeLog() = &m_calls;
  }

  // Stops recording before putting each slot back, so m_calls gets no entries during teardown.
  ~GlCallLog()
  {
    detail::activeLog() = nullptr;
#define QE_RESTORE(fn) detail::Hook<&glad_##fn, decltype(glad_##fn)>::restore();
    QE_GL_HOOKED_FUNCTIONS(QE_RESTORE)
#undef QE_RESTORE
  }

  // Copies are not allowed: activeLog holds the address of this object's m_calls, and each copy's
  // destructor would restore the slots again.
  GlCallLog(const GlCallLog&) = delete;
  GlCallLog& operator=(const GlCallLog&) = delete;

  // Every recorded call, in the order it was made.
  [[nodiscard]] const std::vector<std::string>& calls() const noexcept
  {
    return m_calls;
  }

  // The recorded calls of functions whose name starts with prefix.
  [[nodiscard]] std::vector<std::string> calls(std::string_view prefix) const
  {
    // Filters by exact function name rather than by text prefix.
    std::vector<std::string> result;
    for(const auto& c : m_calls)
    {
      // The '(' check keeps "glEnable" from matching "glEnablei(0,3042)": the character right
      // after the prefix must open the argument list.
      if(c.starts_with(prefix) && c.size() > prefix.size() && c[prefix.size()] == '(')
        result.emplace_back(c);
    }
    return result;
  }

  // Empties only the record. The hooks stay installed and recording goes on.
  void clear() noexcept
  {
    m_calls.clear();
  }

private:
  // The vector activeLog points at while this object is alive.
  std::vector<std::string> m_calls;
};
} // namespace gltest
