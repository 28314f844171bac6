/*
 * Builds the renderer's materials from the shader cache, sets their render state and binds their
 * blocks to the camera and transform buffers. It also installs setters on their parameters that
 * read the manager's current state at each draw: time, inter-tick factor, geometry textures and
 * cascaded shadow maps. Most getters cache what they build, in a map keyed by their arguments or
 * in a single slot, so a second call returns the same shared material; getGeometry,
 * getCSMDepthOnly and getDepthOnly build a new one every call. Setters reach the manager through
 * SetterData, so setGeometryTextures, setFiltering, setCSM and an InterTickFactorOverride affect
 * materials already built without rebuilding them.
 */
#include "materialmanager.h"

#include "cameraprovider.h"
#include "csmprovider.h"
#include "drawnnode.h"
#include "material.h"
#include "shadercache.h"
#include "spritetexels.h"
#include "zemgl/gl/glstartup.h"
#include "zemgl/gl/sampler.h"

#include <random>

namespace render::material
{
namespace
{
using gl::api::BlendingFactor;

// Width and height of the noise texture in texels; createNoisePixels makes NoiseSize squared
// pixels, 16384.
constexpr int32_t NoiseSize = 128;

// Parameters the program must have: a missing one is a contract failure.
UniformParameter& requiredUniform(const Material& material, const std::string& name)
{
  // The parameter is also held in the material's own list, so the returned reference stays valid
  // while the material lives, although this local shared pointer goes away.
  const auto parameter = material.getUniform(name);
  gsl_Expects(parameter != nullptr);
  return *parameter;
}

UniformBlockParameter& requiredBlock(const Material& material, const std::string& name)
{
  const auto parameter = material.getUniformBlock(name);
  gsl_Expects(parameter != nullptr);
  return *parameter;
}

BufferParameter& requiredBuffer(const Material& material, const std::string& name)
{
  const auto parameter = material.getBuffer(name);
  gsl_Expects(parameter != nullptr);
  return *parameter;
}

// Only draw buffer 0 gets these factors, and they take effect only while blending is switched on
// for that buffer.
void setPremultipliedBlending(gl::RenderState& state)
{
  state.setBlendFactors(
    0, BlendingFactor::One, BlendingFactor::One, BlendingFactor::OneMinusSrcAlpha, BlendingFactor::OneMinusSrcAlpha);
}

// Blended particles: no culling, premultiplied blending on draw buffer 0, depth tested but not written.
void configureForBlendedParticles(Material& material)
{
  auto& state = material.getRenderState();
  state.setCullFace(false);
  state.setBlend(0, true);
  setPremultipliedBlending(state);
  state.setDepthTest(true);
  // Without depth writes, overlapping particles do not hide one another, while the depth test
  // still lets opaque geometry hide them.
  state.setDepthWrite(false);
}

// The cached material, or the one build makes, stored under key. A failing build stores nothing.
template <typename Key, typename Build>
MaterialManager::MaterialPtr cached(
  std::map<Key, MaterialManager::MaterialPtr>& cache, const Key& key, const Build& build)
{
  // On a hit the build is not run, so whatever it would have captured (for example a later call's
  // lighting mode getter) is ignored.
  if(const auto it = cache.find(key); it != cache.end())
    return it->second;
  MaterialManager::MaterialPtr material = build();
  cache.emplace(key, material);
  return material;
}

template <typename Build> MaterialManager::MaterialPtr cached(std::shared_ptr<Material>& cache, const Build& build)
{
  // The slot holds a plain shared pointer, so it is wrapped again to give the caller the not-null
  // type.
  if(cache != nullptr)
    return gsl_lite::not_null<std::shared_ptr<Material>>{cache};
  MaterialManager::MaterialPtr material = build();
  cache = material.get();
  return material;
}

// The "u_lightingMode" setter: data is the getter, which the parameter keeps.
void setLightingMode(const SetterData& data, const DrawnNode*, const MaterialParameterOverrider&, gl::Uniform& uniform)
{
  // The getter runs at every draw, and its result is cast to int32_t for the uniform.
  uniform.set(static_cast<int32_t>((*data.as<const MaterialManager::LightingModeGetter*>())()));
}

void installLightingMode(const Material& material, const MaterialManager::LightingModeGetter& lightingMode)
{
  // The getter is copied to the heap so that the pointer in data outlives the caller's argument;
  // the shared pointer handed to bind keeps the copy alive as long as the parameter keeps it.
  auto kept = std::make_shared<const MaterialManager::LightingModeGetter>(lightingMode);
  const auto data = SetterData::of(kept.get());
  requiredUniform(material, "u_lightingMode").bind(&setLightingMode, data, std::move(kept));
}

MaterialManager::MaterialPtr newMaterial(const gsl_lite::not_null<std::shared_ptr<ShaderProgram>>& program)
{
  return gsl_lite::make_shared<Material>(program);
}

gsl_lite::not_null<std::shared_ptr<MaterialManager::NoiseTextureHandle>> createNoiseTexture()
{
  const auto pixels = createNoisePixels();
  auto texture = gsl_lite::make_shared<gl::Texture2D<gl::RGBA8>>(glm::ivec2{NoiseSize, NoiseSize}, "noise");
  // Mirrored wrapping on both axes lets shaders sample the noise at any coordinate, outside 0..1
  // as well.
  auto sampler = std::make_unique<gl::Sampler>("noise:sampler") |
                 gl::set(gl::api::SamplerParameter::TextureWrapS, gl::api::TextureWrapMode::MirroredRepeat) |
                 gl::set(gl::api::SamplerParameter::TextureWrapT, gl::api::TextureWrapMode::MirroredRepeat) |
                 gl::set(gl::api::TextureMinFilter::Linear) | gl::set(gl::api::TextureMagFilter::Linear);
  auto handle = gsl_lite::make_shared<MaterialManager::NoiseTextureHandle>(texture, std::move(sampler));
  // Uploaded once the handle exists: some drivers drop texels uploaded before the first handle of a texture.
  texture->assign(pixels);
  return handle;
}
} // namespace

// Full-screen passes neither test nor write depth; blending on draw buffer 0 follows transparent,
// and only a transparent effect gets the premultiplied factors, so an opaque one keeps whatever
// factors its state held.
void configureForScreenSpaceEffect(Material& material, bool transparent)
{
  auto& state = material.getRenderState();
  state.setDepthTest(false);
  state.setDepthWrite(false);
  state.setBlend(0, transparent);
  if(transparent)
    setPremultipliedBlending(state);
}

std::vector<gl::RGBA8> createNoisePixels()
{
  // A fixed seed gives the same noise on every run.
  std::mt19937 generator{5489u};
  std::vector<gl::RGBA8> pixels(static_cast<std::size_t>(NoiseSize) * NoiseSize);
  for(auto& pixel : pixels)
  {
    for(auto& channel : pixel.channels)
      channel = static_cast<uint8_t>(generator() >> 24u);
  }
  return pixels;
}

// Saves the installed getter and installs one returning 0; because the inter-tick setters read
// m_interTickFactorGetter at each draw, every material drawn while this object lives gets 0.
MaterialManager::InterTickFactorOverride::InterTickFactorOverride(MaterialManager& manager)
    : m_manager{manager}, m_replaced{manager.m_interTickFactorGetter}
{
  m_manager.m_interTickFactorGetter = []()
  {
    return 0.0f;
  };
}

MaterialManager::InterTickFactorOverride::~InterTickFactorOverride()
{
  // Restores what the constructor saved; nested overrides must end in reverse order, or the outer
  // one's restore would be undone by the inner one putting back the zero getter.
  m_manager.m_interTickFactorGetter = std::move(m_replaced);
}

// The noise texture is created and filled here, at construction; no material is built until a
// getter asks for one.
MaterialManager::MaterialManager(gsl_lite::not_null<std::shared_ptr<ShaderCache>> shaderCache,
  gsl_lite::not_null<std::shared_ptr<CameraProvider>> camera, InterTickFactorGetter interTickFactorGetter,
  TimeGetter timeGetter)
    : m_shaderCache{std::move(shaderCache)}, m_noiseTexture{createNoiseTexture()}, m_camera{std::move(camera)},
      m_interTickFactorGetter{std::move(interTickFactorGetter)}, m_timeGetter{std::move(timeGetter)}
{
}

MaterialManager::~MaterialManager() = default;

void MaterialManager::setCSM(const gsl_lite::not_null<std::shared_ptr<CSMProvider>>& csm)
{
  // Drawing a material with the CSM, CSMVSM or u_mvp setters before this call fails their
  // precondition.
  m_csm = csm.get();
}

void MaterialManager::setGeometryTextures(const gsl_lite::not_null<std::shared_ptr<GeometryTextures>>& textures,
  bool bilinear, const std::optional<float>& anisotropy)
{
  // Both axes clamp to the edge; minification always uses mipmaps, linear inside a level when
  // bilinear is true and nearest otherwise, and is linear between levels in both cases.
  auto sampler =
    std::make_unique<gl::Sampler>("geometry") |
    gl::set(gl::api::SamplerParameter::TextureWrapT, gl::api::TextureWrapMode::ClampToEdge) |
    gl::set(gl::api::SamplerParameter::TextureWrapS, gl::api::TextureWrapMode::ClampToEdge) |
    gl::set(bilinear ? gl::api::TextureMinFilter::LinearMipmapLinear : gl::api::TextureMinFilter::NearestMipmapLinear) |
    gl::set(bilinear ? gl::api::TextureMagFilter::Linear : gl::api::TextureMagFilter::Nearest);
  // Anisotropy is set only when it is asked for and the driver has the extension; otherwise the
  // request is dropped without notice.
  if(anisotropy.has_value() && gl::hasAnisotropicFilteringExtension())
    sampler->set(gl::api::SamplerParameter::TextureMaxAnisotropy, *anisotropy);
  // Replaces the handle; materials already built see the new one at their next draw, because the
  // installGeometryTextures setter reads this member each time.
  m_geometryTexturesHandle = std::make_shared<GeometryTexturesHandle>(textures, std::move(sampler));
}

void MaterialManager::setGeometryTextures(const gsl_lite::not_null<std::shared_ptr<GeometryTextures>>& textures)
{
  // Nearest filtering without anisotropy.
  setGeometryTextures(textures, false, std::nullopt);
}

void MaterialManager::setFiltering(bool bilinear, const std::optional<float>& anisotropy)
{
  // Before any textures are set the call does nothing, and the settings are not kept for a later
  // setGeometryTextures.
  if(m_geometryTexturesHandle == nullptr)
    return;
  // The texture outlives the old handle through this copy.
  const auto textures = m_geometryTexturesHandle->getTexture();
  setGeometryTextures(textures, bilinear, anisotropy);
}

// installed functions

void MaterialManager::bindNoiseAndTime(const Material& material) const
{
  // Both uniforms are optional; u_noise gets the texture once as a value, while u_time gets a
  // setter that runs at each draw.
  if(const auto noise = material.getUniform("u_noise"))
    noise->set(m_noiseTexture);
  if(const auto time = material.getUniform("u_time"))
  {
    time->bind(
      +[](const SetterData& data, const DrawnNode*, const MaterialParameterOverrider&, gl::Uniform& uniform)
      {
        const auto& timeGetter = data.as<const MaterialManager*>()->m_timeGetter;
        const auto elapsed =
          std::chrono::duration_cast<std::chrono::nanoseconds>(timeGetter().time_since_epoch()).count();
        // Nanoseconds since the clock's epoch divided by one million give milliseconds, for
        // example 2.5 s is 2500000000 ns and sets 2500.0.
        uniform.set(static_cast<float>(elapsed) / 1000000.0f);
      },
      SetterData::of(this));
  }
}

void MaterialManager::installGeometryTextures(Material& material, const char* uniformName) const
{
  requiredUniform(material, uniformName)
    .bind(
      +[](const SetterData& data, const DrawnNode*, const MaterialParameterOverrider&, gl::Uniform& uniform)
      {
        // The handle is read at each draw, so a draw before setGeometryTextures fails here, and a
        // later setFiltering takes effect without rebuilding the material.
        const auto& handle = data.as<const MaterialManager*>()->m_geometryTexturesHandle;
        gsl_Expects(handle != nullptr);
        uniform.set(*handle);
      },
      SetterData::of(this));
}

void MaterialManager::installInterTickFactor(const Material& material) const
{
  // Optional: a program without the uniform gets no setter.
  if(const auto factor = material.getUniform("u_interTickFactor"))
  {
    factor->bind(
      +[](const SetterData& data, const DrawnNode*, const MaterialParameterOverrider&, gl::Uniform& uniform)
      { uniform.set(data.as<const MaterialManager*>()->m_interTickFactorGetter()); },
      SetterData::of(this));
  }
}

void MaterialManager::installBoneTransforms(
  const Material& material, const SmoothingSwitch& smooth, bool required) const
{
  // Required (the ghost) means both buffers must be in the program; otherwise each buffer is bound
  // only when present, so a program with just one of them gets that one.
  if(required)
  {
    requiredBuffer(material, "BoneTransform").bindBoneTransformBuffer(smooth);
    requiredBuffer(material, "NextBoneTransform").bindNextBoneTransformBuffer(smooth);
    return;
  }
  if(const auto bones = material.getBuffer("BoneTransform"))
    bones->bindBoneTransformBuffer(smooth);
  if(const auto bones = material.getBuffer("NextBoneTransform"))
    bones->bindNextBoneTransformBuffer(smooth);
}

void MaterialManager::installCsm(const Material& material)
{
  requiredBlock(material, "CSM")
    .bind(
      +[](const SetterData& data, const DrawnNode* node, const MaterialParameterOverrider&,
         const gl::UniformBlock& block)
      {
        // The CSM buffer is uploaded for the node's model matrix, so a material with this block
        // cannot be drawn without a node.
        const auto& csm = data.as<const MaterialManager*>()->m_csm;
        gsl_Expects(node != nullptr);
        gsl_Expects(csm != nullptr);
        // The model matrix is brought up to date by a non-const node operation; the node is drawn, not changed.
        csm->bindBuffer(block, const_cast<DrawnNode*>(node)->getModelMatrix());
      },
      SetterData::of(this));

  requiredBlock(material, "CSMVSM")
    .bind(
      +[](const SetterData& data, const DrawnNode*, const MaterialParameterOverrider&, const gl::UniformBlock& block)
      {
        // A non-const pointer, because this setter updates the manager's cached handles and
        // buffer.
        auto& self = *data.as<MaterialManager*>();
        gsl_Expects(self.m_csm != nullptr);
        // Gathers the handle of each split's texture in split order and compares it with what was
        // uploaded last, so unchanged draws skip the upload.
        CsmHandleContainer handles;
        const auto textures = self.m_csm->getTextures();
        for(std::size_t i = 0; i < textures.size(); ++i)
          handles.entries.at(i).handle = textures[i]->getHandle();
        if(self.m_csmHandlesBuffer == nullptr || handles != self.m_csmHandles)
        {
          if(self.m_csmHandlesBuffer == nullptr)
          {
            // Created on first use with room for one container and stream-draw usage; later draws
            // reuse it.
            self.m_csmHandlesBuffer =
              std::make_shared<CsmHandlesBuffer>("csm-handles", gl::api::BufferUsage::StreamDraw, std::size_t{1});
          }
          self.m_csmHandlesBuffer->setSubData(handles);
          self.m_csmHandles = handles;
        }
        // Bound on every draw, whether or not the contents were rewritten.
        block.bind(*self.m_csmHandlesBuffer);
      },
      SetterData::of(this));
}

// world materials

MaterialManager::MaterialPtr MaterialManager::getGeometry(bool inWater, bool skeletal, bool roomShadowing, bool opaque,
  const SmoothingSwitch& smooth, const LightingModeGetter& lightingMode)
{
  // Checked when building, not only when drawing, so setGeometryTextures must already have run;
  // the method is not cached, so each call makes a new material.
  gsl_Expects(m_geometryTexturesHandle != nullptr);
  // getSprite passes its mode in the last argument; geometry passes 0.
  auto material = newMaterial(m_shaderCache->getGeometry(inWater, skeletal, roomShadowing, opaque, 0));
  installGeometryTextures(*material, "u_diffuseTextures");
  requiredBlock(*material, "Transform").bindTransformBuffer();
  installBoneTransforms(*material, smooth, false);
  installInterTickFactor(*material);
  requiredBlock(*material, "Camera").bindCameraBuffer(m_camera);
  installCsm(*material);
  installLightingMode(*material, lightingMode);
  bindNoiseAndTime(*material);
  return material;
}

MaterialManager::MaterialPtr MaterialManager::getSprite(SpriteMaterialMode mode, const LightingModeGetter& lightingMode)
{
  // Keyed by mode alone, so the lighting mode getter of the first call for a mode is the one
  // installed, and later calls return that same material.
  return cached(m_sprite, std::tuple{mode},
    [this, mode, &lightingMode]()
    {
      auto material = newMaterial(m_shaderCache->getGeometry(false, false, true, false, static_cast<uint8_t>(mode)));
      material->getRenderState().setCullFace(false);
      // A sprite is a cut-out (texels under half alpha are discarded): what it shows hides what lies behind it, also
      // from what is drawn after it (the ghosts), as a face of a mesh does. Which of the texels a draw keeps is the
      // pass's choice (getWantedSpriteTexels).
      material->getRenderState().setDepthWrite(true);
      // InstancedBillboard gets no Transform binding; every other mode requires the block.
      if(mode != SpriteMaterialMode::InstancedBillboard)
        requiredBlock(*material, "Transform").bindTransformBuffer();
      requiredBlock(*material, "Camera").bindCameraBuffer(m_camera);
      installGeometryTextures(*material, "u_diffuseTextures");
      installLightingMode(*material, lightingMode);
      requiredUniform(*material, "u_spriteTexels")
        .bind(+[](const SetterData&, const DrawnNode*, const MaterialParameterOverrider&, gl::Uniform& uniform)
          { uniform.set(static_cast<int32_t>(getWantedSpriteTexels())); },
          SetterData{});
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getCSMDepthOnly(bool skeletal, const SmoothingSwitch& smooth) const
{
  // Not cached: each call builds a new material.
  auto material = newMaterial(m_shaderCache->getCSMDepthOnly(skeletal));
  requiredUniform(*material, "u_mvp")
    .bind(
      +[](const SetterData& data, const DrawnNode* node, const MaterialParameterOverrider&, gl::Uniform& uniform)
      {
        const auto& csm = data.as<const MaterialManager*>()->m_csm;
        gsl_Expects(node != nullptr);
        gsl_Expects(csm != nullptr);
        // The active split's light view-projection times the node's model matrix, computed per
        // draw; which split is active is the provider's state, so one material serves all splits.
        uniform.set(csm->getActiveMatrix() * const_cast<DrawnNode*>(node)->getModelMatrix());
      },
      SetterData::of(this));
  auto& state = material->getRenderState();
  state.setDepthTest(true);
  state.setDepthWrite(true);
  // Depth clamping keeps geometry beyond the light's near and far planes in the map instead of
  // clipping it, and with front faces culled only back faces write depth.
  state.setDepthClamp(true);
  state.setCullFaceSide(gl::api::CullFaceMode::Front);
  installBoneTransforms(*material, smooth, false);
  installInterTickFactor(*material);
  return material;
}

MaterialManager::MaterialPtr MaterialManager::getDepthOnly(bool skeletal, const SmoothingSwitch& smooth) const
{
  auto material = newMaterial(m_shaderCache->getDepthOnly(skeletal));
  // depth alone: the framebuffer's colour attachments keep what they hold
  material->getRenderState().setColorWrite(false);
  material->getRenderState().setDepthTest(true);
  material->getRenderState().setDepthWrite(true);
  requiredBlock(*material, "Transform").bindTransformBuffer();
  requiredBlock(*material, "Camera").bindCameraBuffer(m_camera);
  installBoneTransforms(*material, smooth, false);
  installInterTickFactor(*material);
  // The geometry textures are needed at draw time here too, so setGeometryTextures must run before
  // this material is drawn.
  installGeometryTextures(*material, "u_diffuseTextures");
  return material;
}

MaterialManager::MaterialPtr MaterialManager::getGhost(const SmoothingSwitch& smooth)
{
  // A single cached ghost, so the smoothing switch given on the first call is the one installed.
  return cached(m_ghost,
    [this, &smooth]()
    {
      auto material = newMaterial(m_shaderCache->getGhost());
      requiredBlock(*material, "Transform").bindTransformBuffer();
      // Required, unlike the other materials: a ghost program without both bone buffers fails here
      // when the material is built.
      installBoneTransforms(*material, smooth, true);
      installInterTickFactor(*material);
      requiredBlock(*material, "Camera").bindCameraBuffer(m_camera);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getWaterSurface()
{
  return cached(m_waterSurface,
    [this]()
    {
      auto material = newMaterial(m_shaderCache->getWaterSurface());
      auto& state = material->getRenderState();
      state.setCullFace(false);
      state.setBlend(0, false);
      state.setBlend(1, false);
      requiredBlock(*material, "Camera").bindCameraBuffer(m_camera);
      bindNoiseAndTime(*material);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getLightning()
{
  return cached(m_lightning,
    [this]()
    {
      auto material = newMaterial(m_shaderCache->getLightning());
      requiredBlock(*material, "Transform").bindTransformBuffer();
      requiredBlock(*material, "Camera").bindCameraBuffer(m_camera);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getDust()
{
  return cached(m_dust,
    [this]()
    {
      auto material = newMaterial(m_shaderCache->getDust());
      configureForBlendedParticles(*material);
      requiredBlock(*material, "Camera").bindCameraBuffer(m_camera);
      requiredBlock(*material, "Transform").bindTransformBuffer();
      bindNoiseAndTime(*material);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getGhostName()
{
  return cached(m_ghostName,
    [this]()
    {
      auto material = newMaterial(m_shaderCache->getGhostName());
      configureForBlendedParticles(*material);
      requiredBlock(*material, "Camera").bindCameraBuffer(m_camera);
      requiredBlock(*material, "Transform").bindTransformBuffer();
      return material;
    });
}

// screen-space and effect materials

MaterialManager::MaterialPtr MaterialManager::getScreenEffect(SingleCache& cache,
  const std::function<gsl_lite::not_null<std::shared_ptr<ShaderProgram>>()>& program, bool noiseAndTime)
{
  // program is a function so that the shader cache is asked only on a cache miss; noiseAndTime
  // adds the optional u_noise and u_time.
  return cached(cache,
    [this, &program, noiseAndTime]()
    {
      auto material = newMaterial(program());
      if(noiseAndTime)
        bindNoiseAndTime(*material);
      configureForScreenSpaceEffect(*material, false);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getWorldComposition(bool inWater, bool dof)
{
  // One material per (inWater, dof) pair, set up as a screen effect with noise and time.
  return cached(m_worldComposition, std::tuple{inWater, dof},
    [this, inWater, dof]()
    {
      auto material = newMaterial(m_shaderCache->getWorldComposition(inWater, dof));
      bindNoiseAndTime(*material);
      configureForScreenSpaceEffect(*material, false);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getUi()
{
  return cached(m_ui,
    [this]()
    {
      auto material = newMaterial(m_shaderCache->getUi());
      // The UI samples the geometry textures through u_input, so setGeometryTextures must run
      // before it is drawn; it blends premultiplied.
      installGeometryTextures(*material, "u_input");
      requiredBlock(*material, "Camera").bindCameraBuffer(m_camera);
      configureForScreenSpaceEffect(*material, true);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getFlat(bool withAlphaMultiplier, bool invertY, bool withAspectRatio)
{
  return cached(m_flat, std::tuple{withAlphaMultiplier, invertY, withAspectRatio},
    [this, withAlphaMultiplier, invertY, withAspectRatio]()
    {
      auto material = newMaterial(m_shaderCache->getFlat(withAlphaMultiplier, invertY, withAspectRatio));
      // The premultiplied factors are set even when blending is off, for users that switch it on.
      material->getRenderState().setBlend(0, withAlphaMultiplier);
      setPremultipliedBlending(material->getRenderState());
      // Optional here: the block is bound only when the program has it.
      if(const auto camera = material->getUniformBlock("Camera"))
        camera->bindCameraBuffer(m_camera);
      // Sets blending on buffer 0 again to the same value, and the same factors when transparent,
      // and switches off depth test and write.
      configureForScreenSpaceEffect(*material, withAlphaMultiplier);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getBackdrop(bool withAlphaMultiplier)
{
  return cached(m_backdrop, std::tuple{withAlphaMultiplier},
    [this, withAlphaMultiplier]()
    {
      auto material = newMaterial(m_shaderCache->getBackdrop(withAlphaMultiplier));
      requiredBlock(*material, "Camera").bindCameraBuffer(m_camera);
      // Blends premultiplied only with the alpha multiplier, and the Camera block is required.
      configureForScreenSpaceEffect(*material, withAlphaMultiplier);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getFXAA(uint8_t preset)
{
  return cached(m_fxaa, std::tuple{preset},
    [this, preset]()
    {
      auto material = newMaterial(m_shaderCache->getFXAA(preset));
      configureForScreenSpaceEffect(*material, false);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getCRTV0()
{
  // Among the CRT variants only V0 gets noise and time.
  return getScreenEffect(
    m_crtV0, [this]() { return m_shaderCache->getCRTV0(); }, true);
}

MaterialManager::MaterialPtr MaterialManager::getCRTV1()
{
  return getScreenEffect(
    m_crtV1, [this]() { return m_shaderCache->getCRTV1(); }, false);
}

MaterialManager::MaterialPtr MaterialManager::getCRTV2()
{
  return getScreenEffect(
    m_crtV2, [this]() { return m_shaderCache->getCRTV2(); }, false);
}

MaterialManager::MaterialPtr MaterialManager::getBrightnessContrast(int8_t brightness, int8_t contrast)
{
  return cached(m_brightnessContrast, std::tuple{brightness, contrast},
    [this, brightness, contrast]()
    {
      auto material = newMaterial(m_shaderCache->getBrightnessContrast(brightness, contrast));
      configureForScreenSpaceEffect(*material, false);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getVelvia()
{
  return getScreenEffect(
    m_velvia, [this]() { return m_shaderCache->getVelvia(); }, false);
}

MaterialManager::MaterialPtr MaterialManager::getDeath()
{
  return getScreenEffect(
    m_death, [this]() { return m_shaderCache->getDeath(); }, false);
}

MaterialManager::MaterialPtr MaterialManager::getFilmGrain()
{
  return getScreenEffect(
    m_filmGrain, [this]() { return m_shaderCache->getFilmGrain(); }, true);
}

MaterialManager::MaterialPtr MaterialManager::getLensDistortion()
{
  // No screen-space state is set, so this material keeps its render state as constructed, as do
  // the masking and underwater-movement materials.
  return cached(m_lensDistortion,
    [this]()
    {
      auto material = newMaterial(m_shaderCache->getLensDistortion());
      requiredBlock(*material, "Camera").bindCameraBuffer(m_camera);
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getMasking(bool ao, bool edges)
{
  // No parameters or render state are set up; the material uses the program as it is.
  return cached(m_masking, std::tuple{ao, edges},
    [this, ao, edges]() { return newMaterial(m_shaderCache->getMasking(ao, edges)); });
}

MaterialManager::MaterialPtr MaterialManager::getUnderwaterMovement()
{
  return cached(m_underwaterMovement, [this]() { return newMaterial(m_shaderCache->getUnderwaterMovement()); });
}

MaterialManager::MaterialPtr MaterialManager::getReflective()
{
  return getScreenEffect(
    m_reflective, [this]() { return m_shaderCache->getReflective(); }, false);
}

MaterialManager::MaterialPtr MaterialManager::getBloom()
{
  return getScreenEffect(
    m_bloom, [this]() { return m_shaderCache->getBloom(); }, false);
}

MaterialManager::MaterialPtr MaterialManager::getHBAO()
{
  return getScreenEffect(
    m_hbao, [this]() { return m_shaderCache->getHBAO(); }, true);
}

MaterialManager::MaterialPtr MaterialManager::getEdgeDetection()
{
  return getScreenEffect(
    m_edgeDetection, [this]() { return m_shaderCache->getEdgeDetection(); }, false);
}

MaterialManager::MaterialPtr MaterialManager::getEdgeDilation()
{
  return getScreenEffect(
    m_edgeDilation, [this]() { return m_shaderCache->getEdgeDilation(); }, false);
}

MaterialManager::MaterialPtr MaterialManager::getVSMSquare()
{
  return getScreenEffect(
    m_vsmSquare, [this]() { return m_shaderCache->getVSMSquare(); }, false);
}

MaterialManager::MaterialPtr MaterialManager::getBlur(bool gauss, uint8_t extent, uint8_t blurDir, uint8_t blurDim)
{
  // Box and Gauss keep separate maps, so the key needs no gauss flag; blurDir is not part of the
  // program, so getBlur(true, 2, 1, 2) and getBlur(true, 2, 2, 2) both ask for getFastGaussBlur(2,
  // 2) yet are two materials, with u_blurDir 1 and 2.
  return cached(gauss ? m_fastGaussBlur : m_fastBoxBlur, std::tuple{extent, blurDir, blurDim},
    [this, gauss, extent, blurDir, blurDim]()
    {
      auto material = newMaterial(
        gauss ? m_shaderCache->getFastGaussBlur(extent, blurDim) : m_shaderCache->getFastBoxBlur(extent, blurDim));
      configureForScreenSpaceEffect(*material, false);
      // Set once as a value, not per draw; the program must have u_blurDir.
      requiredUniform(*material, "u_blurDir").set(static_cast<int32_t>(blurDir));
      return material;
    });
}

MaterialManager::MaterialPtr MaterialManager::getFastGaussBlur(uint8_t extent, uint8_t blurDir, uint8_t blurDim)
{
  return getBlur(true, extent, blurDir, blurDim);
}

MaterialManager::MaterialPtr MaterialManager::getFastBoxBlur(uint8_t extent, uint8_t blurDir, uint8_t blurDim)
{
  return getBlur(false, extent, blurDir, blurDim);
}

MaterialManager::MaterialPtr MaterialManager::getBloomDownsample()
{
  return getScreenEffect(
    m_bloomDownsample, [this]() { return m_shaderCache->getBloomDownsample(); }, false);
}

MaterialManager::MaterialPtr MaterialManager::getBloomUpsample()
{
  return getScreenEffect(
    m_bloomUpsample, [this]() { return m_shaderCache->getBloomUpsample(); }, false);
}

void MaterialManager::setDeathStrength(float strength)
{
  // Builds the death material on first use and sets u_strength on it as a value; since the
  // material is cached, the strength stays for every later draw until it is set again.
  requiredUniform(*getDeath(), "u_strength").set(strength);
}
} // namespace render::material
