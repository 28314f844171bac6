// The account of the driver's bindless handle table, against a model of a driver with a fixed table that takes a
// deleted handle's entry back after the fourth finished submission.
#include "zemgl/gl/handletable.h"

#include <cstddef>
#include <deque>
#include <gsl/gsl-lite.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>

namespace
{
// Entries taken by live handles and by deleted ones not yet given back; each submission finishes at once.
class ModelDriver
{
public:
  explicit ModelDriver(std::size_t capacity) : m_capacity{capacity}
  {
  }

  void make()
  {
    ASSERT_LT(m_live + waiting(), m_capacity) << "the driver ran out of entries";
    ++m_live;
  }
  void remove()
  {
    --m_live;
    ++m_deletedSince.front();
  }
  void submit()
  {
    ++submissions;
    m_deletedSince.push_front(0);
    if(m_deletedSince.size() > 4)
      m_deletedSince.pop_back();
  }
  [[nodiscard]] std::size_t live() const
  {
    return m_live;
  }

  int submissions = 0;

private:
  [[nodiscard]] std::size_t waiting() const
  {
    std::size_t sum = 0;
    for(const auto deletions : m_deletedSince)
      sum += deletions;
    return sum;
  }

  std::size_t m_capacity;
  std::size_t m_live = 0;
  // Newest first: the handles deleted before each of the last four submissions.
  std::deque<std::size_t> m_deletedSince{0};
};

TEST(BindlessHandleTable, WaitsOnlyWhenTheTableWouldRunOut)
{
  struct Case
  {
    const char* name;
    std::size_t capacity;
    std::size_t alive;
    int churned;
    bool frameAfterEach;
    int waits;
  };
  // Each wait is four finished submissions. Five alive of ten entries: a wait before every fifth made after the first
  // five; with a presented frame after each, of twenty entries: frames give entries back before they are needed; a
  // thousand alive of 1,023 entries: before every 23rd; nothing alive: before every 1,023rd.
  for(const auto& c : {Case{"churn", 10, 5, 100, false, 19}, Case{"frames", 20, 5, 100, true, 0},
        Case{"a thousand alive", 1023, 1000, 10000, false, 434}, Case{"nothing alive", 1023, 0, 10000, false, 9}})
  {
    SCOPED_TRACE(c.name);
    ModelDriver driver{c.capacity};
    int finishes = 0;
    gl::BindlessHandleTable table{c.capacity, "model",
      [&]
      {
        ++finishes;
        driver.submit();
      }};
    for(std::size_t i = 0; i < c.alive; ++i)
    {
      table.beforeHandleMade(driver.live());
      driver.make();
    }
    for(int i = 0; i < c.churned; ++i)
    {
      table.beforeHandleMade(driver.live());
      ASSERT_NO_FATAL_FAILURE(driver.make()) << i;
      driver.remove();
      table.handleDeleted();
      if(c.frameAfterEach)
      {
        driver.submit();
        table.framePresented();
      }
    }
    EXPECT_EQ(finishes, c.waits * 4);
  }
}

TEST(BindlessHandleTable, RefusesAHandleWhenTheLiveOnesFillTheTable)
{
  int finishes = 0;
  gl::BindlessHandleTable table{3, "Model \"GPU\"",
    [&finishes]
    {
      ++finishes;
    }};
  table.beforeHandleMade(2);
  try
  {
    table.beforeHandleMade(3);
    ADD_FAILURE() << "no exception";
  }
  catch(const std::runtime_error& e)
  {
    EXPECT_EQ(std::string{e.what()},
      "The graphics driver \"Model \"GPU\"\" holds at most 3 textures at once, and the game needs more of them here.");
  }
  EXPECT_EQ(finishes, 0) << "no wait frees an entry of a live handle";

  gl::BindlessHandleTable growing{std::nullopt, "grows",
    [&finishes]
    {
      ++finishes;
    }};
  for(int i = 0; i < 5000; ++i)
    growing.handleDeleted();
  growing.beforeHandleMade(100000);
  EXPECT_EQ(finishes, 0);
}

TEST(BindlessHandleTable, OnlyZinkHasAFixedTable)
{
  EXPECT_EQ(gl::BindlessHandleTable::capacityOf("zink Vulkan 1.4(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))"),
    std::optional<std::size_t>{1023});
  EXPECT_EQ(gl::BindlessHandleTable::capacityOf("NVIDIA GeForce GTX 1060/PCIe/SSE2"), std::nullopt);
  EXPECT_EQ(
    gl::BindlessHandleTable::capacityOf("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"), std::nullopt);
}
} // namespace
