// Render contexts, the traversal's queue (skips, order, scissors) and the scene graph's passes and clears.
#include "render/material/spritetexels.h"
#include "render/scene/camera.h"
#include "render/scene/mesh.h"
#include "render/scene/node.h"
#include "render/scene/renderable.h"
#include "render/scene/rendercontext.h"
#include "render/scene/scenegraph.h"
#include "render/scene/sprite.h"
#include "scenesupport.h"
#include "support/allocationcount.h"
#include "zemgl/gl/glcalls.h"
#include "zemgl/gl/glfixture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using render::scene::Node;
using render::scene::RenderContext;
using render::scene::RenderMode;
using render::scene::RenderVisitor;
using render::scene::Translucency;
using RenderContextTest = gltest::GlTest;

// One recorded draw: the node's name, the context's translucency selector and a copy of its merged
// state at the moment of drawing.
struct Drawn
{
  std::string node;
  Translucency translucency;
  gl::RenderState state;
};

// Records its draws; empty for the translucencies it is told.
class Recorder final : public render::scene::Renderable
{
public:
  // Holds the log by reference, so the log must outlive the recorder; m_empty is indexed by
  // translucency value, opaque first.
  Recorder(std::vector<Drawn>& log, bool emptyOpaque = false, bool emptyNonOpaque = false)
      : m_log{log}, m_empty{emptyOpaque, emptyNonOpaque}
  {
  }
  // The extra int32_t is ignored; both overloads record alike.
  void render(const Node* node, RenderContext& context, int32_t) override
  {
    render(node, context);
  }
  void render(const Node* node, RenderContext& context) override
  {
    m_log.push_back({node->getName(), context.getTranslucencySelector(), context.getCurrentState()});
  }
  [[nodiscard]] bool empty(Translucency translucency) const override
  {
    // at throws std::out_of_range for a translucency value beyond the two entries.
    return m_empty.at(static_cast<std::size_t>(translucency));
  }

private:
  std::vector<Drawn>& m_log;
  std::array<bool, 2> m_empty;
};

class CulledNode final : public Node
{
public:
  using Node::Node;
  // Always cullable, so it drops out only when the context carries a culling matrix.
  [[nodiscard]] bool canBeCulled(const glm::mat4&) const override
  {
    return true;
  }
};

std::vector<std::string> names(const std::vector<Drawn>& drawn)
{
  std::vector<std::string> result;
  for(const auto& d : drawn)
    result.emplace_back(d.node);
  return result;
}

// Attaches a Recorder only when a log is given; without one the node is a plain grouping node with
// no renderable.
gsl_lite::not_null<std::shared_ptr<Node>> child(const std::shared_ptr<Node>& parent, const std::string& name,
  std::vector<Drawn>* log = nullptr, bool emptyOpaque = false)
{
  auto node = gsl_lite::make_shared<Node>(name);
  if(log != nullptr)
    node->setRenderable(std::make_shared<Recorder>(*log, emptyOpaque));
  render::scene::setParent(node, parent);
  return node;
}

TEST_F(RenderContextTest, StackMergesPushedStatesAndBindsTheTop)
{
  // Set before the context exists: the context's base state starts as a copy of the wanted state,
  // so the depth test reads true below.
  gl::RenderState::getWantedState().setDepthTest(true);
  RenderContext context{RenderMode::Full, std::nullopt, Translucency::NonOpaque};
  EXPECT_EQ(context.getTranslucencySelector(), Translucency::NonOpaque);
  gl::RenderState a;
  a.setCullFace(false);
  a.setBlend(0, true);
  gl::RenderState b;
  b.setBlend(0, false);
  context.pushState(a);
  // Each push merges over the top: b's blend off overrides a's on, a's cull face stays, and the
  // depth test comes from the base.
  context.pushState(b);
  EXPECT_EQ(context.getCurrentState().getDepthTest(), true);
  EXPECT_EQ(context.getCurrentState().getCullFace(), false);
  EXPECT_EQ(context.getCurrentState().getBlend(0), false);
  context.bindState();
  EXPECT_EQ(gl::RenderState::getWantedState(), context.getCurrentState());
  context.popState();
  EXPECT_EQ(context.getCurrentState().getBlend(0), true);
  context.popState();
  // A third pop removes the base entry itself, after which reading the current state fails with
  // gsl_lite::fail_fast.
  context.popState();
  EXPECT_THROW(static_cast<void>(context.getCurrentState()), gsl_lite::fail_fast);
}

