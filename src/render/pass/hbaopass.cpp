/*
 * Draws ambient occlusion from the geometry pass's normals and positions into a single-byte
 * target, then runs a separable blur over that target; the camera's uniform block is rebound only
 * when the camera changes.
 */
#include "hbaopass.h"

#include "render/material/materialmanager.h"
#include "render/material/uniformparameter.h"
#include "render/scene/camera.h"
#include "screenpass.h"

namespace render::pass
{
HBAOPass::HBAOPass(material::MaterialManager& materialManager, const glm::ivec2& viewport,
  const gsl_lite::not_null<std::shared_ptr<GeometryPass>>& geometryPass)
    : m_material{materialManager.getHBAO()}
    , m_aoBufferHandle{makeTarget<gl::ScalarByte>(viewport, "hbao-ao", true)}
    , m_fb{gl::FrameBufferBuilder{}.colorTexture(m_aoBufferHandle->getTexture()).build("hbao-fb")}
    , m_mesh{makePassQuad(m_material, *m_fb, "hbao")}
    , m_blur{"hbao", materialManager, 2, false, m_aoBufferHandle.get()}
{
  m_mesh->bind("u_normals", handleSetter(geometryPass->getNormalBuffer()));
  m_mesh->bind("u_position", handleSetter(geometryPass->getPositionBuffer()));
}

void HBAOPass::updateCamera(const gsl_lite::not_null<std::shared_ptr<scene::Camera>>& camera)
{
  // Compares the held shared pointer, so passing the same camera object skips rebinding; holding
  // it also keeps that camera alive.
  if(m_camera == camera.get())
    return;
  m_camera = camera.get();
  const auto block = m_material->getUniformBlock("Camera");
  gsl_Assert(block != nullptr);
  block->bindCameraBuffer(camera);
}

void HBAOPass::render()
{
  // The blur reads "hbao-ao", so the occlusion must be drawn first.
  drawPassQuad(*m_fb, *m_mesh);
  m_blur.render();
}
} // namespace render::pass
