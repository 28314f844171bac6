// The target a creature's mood chooses, on a kit level's wolf with scripted draws: how often an attacking creature
// looks for the player again (an update chance of 0 never, 32768 always), the random search target it falls back
// to when it stops attacking, and the mood it changes to while choosing a box to roam to.
#include "creaturetesting.h"

#include <gtest/gtest.h>

namespace worldtest
{
namespace
{
using engine::ai::Mood;
using testsupport::testworld::ScriptedRandom;

class CreatureMoodTest : public CreatureTest
{
protected:
  // The wolf on the east box, the player on the west box facing north; the wolf's record made, attacking, its
  // target the east box with the stale point.
  ObjectHandle<engine::objects::Wolf> attackingWolf(int32_t targetUpdateChance)
  {
    standIn->creatureTraits[WolfType].targetUpdateChance = targetUpdateChance;
    auto& w = build(wolfLevel(8, 5, 2, 5));
    const auto wolf = wolfOf(w);
    wolf->beginUpdate();
    auto& info = *wolf->m_creatureInfo;
    info.mood = Mood::Attack;
    info.pathFinder.setTargetBox(gsl_lite::make_not_null(east()));
    info.pathFinder.m_target = stalePoint();
    return wolf;
  }

  [[nodiscard]] const engine::world::Box* west() const
  {
    return &world->getBoxes().at(0);
  }
  [[nodiscard]] const engine::world::Box* east() const
  {
    return &world->getBoxes().at(1);
  }

  // The view with the player reachable or not.
  static engine::ai::AiInfo view(const engine::objects::Wolf& wolf, bool reachable)
  {
    engine::ai::AiInfo info{wolf};
    info.enemyUnreachable = false;
    info.enemyZone = reachable ? info.zone : engine::ai::AiInfo::NoZone;
    return info;
  }

  // a point of the east box that no draw here gives
  [[nodiscard]] core::GenericVec<core::Length> stalePoint() const
  {
    return {east()->xInterval.mid() + core::Length{7}, east()->floor, east()->zInterval.mid() + core::Length{13}};
  }
};

bool inside(const core::GenericVec<core::Length>& point, const engine::world::Box& box)
{
  return box.xInterval.contains(point.x) && box.zInterval.contains(point.z);
}
} // namespace

TEST_F(CreatureMoodTest, AnAttackingCreatureLooksForThePlayerAgainByItsUpdateChance)
{
  struct Case
  {
    int32_t chance;
    // the draw most in favour of the other outcome
    int draw;
    bool updated;
  };
  const Case cases[] = {{0, 0, false}, {32768, 32767, true}, {0x2000, 0x1FFF, true}, {0x2000, 0x2000, false}};
  for(const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "chance " << c.chance << ", draw " << c.draw);
    const auto wolf = attackingWolf(c.chance);
    const auto& vesk = veskOf(*world);
    ScriptedRandom random{true};
    random.queue({c.draw});
    engine::ai::updateMood(*wolf, view(*wolf, true), true);

    const auto& info = *wolf->m_creatureInfo;
    EXPECT_EQ(info.mood, Mood::Attack);
    EXPECT_EQ(info.pathFinder.getTargetBox(), c.updated ? west() : east());
    // a new target box gets a random point of its own
    if(c.updated)
    {
      EXPECT_EQ(west(), vesk.m_state.getCurrentSector()->box) << "the player's box";
      EXPECT_TRUE(inside(info.pathFinder.m_target, *west()));
    }
    else
    {
      EXPECT_EQ(info.pathFinder.m_target, stalePoint()) << "keeps its target";
    }
    EXPECT_EQ(random.remaining(), 0u);
  }
}

TEST_F(CreatureMoodTest, LeavingAttackSearchesTheOldTargetBoxAndChoosingARoamBoxMayMakeItStalk)
{
  struct Case
  {
    const char* name;
    // index of the roaming box drawn among the zone's boxes (0 west, 1 east)
    std::size_t roamBox;
    Mood mood;
    bool targetWest;
  };
  const Case cases[] = {
    // the box beside the player, which faces elsewhere: a box to stalk from, so the bored wolf stalks
    {"west", 0, Mood::Stalk, true},
    // the wolf's own box is no box to roam to: the target stays the old one, searched at a random point
    {"east", 1, Mood::Bored, false},
  };
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    const auto wolf = attackingWolf(0x2000);
    ScriptedRandom random{true};
    // the random point in the old target box (its smallest corner) and the roaming box; the points in a box aimed
    // at come from the C library
    random.queue({0, 0}).queueBounded(std::size_t{2}, c.roamBox);
    engine::ai::updateMood(*wolf, view(*wolf, false), true);

    const auto& info = *wolf->m_creatureInfo;
    EXPECT_EQ(info.mood, c.mood);
    const auto* target = c.targetWest ? west() : east();
    EXPECT_EQ(info.pathFinder.getTargetBox(), target);
    EXPECT_TRUE(inside(info.pathFinder.m_target, *target));
    if(!c.targetWest)
    {
      EXPECT_LT(info.pathFinder.m_target.x, target->xInterval.mid()) << "the point drawn in the old target box";
      EXPECT_LT(info.pathFinder.m_target.z, target->zInterval.mid());
    }
    EXPECT_EQ(random.remaining(), 0u);
  }
}
} // namespace worldtest