TEST_F(RenderContextTest, TraversalSkipsHiddenEmptyAndCulledSubtreesAndKeepsPreOrder)
{
  std::vector<Drawn> drawn;
  const auto root = std::make_shared<Node>("root");
  const auto a = child(root, "a", &drawn);
  child(a, "a1", &drawn);
  child(a, "a2", &drawn);
  const auto hidden = child(root, "hidden", &drawn);
  hidden->setVisible(false);
  child(hidden, "under-hidden", &drawn);
  child(root, "empty-leaf", &drawn, true);
  const auto emptyParent = child(root, "empty-parent", &drawn, true);
  child(emptyParent, "under-empty", &drawn);
  auto culled = gsl_lite::make_shared<CulledNode>("culled");
  culled->setRenderable(std::make_shared<Recorder>(drawn));
  render::scene::setParent(culled, root);
  child(culled.get(), "under-culled", &drawn);
  child(root, "grouping");

  {
    RenderContext context{RenderMode::Full, std::nullopt, Translucency::Opaque};
    // The second argument turns scissors on; the visitor only queues, and renderQueue then draws.
    RenderVisitor visitor{context, true};
    visitor.visitChildren(*root);
    // The empty parent is queued, but skipped when drawing.
    EXPECT_EQ(visitor.getQueue().size(), 7u);
    visitor.renderQueue(std::nullopt);
  }
  EXPECT_EQ(names(drawn), (std::vector<std::string>{"a", "a1", "a2", "under-empty", "culled", "under-culled"}));

  drawn.clear();
  // A culling matrix makes CulledNode report itself culled, which drops it and everything under
  // it.
  RenderContext culling{RenderMode::Full, glm::mat4{1.0f}, Translucency::Opaque};
  RenderVisitor visitor{culling, true};
  visitor.visitChildren(*root);
  visitor.renderQueue(std::nullopt);
  EXPECT_EQ(names(drawn), (std::vector<std::string>{"a", "a1", "a2", "under-empty"}));
}

// Counts the culling tests it is asked; never culled.
class CountingNode final : public Node
{
public:
  using Node::Node;
  [[nodiscard]] bool canBeCulled(const glm::mat4&) const override
  {
    // mutable so the const culling test can count itself.
    ++tests;
    return false;
  }
  mutable int tests = 0;
};

TEST_F(RenderContextTest, OneTraversalServesBothHalvesEachDrawnInItsOwnContext)
{
  std::vector<Drawn> drawn;
  const auto root = std::make_shared<Node>("root");
  const auto add = [&](const std::shared_ptr<Node>& node, bool emptyOpaque, bool emptyNonOpaque)
  {
    node->setRenderable(std::make_shared<Recorder>(drawn, emptyOpaque, emptyNonOpaque));
    render::scene::setParent(node, root);
  };
  const auto counted = std::make_shared<CountingNode>("counted");
  add(counted, false, false);
  add(std::make_shared<Node>("opaque-only"), false, true);
  add(std::make_shared<Node>("non-opaque-only"), true, false);
  add(std::make_shared<Node>("empty"), true, true);

  RenderContext traversal{RenderMode::Full, glm::mat4{1.0f}, Translucency::Opaque};
  RenderVisitor::Buffers buffers;
  // BothHalves queues each node that is non-empty in either translucency, so only the node empty
  // in both is left out: 3 entries.
  RenderVisitor visitor{traversal, false, buffers, RenderVisitor::BothHalves{}};
  visitor.visitChildren(*root);
  EXPECT_EQ(visitor.getQueue().size(), 3u);
  for(const auto translucency : {Translucency::Opaque, Translucency::NonOpaque})
  {
    RenderContext context{RenderMode::Full, glm::mat4{1.0f}, translucency};
    // Each pass draws the one queue in its own context; a node is drawn only when its renderable
    // is non-empty for that context's selector.
    visitor.renderQueue(context, std::nullopt);
  }
  // One traversal means one culling test, though the node is drawn in both passes.
  EXPECT_EQ(counted->tests, 1);
  const std::vector<std::pair<std::string, Translucency>> expected{{"counted", Translucency::Opaque},
    {"opaque-only", Translucency::Opaque}, {"counted", Translucency::NonOpaque},
    {"non-opaque-only", Translucency::NonOpaque}};
  std::vector<std::pair<std::string, Translucency>> actual;
  for(const auto& d : drawn)
    actual.emplace_back(d.node, d.translucency);
  EXPECT_EQ(actual, expected);
}

