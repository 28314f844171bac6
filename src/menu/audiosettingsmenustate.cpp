/*
 * Audio settings screen: a group box framing a grid of three labelled volume bars. Each tick
 * copies the stored volumes into the bars and handles Return, row moves and left or right volume
 * steps. It then applies the settings to the world and updates the grid. constructUi only places
 * and draws the box.
 */
#include "audiosettingsmenustate.h"

#include "core/i18n.h"
#include "engine/engineconfig.h"
#include "hid/actions.h"
#include "hid/inputhandler.h"
#include "menuworld.h"
#include "ui/ui.h"
#include "ui/widgets/gridbox.h"
#include "ui/widgets/groupbox.h"
#include "ui/widgets/label.h"
#include "ui/widgets/progressbar.h"
#include "worldfont.h"

#include <algorithm>
#include <array>

namespace menu
{
namespace
{
constexpr std::size_t RowCount = 3;
constexpr float VolumeStep = 0.1f;

std::shared_ptr<ui::widgets::ProgressBar> makeBar()
{
  auto bar = std::make_shared<ui::widgets::ProgressBar>();
  bar->setSize({200, 16});
  return bar;
}
} // namespace

AudioSettingsMenuState::AudioSettingsMenuState(
  std::shared_ptr<MenuRingTransform> ringTransform, std::unique_ptr<MenuState> previous)
    : SelectedMenuState{std::move(ringTransform)}
    , m_previous{std::move(previous)}
    , m_grid{std::make_shared<ui::widgets::GridBox>(glm::ivec2{4, 4})}
    , m_container{std::make_shared<ui::widgets::GroupBox>(core::gettext("Audio Settings"), m_grid)}
    , m_globalVolume{makeBar()}
    , m_musicVolume{makeBar()}
    , m_effectsVolume{makeBar()}
{
  // m_previous is what Return hands back, so it must be present.
  gsl_Expects(m_previous != nullptr);
  m_grid->setExtents(2, RowCount);
  const std::array<std::pair<const char*, std::shared_ptr<ui::widgets::ProgressBar>>, RowCount> rows{
    std::pair{core::N_("Global"), m_globalVolume}, std::pair{core::N_("Music"), m_musicVolume},
    std::pair{core::N_("Effects"), m_effectsVolume}};
  for(std::size_t row = 0; row < RowCount; ++row)
  {
    m_grid->set(0, row, std::make_shared<ui::widgets::Label>(core::gettext(rows[row].first)));
    m_grid->set(1, row, rows[row].second);
  }
  // The selection stays in column 0; getSelectedRow reads its row.
  m_grid->setSelected({0, 0});
  m_grid->fitToContent();
  m_container->fitToContent();
}

AudioSettingsMenuState::~AudioSettingsMenuState() = default;

std::size_t AudioSettingsMenuState::getSelectedRow() const noexcept
{
  return m_grid->getSelected().second;
}

std::unique_ptr<MenuState> AudioSettingsMenuState::tick(MenuWorld& world, MenuDisplay& /*display*/)
{
  auto& settings = world.getAudioSettings();
  // The bars are refreshed from the settings every tick, so the volumes shown follow the stored
  // values.
  const std::array bars{m_globalVolume.get(), m_musicVolume.get(), m_effectsVolume.get()};
  const std::array volumes{&settings.globalVolume, &settings.musicVolume, &settings.sfxVolume};
  for(std::size_t row = 0; row < RowCount; ++row)
    bars[row]->setValue(*volumes[row]);

  const auto& input = world.getInputHandler();
  if(input.hasDebouncedAction(hid::Action::Return))
    return std::move(m_previous);

  auto row = getSelectedRow();
  // The row stays within 0 to 2. Up and down pressed together from row 1 give 0 and then 1 again.
  if(input.hasDebouncedAction(hid::Action::MenuUp) && row > 0)
    --row;
  if(input.hasDebouncedAction(hid::Action::MenuDown) && row + 1 < RowCount)
    ++row;
  m_grid->setSelected({0, row});

  float step = 0;
  // Right wins when both right and left are pressed.
  if(input.hasDebouncedAction(hid::Action::MenuRight))
    step = VolumeStep;
  else if(input.hasDebouncedAction(hid::Action::MenuLeft))
    step = -VolumeStep;

  auto& volume = *volumes.at(row);
  // For example, 0.95 + 0.1 clamps to 1.0.
  volume = std::clamp(volume + step, 0.0f, 1.0f);
  bars.at(row)->setValue(volume);
  world.applyAudioSettings();
  // The sound plays on any press, even when the volume is already at its limit.
  if(step != 0)
    world.playSoundEffect(engine::QX1SoundEffect::MenuGamePageTurn);

  m_grid->update(true);
  return nullptr;
}

void AudioSettingsMenuState::constructUi(ui::Ui& ui, MenuWorld& world, MenuDisplay& /*display*/)
{
  const WorldFont font{world.getQxFont()};
  const auto size = m_container->getSize();
  // Centred horizontally, with the box's bottom 90 pixels above the bottom of the UI.
  m_container->setPosition({(ui.getSize().x - size.x) / 2, ui.getSize().y - size.y - 90});
  m_container->draw(ui, font);
}
} // namespace menu
