/*
 * Builds one level's animation tables from the loaded level record and answers lookups on them.
 * The constructor takes the pose-frame and command words, then initAnimationData links each
 * animation to its keyframe, next animation, commands and transitions, and links each transition
 * to its cases; findPosableAnimations then runs over the filled animations. Keyframe methods read
 * one record and step to the following record under contract checks. The free functions find a
 * model's animation by offset from its first, either throwing or returning null, and list the
 * animations that cannot be posed.
 */
#include "engine/world/animation.h"

#include "core/angle.h"
#include "core/containeroffset.h"
#include "core/elementat.h"
#include "core/logging.h"
#include "engine/world/animationchecks.h"
#include "loader/file/level/level.h"

#include <boost/throw_exception.hpp>
#include <functional>
#include <stdexcept>
#include <string>

namespace engine::world
{
namespace
{
// Throws std::runtime_error through Boost, which attaches the throw location; it never returns, so
// callers need no code after it.
[[noreturn]] void refuse(const std::string& what)
{
  BOOST_THROW_EXCEPTION(std::runtime_error{what});
}

std::string animationName(std::size_t index)
{
  return "animation " + std::to_string(index);
}
} // namespace

core::BoundingBox Keyframe::getBoundingBox() const
{
  // Widens box word i to a length; the six words come in min/max pairs per axis, so the pairs
  // below give x, y and z.
  const auto value = [this](std::size_t i)
  {
    return core::Length{int32_t{boxValue(i)}};
  };
  return core::BoundingBox{{value(0), value(1)}, {value(2), value(3)}, {value(4), value(5)}};
}

glm::mat4 Keyframe::rotationMatrix(std::size_t i) const
{
  const auto packed = packedRotation(i);
  // Unpacks three angles from the 32-bit value, taking fields 2, 1 and 0 in that order.
  return core::QXRotation{core::unpackAngle(packed, 2), core::unpackAngle(packed, 1), core::unpackAngle(packed, 0)}
    .toMatrix();
}

Keyframe Keyframe::next() const
{
  gsl_Expects(isComplete());
  // The subspan starts where this record ends and still runs to the end of the data. For 15
  // rotations it starts 10 + 2*15 = 40 words on.
  const Keyframe result{m_words.subspan(sizeInWords())};
  // A cut-off following record or a changed rotation count is a contract failure, never a returned
  // keyframe.
  gsl_Assert(result.isComplete());
  gsl_Assert(result.numValues() == numValues());
  return result;
}

Keyframe Keyframe::advance(std::size_t n) const
{
  auto result = *this;
  // Each step goes through next(), so n steps check n records; n = 0 returns an unchanged copy.
  for(std::size_t i = 0; i < n; ++i)
    result = result.next();
  return result;
}

AnimationTables::AnimationTables(const loader::file::level::Level& level)
    : m_poseFrames{level.m_poseFrames}, m_animCommands{level.m_animCommands}
{
  initAnimationData(level);
  // Must run after initAnimationData, because it reads every animation's frames and frame range.
  findPosableAnimations();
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
  // std::less gives a total order even for pointers into unrelated arrays. The record must start
  // inside the pose words and its view must end exactly at their end; the null view fails on its
  // null data.
  if(words.data() == nullptr || before(words.data(), begin) || !before(words.data(), end)
     || words.data() + words.size() != end)
    return false;
  // The rotations belong to the record as well: a header at the very end with rotations behind it would make
  // the pose read past the data.
  return keyframe.isComplete();
}

const Animation& getModelAnimation(
  const AnimationTables& tables, const Animation* first, core::TypeId type, std::size_t offset)
{
  const auto& animations = tables.getAnimations();
  const auto model = "the model of type " + std::to_string(type.get());
  const std::less<const Animation*> before{};
  const auto* begin = animations.data();
  const auto* end = begin + animations.size();
  // first must point into the animation list. Example: with 100 animations and first at index 95,
  // offset 4 gives animation 99 and offset 5 is refused.
  if(first == nullptr || before(first, begin) || !before(first, end))
    refuse(model + " has no animations");
  const auto index = static_cast<std::size_t>(first - begin);
  // index is below size here, so the subtraction cannot wrap.
  if(offset >= animations.size() - index)
    refuse(model + " has no animation " + std::to_string(offset) + " (the level has " +
           std::to_string(animations.size() - index) + " animations from the model's first on)");
  return animations[index + offset];
}

const Animation* findModelAnimation(const AnimationTables& tables, const Animation* first, std::size_t offset) noexcept
{
  const auto& animations = tables.getAnimations();
  const std::less<const Animation*> before{};
  const auto* begin = animations.data();
  const auto* end = begin + animations.size();
  // The same checks as getModelAnimation, answering null instead of throwing.
  if(first == nullptr || before(first, begin) || !before(first, end))
    return nullptr;
  const auto index = static_cast<std::size_t>(first - begin);
  if(offset >= animations.size() - index)
    return nullptr;
  return &animations[index + offset];
}

std::vector<std::size_t> findAnimationsWithoutKeyframes(const AnimationTables& tables)
{
  std::vector<std::size_t> result;
  const auto& animations = tables.getAnimations();
  for(std::size_t i = 0; i < animations.size(); ++i)
    if(!tables.isPosable(animations[i]))
      result.emplace_back(i);
  return result;
}

bool AnimationTables::isPosable(const Animation& animation) const noexcept
{
  // an animation that the tables do not hold (one made by a caller) was never checked against the pose data
  const std::less<const Animation*> before{};
  // Pointers outside the vector count as posable.
  if(before(&animation, m_animations.data()) || !before(&animation, m_animations.data() + m_animations.size()))
    return true;
  // The pointer lies inside the vector here, so the difference is a valid index into m_posable,
  // which has one entry per animation.
  return m_posable[static_cast<std::size_t>(&animation - m_animations.data())] != 0;
}

void AnimationTables::findPosableAnimations()
{
  // chain[i]: how many whole records of one rotation count follow each other from word i on; walked from the end,
  // so that every animation is checked in one pass over the words
  std::vector<uint32_t> chain(m_poseFrames.size() + 1, 0);
  const std::span<const int16_t> words{m_poseFrames};
  // i-- > 0 runs i from size - 1 down to 0 without wrapping. Every word offset gets a chain value,
  // but only record starts are ever looked up.
  for(std::size_t i = words.size(); i-- > 0;)
  {
    const Keyframe record{words.subspan(i)};
    if(!record.isComplete())
      continue;
    chain[i] = 1;
    // next is at most size because the record is complete, and chain has size + 1 entries; an
    // empty view at size is never complete.
    const auto next = i + record.sizeInWords();
    if(const Keyframe following{words.subspan(next)};
       following.isComplete() && following.numValues() == record.numValues())
      chain[i] += chain[next];
  }

  m_posable.assign(m_animations.size(), 0);
  for(std::size_t i = 0; i < m_animations.size(); ++i)
  {
    const auto& animation = m_animations[i];
    if(!isValid(animation.frames))
      continue;
    // the frames' keyframes, and the one after the last when the last frame lies between two
    const auto frames = static_cast<std::size_t>((animation.lastFrame - animation.firstFrame).get());
    const auto segment = static_cast<std::size_t>(animation.segmentLength.get());
    // ceil(frames / segment) + 1 keyframes. Example: frames 0..10 with segment 4 needs (10 + 3) /
    // 4 + 1 = 4 (keyframes at 0, 4, 8, 12); frames 0..8 needs 3; a one-frame animation needs 1.
    const auto needed = (frames + segment - 1) / segment + 1;
    // isValid passed, so frames starts inside m_poseFrames and this index is within chain.
    const auto start = static_cast<std::size_t>(animation.frames.words() - m_poseFrames.data());
    m_posable[i] = chain[start] >= needed ? 1 : 0;
  }
}

Keyframe AnimationTables::findKeyframe(uint32_t byteOffset) const
{
  // Turns the byte offset into an int16_t index; byte 40 is word 20.
  const auto index = core::ContainerOffset<uint32_t, int16_t>{byteOffset}.index();
  if(index < m_poseFrames.size())
    return Keyframe{std::span{m_poseFrames}.subspan(index)};
  BOOST_LOG_TRIVIAL(warning) << "Pose frame data index " << index << " out of range 0.."
                             << static_cast<std::ptrdiff_t>(m_poseFrames.size()) - 1;
  // The null keyframe later fails isValid, so the animation is marked as not posable.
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

    if(anim.nextAnimationIndex >= m_animations.size())
      refuse(animationName(i) + " continues with animation " + std::to_string(anim.nextAnimationIndex) + ", past the " +
             std::to_string(m_animations.size()) + " animations");
    animation.nextAnimation = &m_animations[anim.nextAnimationIndex];

    if(anim.animCommandCount != 0)
    {
      // The end is computed with 16-bit indices, so a range whose end passes 16 bits throws
      // instead of wrapping.
      const auto end = CommandIndex{anim.animCommandIndex} + anim.animCommandCount;
      if(end.exclusiveIn(m_animCommands))
      {
        animation.animCommands = &m_animCommands[anim.animCommandIndex];
        // When the range does not fit, the count stays 0 and the pointer null; bad command ranges
        // are dropped, but bad transition ranges below abort.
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
      if(!end.exclusiveIn(m_transitions))
        refuse(animationName(i) + " names transitions " + std::to_string(anim.transitionsIndex) + " to " +
               std::to_string(end.index - 1) + ", past the " + std::to_string(m_transitions.size()) + " transitions");
      // These Transitions are filled only in the last loop; the span stays valid because
      // m_transitions was sized above.
      animation.transitions =
        std::span<const Transitions>{&m_transitions[anim.transitionsIndex], anim.transitionsCount};
    }

    // findPosableAnimations divides by segmentLength, so zero or negative values are refused here.
    if(anim.segmentLength <= core::Frame{0})
      refuse(animationName(i) + " has " + std::to_string(anim.segmentLength.get()) + " frames per keyframe");
    // Keeps lastFrame - firstFrame non-negative for the frame count in findPosableAnimations.
    if(anim.firstFrame > anim.lastFrame)
      refuse(animationName(i) + " ends at frame " + std::to_string(anim.lastFrame.get()) + " before its first frame " +
             std::to_string(anim.firstFrame.get()));

    animation.segmentLength = anim.segmentLength;
    animation.stateId = anim.stateId;
    animation.speed = anim.speed;
    animation.acceleration = anim.acceleration;
    animation.firstFrame = anim.firstFrame;
    animation.lastFrame = anim.lastFrame;
    animation.nextFrame = anim.nextFrame;
  }
  gsl_Ensures(m_animations.size() == level.m_animations.size());

  // No reallocation while filling; pointers into m_transitionCases are taken only after this loop.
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
    // A zero count skips the range check, however far its first index points.
    if(transitions.transitionCaseCount != 0 && !end.exclusiveIn(m_transitionCases))
      refuse("transition " + std::to_string(i) + " names cases " + std::to_string(transitions.firstTransitionCase) +
             " to " + std::to_string(end.index - 1) + ", past the " + std::to_string(m_transitionCases.size()) +
             " transition cases");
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