TEST_F(RenderContextTest, NodesWhoseMeshHasNoMaterialForTheModeAreLeftOutButNotTheirChildren)
{
  std::vector<Drawn> drawn;
  const auto root = std::make_shared<Node>("root");
  const auto fullOnly = child(root, "full-only");
  // .get() on not_null yields the shared_ptr; the quad has a material for Full only.
  fullOnly->setRenderable(
    render::scene::createScreenQuad({-1, -1}, {2, 2}, scenetest::makeMaterial(), Translucency::Opaque, "quad").get());
  child(fullOnly, "below", &drawn);

  struct Case
  {
    RenderMode mode;
    std::vector<std::string> queued;
  };
  // Without a material for the mode the quad's node is left out of the queue, yet its child below
  // is still visited and queued.
  for(const auto& c : {Case{RenderMode::Full, {"full-only", "below"}}, Case{RenderMode::DepthOnly, {"below"}},
        Case{RenderMode::CSMDepthOnly, {"below"}}})
  {
    RenderContext context{c.mode, std::nullopt, Translucency::Opaque};
    RenderVisitor visitor{context, false};
    visitor.visitChildren(*root);
    std::vector<std::string> queued;
    for(const auto& entry : visitor.getQueue())
      queued.emplace_back(entry.node->getName());
    EXPECT_EQ(queued, c.queued) << static_cast<int>(c.mode);
  }
}

TEST_F(RenderContextTest, SortPointOrdersByRenderOrderThenFarthestFirst)
{
  std::vector<Drawn> drawn;
  const auto root = std::make_shared<Node>("root");
  const auto place = [&](const std::string& name, float z, int32_t order)
  {
    const auto node = child(root, name, &drawn);
    node->setLocalMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{0, 0, z}));
    node->setRenderOrder(order);
  };
  place("near", 5, 0);
  place("far", 10, 0);
  // Render order -2 puts first ahead of everything and order 1 puts last after everything; the two
  // at 0 go farthest from the point first, far (10) before near (5).
  place("first", 1, -2);
  place("last", 100, 1);
  for(const auto translucency : {Translucency::Opaque, Translucency::NonOpaque})
  {
    drawn.clear();
    RenderContext context{RenderMode::Full, std::nullopt, translucency};
    RenderVisitor visitor{context, false};
    visitor.visitChildren(*root);
    // With a sort point the queue is sorted before drawing; std::nullopt keeps traversal order, as
    // the next test shows.
    visitor.renderQueue(glm::vec3{0, 0, 0});
    EXPECT_EQ(names(drawn), (std::vector<std::string>{"first", "far", "near", "last"}));
  }
}

// Records like Recorder, inside a state of its own pushed and popped around the record.
class PushingRecorder final : public render::scene::Renderable
{
public:
  explicit PushingRecorder(std::vector<Drawn>& log) : m_log{log}
  {
  }
  void render(const Node* node, RenderContext& context, int32_t) override
  {
    render(node, context);
  }
  void render(const Node* node, RenderContext& context) override
  {
    gl::RenderState own;
    own.setCullFace(false);
    // pushState returns the pushed top entry, so the line width set through it is part of the
    // state recorded next.
    context.pushState(own).setLineWidth(3.0f);
    m_log.push_back({node->getName(), context.getTranslucencySelector(), context.getCurrentState()});
    // Popped again, so nothing of this push reaches the node drawn after it.
    context.popState();
  }
  [[nodiscard]] bool empty(Translucency) const override
  {
    return false;
  }

private:
  std::vector<Drawn>& m_log;
};

