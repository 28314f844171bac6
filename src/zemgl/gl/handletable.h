// The driver's table of bindless texture handles: how many entries it has, how many are taken, and the waits that
// give entries of deleted handles back before the table runs out.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gl
{
// A driver with a fixed table of bindless handles gives every handle an entry when it is made (resident or not) and
// takes the entry of a deleted handle back only once SubmissionsBeforeReuse submissions with work, the first of them
// the one that carries the deletion, have finished; a handle made while every entry is taken makes the driver read and
// write past its table. Measured with zink on lavapipe (Mesa 25): the table holds 1,023 handles; an entry comes back
// with the fourth finished submission from the deletion on, be it a wait for queued work or a presented frame with
// something drawn (a frame with nothing drawn submits nothing), and making a handle non-resident gives nothing back.
//
// So the table counts the live handles and the deleted handles whose entries the driver may still hold, and before a
// handle is made it waits for queued work (finishWork) as often as it takes to have an entry free. Ordinary frames
// give entries back without a wait: a wait comes only when handles are made and dropped faster than frames give
// entries back, or when the live handles fill nearly the whole table. Frames are not waited for, so a presented frame
// counts as finished only once FramesInFlight later frames were presented, or at the next wait.
//
// A driver without such a table has no capacity and never waits: no driver but zink is known to keep one, and a wait
// costs a stall of the whole pipeline.
class BindlessHandleTable final
{
public:
  static constexpr std::size_t SubmissionsBeforeReuse = 4;
  static constexpr std::size_t FramesInFlight = 3;
  // The entries of zink's table that handles can take.
  static constexpr std::size_t ZinkCapacity = 1023;

  // capacity: entries for handles, or nullopt for a table that grows; renderer: the driver's name (GL_RENDERER) for
  // the message when the live handles alone fill the table; finishWork: queues work and waits until all queued work
  // has finished.
  BindlessHandleTable(std::optional<std::size_t> capacity, std::string renderer, std::function<void()> finishWork);

  // The table of the driver GL_RENDERER names: zink's fixed one ("zink ..."), or one without a limit.
  [[nodiscard]] static std::optional<std::size_t> capacityOf(std::string_view renderer);

  // A handle was deleted (its sampler or its texture was deleted).
  void handleDeleted() noexcept;
  // A frame with work in it was presented.
  void framePresented() noexcept;
  // Before a handle is made while liveHandles others live: waits for queued work until the table has an entry free
  // for it. Throws std::runtime_error naming the driver when the live handles alone fill the table: no wait frees an
  // entry then, and the driver would fail.
  void beforeHandleMade(std::size_t liveHandles);

  // The deleted handles whose entries the driver may still hold.
  [[nodiscard]] std::size_t getUnreclaimed() const noexcept;
  [[nodiscard]] const std::optional<std::size_t>& getCapacity() const noexcept
  {
    return m_capacity;
  }

private:
  void submitted(bool finished) noexcept;

  // The handles deleted between two submissions, and how many of the submissions after them are known to have
  // finished.
  struct Batch
  {
    std::size_t deletions = 0;
    std::size_t finishedAfter = 0;
  };

  std::optional<std::size_t> m_capacity;
  std::string m_renderer;
  std::function<void()> m_finishWork;
  // Newest first: the batch at index i has i submissions after it. The last one is always given back: a frame is
  // known finished FramesInFlight frames later.
  std::array<Batch, SubmissionsBeforeReuse + FramesInFlight + 1> m_batches{};
};
} // namespace gl
