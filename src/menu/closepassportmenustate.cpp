/*
 * Closes the opened passport item: the constructor picks the closing direction and goal frame, and
 * the single tick hands on a chain of states. The chain lets the animation run out, switches the
 * item to the closed passport, resets its transform and then continues with the state given as
 * next.
 */
#include "closepassportmenustate.h"

#include "finishitemanimationmenustate.h"
#include "menuobject.h"
#include "resetitemtransformmenustate.h"
#include "setitemtypemenustate.h"

#include <cstdint>

namespace menu
{
ClosePassportMenuState::ClosePassportMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, MenuObject& passport, std::unique_ptr<MenuState> next)
    : MenuState{std::move(ringTransform)}
    , m_next{std::move(next)}
{
  gsl_Expects(passport.type == engine::QX1ItemId::PassportOpening);
  gsl_Expects(m_next != nullptr);
  // This is a signed 64-bit difference, so a goal frame before the open frame comes out negative
  // and takes the backward case. For example, goal 12 with open frame 0 gives 12, which closes
  // forwards.
  const auto pastOpen = static_cast<std::int64_t>(passport.goalFrame) - passport.openFrame;
  if(pastOpen >= 10 && pastOpen <= 14)
  {
    passport.goalFrame = passport.frameCount - 1;
    passport.animDirection = 1;
  }
  else
  {
    passport.goalFrame = 0;
    passport.animDirection = -1;
  }
}

std::unique_ptr<MenuState> ClosePassportMenuState::tick(MenuWorld& /*world*/, MenuDisplay& /*display*/)
{
  // This state lasts one tick. The returned chain runs in this order: finish the animation, set
  // the type to PassportClosed, reset the transform, then m_next.
  return std::make_unique<FinishItemAnimationMenuState>(ringTransform(),
    std::make_unique<SetItemTypeMenuState>(ringTransform(), engine::QX1ItemId::PassportClosed,
      std::make_unique<ResetItemTransformMenuState>(ringTransform(), std::move(m_next))));
}
} // namespace menu