TEST_F(RenderContextTest, EachNodeDrawsWithTheStateItWasQueuedWithInAnyOrder)
{
  std::vector<Drawn> drawn;
  const auto root = std::make_shared<Node>("root");
  const auto room = child(root, "room");
  room->addScissor({-0.5f, 0.5f, -1.0f, 0.0f});
  // Set on room, which has no renderable: its children must inherit the depth test off and its
  // scissor rectangle.
  room->getRenderState().setDepthTest(false);
  const auto place = [&](const std::shared_ptr<Node>& parent, const std::string& name, float z)
  {
    const auto node = child(parent, name, &drawn);
    node->setLocalMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{0, 0, z}));
    return node;
  };
  place(room, "a", 1);
  const auto pushing = child(room, "pushing");
  pushing->setRenderable(std::make_shared<PushingRecorder>(drawn));
  place(room, "b", 2);
  place(room, "blended", 4)->getRenderState().setBlend(0, true);
  place(room, "c", 3);
  place(root, "outside", 5);

  // What each node must see: its room's depth test and scissors, its own blend, nothing of another's push.
  const auto check = [&drawn](const std::vector<std::string>& order)
  {
    ASSERT_EQ(names(drawn), order) << testing::PrintToString(names(drawn));
    for(const auto& d : drawn)
    {
      SCOPED_TRACE(d.node);
      const bool inRoom = d.node != "outside";
      EXPECT_EQ(d.state.getDepthTest(), inRoom ? std::optional{false} : std::nullopt);
      EXPECT_EQ(d.state.getScissorTest(), true);
      // Room's rectangle (-0.5,0.5,-1,0) becomes origin (-1,-0.5) and size (1,1): the last two
      // components give the first coordinate, the first two the second; outside gets the whole
      // screen, origin (-1,-1) and size (2,2).
      const auto region = inRoom ? gl::RenderState::ScissorRegion{{-1.0f, -0.5f}, {1.0f, 1.0f}}
                                 : gl::RenderState::ScissorRegion{{-1.0f, -1.0f}, {2.0f, 2.0f}};
      EXPECT_EQ(d.state.getScissorRegion(), region);
      EXPECT_EQ(d.state.getBlend(0), d.node == "blended" ? std::optional{true} : std::nullopt);
      EXPECT_EQ(d.state.getCullFace(), d.node == "pushing" ? std::optional{false} : std::nullopt);
      EXPECT_EQ(d.state.getLineWidth(), d.node == "pushing" ? std::optional{3.0f} : std::nullopt);
    }
  };

  // The wanted state is global; resetting it keeps earlier tests' settings out of the context's
  // base state.
  gl::RenderState::getWantedState() = gl::RenderState{};
  RenderContext context{RenderMode::Full, std::nullopt, Translucency::Opaque};
  const auto base = context.getCurrentState();
  // Shared by both visitors, so the second traversal reuses the storage the first one used.
  RenderVisitor::Buffers buffers;
  {
    RenderVisitor visitor{context, true, buffers};
    visitor.visitChildren(*root);
    visitor.renderQueue(std::nullopt);
  }
  // Without a sort point the queue draws in traversal pre-order.
  check({"a", "pushing", "b", "blended", "c", "outside"});
  EXPECT_EQ(context.getCurrentState(), base) << "the context is left as it was";

  drawn.clear();
  RenderVisitor visitor{context, true, buffers};
  visitor.visitChildren(*root);
  visitor.renderQueue(glm::vec3{0, 0, 0});
  // With the origin as sort point and every order 0, nodes go farthest first by z: outside 5,
  // blended 4, c 3, b 2, a 1, and pushing, never moved, last.
  check({"outside", "blended", "c", "b", "a", "pushing"});
  EXPECT_EQ(context.getCurrentState(), base);
}

