// The game's three-dimensional ring menu: the inventory inside a level, the title menu and the game-over menu.
// The display builds the rings, forwards each tick and frame to its current state, swaps states, draws the ring
// objects into its framebuffer and carries the menu's result back to the loop that opened it.
#pragma once

#include "engine/items_qx1.h"
#include "engine/world/shaderlight.h"
#include "menuring.h"
#include "menuringtransform.h"
#include "menustate.h"
#include "ui/text.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace render::material
{
class Material;
}

namespace render::pass
{
class Framebuffer;
}

namespace menu
{
class MenuWorld;

enum class MenuDisplayMode : std::uint8_t
{
  InLevel = 0,
  Title = 1,
  GameOver = 2
};

// The second passport page offered.
enum class PassportPageMode : std::uint8_t
{
  None = 0,
  NewGame = 1,
  SaveGame = 2,
  RestartLevel = 3
};

enum class MenuResult : std::uint8_t
{
  None = 0,         // the menu stays open
  Closed = 1,       // in a level: resume; on the title screen: exit the game
  ExitToTitle = 2,
  ExitGame = 3,
  NewGame = 4,
  RestartLevel = 5,
  VeskHome = 6,
  RequestLoad = 7,  // load requestedSavegameSlot
  RequestLevel = 8, // start the level requestedLevel
};

// The level has none of the models of the rings' objects: there is no ring to show.
class NoMenuModels : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

class MenuDisplay
{
public:
  // In UI pixels from the top: the baseline of the current ring's title, and of the up arrows beside it.
  static constexpr std::int32_t RingTitleBaseline = 28;

  // Builds the rings for the mode and starts opening them. The level loop passes (InLevel, SaveGame when saving
  // is allowed else None, true), the title loop (Title, NewGame, false), the game-over path (GameOver,
  // RestartLevel, false); size is the render viewport. Throws NoMenuModels when the level has none of the models of
  // the rings' objects.
  MenuDisplay(MenuDisplayMode mode, PassportPageMode passportPageMode, bool allowPassportClose, MenuWorld& world,
    const glm::ivec2& size);
  ~MenuDisplay();
  MenuDisplay(const MenuDisplay&) = delete;
  MenuDisplay& operator=(const MenuDisplay&) = delete;

  // One logic tick.
  void update(MenuWorld& world);
  // The two-dimensional overlay of one frame.
  void draw(ui::Ui& ui, MenuWorld& world);
  // The ring objects of one frame into the framebuffer.
  void renderObjectsToFramebuffer(MenuWorld& world);
  // Lays the framebuffer over the window.
  void renderToScreen(MenuWorld& world);

  // Per-item handling while an object is selected; true when the object is to be used at once.
  static bool doOptions(const MenuWorld& world, MenuObject& object);
  // The count or ammunition text under the current object.
  static void drawQuantity(ui::Ui& ui, MenuWorld& world, const MenuObject& object);

  [[nodiscard]] MenuRing& getCurrentRing();
  // Whether the object is the current object of the current ring.
  [[nodiscard]] bool isCurrentObject(const MenuObject& object);
  [[nodiscard]] MenuState& getCurrentState() const noexcept
  {
    return *currentState;
  }

  MenuDisplayMode mode;
  std::optional<engine::QX1ItemId> itemToUse;
  bool isClosable;
  PassportPageMode passportPageMode;
  bool allowPassportClose;
  std::shared_ptr<MenuRingTransform> ringTransform;
  std::unique_ptr<MenuState> currentState;
  MenuResult result = MenuResult::None;
  std::optional<std::size_t> requestedSavegameSlot;
  std::size_t requestedLevel = 0;
  std::vector<std::unique_ptr<MenuRing>> rings;
  std::size_t currentRingIndex = 0;
  bool itemSelected = false;
  ui::Text upArrow;
  ui::Text downArrow;
  // The drawing resources; empty when the world has no material manager (nothing is drawn).
  std::shared_ptr<render::material::Material> material;
  std::shared_ptr<render::pass::Framebuffer> framebuffer;
  std::shared_ptr<engine::LightsBuffer> lightsBuffer;

private:
  [[nodiscard]] std::unique_ptr<MenuRing> buildRing(
    MenuWorld& world, std::string name, MenuRing::Type type, std::vector<MenuObject> candidates) const;

  // the rings' names, laid out once and drawn every frame
  std::map<std::string, ui::Text, std::less<>> m_laidOutRingNames;
};
} // namespace menu
