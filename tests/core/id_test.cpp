#include "core/id.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>
#include <map>
#include <unordered_set>

namespace engine
{
// A stand-in with the underlying type of the real item table.
enum class QX1ItemId : int32_t
{
  Vesk = 0,
  Wolf = 7,
  Pistols = 99,
};
} // namespace engine

static_assert(!std::is_convertible_v<core::TypeId, core::AnimStateId>);
static_assert(!std::is_convertible_v<core::AnimStateId, core::TypeId>);
static_assert(!std::is_convertible_v<uint16_t, core::TypeId>);
static_assert(std::is_convertible_v<engine::QX1ItemId, core::TypeId>);
static_assert(!std::is_constructible_v<core::AnimStateId, engine::QX1ItemId>);

TEST(Id, NamedValuesOrderAndHash)
{
  const core::TypeId wolf = engine::QX1ItemId::Wolf;
  EXPECT_EQ(wolf.get(), 7);
  EXPECT_TRUE(wolf == engine::QX1ItemId::Wolf);
  EXPECT_FALSE(wolf == engine::QX1ItemId::Vesk);
  EXPECT_EQ(wolf.getAs(), engine::QX1ItemId::Wolf);
  EXPECT_EQ(core::TypeId{uint16_t{7}}, wolf);

  std::map<core::TypeId, int> models{{engine::QX1ItemId::Pistols, 2}, {engine::QX1ItemId::Vesk, 0}, {wolf, 1}};
  int expected = 0;
  for(const auto& [id, order] : models)
    EXPECT_EQ(order, expected++) << id;
  std::unordered_set<core::AnimStateId> states{core::AnimStateId{1}, core::AnimStateId{1}, core::AnimStateId{2}};
  EXPECT_EQ(states.size(), 2u);

  EXPECT_THROW((core::TypeId{static_cast<engine::QX1ItemId>(70000)}), gsl_lite::narrowing_error);
  EXPECT_THROW((core::TypeId{static_cast<engine::QX1ItemId>(-1)}), gsl_lite::narrowing_error);
}