TEST_F(RenderContextTest, ScissorRegionComesFromTheCombinedRectangles)
{
  std::vector<Drawn> drawn;
  const auto root = std::make_shared<Node>("root");
  const auto room = child(root, "room");
  room->addScissor({-0.5f, 0.5f, -1.0f, 0.0f});
  child(room, "object", &drawn);
  const auto unclipped = child(room, "unclipped", &drawn);
  // An explicit scissor test off on the node wins even when the visitor turns scissors on.
  unclipped->getRenderState().setScissorTest(false);

  for(const bool withScissors : {true, false})
  {
    drawn.clear();
    RenderContext context{RenderMode::Full, std::nullopt, Translucency::Opaque};
    RenderVisitor visitor{context, withScissors};
    visitor.visitChildren(*root);
    visitor.renderQueue(std::nullopt);
    ASSERT_EQ(drawn.size(), 2u);
    const auto& state = drawn[0].state;
    // Without scissors the test is off, but the region is still computed and set.
    EXPECT_EQ(state.getScissorTest(), withScissors);
    ASSERT_TRUE(state.getScissorRegion().has_value());
    EXPECT_EQ(std::get<0>(*state.getScissorRegion()), glm::vec2(-1.0f, -0.5f));
    EXPECT_EQ(std::get<1>(*state.getScissorRegion()), glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(drawn[1].state.getScissorTest(), false);
  }
}

TEST_F(RenderContextTest, SceneGraphDrawsOpaqueThenNonOpaqueWithTheirDepthWritesThenTheOverlay)
{
  auto camera = gsl_lite::make_shared<render::scene::Camera>(glm::vec2{64, 64}, 1.0f, 100.0f);
  camera->setViewMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{0, 0, -20}));
  render::scene::SceneGraph scene{camera};
  EXPECT_EQ(scene.getRootNode()->getName(), "<rootnode>");
  std::vector<Drawn> drawn;
  const auto place = [&](const std::string& name, float z)
  {
    const auto node = child(scene.getRootNode().get(), name, &drawn);
    node->setLocalMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{0, 0, z}));
  };
  // The camera sits at z = 20: "a" is 5 away, "b" 10.
  place("a", 15);
  place("b", 10);
  // render draws an opaque pass then a non-opaque pass, each farthest first, so b (10 away) comes
  // before a (5 away) in both.
  scene.render();
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(names(drawn), (std::vector<std::string>{"b", "a", "b", "a"}));
  for(std::size_t i = 0; i < 4; ++i)
  {
    const bool opaque = i < 2;
    EXPECT_EQ(drawn[i].translucency, opaque ? Translucency::Opaque : Translucency::NonOpaque);
    // Depth writes are on in the opaque pass and off in the non-opaque one; the scene graph turns
    // scissors on in both.
    EXPECT_EQ(drawn[i].state.getDepthWrite(), opaque);
    EXPECT_EQ(drawn[i].state.getScissorTest(), true);
  }

  // Once the first frame has grown the buffers, a frame allocates nothing (the log keeps its storage).
  drawn.clear();
  const auto allocations = testsupport::allocationCount();
  scene.render();
  // The second frame of the same scene must not allocate: buffers grown by the first are reused.
  EXPECT_EQ(testsupport::allocationCount(), allocations);
  EXPECT_EQ(names(drawn), (std::vector<std::string>{"b", "a", "b", "a"}));

  // An overlay node (a ghost), between "a" and "b", and one nearer: held back by render, drawn by renderOverlay
  // after everything, farther first (each node's opaque half before its non-opaque one), blended without depth
  // writes; drawn again alone as often as asked (into another target), with the state given merged over theirs.
  // "a" and "b" are no sprites: the overlay draws nothing of them.
  place("far overlay", 12);
  place("near overlay", 17);
  // OverlayRenderOrder marks a node as an overlay node, held back from render's passes.
  for(const auto& node : scene.getRootNode()->getChildren())
    if(node->getName().ends_with("overlay"))
      node->setRenderOrder(render::scene::OverlayRenderOrder);
  drawn.clear();
  scene.render();
  EXPECT_EQ(names(drawn), (std::vector<std::string>{"b", "a", "b", "a"}));
  EXPECT_TRUE(scene.hasOverlay());
  drawn.clear();
  scene.renderOverlay();
  // Blend factors for the overlay nodes drawn alone; only those draws, the last four, carry them.
  gl::RenderState over;
  over.setBlendFactors(0, gl::api::BlendingFactor::SrcAlpha, gl::api::BlendingFactor::One,
    gl::api::BlendingFactor::OneMinusSrcAlpha, gl::api::BlendingFactor::OneMinusSrcAlpha);
  scene.renderOverlayNodes(over);
  // Far overlay is 8 from the camera and near overlay 3, so far goes first; each node's opaque
  // half precedes its non-opaque one.
  ASSERT_EQ(names(drawn), (std::vector<std::string>{"far overlay", "far overlay", "near overlay", "near overlay",
                            "far overlay", "far overlay", "near overlay", "near overlay"}));
  for(std::size_t i = 0; i < drawn.size(); ++i)
  {
    EXPECT_EQ(drawn[i].translucency, i % 2 == 0 ? Translucency::Opaque : Translucency::NonOpaque);
    EXPECT_EQ(drawn[i].state.getColorWrite(), true);
    EXPECT_EQ(drawn[i].state.getDepthWrite(), false);
    EXPECT_EQ(drawn[i].state.getBlendFactors(0) == over.getBlendFactors(0), i >= 4);
  }
  drawn.clear();
  // Reserved beyond the 8 entries expected, so the log's own growth is not counted as an
  // allocation of the frame.
  drawn.reserve(12);
  const auto overlayAllocations = testsupport::allocationCount();
  scene.render();
  scene.renderOverlay();
  EXPECT_EQ(testsupport::allocationCount(), overlayAllocations);
  EXPECT_EQ(drawn.size(), 8u);

  const auto oldRoot = scene.getRootNode();
  scene.resetRootNode();
  EXPECT_NE(scene.getRootNode(), oldRoot);
  EXPECT_TRUE(scene.getRootNode()->getChildren().empty());
}

