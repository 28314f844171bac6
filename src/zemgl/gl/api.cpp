/*
 * Implements the plain GL functions declared in api.h; most convert typed enums to GLenum through
 * e and forward to the loader's entry point. The static_asserts check, at compile time, that each
 * typed constant listed equals GL's own value, so that cast needs no lookup table. Indexed uniform
 * and shader-storage binds use a process-wide cache: bindBufferBase and bindBufferRange read and
 * update it, deleteBuffers clears entries that name a deleted buffer, and
 * forgetIndexedBufferBindings clears every entry. The cache matches GL only while all such binds
 * on the current context go through these functions. Uploads that take rowBytes change the unpack
 * alignment only for the length of the call, through UnpackAlignment.
 */
#include "api.h"

#include <algorithm>
#include <array>
#include <glad/gl.h>
#include <gsl/gsl-lite.hpp>

namespace gl::api
{
namespace
{
// A plain cast, and correct only for the enumerators whose values the static_asserts below check.
template <typename E> constexpr GLenum e(E value) noexcept
{
  return static_cast<GLenum>(value);
}

// What one indexed binding point holds as far as this process sent it; a whole-buffer bind has no range.
struct IndexedBinding
{
  // False for a point not bound since start or since the last forget; wanted bindings always have
  // it true, so an unknown entry never matches.
  bool known = false;
  uint32_t buffer = 0;
  std::ptrdiff_t offset = 0;
  // bindBufferBase records offset 0 and bytes -1, so a whole-buffer bind and a range bind of the
  // same buffer never compare equal and switching between them is always sent.
  std::ptrdiff_t bytes = -1;

