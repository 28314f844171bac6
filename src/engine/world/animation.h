// The level's animation tables: keyframes, animations, state transitions and their cases, linked by pointers.
#pragma once

#include "core/boundingbox.h"
#include "core/id.h"
#include "core/units.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <gsl/gsl-lite.hpp>
#include <span>
#include <vector>

namespace loader::file::level
{
class Level;
}

namespace engine::world
{
// A view of one keyframe record inside the pose-frame words, or the null view. The record: six box values
// (min x, max x, min y, max y, min z, max z), the root offset x, y, z, the rotation count, then one packed
// rotation of two words (low half first) per bone. The next record follows directly. The view runs from the
// record's start to the end of its words, so that every read and every step to a following record is checked
// against the data: reading past it is a contract failure.
class Keyframe
{
public:
  static constexpr std::size_t HeaderWords = 10;

  constexpr Keyframe() noexcept = default;
  // The record at the start of words; words run to the end of the pose-frame data.
  explicit constexpr Keyframe(std::span<const int16_t> words) noexcept : m_words{words}
  {
  }

  [[nodiscard]] constexpr const int16_t* words() const noexcept
  {
    return m_words.data();
  }
  // The words from the record's start to the end of the data.
  [[nodiscard]] constexpr std::span<const int16_t> remainingWords() const noexcept
  {
    return m_words;
  }
  [[nodiscard]] explicit constexpr operator bool() const noexcept
  {
    return m_words.data() != nullptr;
  }
  // True when the header and all rotations of the record lie inside the words.
  [[nodiscard]] constexpr bool isComplete() const noexcept
  {
    return m_words.size() >= HeaderWords && sizeInWordsUnchecked() <= m_words.size();
  }

  // Box value i (0..5) in the order above.
  [[nodiscard]] int16_t boxValue(std::size_t i) const
  {
    gsl_Expects(m_words.size() >= HeaderWords && i < 6);
    return m_words[i];
  }
  [[nodiscard]] core::BoundingBox getBoundingBox() const;
  // Root offset i (0..2: x, y, z) in game axes.
  [[nodiscard]] int16_t positionValue(std::size_t i) const
  {
    gsl_Expects(m_words.size() >= HeaderWords && i < 3);
    return m_words[6 + i];
  }
  [[nodiscard]] uint16_t numValues() const
  {
    gsl_Expects(m_words.size() >= HeaderWords);
    return static_cast<uint16_t>(m_words[9]);
  }
  // The packed rotation of bone i (i < numValues()).
  [[nodiscard]] uint32_t packedRotation(std::size_t i) const
  {
    gsl_Expects(i < numValues() && isComplete());
    const auto lo = static_cast<uint16_t>(m_words[HeaderWords + 2 * i]);
    const auto hi = static_cast<uint16_t>(m_words[HeaderWords + 2 * i + 1]);
    return lo | (uint32_t{hi} << 16u);
  }
  [[nodiscard]] glm::mat4 rotationMatrix(std::size_t i) const;

  // Words from this record's start to the next one's.
  [[nodiscard]] std::size_t sizeInWords() const
  {
    gsl_Expects(m_words.size() >= HeaderWords);
    return sizeInWordsUnchecked();
  }
  // The record after this one. Both records must lie inside the data, and the next one must have the same
  // rotation count ("next->numValues == numValues").
  [[nodiscard]] Keyframe next() const;
  // The record n steps further on, every record on the way checked as by next().
  [[nodiscard]] Keyframe advance(std::size_t n) const;

  // Views of the same record in the same data are equal.
  [[nodiscard]] friend constexpr bool operator==(const Keyframe& a, const Keyframe& b) noexcept
  {
    return a.m_words.data() == b.m_words.data() && a.m_words.size() == b.m_words.size();
  }

private:
  [[nodiscard]] constexpr std::size_t sizeInWordsUnchecked() const noexcept
  {
    return HeaderWords + 2 * std::size_t{static_cast<uint16_t>(m_words[9])};
  }

