/*
 * Runs two full-screen draws into one-byte targets. The first reads the geometry pass's normal and
 * depth buffers and writes the "edge" target. The second reads that target and writes the
 * "dilation" target. render must follow the geometry pass's frame, and the edge draw must come
 * before the draw that reads its result.
 */
#include "edgedetectionpass.h"

#include "render/material/materialmanager.h"
#include "screenpass.h"

namespace render::pass
{
EdgeDetectionPass::EdgeDetectionPass(material::MaterialManager& materialManager, const glm::ivec2& viewport,
  const gsl_lite::not_null<std::shared_ptr<GeometryPass>>& geometryPass)
    : m_edgeBufferHandle{makeTarget<gl::ScalarByte>(viewport, "edge", false)}
    , m_edgeFb{gl::FrameBufferBuilder{}.colorTexture(m_edgeBufferHandle->getTexture()).build("edge-fb")}
    , m_edgeMesh{makePassQuad(materialManager.getEdgeDetection(), *m_edgeFb, "edge")}
    , m_dilationBufferHandle{makeTarget<gl::ScalarByte>(viewport, "dilation", false)}
    , m_dilationFb{gl::FrameBufferBuilder{}.colorTexture(m_dilationBufferHandle->getTexture()).build("dilation-fb")}
    , m_dilationMesh{makePassQuad(materialManager.getEdgeDilation(), *m_dilationFb, "dilation")}
{
  m_edgeMesh->bind("u_normals", handleSetter(geometryPass->getNormalBuffer()));
  m_edgeMesh->bind("u_depth", handleSetter(geometryPass->getDepthBufferHandle()));
  m_dilationMesh->bind("u_edges", handleSetter(m_edgeBufferHandle));
}

void EdgeDetectionPass::render()
{
  drawPassQuad(*m_edgeFb, *m_edgeMesh);
  drawPassQuad(*m_dilationFb, *m_dilationMesh);
}
} // namespace render::pass
