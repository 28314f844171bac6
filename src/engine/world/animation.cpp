#include "engine/world/animation.h"

#include "core/angle.h"
#include "core/containeroffset.h"
#include "core/elementat.h"
#include "core/logging.h"
#include "loader/file/level/level.h"


namespace engine::world
{
core::BoundingBox Keyframe::getBoundingBox() const
{
  const auto value = [this](std::size_t i)
  {
    return core::Length{int32_t{boxValue(i)}};
  };
  return core::BoundingBox{{value(0), value(1)}, {value(2), value(3)}, {value(4), value(5)}};
}

glm::mat4 Keyframe::rotationMatrix(std::size_t i) const
{
  const auto packed = packedRotation(i);
  return core::QXRotation{core::unpackAngle(packed, 2), core::unpackAngle(packed, 1), core::unpackAngle(packed, 0)}
    .toMatrix();
}

Keyframe Keyframe::next() const
{
  gsl_Expects(isComplete());
  const Keyframe result{m_words.subspan(sizeInWords())};
  gsl_Assert(result.isComplete());
  gsl_Assert(result.numValues() == numValues());
  return result;
}

Keyframe Keyframe::advance(std::size_t n) const
{
  auto result = *this;
  for(std::size_t i = 0; i < n; ++i)
    result = result.next();
  return result;
}

AnimationTables::AnimationTables(const loader::file::level::Level& level)
    : m_poseFrames{level.m_poseFrames}, m_animCommands{level.m_animCommands}
{
  initAnimationData(level);
}

const Animation& AnimationTables::getAnimation(uint16_t id) const
{
  return core::elementAt(m_animations, id);
}

bool AnimationTables::isValid(const Keyframe& keyframe) const noexcept
{
  const auto* begin = m_poseFrames.data();
  const auto* end = begin + m_poseFrames.size();
  const auto words = keyframe.remainingWords();
  const std::less<const int16_t*> before{};
  if(words.data() == nullptr || before(words.data(), begin) || !before(words.data(), end)
     || words.data() + words.size() != end)
    return false;
  // The rotations belong to the record as well: a header at the very end with rotations behind it would make
  // the pose read past the data.
  return keyframe.isComplete();
}

Keyframe AnimationTables::findKeyframe(uint32_t byteOffset) const
{
  const auto index = core::ContainerOffset<uint32_t, int16_t>{byteOffset}.index();
  if(index < m_poseFrames.size())
    return Keyframe{std::span{m_poseFrames}.subspan(index)};
  BOOST_LOG_TRIVIAL(warning) << "Pose frame data index " << index << " out of range 0.."
                             << static_cast<std::ptrdiff_t>(m_poseFrames.size()) - 1;
  return Keyframe{};
}

void AnimationTables::initAnimationData(const loader::file::level::Level& level)
{
  using TransitionIndex = core::ContainerIndex<uint16_t, Transitions>;
  using CommandIndex = core::ContainerIndex<uint16_t, int16_t>;
  using CaseIndex = core::ContainerIndex<uint16_t, TransitionCase>;

  // sized first, so that pointers to any element can be taken while they are filled
  m_animations.resize(level.m_animations.size());
  m_transitions.resize(level.m_transitions.size());

  for(std::size_t i = 0; i < level.m_animations.size(); ++i)
  {
    const auto& anim = level.m_animations[i];
    auto& animation = m_animations[i];

    animation.frames = findKeyframe(anim.poseDataOffset);

    gsl_Assert(anim.nextAnimationIndex < m_animations.size());
    animation.nextAnimation = &m_animations[anim.nextAnimationIndex];

    if(anim.animCommandCount != 0)
    {
      const auto end = CommandIndex{anim.animCommandIndex} + anim.animCommandCount;
      if(end.exclusiveIn(m_animCommands))
      {
        animation.animCommands = &m_animCommands[anim.animCommandIndex];
        animation.animCommandCount = static_cast<int16_t>(anim.animCommandCount);
      }
      else
      {
        BOOST_LOG_TRIVIAL(warning) << "Invalid anim commands. Offset " << anim.animCommandIndex << ",  size "
                                   << anim.animCommandCount << ", available " << m_animCommands.size();
      }
    }

    if(anim.transitionsCount != 0)
    {
      const auto end = TransitionIndex{anim.transitionsIndex} + anim.transitionsCount;
      gsl_Assert(end.exclusiveIn(m_transitions));
      animation.transitions =
        std::span<const Transitions>{&m_transitions[anim.transitionsIndex], anim.transitionsCount};
    }

    gsl_Assert(anim.segmentLength > core::Frame{0});
    gsl_Assert(anim.firstFrame <= anim.lastFrame);

    animation.segmentLength = anim.segmentLength;
    animation.stateId = anim.stateId;
    animation.speed = anim.speed;
    animation.acceleration = anim.acceleration;
    animation.firstFrame = anim.firstFrame;
    animation.lastFrame = anim.lastFrame;
    animation.nextFrame = anim.nextFrame;
  }
  gsl_Ensures(m_animations.size() == level.m_animations.size());

  m_transitionCases.reserve(level.m_transitionCases.size());
  for(const auto& levelCase : level.m_transitionCases)
  {
    const Animation* target = nullptr;
    if(levelCase.targetAnimationIndex < m_animations.size())
      target = &m_animations[levelCase.targetAnimationIndex];
    else
      BOOST_LOG_TRIVIAL(warning) << "Animation index " << levelCase.targetAnimationIndex << " not less than "
                                 << m_animations.size();
    m_transitionCases.emplace_back(
      TransitionCase{levelCase.firstFrame, levelCase.lastFrame, levelCase.targetFrame, target});
  }
  gsl_Ensures(m_transitionCases.size() == level.m_transitionCases.size());
  gsl_Assert(m_transitions.size() == level.m_transitions.size());

  for(std::size_t i = 0; i < level.m_transitions.size(); ++i)
  {
    const auto& transitions = level.m_transitions[i];
    const auto end = CaseIndex{transitions.firstTransitionCase} + transitions.transitionCaseCount;
    gsl_Assert(end.exclusiveIn(m_transitionCases));
    if(transitions.transitionCaseCount == 0)
      m_transitions[i] = Transitions{};
    else
      m_transitions[i] = Transitions{core::AnimStateId{transitions.stateId},
        std::span<const TransitionCase>{
          &m_transitionCases[transitions.firstTransitionCase], transitions.transitionCaseCount}};
  }
  gsl_Ensures(m_transitions.size() == level.m_transitions.size());
}
} // namespace engine::world
