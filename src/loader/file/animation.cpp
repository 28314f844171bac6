/*
 * Reads animation, state-transition, transition-case and skeletal-model-type records from a level
 * stream, one field at a time in file order. Each static read consumes its record's bytes from the
 * SDLReader, so reading an array means calling it once per element. Frame numbers go through a
 * shared helper that reads unsigned 16-bit words. The fifth-generation model form runs the
 * first-generation reader and then reads and checks one trailing filler word.
 */
#include "animation.h"

#include "core/logging.h"
#include "io/sdlreader.h"

namespace loader::file
{
namespace
{
// Frame numbers are unsigned 16-bit in the file.
core::Frame readFrame(io::SDLReader& reader)
{
  return core::Frame{reader.read<uint16_t>()};
}
} // namespace

Animation Animation::read(io::SDLReader& reader, bool withLateral)
{
  Animation animation;
  animation.poseDataOffset = reader.read<uint32_t>();
  const auto segmentLength = reader.read<uint8_t>();
  // A stored 0 becomes 1, so the field is never 0; any other byte (1 to 255) is kept as is.
  animation.segmentLength = core::Frame{segmentLength == 0 ? 1 : segmentLength};
  animation.poseDataSize = reader.read<uint8_t>();
  animation.stateId = core::AnimStateId{reader.read<uint16_t>()};
  animation.speed = reader.read<int32_t>();
  animation.acceleration = reader.read<int32_t>();
  // The lateral pair sits between acceleration and firstFrame. If the flag does not match the
  // file's generation, every later field of this record and of the records after it shifts by 8
  // bytes.
  if(withLateral)
  {
    animation.lateralSpeed = reader.read<int32_t>();
    animation.lateralAcceleration = reader.read<int32_t>();
  }
  animation.firstFrame = readFrame(reader);
  animation.lastFrame = readFrame(reader);
  animation.nextAnimationIndex = reader.read<uint16_t>();
  animation.nextFrame = readFrame(reader);
  animation.transitionsCount = reader.read<uint16_t>();
  animation.transitionsIndex = reader.read<uint16_t>();
  animation.animCommandCount = reader.read<uint16_t>();
  animation.animCommandIndex = reader.read<uint16_t>();
  return animation;
}

Transition Transition::read(io::SDLReader& reader)
{
  Transition transition;
  transition.stateId = reader.read<uint16_t>();
  transition.transitionCaseCount = reader.read<uint16_t>();
  transition.firstTransitionCase = reader.read<uint16_t>();
  return transition;
}

TransitionCase TransitionCase::read(io::SDLReader& reader)
{
  TransitionCase transitionCase;
  transitionCase.firstFrame = readFrame(reader);
  transitionCase.lastFrame = readFrame(reader);
  transitionCase.targetAnimationIndex = reader.read<uint16_t>();
  transitionCase.targetFrame = readFrame(reader);
  return transitionCase;
}

SkeletalModelType SkeletalModelType::readQx1(io::SDLReader& reader)
{
  SkeletalModelType model;
  // The file word is 32 bits, but only its low 16 are kept; for example 0x00010005 becomes type 5.
  model.type = core::TypeId{static_cast<uint16_t>(reader.read<uint32_t>())};
  model.meshCount = reader.read<int16_t>();
  model.meshBaseIndex = reader.read<uint16_t>();
  model.boneIndex = reader.read<uint32_t>();
  model.poseDataOffset = reader.read<uint32_t>();
  model.animationIndex = reader.read<uint16_t>();
  return model;
}

SkeletalModelType SkeletalModelType::readQx5(io::SDLReader& reader)
{
  auto model = readQx1(reader);
  // The filler is read whatever its value, so the stream stays aligned; a wrong value is only
  // logged.
  if(reader.read<uint16_t>() != 0xFFEF)
    BOOST_LOG_TRIVIAL(warning) << "QX5 Moveable: filler has wrong value";
  return model;
}
} // namespace loader::file