// A sprite's texels of partial alpha are blended among the overlay nodes (the ghosts), farther first, in a frame that
// has any: its non-opaque pass keeps only its opaque texels, renderOverlay draws the rest in their place, the overlay
// nodes drawn alone leave them out. Without overlay nodes it draws all its texels in its pass. The sprite's material
// notes, at each draw, the texels wanted.
TEST_F(RenderContextTest, ASpritesTranslucentTexelsAreDrawnAmongTheOverlayNodes)
{
  using render::material::SpriteTexels;
  // Every attribute feeds gl_Position, so each stays active in the linked program; the Transform
  // block receives the node's model matrix.
  constexpr const char* SpriteVertex = R"(
in vec3 a_position;
in vec3 a_texCoord;
in vec4 a_color;
in vec3 a_normal;
in vec4 a_reflective;
layout(std140, binding = 0) uniform Transform { mat4 u_modelMatrix; };
void main() { gl_Position = u_modelMatrix * vec4(a_position + a_texCoord + a_normal + a_color.xyz + a_reflective.xyz, 1.0); }
)";
  // Uses u_spriteTexels in the output, so the uniform stays active in the program.
  constexpr const char* SpriteFragment = R"(
uniform int u_spriteTexels;
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(float(u_spriteTexels), 0.0, 0.0, 1.0); }
)";
  auto camera = gsl_lite::make_shared<render::scene::Camera>(glm::vec2{64, 64}, 1.0f, 100.0f);
  camera->setViewMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{0, 0, -20}));
  render::scene::SceneGraph scene{camera};
  std::vector<Drawn> drawn;
  std::vector<SpriteTexels> texels;
  const auto material = scenetest::makeMaterial(SpriteVertex, SpriteFragment, "sprite");
  // Binds the node's transform buffer to the Transform block.
  material->getUniformBlock("Transform")->bindTransformBuffer();
  // Called at each draw of the sprite: it logs a sprite entry and the texel choice wanted at that
  // moment, then sends it to the shader.
  material->getUniform("u_spriteTexels")
    ->bind(
      [&drawn, &texels](const render::material::DrawnNode*, const render::material::MaterialParameterOverrider&,
        gl::Uniform& uniform)
      {
        drawn.push_back({"sprite", Translucency::NonOpaque, {}});
        texels.push_back(render::material::getWantedSpriteTexels());
        uniform.set(static_cast<int32_t>(texels.back()));
      });
  const auto place = [&](const std::string& name, float z, bool overlay)
  {
    // Only overlay nodes get a Recorder; the sprite's draws are logged by its uniform callback
    // instead.
    const auto node = child(scene.getRootNode().get(), name, overlay ? &drawn : nullptr);
    node->setLocalMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{0, 0, z}));
    if(overlay)
      node->setRenderOrder(render::scene::OverlayRenderOrder);
    return node;
  };
  // the camera at z = 20 sees the sprite 6 away
  place("sprite", 14, false)
    ->setRenderable(render::scene::createSpriteMesh(-1, -1, 1, 1, {0, 0}, {1, 1}, material, 0, "sprite").get());

  const auto target = gltest::makeColorTarget({16, 16});
  // A full frame: both passes, the overlay, then the overlay nodes alone with an empty state
  // merged over theirs.
  const auto frame = [&]()
  {
    drawn.clear();
    texels.clear();
    scenetest::drawInto(target,
      [&]
      {
        scene.render();
        scene.renderOverlay();
        scene.renderOverlayNodes({});
      });
  };
  frame();
  EXPECT_EQ(names(drawn), (std::vector<std::string>{"sprite"}));
  // Without overlay nodes the sprite draws once, in its pass, with all texels.
  EXPECT_EQ(texels, (std::vector<SpriteTexels>{SpriteTexels::All}));

  place("far overlay", 12, true);
  place("near overlay", 17, true);
  frame();
  // The sprite's pass draws its opaque texels; renderOverlay goes farthest first, far overlay 8
  // away, the sprite's translucent texels 6 away, near overlay 3 away; the overlay nodes drawn
  // alone leave the sprite out.
  EXPECT_EQ(names(drawn), (std::vector<std::string>{"sprite", "far overlay", "far overlay", "sprite", "near overlay",
                            "near overlay", "far overlay", "far overlay", "near overlay", "near overlay"}));
  EXPECT_EQ(texels, (std::vector<SpriteTexels>{SpriteTexels::Opaque, SpriteTexels::Translucent}));
  // and the pass leaves the choice as it found it
  EXPECT_EQ(render::material::getWantedSpriteTexels(), SpriteTexels::All);
}

