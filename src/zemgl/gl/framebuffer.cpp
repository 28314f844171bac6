/*
 * Builds framebuffer objects from texture attachments and copies their colour contents elsewhere.
 * FrameBufferBuilder collects attachments and per-draw-buffer blend flags into a RenderState.
 * build checks that all attachment sizes agree, sets that size as the viewport and hands
 * everything to the Framebuffer constructor. The constructor attaches each texture through
 * TextureAttachment::attach and sets the draw buffers. The GL object is created, bound and deleted
 * through the three lambdas given to BindableResource.
 */
#include "framebuffer.h"

#include "api.h"

#include <glad/gl.h>

namespace gl
{
void TextureAttachment::attach(uint32_t framebuffer, api::FramebufferAttachment attachment) const
{
  // This is a direct-state-access call, so the framebuffer does not need to be bound.
  glNamedFramebufferTexture(framebuffer, static_cast<GLenum>(attachment), m_texture->getHandle(), m_level);
}

Framebuffer::Framebuffer(
  FramebufferAttachments attachments, std::string_view label, RenderState renderState, glm::ivec2 size)
    : BindableResource{[](int32_t n, uint32_t* names) { api::createFramebuffers(n, names); },
        [](uint32_t name) { api::bindFramebuffer(name); },
        [](int32_t n, const uint32_t* names) { api::deleteFramebuffers(n, names); }, label},
      m_attachments{std::move(attachments)}, m_renderState{std::move(renderState)}, m_size{size}
{
  std::vector<GLenum> drawBuffers;
  for(const auto& [textureAttachment, attachment] : m_attachments)
  {
    // Attachments go in the order they were added, and colour attachments become draw buffers in
    // that same order. Adding ColorAttachment2 and then ColorAttachment0 gives draw buffers {2,
    // 0}, so fragment output 0 lands in attachment 2.
    textureAttachment->attach(getHandle(), attachment);
    if(api::colorAttachmentIndex(attachment) >= 0)
      drawBuffers.emplace_back(static_cast<GLenum>(attachment));
  }

  // A depth-only target gets neither a draw buffer nor a read buffer.
  if(drawBuffers.empty())
  {
    glNamedFramebufferDrawBuffer(getHandle(), GL_NONE);
    glNamedFramebufferReadBuffer(getHandle(), GL_NONE);
  }
  else
  {
    glNamedFramebufferDrawBuffers(getHandle(), gsl_lite::narrow<GLsizei>(drawBuffers.size()), drawBuffers.data());
  }

  // This check comes last because completeness depends on both the attachments and the draw-buffer
  // setup made above.
  gsl_Expects(isComplete());
}

bool Framebuffer::isComplete() const
{
  return glCheckNamedFramebufferStatus(getHandle(), GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void Framebuffer::blit(const Framebuffer& target) const
{
  // Makes earlier incoherent shader writes to this framebuffer's images visible to the blit's
  // framebuffer reads.
  glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);
  // Both rectangles start at (0, 0), and differing sizes are scaled. Blitting 640×360 onto
  // 1280×720 repeats each source pixel 2×2 times under GL_NEAREST. Only colour is copied.
  glBlitNamedFramebuffer(getHandle(), target.getHandle(), 0, 0, m_size.x, m_size.y, 0, 0, target.m_size.x,
    target.m_size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void Framebuffer::blitToBackbuffer(const glm::ivec2& backbufferSize) const
{
  // Framebuffer name 0 is the default framebuffer.
  glBlitNamedFramebuffer(getHandle(), 0, 0, 0, m_size.x, m_size.y, 0, 0, backbufferSize.x, backbufferSize.y,
    GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

FrameBufferBuilder& FrameBufferBuilder::add(
  api::FramebufferAttachment attachment, std::shared_ptr<const TextureAttachment> textureAttachment, bool blend)
{
  // Only colour attachments carry a blend flag. Any other attachment point has index -1, so its
  // blend argument is ignored.
  if(const auto index = api::colorAttachmentIndex(attachment); index >= 0)
    m_renderState.setBlend(static_cast<std::size_t>(index), blend);
  m_attachments.emplace_back(std::move(textureAttachment), attachment);
  return *this;
}

gsl_lite::not_null<std::shared_ptr<Framebuffer>> FrameBufferBuilder::build(std::string_view label)
{
  gsl_Expects(!m_attachments.empty());
  // The first attachment's size is the reference every other attachment must match.
  const auto size = m_attachments.front().first->getSize();
  for(const auto& [textureAttachment, attachment] : m_attachments)
  {
    const auto& attachmentSize = textureAttachment->getSize();
    gsl_Assert(size == attachmentSize);
  }
  // The shared size becomes the viewport stored in the framebuffer's render state.
  m_renderState.setViewport(size);
  // Both members are moved out into the new framebuffer.
  return gsl_lite::make_shared<Framebuffer>(std::move(m_attachments), label, std::move(m_renderState), size);
}
} // namespace gl