  // Compares all four fields, including known, which is what alreadyBound relies on.
  [[nodiscard]] bool operator==(const IndexedBinding&) const noexcept = default;
};

// Binding points beyond these are rare and simply never skipped.
constexpr uint32_t CachedBindingPoints = 64;

// Only these two targets have a cache; indexed binds of any other target are always sent to GL.
struct IndexedBindings
{
  std::array<IndexedBinding, CachedBindingPoints> uniform{};
  std::array<IndexedBinding, CachedBindingPoints> storage{};
};

// A function-local static, built on first use and shared by the whole process: one cache, not one
// per context or thread.
IndexedBindings& indexedBindings()
{
  static IndexedBindings bindings;
  return bindings;
}

// The cache entry of the point, or null when the point is not cached.
IndexedBinding* cachedBinding(BufferTarget target, uint32_t index)
{
  // Points 64 and above return null, so alreadyBound returns false and every bind of them reaches
  // GL.
  if(index >= CachedBindingPoints)
    return nullptr;
  if(target == BufferTarget::UniformBuffer)
    return &indexedBindings().uniform[index];
  if(target == BufferTarget::ShaderStorageBuffer)
    return &indexedBindings().storage[index];
  // Any target other than the two cached ones has no entry.
  return nullptr;
}

// True when the point already holds wanted; otherwise records it, to be sent by the caller.
bool alreadyBound(BufferTarget target, uint32_t index, const IndexedBinding& wanted)
{
  // Example: bindBufferBase(UniformBuffer, 2, 7) twice in a row: the first call finds the default
  // entry, stores {true, 7, 0, -1} and returns false so GL is called; the second finds an equal
  // entry and returns true, skipping GL.
  auto* cached = cachedBinding(target, index);
  if(cached == nullptr)
    return false;
  // On a match nothing is written, so the entry keeps the earlier, identical binding.
  if(*cached == wanted)
    return true;
  *cached = wanted;
  return false;
}

// The typed constants must be GL's own.
static_assert(e(ObjectIdentifier::Texture) == GL_TEXTURE && e(ObjectIdentifier::VertexArray) == GL_VERTEX_ARRAY &&
              e(ObjectIdentifier::Buffer) == GL_BUFFER && e(ObjectIdentifier::Shader) == GL_SHADER &&
              e(ObjectIdentifier::Program) == GL_PROGRAM && e(ObjectIdentifier::Sampler) == GL_SAMPLER &&
              e(ObjectIdentifier::Framebuffer) == GL_FRAMEBUFFER);
static_assert(e(PixelFormat::DepthComponent) == GL_DEPTH_COMPONENT && e(PixelFormat::Red) == GL_RED &&
              e(PixelFormat::Rgb) == GL_RGB && e(PixelFormat::Rgba) == GL_RGBA && e(PixelFormat::Rg) == GL_RG);
static_assert(e(PixelType::UnsignedByte) == GL_UNSIGNED_BYTE && e(PixelType::Float) == GL_FLOAT &&
              e(PixelType::HalfFloat) == GL_HALF_FLOAT);
static_assert(e(SizedInternalFormat::Rgba8) == GL_RGBA8 && e(SizedInternalFormat::R8) == GL_R8 &&
              e(SizedInternalFormat::R32f) == GL_R32F && e(SizedInternalFormat::Rg16f) == GL_RG16F &&
              e(SizedInternalFormat::Rgb32f) == GL_RGB32F && e(SizedInternalFormat::Rgb16f) == GL_RGB16F &&
              e(SizedInternalFormat::Srgb8) == GL_SRGB8 && e(SizedInternalFormat::Srgb8Alpha8) == GL_SRGB8_ALPHA8 &&
              e(SizedInternalFormat::DepthComponent32f) == GL_DEPTH_COMPONENT32F);
static_assert(e(TextureTarget::Texture2D) == GL_TEXTURE_2D && e(TextureTarget::Texture2DArray) == GL_TEXTURE_2D_ARRAY);
static_assert(e(BufferTarget::ArrayBuffer) == GL_ARRAY_BUFFER &&
              e(BufferTarget::ElementArrayBuffer) == GL_ELEMENT_ARRAY_BUFFER &&
              e(BufferTarget::UniformBuffer) == GL_UNIFORM_BUFFER &&
              e(BufferTarget::ShaderStorageBuffer) == GL_SHADER_STORAGE_BUFFER);
static_assert(e(BufferUsage::StreamDraw) == GL_STREAM_DRAW && e(BufferUsage::StaticDraw) == GL_STATIC_DRAW &&
              e(BufferUsage::DynamicDraw) == GL_DYNAMIC_DRAW);
static_assert(e(MapBufferAccessMask::MapReadBit) == GL_MAP_READ_BIT &&
              e(MapBufferAccessMask::MapWriteBit) == GL_MAP_WRITE_BIT &&
              e(MapBufferAccessMask::MapInvalidateRangeBit) == GL_MAP_INVALIDATE_RANGE_BIT &&
              e(MapBufferAccessMask::MapInvalidateBufferBit) == GL_MAP_INVALIDATE_BUFFER_BIT &&
              e(MapBufferAccessMask::MapFlushExplicitBit) == GL_MAP_FLUSH_EXPLICIT_BIT &&
              e(MapBufferAccessMask::MapUnsynchronizedBit) == GL_MAP_UNSYNCHRONIZED_BIT);
static_assert(e(PrimitiveType::Points) == GL_POINTS && e(PrimitiveType::Lines) == GL_LINES &&
              e(PrimitiveType::LineLoop) == GL_LINE_LOOP && e(PrimitiveType::LineStrip) == GL_LINE_STRIP &&
              e(PrimitiveType::Triangles) == GL_TRIANGLES && e(PrimitiveType::TriangleStrip) == GL_TRIANGLE_STRIP &&
              e(PrimitiveType::TriangleFan) == GL_TRIANGLE_FAN);
static_assert(
  e(DrawElementsType::UnsignedShort) == GL_UNSIGNED_SHORT && e(DrawElementsType::UnsignedInt) == GL_UNSIGNED_INT);
static_assert(e(VertexAttribType::Int) == GL_INT && e(VertexAttribType::Float) == GL_FLOAT);
static_assert(e(ShaderType::FragmentShader) == GL_FRAGMENT_SHADER && e(ShaderType::VertexShader) == GL_VERTEX_SHADER &&
              e(ShaderType::GeometryShader) == GL_GEOMETRY_SHADER &&
              e(ShaderType::TessEvaluationShader) == GL_TESS_EVALUATION_SHADER &&
              e(ShaderType::TessControlShader) == GL_TESS_CONTROL_SHADER &&
              e(ShaderType::ComputeShader) == GL_COMPUTE_SHADER);
static_assert(e(ProgramInterface::Uniform) == GL_UNIFORM && e(ProgramInterface::UniformBlock) == GL_UNIFORM_BLOCK &&
              e(ProgramInterface::ProgramInput) == GL_PROGRAM_INPUT &&
              e(ProgramInterface::ProgramOutput) == GL_PROGRAM_OUTPUT &&
              e(ProgramInterface::ShaderStorageBlock) == GL_SHADER_STORAGE_BLOCK);
static_assert(e(ProgramResourceProperty::NameLength) == GL_NAME_LENGTH &&
              e(ProgramResourceProperty::BufferBinding) == GL_BUFFER_BINDING &&
              e(ProgramResourceProperty::Location) == GL_LOCATION);
static_assert(e(DepthFunction::Never) == GL_NEVER && e(DepthFunction::Less) == GL_LESS &&
              e(DepthFunction::Equal) == GL_EQUAL && e(DepthFunction::Lequal) == GL_LEQUAL &&
              e(DepthFunction::Greater) == GL_GREATER && e(DepthFunction::Notequal) == GL_NOTEQUAL &&
              e(DepthFunction::Gequal) == GL_GEQUAL && e(DepthFunction::Always) == GL_ALWAYS);
static_assert(
  e(BlendingFactor::Zero) == GL_ZERO && e(BlendingFactor::One) == GL_ONE &&
  e(BlendingFactor::SrcColor) == GL_SRC_COLOR && e(BlendingFactor::OneMinusSrcColor) == GL_ONE_MINUS_SRC_COLOR &&
  e(BlendingFactor::SrcAlpha) == GL_SRC_ALPHA && e(BlendingFactor::OneMinusSrcAlpha) == GL_ONE_MINUS_SRC_ALPHA &&
  e(BlendingFactor::DstAlpha) == GL_DST_ALPHA && e(BlendingFactor::OneMinusDstAlpha) == GL_ONE_MINUS_DST_ALPHA &&
  e(BlendingFactor::DstColor) == GL_DST_COLOR && e(BlendingFactor::OneMinusDstColor) == GL_ONE_MINUS_DST_COLOR &&
  e(BlendingFactor::SrcAlphaSaturate) == GL_SRC_ALPHA_SATURATE &&
  e(BlendingFactor::ConstantColor) == GL_CONSTANT_COLOR &&
  e(BlendingFactor::OneMinusConstantColor) == GL_ONE_MINUS_CONSTANT_COLOR &&
  e(BlendingFactor::ConstantAlpha) == GL_CONSTANT_ALPHA &&
  e(BlendingFactor::OneMinusConstantAlpha) == GL_ONE_MINUS_CONSTANT_ALPHA);
static_assert(e(CullFaceMode::Front) == GL_FRONT && e(CullFaceMode::Back) == GL_BACK &&
              e(CullFaceMode::FrontAndBack) == GL_FRONT_AND_BACK);
static_assert(e(FrontFaceDirection::Cw) == GL_CW && e(FrontFaceDirection::Ccw) == GL_CCW);
static_assert(e(FramebufferAttachment::ColorAttachment0) == GL_COLOR_ATTACHMENT0 &&
              e(FramebufferAttachment::ColorAttachment8) == GL_COLOR_ATTACHMENT8 &&
              e(FramebufferAttachment::ColorAttachment31) == GL_COLOR_ATTACHMENT31 &&
              e(FramebufferAttachment::DepthAttachment) == GL_DEPTH_ATTACHMENT);
static_assert(
  e(SamplerParameter::TextureBorderColor) == GL_TEXTURE_BORDER_COLOR &&
  e(SamplerParameter::TextureMagFilter) == GL_TEXTURE_MAG_FILTER &&
  e(SamplerParameter::TextureMinFilter) == GL_TEXTURE_MIN_FILTER &&
  e(SamplerParameter::TextureWrapS) == GL_TEXTURE_WRAP_S && e(SamplerParameter::TextureWrapT) == GL_TEXTURE_WRAP_T &&
  e(SamplerParameter::TextureWrapR) == GL_TEXTURE_WRAP_R && e(SamplerParameter::TextureMinLod) == GL_TEXTURE_MIN_LOD &&
  e(SamplerParameter::TextureMaxLod) == GL_TEXTURE_MAX_LOD &&
  e(SamplerParameter::TextureMaxAnisotropy) == GL_TEXTURE_MAX_ANISOTROPY &&
  e(SamplerParameter::TextureLodBias) == GL_TEXTURE_LOD_BIAS &&
  e(SamplerParameter::TextureCompareMode) == GL_TEXTURE_COMPARE_MODE &&
  e(SamplerParameter::TextureCompareFunc) == GL_TEXTURE_COMPARE_FUNC);
static_assert(e(TextureMinFilter::Nearest) == GL_NEAREST && e(TextureMinFilter::Linear) == GL_LINEAR &&
              e(TextureMinFilter::NearestMipmapNearest) == GL_NEAREST_MIPMAP_NEAREST &&
              e(TextureMinFilter::LinearMipmapNearest) == GL_LINEAR_MIPMAP_NEAREST &&
              e(TextureMinFilter::NearestMipmapLinear) == GL_NEAREST_MIPMAP_LINEAR &&
              e(TextureMinFilter::LinearMipmapLinear) == GL_LINEAR_MIPMAP_LINEAR);
static_assert(e(TextureMagFilter::Nearest) == GL_NEAREST && e(TextureMagFilter::Linear) == GL_LINEAR);
static_assert(e(TextureWrapMode::Repeat) == GL_REPEAT && e(TextureWrapMode::ClampToBorder) == GL_CLAMP_TO_BORDER &&
              e(TextureWrapMode::ClampToEdge) == GL_CLAMP_TO_EDGE &&
              e(TextureWrapMode::MirroredRepeat) == GL_MIRRORED_REPEAT);
static_assert(
  e(TextureCompareMode::None) == GL_NONE && e(TextureCompareMode::CompareRefToTexture) == GL_COMPARE_REF_TO_TEXTURE);

// Rows of a tightly packed upload whose size is not a multiple of GL's default unpack alignment (4) are
// read with an alignment of 1; the default is restored afterwards.
class UnpackAlignment final
{
public:
  // Example: a row of 3 RGB bytes gives rowBytes 9, and 9 % 4 = 1, so alignment 1 is set; rowBytes
  // 12 leaves GL state alone and makes no GL call.
  explicit UnpackAlignment(std::size_t rowBytes) : m_changed{rowBytes % 4 != 0}
  {
    if(m_changed)
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  // Sets 4 back rather than a saved value, so the alignment before the call is taken to be 4.
  ~UnpackAlignment()
  {
    if(m_changed)
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  }
  // Copies are deleted so that one change is undone exactly once.
  UnpackAlignment(const UnpackAlignment&) = delete;
  UnpackAlignment& operator=(const UnpackAlignment&) = delete;

private:
  // Whether this object changed the alignment; the destructor undoes only its own change.
  bool m_changed;
};
} // namespace

void objectLabel(ObjectIdentifier identifier, uint32_t name, std::string_view label, bool cutToMaxLength)
{
  if(label.empty())
    return;

  // Throws gsl_lite::narrowing_error before any GL call when the size does not fit GLsizei.
  auto length = gsl_lite::narrow<GLsizei>(label.size());
  if(cutToMaxLength)
  {
    // Queried on each call with cutToMaxLength; a query that leaves 0 cuts every label to length 0
    // through the max below.
    GLint maxLength = 0;
    glGetIntegerv(GL_MAX_LABEL_LENGTH, &maxLength);
    // Example: with a limit of 256, labels of 256 or 300 characters are both sent as 255, while
    // 255 characters go unchanged.
    if(length >= maxLength)
      length = std::max(maxLength - 1, 0);
  }
  // The length is passed explicitly, so the string_view need not be null-terminated.
  glObjectLabel(e(identifier), name, length, label.data());
}

bool isTexture(uint32_t name)
{
  // Converts GLboolean to bool by comparing with GL_TRUE.
  return glIsTexture(name) == GL_TRUE;
}

bool isSampler(uint32_t name)
{
  return glIsSampler(name) == GL_TRUE;
}

bool isTextureHandleResident(uint64_t handle)
{
  return glIsTextureHandleResidentARB(handle) == GL_TRUE;
}

void createTextures(TextureTarget target, int32_t count, uint32_t* names)
{
  glCreateTextures(e(target), count, names);
}

void deleteTextures(int32_t count, const uint32_t* names)
{
  glDeleteTextures(count, names);
}

void createBuffers(int32_t count, uint32_t* names)
{
  glCreateBuffers(count, names);
}

void deleteBuffers(int32_t count, const uint32_t* names)
{
  // GL unbinds a deleted buffer from every point, and its name may come back for a new buffer.
  auto& bindings = indexedBindings();
  // For each deleted name, scans both caches completely, 128 entries per name.
  for(const auto* name = names; name != names + count; ++name)
  {
    for(auto* points : {&bindings.uniform, &bindings.storage})
    {
      for(auto& point : *points)
      {
        // Resetting the entry to unknown means a later bind of a buffer that reuses this name is
        // sent, not wrongly skipped.
        if(point.known && point.buffer == *name)
          point = IndexedBinding{};
      }
    }
  }
  // The cache is cleared first, then the buffers are deleted.
  glDeleteBuffers(count, names);
}

void createVertexArrays(int32_t count, uint32_t* names)
{
  glCreateVertexArrays(count, names);
}

void deleteVertexArrays(int32_t count, const uint32_t* names)
{
  glDeleteVertexArrays(count, names);
}

void bindVertexArray(uint32_t name)
{
  glBindVertexArray(name);
}

void createFramebuffers(int32_t count, uint32_t* names)
{
  glCreateFramebuffers(count, names);
}

void deleteFramebuffers(int32_t count, const uint32_t* names)
{
  glDeleteFramebuffers(count, names);
}

void bindFramebuffer(uint32_t name)
{
  // Makes shader writes issued before this point visible to framebuffer reads and writes; it is
  // issued on every call, even when the same framebuffer is bound again.
  glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, name);
}

void textureStorage2D(uint32_t texture, int32_t levels, SizedInternalFormat format, int32_t width, int32_t height)
{
  glTextureStorage2D(texture, levels, e(format), width, height);
}

void textureStorage3D(
  uint32_t texture, int32_t levels, SizedInternalFormat format, int32_t width, int32_t height, int32_t depth)
{
  glTextureStorage3D(texture, levels, e(format), width, height, depth);
}

void clearTexImage(uint32_t texture, int32_t level, PixelFormat format, PixelType type, const void* data)
{
  glClearTexImage(texture, level, e(format), e(type), data);
}

void textureSubImage2D(uint32_t texture, int32_t width, int32_t height, PixelFormat format, PixelType type,
  std::size_t rowBytes, const void* data)
{
  // Lives to the end of the function, so the upload below runs with the adjusted alignment and the
  // default returns afterwards.
  const UnpackAlignment alignment{rowBytes};
  // Level 0 at offset (0, 0), so an upload always starts at the first texel of the image.
  glTextureSubImage2D(texture, 0, 0, 0, width, height, e(format), e(type), data);
}

void textureSubImage3D(uint32_t texture, int32_t layer, int32_t firstRow, int32_t width, int32_t height,
  PixelFormat format, PixelType type, std::size_t rowBytes, const void* data)
{
  const UnpackAlignment alignment{rowBytes};
  // Layer is the z offset and depth is 1, so exactly one layer of level 0 is written, from row
  // firstRow on.
  glTextureSubImage3D(texture, 0, 0, firstRow, layer, width, height, 1, e(format), e(type), data);
}

void generateTextureMipmap(uint32_t texture)
{
  glGenerateTextureMipmap(texture);
}

uint64_t getTextureSamplerHandle(uint32_t texture, uint32_t sampler)
{
  // A bindless handle for the texture and sampler pair; it is made resident separately through
  // makeTextureHandleResident.
  return glGetTextureSamplerHandleARB(texture, sampler);
}

void makeTextureHandleResident(uint64_t handle)
{
  glMakeTextureHandleResidentARB(handle);
}

void makeTextureHandleNonResident(uint64_t handle)
{
  glMakeTextureHandleNonResidentARB(handle);
}

void finishWithWork()
{
  // A submission without work is dropped, and would not count as one.
  uint32_t buffer = 0;
  // Goes through createBuffers, so this buffer gets an ordinary name that a later buffer may
  // reuse.
  createBuffers(1, &buffer);
  // Immutable storage of one word with no flags: no mapping or client writes, only GL-side work
  // such as the clear below.
  glNamedBufferStorage(buffer, sizeof(uint32_t), nullptr, 0);
  const uint32_t zero = 0;
  // Clearing the word queues the GPU work that the submission needs.
  glClearNamedBufferSubData(buffer, GL_R32UI, 0, sizeof(uint32_t), GL_RED_INTEGER, GL_UNSIGNED_INT, &zero);
  // Blocks until all queued work, the clear included, has completed.
  glFinish();
  // Deleted through deleteBuffers so that any cache entry naming this temporary buffer is cleared
  // as well.
  deleteBuffers(1, &buffer);
}

void namedBufferData(uint32_t buffer, std::ptrdiff_t bytes, const void* data, BufferUsage usage)
{
  glNamedBufferData(buffer, bytes, data, e(usage));
}

void namedBufferSubData(uint32_t buffer, std::ptrdiff_t offset, std::ptrdiff_t bytes, const void* data)
{
  glNamedBufferSubData(buffer, offset, bytes, data);
}

void* mapNamedBufferRange(uint32_t buffer, std::ptrdiff_t bytes, MapBufferAccessMask access)
{
  // Maps from offset 0 only; bytes is the length of the range from the store's start.
  return glMapNamedBufferRange(buffer, 0, bytes, e(access));
}

void flushMappedNamedBufferRange(uint32_t buffer, std::ptrdiff_t bytes)
{
  // Offset 0 is relative to the mapped range.
  glFlushMappedNamedBufferRange(buffer, 0, bytes);
}

void unmapNamedBuffer(uint32_t buffer)
{
  glUnmapNamedBuffer(buffer);
}

void bindBufferBase(BufferTarget target, uint32_t index, uint32_t buffer)
{
  // The base bind is recorded as offset 0 and bytes -1, matching only an earlier base bind of the
  // same buffer.
  if(alreadyBound(target, index, IndexedBinding{true, buffer, 0, -1}))
    return;
  glBindBufferBase(e(target), index, buffer);
}

void bindBufferRange(BufferTarget target, uint32_t index, uint32_t buffer, std::ptrdiff_t offset, std::ptrdiff_t bytes)
{
  // A bind of the same buffer with a different offset or byte count does not match and is sent.
  if(alreadyBound(target, index, IndexedBinding{true, buffer, offset, bytes}))
    return;
  glBindBufferRange(e(target), index, buffer, offset, bytes);
}

void forgetIndexedBufferBindings() noexcept
{
  // Resets all 128 entries to unknown without any GL call; the bindings GL holds stay as they are.
  indexedBindings() = IndexedBindings{};
}

void drawElements(PrimitiveType mode, core::SizeType count, DrawElementsType type)
{
  // A null pointer is an offset of 0 into the element buffer of the bound vertex array.
  glDrawElements(e(mode), count, e(type), nullptr);
}

void drawElementsInstanced(PrimitiveType mode, core::SizeType count, DrawElementsType type, core::SizeType instances)
{
  // Same as drawElements, repeated instances times in one call.
  glDrawElementsInstanced(e(mode), count, e(type), nullptr, instances);
}

void vertexArrayElementBuffer(uint32_t vertexArray, uint32_t buffer)
{
  glVertexArrayElementBuffer(vertexArray, buffer);
}

void vertexArrayVertexBuffers(uint32_t vertexArray, core::SizeType count, const uint32_t* buffers,
  const std::ptrdiff_t* offsets, const core::SizeType* strides)
{
  // Only the sizes are checked; the cast below needs GLintptr and std::ptrdiff_t to share a
  // representation.
  static_assert(sizeof(std::ptrdiff_t) == sizeof(GLintptr));
  // Binding indices start at 0, so the arrays fill binding points 0 to count - 1 of the vertex
  // array.
  glVertexArrayVertexBuffers(vertexArray, 0, count, buffers, reinterpret_cast<const GLintptr*>(offsets), strides);
}
} // namespace gl::api
