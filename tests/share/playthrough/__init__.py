# The playthrough test's game: a cutscene and its one level from the game data imported for the first game, with
# the object infos of its creatures and the pistols given before them; the engine's splash picture shows for a
# second first.
import os

import qe.engine as e

LANGUAGES = ("en_GB", "de_DE", "fr_FR")
LEVEL = "DATA/E2E.PHD"
TITLES = {language: "Playthrough" for language in LANGUAGES}
ENGINE_DATA_FOLDER = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def creature(radius, hit_points, pivot_length, target_update_chance):
    info = e.ObjectInfo()
    info.ai_agent = True
    info.radius = radius
    info.hit_points = hit_points
    info.pivot_length = pivot_length
    info.target_update_chance = target_update_chance
    return info


object_infos = {item: e.ObjectInfo() for item in e.QX1ItemId.__members__.values()}
object_infos[e.QX1ItemId.Wolf] = creature(radius=341, hit_points=6, pivot_length=375, target_update_chance=0x2000)

gameflow = e.Gameflow(
    object_infos=object_infos,
    tracks={},
    level_sequence=[
        e.ModifyInventory(add_inventory={e.QX1ItemId.PistolsSprite: 1}),
        e.Cutscene(name="DATA/CUT1.PHD", track=e.QX1TrackId.Cutscene1, weapon_swap=True, camera_rot=0),
        e.Level(name=LEVEL, titles=TITLES),
    ],
    title_menu=e.TitleMenu(name=LEVEL, titles=TITLES),
    title_menu_backdrop=os.path.join(ENGINE_DATA_FOLDER, "splash.png"),
    vesk_home=[],
    early_boot=[
        e.SplashScreen(path=os.path.join(ENGINE_DATA_FOLDER, "splash.png"), duration_seconds=1,
                       fade_in_duration_seconds=0, fade_out_duration_seconds=0),
    ],
    cheats={},
    asset_root="qx1",
)
