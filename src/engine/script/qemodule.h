// The script module "qe" through which game-flow scripts describe the game.
#pragma once

#include <pybind11/pybind11.h>

namespace engine::script
{
// The module's creation function, called by the interpreter on the first
// import of "qe"; the new module, or null with ImportError set when its body
// failed.
PyObject* createQeModule();

// The module's body: the submodules core, loader.file.level and engine with
// their classes, enumerations and constants.
void defineQeModule(pybind11::module_& m);

// Adds "qe" to the interpreter's table of built-in modules unless it is there
// already. Must run while no interpreter is running.
void registerQeModule();
} // namespace engine::script
