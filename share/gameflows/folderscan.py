"""Builds a game flow from the files of its imported game data.

The built-in game flows have no hand-written level list: each plays the level
files of one extension that it finds in its asset folder (the folder
<user-data folder>/"data"/<asset root> that the launcher imports into), in
name order, each titled by its file name. The soundtrack is every track file
"AUDIO/<track number, three digits>.ogg" present there. Every object type gets
the default object info.
"""
import os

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
    title = os.path.splitext(os.path.basename(path))[0]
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
        raise RuntimeError('No level files "*%s" found in %s; import the game data in the launcher first'
                           % (level_extension, assets if assets else "the user-data folder"))

    pictures = in_name_order(with_extension(files, PICTURE_EXTENSIONS))
    backdrop = pictures[0] if pictures else os.path.join(ENGINE_DATA_FOLDER, "splash.png")

    return e.Gameflow(
        object_infos={item: e.ObjectInfo() for item in e.QX1ItemId.__members__.values()},
        tracks=find_tracks(files),
        level_sequence=[e.Level(name=level, titles=titles_of(level)) for level in levels],
        title_menu=e.TitleMenu(name=levels[0], titles=titles_of(levels[0])),
        title_menu_backdrop=backdrop,
        vesk_home=[],
        early_boot=[],
        cheats={},
        asset_root=asset_root,
    )
