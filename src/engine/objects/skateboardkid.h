// The skateboard kid: a gunman on a board, which it carries as a second skeleton animated in step with its own.
#pragma once

#include "aiagent.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace engine::objects
{
// The animation states the kid's update drives.
enum class SkateboardKidState : uint16_t
{
  Stand = 0,
  ShootStanding = 1,
  Skate = 2,
  SkateVariation = 3,
  ShootSkating = 4,
  Death = 5,
};

class SkateboardKid final : public AIAgent
{
public:
  // Starts skating, in the state of the board model's first animation.
  SkateboardKid(const std::string& name, const gsl_lite::not_null<ObjectWorld*>& world,
    const gsl_lite::not_null<const world::Room*>& room, const loader::file::Item& item,
    const gsl_lite::not_null<const world::SkeletalModelType*>& model);
  SkateboardKid(const gsl_lite::not_null<ObjectWorld*>& world, const Location& location);
  ~SkateboardKid() override;

  // Fires its two guns once per stop; below 120 health keeps the dialogue track playing. The board plays the
  // animation of the same index in its own model, at the kid's frame (held at the animation's last frame); a board
  // model without that animation keeps the board's animation, with a warning.
  void update() override;
  // The model object's and AI keys, then "triedShoot" and "skateboard" (both required when loading).
  void serialize(const serialization::Serializer<ObjectWorld>& ser) const override;
  void deserialize(const serialization::Deserializer<ObjectWorld>& ser) override;

  [[nodiscard]] const std::shared_ptr<SkeletalModelNode>& getSkateboard() const noexcept
  {
    return m_skateboard;
  }

  static constexpr core::Health StandingShotDamage{50};
  static constexpr core::Health SkatingShotDamage{40};
  // below this health the kid starts talking
  static constexpr core::Health TalkHealth{120};

  // the two shots of the current stop have been fired
  bool m_triedShoot = false;

private:
  void shoot(const ai::AiInfo& info, core::Angle headTarget, core::Health damage);
  void animateSkateboard();

  std::shared_ptr<SkeletalModelNode> m_skateboard;
  // the board model's own animations, counted in the level's animation table once, at the first tick
  std::optional<std::size_t> m_boardAnimationCount;
  // the board's model lacked one of the kid's animations, which was logged
  bool m_warnedMissingBoardAnimation = false;
};
} // namespace engine::objects
