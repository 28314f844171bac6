// Typed GL constants: the enums the library's interfaces take, usable without a GL context or loader.
#pragma once

#include <cstdint>

// The numeric values are GL's own; api.cpp checks each against the loader's definitions.
namespace gl::api
{
namespace core
{
// A 16-bit floating-point channel value (IEEE 754 binary16), stored as its bit pattern.
struct Half
{
  // The default of 0 is the bit pattern of +0.0.
  uint16_t bits = 0;

  // Compares bit patterns, so +0 and -0 are unequal, while two identical NaN patterns compare
  // equal.
  [[nodiscard]] constexpr bool operator==(const Half&) const noexcept = default;
};
// Exactly two bytes with no padding, so an array of Half has the layout that HalfFloat pixel data
// expects.
static_assert(sizeof(Half) == 2);

// GL's signed 32-bit count type (GLsizei).
using SizeType = int32_t;
} // namespace core

// Object kinds that glObjectLabel names.
enum class ObjectIdentifier : uint32_t
{
  // Used as glObjectLabel's identifier argument; Framebuffer's BindableResource base is
  // instantiated with ObjectIdentifier::Framebuffer.
  Texture = 0x1702,
  VertexArray = 0x8074,
  Buffer = 0x82E0,
  Shader = 0x82E1,
  Program = 0x82E2,
  Sampler = 0x82E6,
  Framebuffer = 0x8D40,
};

// PixelFormat and PixelType describe the layout of client-side pixel data for uploads and reads,
// while SizedInternalFormat is the texture's storage format.
enum class PixelFormat : uint32_t
{
  DepthComponent = 0x1902,
  Red = 0x1903,
  Rgb = 0x1907,
  Rgba = 0x1908,
  Rg = 0x8227,
};

enum class PixelType : uint32_t
{
  UnsignedByte = 0x1401,
  Float = 0x1406,
  HalfFloat = 0x140B,
};

enum class SizedInternalFormat : uint32_t
{
  Rgba8 = 0x8058,
  R8 = 0x8229,
  R32f = 0x822E,
  Rg16f = 0x822F,
  Rgb32f = 0x8815,
  Rgb16f = 0x881B,
  // The Srgb8 formats are stored sRGB-encoded. GL converts them on sampling and, because
  // GL_FRAMEBUFFER_SRGB is enabled at start-up, on writes as well.
  Srgb8 = 0x8C41,
  Srgb8Alpha8 = 0x8C43,
  DepthComponent32f = 0x8CAC,
};

enum class TextureTarget : uint32_t
{
  Texture2D = 0x0DE1,
  Texture2DArray = 0x8C1A,
};

enum class BufferTarget : uint32_t
{
  ArrayBuffer = 0x8892,
  ElementArrayBuffer = 0x8893,
  UniformBuffer = 0x8A11,
  ShaderStorageBuffer = 0x90D2,
};

enum class BufferUsage : uint32_t
{
  StreamDraw = 0x88E0,
  StaticDraw = 0x88E4,
  DynamicDraw = 0x88E8,
};

// Bits of glMapNamedBufferRange's access argument; combine with |.
enum class MapBufferAccessMask : uint32_t
{
  MapReadBit = 0x0001,
  MapWriteBit = 0x0002,
  MapInvalidateRangeBit = 0x0004,
  MapInvalidateBufferBit = 0x0008,
  MapFlushExplicitBit = 0x0010,
  MapUnsynchronizedBit = 0x0020,
};

// The result can be a combination with no named enumerator; GL reads it as a bit set.
[[nodiscard]] constexpr MapBufferAccessMask operator|(MapBufferAccessMask a, MapBufferAccessMask b) noexcept
{
  return static_cast<MapBufferAccessMask>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

enum class PrimitiveType : uint32_t
{
  Points = 0x0000,
  Lines = 0x0001,
  LineLoop = 0x0002,
  LineStrip = 0x0003,
  Triangles = 0x0004,
  TriangleStrip = 0x0005,
  TriangleFan = 0x0006,
};

enum class DrawElementsType : uint32_t
{
  UnsignedShort = 0x1403,
  UnsignedInt = 0x1405,
};

enum class VertexAttribType : uint32_t
{
  Int = 0x1404,
  Float = 0x1406,
};

enum class ShaderType : uint32_t
{
  FragmentShader = 0x8B30,
  VertexShader = 0x8B31,
  GeometryShader = 0x8DD9,
  TessEvaluationShader = 0x8E87,
  TessControlShader = 0x8E88,
  ComputeShader = 0x91B9,
};

enum class ProgramInterface : uint32_t
{
  Uniform = 0x92E1,
  UniformBlock = 0x92E2,
  ProgramInput = 0x92E3,
  ProgramOutput = 0x92E4,
  ShaderStorageBlock = 0x92E6,
};

enum class ProgramResourceProperty : uint32_t
{
  NameLength = 0x92F9,
  BufferBinding = 0x9302,
  Location = 0x930E,
};

enum class DepthFunction : uint32_t
{
  Never = 0x0200,
  Less = 0x0201,
  Equal = 0x0202,
  Lequal = 0x0203,
  Greater = 0x0204,
  Notequal = 0x0205,
  Gequal = 0x0206,
  Always = 0x0207,
};

enum class BlendingFactor : uint32_t
{
  Zero = 0,
  One = 1,
  SrcColor = 0x0300,
  OneMinusSrcColor = 0x0301,
  SrcAlpha = 0x0302,
  OneMinusSrcAlpha = 0x0303,
  DstAlpha = 0x0304,
  OneMinusDstAlpha = 0x0305,
  DstColor = 0x0306,
  OneMinusDstColor = 0x0307,
  SrcAlphaSaturate = 0x0308,
  ConstantColor = 0x8001,
  OneMinusConstantColor = 0x8002,
  ConstantAlpha = 0x8003,
  OneMinusConstantAlpha = 0x8004,
};

enum class CullFaceMode : uint32_t
{
  Front = 0x0404,
  Back = 0x0405,
  FrontAndBack = 0x0408,
};

enum class FrontFaceDirection : uint32_t
{
  Cw = 0x0900,
  Ccw = 0x0901,
};

// Framebuffer attachment points; the 32 colour attachments are consecutive.
enum class FramebufferAttachment : uint32_t
{
  // Enumerators 1 to 8 count up from ColorAttachment0, so ColorAttachment8 is 0x8CE8.
  // ColorAttachment31, which is 0x8CE0 + 31, closes the range that colorAttachmentIndex accepts.
  // Indices 9 to 30 have no name and are reachable only through colorAttachment().
  ColorAttachment0 = 0x8CE0,
  ColorAttachment1,
  ColorAttachment2,
  ColorAttachment3,
  ColorAttachment4,
  ColorAttachment5,
  ColorAttachment6,
  ColorAttachment7,
  ColorAttachment8,
  ColorAttachment31 = 0x8CFF,
  DepthAttachment = 0x8D00,
};

// The colour attachment with the given index (0 to 31).
[[nodiscard]] constexpr FramebufferAttachment colorAttachment(uint32_t index) noexcept
{
  // There is no range check: index 40 gives 0x8CE0 + 40 = 0x8D08, which lies past
  // ColorAttachment31 and which colorAttachmentIndex then maps to -1.
  return static_cast<FramebufferAttachment>(static_cast<uint32_t>(FramebufferAttachment::ColorAttachment0) + index);
}

// The index of a colour attachment (0 to 31), or a negative value for any other attachment point.
[[nodiscard]] constexpr int32_t colorAttachmentIndex(FramebufferAttachment attachment) noexcept
{
  const auto value = static_cast<uint32_t>(attachment);
  const auto first = static_cast<uint32_t>(FramebufferAttachment::ColorAttachment0);
  const auto last = static_cast<uint32_t>(FramebufferAttachment::ColorAttachment31);
  // Example: ColorAttachment3 is 0x8CE3, giving 3. DepthAttachment, 0x8D00, lies above 0x8CFF and
  // gives -1. The lower bound is tested before subtracting, because the unsigned subtraction would
  // wrap for values below first.
  return value >= first && value <= last ? static_cast<int32_t>(value - first) : -1;
}

// Parameter names for glSamplerParameter*. The driver accepts TextureMaxAnisotropy only where
// hasAnisotropicFilteringExtension() holds.
enum class SamplerParameter : uint32_t
{
  TextureBorderColor = 0x1004,
  TextureMagFilter = 0x2800,
  TextureMinFilter = 0x2801,
  TextureWrapS = 0x2802,
  TextureWrapT = 0x2803,
  TextureWrapR = 0x8072,
  TextureMinLod = 0x813A,
  TextureMaxLod = 0x813B,
  TextureMaxAnisotropy = 0x84FE,
  TextureLodBias = 0x8501,
  TextureCompareMode = 0x884C,
  TextureCompareFunc = 0x884D,
};

enum class TextureMinFilter : uint32_t
{
  Nearest = 0x2600,
  Linear = 0x2601,
  NearestMipmapNearest = 0x2700,
  LinearMipmapNearest = 0x2701,
  NearestMipmapLinear = 0x2702,
  LinearMipmapLinear = 0x2703,
};

enum class TextureMagFilter : uint32_t
{
  // Nearest and Linear repeat TextureMinFilter's values, so either enum casts to the same GL
  // constants.
  Nearest = 0x2600,
  Linear = 0x2601,
};

enum class TextureWrapMode : uint32_t
{
  Repeat = 0x2901,
  ClampToBorder = 0x812D,
  ClampToEdge = 0x812F,
  MirroredRepeat = 0x8370,
};

enum class TextureCompareMode : uint32_t
{
  // None = 0 is GL_NONE, which switches depth comparison off for the sampler.
  None = 0,
  CompareRefToTexture = 0x884E,
};
} // namespace gl::api
