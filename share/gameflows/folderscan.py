"""Builds a game flow from the files of its imported game data.

The built-in game flows have no hand-written level list: each plays the level
files of one extension that it finds in its asset folder (the folder
<user-data folder>/"data"/<asset root> that the launcher imports into), in
name order, each titled by its file name. The soundtrack is every track file
"AUDIO/<track number, three digits>.ogg" present there. A new game starts with
the pistols in the inventory, which every level draws by default. The object
infos of the creatures and of the few other objects that need one are the
table OBJECT_INFOS below; every other object type gets the default object info.
"""
import os

import qe.core
import qe.engine as e

# The engine's languages; a level has the same title in each.
LANGUAGES = ("en_GB", "de_DE", "fr_FR")
PICTURE_EXTENSIONS = (".png", ".jpg", ".jpeg")
AUDIO_FOLDER = "AUDIO"
# The background tracks are the only ones that repeat until they are replaced.
LOOPING_TRACK_PREFIX = "Ambience"
# All tracks share one audio slot: a new track replaces the one playing.
TRACK_SLOT = 0

ENGINE_DATA_FOLDER = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Object infos. The numbers are ours, chosen for how each object moves and fights:
# - Hit points count pistol hits: a pistol bullet takes 1, and with both arms firing every 10 ticks the pistols land
#   about 6 hits a second, so a creature stands about (hit points / 6) seconds of pistol fire. Small creatures fall in
#   a second or less, large ones stand several seconds, the bosses have what their behaviour needs (a second life
#   below 200, a dialogue below 120, fleeing at 40).
# - Radius: the margin the creature keeps from sectors it may not enter and from other moving objects; about half
#   the length of the body it turns in, at most 511 (a sector is 1024). Upright bodies 102 (the kid on his board 128).
# - Pivot: how far ahead of its origin the creature measures the player's distance and bearing from: its head at the
#   front of its body (the radius) for four-legged and long bodies, 0 for upright bodies and fliers.
# - Chance: the chance in 32768, per tick, that an attacker aims anew at the player's exact position.
# - Limits (step up, drop down, vertical speed): walkers climb and descend a quarter sector; the climber (it clambers
#   onto ledges) half a sector up and a whole one down; fliers and swimmers go anywhere, rising and sinking 16 a tick
#   as the crocodile does when it takes to the water. The mutants and Quessa set their own limits every tick and start
#   as walkers; the rat keeps its limits in both forms (its water form swims along the bottom), so both walk.
KEEN = 0x4000  # every other tick: the fast hunters that must catch a running player
STEADY = 0x2000  # every fourth tick
CASUAL = 0x1000  # every eighth tick: the gunmen, who stop to shoot as soon as they see the player

WALKER = (256, -256, 0)
CLIMBER = (512, -1024, 0)
FLIER = (20480, -20480, 16)
SWIMMER = (20480, -20480, 16)


def creature(hit_points, radius, pivot_length, target_update_chance, limits):
    """The object info of an AI agent."""
    info = e.ObjectInfo()
    info.ai_agent = True
    info.hit_points = hit_points
    info.radius = radius
    info.pivot_length = pivot_length
    info.target_update_chance = target_update_chance
    info.step_limit, info.drop_limit, info.fly_limit = limits
    return info


def health(hit_points):
    """The object info of an object that is not an AI agent but has health."""
    info = e.ObjectInfo()
    info.hit_points = hit_points
    return info


def object_infos():
    """Fresh object infos for every item type: the table's, the default info for the rest."""
    I = e.QX1ItemId
    table = {
        # type: creature(hit points, radius, pivot, chance, limits),  how the hit points were chosen
        I.Bat: creature(1, 102, 0, STEADY, FLIER),  # tiny flier nibbling 2 a tick: one hit downs it
        I.RatOnLand: creature(3, 102, 102, STEADY, WALKER),  # small, bites 20: half a second of fire
        I.RatInWater: creature(3, 102, 102, STEADY, WALKER),  # the same rat swimming
        I.Wolf: creature(6, 256, 256, KEEN, WALKER),  # dog-sized, bites 50 and 100: a second of fire
        I.Raptor: creature(18, 256, 256, KEEN, WALKER),  # fast, man-sized, three attacks of 100: three seconds
        I.LionFemale: creature(24, 341, 341, KEEN, WALKER),  # big cat, lunge 150 and bite 250: four seconds
        I.Panther: creature(24, 341, 341, KEEN, WALKER),  # big cat as large as the lioness: four seconds
        I.LionMale: creature(30, 341, 341, KEEN, WALKER),  # the largest cat: five seconds
        I.Gorilla: creature(24, 256, 0, STEADY, CLIMBER),  # heavy ape over its centre, blow 200, climbs: four seconds
        I.Bear: creature(30, 341, 341, STEADY, WALKER),  # heavy, charges 200 and strikes 400 upright: five seconds
        I.CrocodileOnLand: creature(24, 341, 341, STEADY, WALKER),  # long armoured body, bites 100: four seconds
        I.CrocodileInWater: creature(24, 341, 341, STEADY, SWIMMER),  # the same crocodile swimming
        I.TRex: creature(120, 480, 480, STEADY, WALKER),  # the largest creature, its bite kills: twenty seconds
        I.Dravik: creature(12, 102, 0, CASUAL, WALKER),  # gunman, one shot of 50 per aim: two seconds
        I.Cowboy: creature(24, 102, 0, CASUAL, WALKER),  # gunman, two shots of 70 per aim: four seconds
        I.Sarn: creature(30, 102, 0, CASUAL, WALKER),  # gunman, one heavy shot of 150 per aim: five seconds
        I.Tolvan: creature(60, 102, 0, CASUAL, WALKER),  # two shots of 25 per aim; flees after 20 hits (at 40)
        I.SkateboardKid: creature(200, 128, 0, CASUAL, WALKER),  # boss on a board, two shots of 50; talks below 120
        I.WalkingMutant2: creature(36, 102, 0, STEADY, WALKER),  # mutant with blows of 100 to 200 only: six seconds
        I.WalkingMutant1: creature(48, 102, 0, STEADY, WALKER),  # the same, with bullets and grenades: eight seconds
        I.FlyingMutant: creature(48, 102, 0, STEADY, WALKER),  # the same that also flies: eight seconds
        I.CentaurMutant: creature(120, 341, 341, STEADY, WALKER),  # large, grenades and a blow of 200: twenty seconds
        I.Quessa: creature(400, 102, 0, STEADY, WALKER),  # boss: 200 hits to bring her down, then a life of 200
        I.TorsoBoss: creature(500, 400, 0, STEADY, WALKER),  # the last boss, blows of 500 or death: its 500 in hits
        # not AI agents
        I.Vesk: health(1000),  # the player's full health
        I.Doppelganger: health(1000),  # hands back tenfold any damage below 1000, so it starts there
        I.Mummy: health(12),  # a figure that stands until shot down: two seconds of fire
        I.ScionPiece3: health(6),  # the scion that is shot to pieces: a second of fire
    }
    infos = {item: e.ObjectInfo() for item in I.__members__.values()}
    infos.update(table)
    return infos


