// The GL calls that the library's class templates need, behind plain functions so that no header of the
// library pulls in the GL loader. Internal to src/zemgl: the rest of the engine uses the typed wrappers.
#pragma once

#include "glenums.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gl::api
{
// object labels and queries
// Labels an object. With cutToMaxLength, a label of GL_MAX_LABEL_LENGTH characters or more is cut to
// GL_MAX_LABEL_LENGTH - 1 characters; an empty label makes no GL call at all. A length that does not fit
// an int throws gsl_lite::narrowing_error.
void objectLabel(ObjectIdentifier identifier, uint32_t name, std::string_view label, bool cutToMaxLength);
[[nodiscard]] bool isTexture(uint32_t name);
[[nodiscard]] bool isSampler(uint32_t name);
[[nodiscard]] bool isTextureHandleResident(uint64_t handle);

// object creation and deletion (count, names)
void createTextures(TextureTarget target, int32_t count, uint32_t* names);
void deleteTextures(int32_t count, const uint32_t* names);
void createBuffers(int32_t count, uint32_t* names);
void deleteBuffers(int32_t count, const uint32_t* names);
void createVertexArrays(int32_t count, uint32_t* names);
void deleteVertexArrays(int32_t count, const uint32_t* names);
void bindVertexArray(uint32_t name);
void createFramebuffers(int32_t count, uint32_t* names);
void deleteFramebuffers(int32_t count, const uint32_t* names);
// Waits for earlier framebuffer writes, then binds the framebuffer (0: the default one).
void bindFramebuffer(uint32_t name);

// textures
void textureStorage2D(uint32_t texture, int32_t levels, SizedInternalFormat format, int32_t width, int32_t height);
void textureStorage3D(
  uint32_t texture, int32_t levels, SizedInternalFormat format, int32_t width, int32_t height, int32_t depth);
void clearTexImage(uint32_t texture, int32_t level, PixelFormat format, PixelType type, const void* data);
// Uploads tightly packed rows of rowBytes bytes each, whatever their alignment.
void textureSubImage2D(uint32_t texture, int32_t width, int32_t height, PixelFormat format, PixelType type,
  std::size_t rowBytes, const void* data);
// Rows [firstRow, firstRow + height) of level 0 of one layer.
void textureSubImage3D(uint32_t texture, int32_t layer, int32_t firstRow, int32_t width, int32_t height,
  PixelFormat format, PixelType type, std::size_t rowBytes, const void* data);
void generateTextureMipmap(uint32_t texture);

// bindless handles
[[nodiscard]] uint64_t getTextureSamplerHandle(uint32_t texture, uint32_t sampler);
void makeTextureHandleResident(uint64_t handle);
void makeTextureHandleNonResident(uint64_t handle);
// Queues a little work (clearing a word of a buffer made for it) and waits until all queued work is done: a driver
// that takes back what was deleted only once a later submission with work has finished then has it back.
void finishWithWork();

// buffers; byte counts and offsets
void namedBufferData(uint32_t buffer, std::ptrdiff_t bytes, const void* data, BufferUsage usage);
void namedBufferSubData(uint32_t buffer, std::ptrdiff_t offset, std::ptrdiff_t bytes, const void* data);
[[nodiscard]] void* mapNamedBufferRange(uint32_t buffer, std::ptrdiff_t bytes, MapBufferAccessMask access);
void flushMappedNamedBufferRange(uint32_t buffer, std::ptrdiff_t bytes);
void unmapNamedBuffer(uint32_t buffer);
// Indexed binds of uniform and shader-storage buffers remember what each binding point holds and skip the call
// when it already holds the same buffer (and range); deleting a buffer forgets the points that held it.
void bindBufferBase(BufferTarget target, uint32_t index, uint32_t buffer);
void bindBufferRange(BufferTarget target, uint32_t index, uint32_t buffer, std::ptrdiff_t offset, std::ptrdiff_t bytes);
// Forgets what every binding point holds, so that the next bind of each is sent: for a new context.
void forgetIndexedBufferBindings() noexcept;

// drawing
void drawElements(PrimitiveType mode, core::SizeType count, DrawElementsType type);
void drawElementsInstanced(PrimitiveType mode, core::SizeType count, DrawElementsType type, core::SizeType instances);

// vertex arrays
void vertexArrayElementBuffer(uint32_t vertexArray, uint32_t buffer);
void vertexArrayVertexBuffers(uint32_t vertexArray, core::SizeType count, const uint32_t* buffers,
  const std::ptrdiff_t* offsets, const core::SizeType* strides);
} // namespace gl::api
