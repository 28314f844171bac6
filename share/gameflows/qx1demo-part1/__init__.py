# The first part of the demo: the ".PHD" level files of its imported data, in name order.
import importlib.util
import os

# The shared builder beside the game-flow folders, loaded by its path so that no module of the same name elsewhere
# on the search path can stand in for it.
_builder_file = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "folderscan.py")
_builder_spec = importlib.util.spec_from_file_location("queltengine_folderscan", _builder_file)
folderscan = importlib.util.module_from_spec(_builder_spec)
_builder_spec.loader.exec_module(folderscan)

gameflow = folderscan.make_gameflow(asset_root="qx1demo-part1", level_extension=".PHD")
