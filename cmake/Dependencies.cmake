# Every foreign library the project uses, found once. Each subsystem links
# only the imported targets it owns (see the style guide).

# Debian's own interpreter: headers, libpython and pybind11 must agree.
if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python interpreter to embed")
endif()
set(PYBIND11_PYTHON_VERSION 3.11)
set(PYBIND11_FINDPYTHON ON)

set(Boost_NO_WARN_NEW_VERSIONS ON)
find_package(Boost 1.74 REQUIRED COMPONENTS log log_setup locale iostreams thread)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(Python3 3.11 EXACT REQUIRED COMPONENTS Interpreter Development.Embed)
find_package(pybind11 CONFIG REQUIRED)
find_package(glm REQUIRED)
find_package(glfw3 3.3 CONFIG REQUIRED)
find_package(OpenAL REQUIRED)
# Crash reports: symbolised stack traces through libbacktrace.
find_package(Boost 1.74 REQUIRED COMPONENTS stacktrace_backtrace)
# Processor vendor, brand and features for the start-up log.
find_package(CpuFeatures REQUIRED)
# Archives of every format for reading; tar.xz packages for writing.
find_package(LibArchive REQUIRED)
# The GL wrapper library: glyph rendering and picture files (CImg is header-only).
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
include(Glad)

if(QE_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(QE_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
# Decoding of sound streams and videos: only src/ffmpeg and src/video link it.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
    libavformat libavcodec libavutil libavfilter libswresample libswscale)
# The launcher window, its settings and the update check: only src/launcher links Qt.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network)
if(QE_BUILD_TESTS)
    find_package(Qt5 5.15 REQUIRED COMPONENTS Test)
    # Qt gives every user of Qt5::Test the build folder's absolute path as QT_TESTCASE_BUILDDIR, for QFINDTESTDATA,
    # which no test uses; a compilation holding it differs from clone to clone, so ccache could not reuse it for a
    # fresh clone in another folder.
    get_target_property(qe_qt_test_definitions Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
    if(qe_qt_test_definitions)
        list(FILTER qe_qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
        set_target_properties(Qt5::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${qe_qt_test_definitions}")
    endif()
endif()
# Translation compilers for the engine data folder: Qt's for the launcher, gettext's for the engine.
find_program(QE_LRELEASE NAMES lrelease lrelease-qt5 REQUIRED)
find_program(QE_MSGFMT NAMES msgfmt REQUIRED)