# What a new game starts with: the pistols, the default weapon of every level.
NEW_GAME_INVENTORY = {e.QX1ItemId.Pistols: 1}


def user_data_folder():
    """The user-data folder, found as the engine finds it (src/shared/paths.cpp and platform.cpp): the current
    folder when it holds a folder "data", else the per-user folder "queltengine" below LOCALAPPDATA, an absolute
    XDG_DATA_HOME or HOME/.local/share. None when none of these is known."""
    if os.path.isdir("data"):
        return os.getcwd()
    base = os.environ.get("LOCALAPPDATA")
    if not base:
        xdg = os.environ.get("XDG_DATA_HOME")
        base = xdg if xdg and os.path.isabs(xdg) else None
    if not base:
        home = os.environ.get("HOME")
        base = os.path.join(home, ".local", "share") if home else None
    return os.path.join(base, "queltengine") if base else None


def files_below(folder):
    """Every regular file below folder, as a path relative to it with "/" separators."""
    found = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in files:
            path = os.path.join(root, name)
            if os.path.isfile(path):
                found.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    return found


def in_name_order(paths):
    """Sorted by file name, ignoring case; equal names by their folders."""
    return sorted(paths, key=lambda path: (os.path.basename(path).upper(), path))


def with_extension(paths, extensions):
    return [path for path in paths if os.path.splitext(path)[1].lower() in extensions]


def titles_of(path):
    """The file name without its extension; a byte of it that is no UTF-8 (a name from an old archive) as "?"."""
    title = os.path.splitext(os.path.basename(path))[0].encode("utf-8", "replace").decode("utf-8")
    return {language: title for language in LANGUAGES}


def find_tracks(paths):
    by_lower_name = {path.lower(): path for path in paths}
    tracks = {}
    for name, track in e.QX1TrackId.__members__.items():
        path = by_lower_name.get("%s/%03d.ogg" % (AUDIO_FOLDER.lower(), int(track)))
        if path is not None:
            tracks[track] = e.TrackInfo(paths=[path], slot=TRACK_SLOT, looping=name.startswith(LOOPING_TRACK_PREFIX))
    return tracks


def make_gameflow(asset_root, level_extension):
    """The game flow of the level files with level_extension (for example ".PHD", any case) in the asset folder
    <user-data folder>/"data"/asset_root. The title menu runs on the first level. The backdrop behind it is the
    first picture of the game data, else the engine's own splash picture."""
    user_data = user_data_folder()
    assets = os.path.join(user_data, "data", asset_root) if user_data else None
    files = files_below(assets) if assets and os.path.isdir(assets) else []

    levels = in_name_order(with_extension(files, (level_extension.lower(),)))
    if not levels:
        if not assets:
            raise RuntimeError('No level files "*%s" found in the user-data folder; import the game data in the '
                               'launcher first' % level_extension)
        raise RuntimeError('No level files "*%s" found in %s; import the game data in the launcher first'
                           % (level_extension, qe.core.quoted(os.fsencode(assets))))

    pictures = in_name_order(with_extension(files, PICTURE_EXTENSIONS))
    backdrop = pictures[0] if pictures else os.path.join(ENGINE_DATA_FOLDER, "splash.png")

    return e.Gameflow(
        object_infos=object_infos(),
        tracks=find_tracks(files),
        level_sequence=[e.ModifyInventory(add_inventory=NEW_GAME_INVENTORY)]
        + [e.Level(name=level, titles=titles_of(level)) for level in levels],
        title_menu=e.TitleMenu(name=levels[0], titles=titles_of(levels[0])),
        title_menu_backdrop=backdrop,
        vesk_home=[],
        early_boot=[],
        cheats={},
        asset_root=asset_root,
    )
