// Off-screen render targets made of textures, with the render state that drawing into them needs.
#pragma once

#include "glenums.h"
#include "renderstate.h"
#include "resource.h"
#include "texture.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <gsl/gsl-lite.hpp>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace gl
{
// One mip level of a texture as a framebuffer attachment; immutable after construction.
class TextureAttachment final
{
public:
  // TextureT: a 2D colour texture or a depth texture.
  template <typename TextureT>
  TextureAttachment(const gsl_lite::not_null<std::shared_ptr<TextureT>>& texture, int32_t level)
      : m_texture{texture.get()}, m_level{level}, m_size{texture->getSize()}
  {
  }

  // glNamedFramebufferTexture of this level at the attachment point.
  void attach(uint32_t framebuffer, api::FramebufferAttachment attachment) const;

  [[nodiscard]] const gsl_lite::not_null<std::shared_ptr<Texture>>& getTexture() const noexcept
  {
    return m_texture;
  }
  [[nodiscard]] int32_t getLevel() const noexcept
  {
    return m_level;
  }
  [[nodiscard]] const glm::ivec2& getSize() const noexcept
  {
    return m_size;
  }

private:
  gsl_lite::not_null<std::shared_ptr<Texture>> m_texture;
  int32_t m_level;
  glm::ivec2 m_size;
};

// Attachments in the order they were added.
using FramebufferAttachments =
  std::vector<std::pair<gsl_lite::not_null<std::shared_ptr<const TextureAttachment>>, api::FramebufferAttachment>>;

// A complete framebuffer. Binding waits for earlier framebuffer writes; destruction binds framebuffer 0
// first. Its render state carries the attachments' size as viewport and the per-draw-buffer blending.
class Framebuffer final : public BindableResource<api::ObjectIdentifier::Framebuffer>
{
public:
  // Attaches everything; the colour attachments become the draw buffers, in order (none: a depth-only
  // target without draw or read buffer). Precondition: the result is complete.
  Framebuffer(FramebufferAttachments attachments, std::string_view label, RenderState renderState, glm::ivec2 size);

  [[nodiscard]] bool isComplete() const;

  // Copies the colour buffer onto target, scaled to its size with nearest sampling.
  void blit(const Framebuffer& target) const;
  // Copies the colour buffer onto the default framebuffer, scaled to backbufferSize.
  void blitToBackbuffer(const glm::ivec2& backbufferSize) const;

  [[nodiscard]] const RenderState& getRenderState() const noexcept
  {
    return m_renderState;
  }
  [[nodiscard]] const glm::ivec2& getSize() const noexcept
  {
    return m_size;
  }
  [[nodiscard]] const FramebufferAttachments& getAttachments() const noexcept
  {
    return m_attachments;
  }

private:
  FramebufferAttachments m_attachments;
  RenderState m_renderState;
  glm::ivec2 m_size;
};

// Collects attachments, then builds the framebuffer.
class FrameBufferBuilder final
{
public:
  // Adds the texture at level 0; a colour attachment enables blending for its draw buffer. A colour
  // attachment index of 8 or more throws std::out_of_range.
  template <typename TextureT>
  FrameBufferBuilder& texture(
    api::FramebufferAttachment attachment, const gsl_lite::not_null<std::shared_ptr<TextureT>>& texture)
  {
    return add(attachment, std::make_shared<TextureAttachment>(texture, 0), true);
  }

  // As texture(), with blending disabled for the draw buffer.
  template <typename TextureT>
  FrameBufferBuilder& textureNoBlend(
    api::FramebufferAttachment attachment, const gsl_lite::not_null<std::shared_ptr<TextureT>>& texture)
  {
    return add(attachment, std::make_shared<TextureAttachment>(texture, 0), false);
  }

  template <typename TextureT>
  FrameBufferBuilder& colorTexture(const gsl_lite::not_null<std::shared_ptr<TextureT>>& texture)
  {
    return textureNoBlend(api::FramebufferAttachment::ColorAttachment0, texture);
  }

  template <typename TextureT>
  FrameBufferBuilder& depthTexture(const gsl_lite::not_null<std::shared_ptr<TextureT>>& texture)
  {
    return this->texture(api::FramebufferAttachment::DepthAttachment, texture);
  }

  // Precondition: at least one attachment, all of one size.
  [[nodiscard]] gsl_lite::not_null<std::shared_ptr<Framebuffer>> build(std::string_view label);

private:
  FrameBufferBuilder& add(
    api::FramebufferAttachment attachment, std::shared_ptr<const TextureAttachment> textureAttachment, bool blend);

  FramebufferAttachments m_attachments;
  RenderState m_renderState;
};
} // namespace gl