TEST_F(RenderContextTest, DrawnPixelsFollowModelMatricesAndPortalScissors)
{
  constexpr const char* TransformedVertex = R"(
in vec2 a_position;
layout(std140, binding = 0) uniform Transform { mat4 u_modelMatrix; };
void main() { gl_Position = u_modelMatrix * vec4(a_position, 0.0, 1.0); }
)";
  // Same colour shader as the quads elsewhere, but positions pass through the node's model matrix.
  const auto material = scenetest::makeMaterial(TransformedVertex, scenetest::ColorFragment, "transformed");
  material->getUniform("u_color")->set(glm::vec3{1, 0, 0});
  material->getUniformBlock("Transform")->bindTransformBuffer();

  render::scene::SceneGraph scene{gsl_lite::make_shared<render::scene::Camera>(glm::vec2{16, 16}, 1.0f, 100.0f)};
  const auto room = child(scene.getRootNode().get(), "room");
  // On the 16 by 16 target this rectangle keeps pixel columns 0 to 7 and rows 4 to 11.
  room->addScissor({-0.5f, 0.5f, -1.0f, 0.0f});
  const auto object = child(room, "object");
  object->setRenderable(
    render::scene::createScreenQuad({-1, -1}, {2, 2}, material, Translucency::Opaque, "quad").get());

  // Drawn columns and rows for each model matrix: the quad moved, then clipped to the room's rectangle
  // (the left half of the middle half).
  struct Case
  {
    float shiftX;
    int xBegin;
  };
  // A shift of 0.5 in clip space is 4 of 16 pixels, since the target's 2 units span 16; the quad
  // then starts at column 4, while its right side is cut by the scissor at column 8.
  for(const auto& c : {Case{0.0f, 0}, Case{0.5f, 4}})
  {
    object->setLocalMatrix(glm::translate(glm::mat4{1.0f}, glm::vec3{c.shiftX, 0, 0}));
    // Clears obey the scissor test, which the previous draw left on.
    gl::RenderState::resetWantedState();
    const auto target = gltest::makeColorTarget({16, 16});
    gltest::clear(*target.framebuffer, {0, 0, 0, 1});
    scenetest::drawInto(target, [&] { scene.render(); });
    const auto pixels = gltest::readPixels(*target.texture);
    for(int y = 0; y < 16; ++y)
    {
      for(int x = 0; x < 16; ++x)
      {
        // Inside is the overlap of the moved quad and the room's scissor region.
        const bool inside = x >= c.xBegin && x < 8 && y >= 4 && y < 12;
        ASSERT_EQ(gltest::pixelAt(pixels, 16, x, y), inside ? scenetest::Red : scenetest::Black)
          << "shift " << c.shiftX << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(RenderContextTest, ClearSendsClearValuesOnlyWhenTheyChange)
{
  using gl::api::ClearBufferMask;
  using gltest::call;
  render::scene::SceneGraph scene{gsl_lite::make_shared<render::scene::Camera>(glm::vec2{64, 64}, 1.0f, 100.0f)};
  const auto both = ClearBufferMask::ColorBufferBit | ClearBufferMask::DepthBufferBit;
  gltest::GlCallLog calls;
  // Clear colour 0,0,0,0 and depth 1 are GL's initial clear values, so neither is sent; only
  // glClear goes out, with the colour and depth bits.
  scene.clear(both, {0, 0, 0, 0}, 1.0f);
  EXPECT_TRUE(calls.calls("glClearColor").empty());
  EXPECT_TRUE(calls.calls("glClearDepth").empty());
  EXPECT_EQ(calls.calls("glClear"), std::vector<std::string>{call("glClear", 0x4100u)});

  calls.clear();
  // The new colour and depth are sent once for two identical clears; 51 of 255 is 0.2.
  scene.clear(both, {255, 0, 51, 255}, 0.5f);
  scene.clear(both, {255, 0, 51, 255}, 0.5f);
  EXPECT_EQ(calls.calls("glClearColor"), std::vector<std::string>{call("glClearColor", 1.0f, 0.0f, 0.2f, 1.0f)});
  EXPECT_EQ(calls.calls("glClearDepth"), std::vector<std::string>{call("glClearDepth", 0.5)});
  // A depth clear turns depth writes on in the wanted state, since glClear obeys the depth mask.
  EXPECT_EQ(gl::RenderState::getWantedState().getDepthWrite(), true);

  // Colour only: the depth state is left alone; unknown bits are dropped.
  gl::RenderState::getWantedState().setDepthWrite(false);
  gl::RenderState::applyWantedState();
  calls.clear();
  // Without the depth bit neither the depth mask nor the clear depth is touched, even though 0.25
  // differs from the last value sent.
  scene.clear(ClearBufferMask::ColorBufferBit | static_cast<ClearBufferMask>(0x400), {255, 0, 51, 255}, 0.25f);
  EXPECT_EQ(calls.calls("glClear"), std::vector<std::string>{call("glClear", 0x4000u)});
  EXPECT_TRUE(calls.calls("glDepthMask").empty());
  EXPECT_TRUE(calls.calls("glClearDepth").empty());
  EXPECT_EQ(gl::RenderState::getWantedState().getDepthWrite(), false);

  // A colour clear writes colour also after a pass that laid depth alone.
  gl::RenderState::getWantedState().setColorWrite(false);
  gl::RenderState::applyWantedState();
  calls.clear();
  // glClear obeys the colour mask, so a colour clear first turns colour writes back on.
  scene.clear(ClearBufferMask::ColorBufferBit, {255, 0, 51, 255}, 0.25f);
  EXPECT_EQ(calls.calls("glColorMask"), std::vector<std::string>{call("glColorMask", GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE)});
  EXPECT_EQ(calls.calls("glClear"), std::vector<std::string>{call("glClear", 0x4000u)});
}
} // namespace