  std::span<const int16_t> m_words{};
};

struct Animation;

// One case of a state change: while the frame lies in [firstFrame, lastFrame], the goal state is reached by
// continuing with targetAnimation at targetFrame.
struct TransitionCase
{
  core::Frame firstFrame{0};
  core::Frame lastFrame{0};
  core::Frame targetFrame{0};
  const Animation* targetAnimation = nullptr; // null when the level named no existing animation
};

// The cases through which an animation reaches the goal state stateId.
struct Transitions
{
  core::AnimStateId stateId{uint16_t{0}};
  std::span<const TransitionCase> transitionCases{};
};

struct Animation
{
  Keyframe frames{};            // first keyframe; null when the level's offset lies outside the data
  core::Frame segmentLength{1}; // frames per keyframe, positive
  core::AnimStateId stateId{uint16_t{0}};
  int32_t speed = 0;                        // 16.16 fixed point, length per frame at firstFrame
  int32_t acceleration = 0;                 // 16.16 fixed point, speed change per frame
  core::Frame firstFrame{0};                // in the model's frame numbering
  core::Frame lastFrame{0};                 // inclusive, not below firstFrame
  core::Frame nextFrame{0};                 // where nextAnimation continues
  int16_t animCommandCount = 0;             // 0 when there are none or the level's range was invalid
  const int16_t* animCommands = nullptr;    // first command word; null when animCommandCount is 0
  const Animation* nextAnimation = nullptr; // never null once built
  std::span<const Transitions> transitions{};
};

// The animation tables of one level, built once from the level record and never changed. Every pointer and span
// in the records points into this object's own vectors, which are sized before they are filled and never
// resized, so they stay valid for the object's life. Not copyable or movable for the same reason.
class AnimationTables
{
public:
  // Builds the tables. Odd keyframe offset: "Offset not a multiple of element size"; a range end past 16 bits:
  // std::out_of_range "Index addition causes overflow"; broken lists or frames: std::runtime_error saying what is
  // wrong. Commands past their list, keyframes past the pose data, case targets past the list: warned and dropped.
  explicit AnimationTables(const loader::file::level::Level& level);
  AnimationTables(const AnimationTables&) = delete;
  AnimationTables& operator=(const AnimationTables&) = delete;

  // The animation with that index; std::out_of_range "invalid vector subscript" beyond the list.
  [[nodiscard]] const Animation& getAnimation(uint16_t id) const;
  [[nodiscard]] const std::vector<Animation>& getAnimations() const noexcept
  {
    return m_animations;
  }
  [[nodiscard]] const std::vector<int16_t>& getAnimCommands() const noexcept
  {
    return m_animCommands;
  }
  [[nodiscard]] const std::vector<int16_t>& getPoseFrames() const noexcept
  {
    return m_poseFrames;
  }
  [[nodiscard]] const std::vector<Transitions>& getTransitions() const noexcept
  {
    return m_transitions;
  }
  [[nodiscard]] const std::vector<TransitionCase>& getTransitionCases() const noexcept
  {
    return m_transitionCases;
  }

  // True when the keyframe's record, header and rotations, lies inside these tables' pose-frame words.
  [[nodiscard]] bool isValid(const Keyframe& keyframe) const noexcept;
  // True when every keyframe the animation's frames need (the one after the last too, when the last frame lies
  // between two) lies whole in the pose-frame words, all with the rotation count of the first; true for an
  // animation not in these tables, which they cannot judge. Skeletons do not enter an animation that cannot be posed.
  [[nodiscard]] bool isPosable(const Animation& animation) const noexcept;

  // The keyframe at a byte offset into the pose-frame words, or null with the warning "Pose frame data index "
  // + index + " out of range 0.." + (word count - 1). An odd offset throws as the constructor says.
  [[nodiscard]] Keyframe findKeyframe(uint32_t byteOffset) const;

private:
  void initAnimationData(const loader::file::level::Level& level);
  // fills m_posable in one pass over the pose-frame words
  void findPosableAnimations();

  std::vector<int16_t> m_poseFrames;
  std::vector<Animation> m_animations;
  std::vector<Transitions> m_transitions;
  std::vector<TransitionCase> m_transitionCases;
  std::vector<int16_t> m_animCommands;
  // by animation index: 1 when isPosable
  std::vector<uint8_t> m_posable;
};
} // namespace engine::world
