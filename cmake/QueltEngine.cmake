# Project-wide helpers: every subsystem folder is one library, every test
# folder one GoogleTest binary linked against the libraries it tests.
include(GNUInstallDirs)

set(QE_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# qe_add_library(<target> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A library for one folder of src/; include paths are rooted at src/ so code
# includes "core/units.h", "serialization/serialization.h" and so on.
function(qe_add_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${target} PRIVATE ${QE_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# qe_add_test(<target> SOURCES ... DEPS ... [LABELS ...])
# One test binary for one library; each GoogleTest case becomes one ctest test.
function(qe_add_test target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${QE_WARNINGS})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS "${ARG_LABELS}"
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# qe_test_path(<name> <path>)
# A folder or file of the source or build tree that tests, benchmarks or fuzz targets use: code reads it at run time
# as testsupport::buildPath("<name>") (tests/support/buildpaths.h). The paths go into the file "testpaths.txt" at the
# top of the build folder (qe_write_test_paths), never into a compilation: a compile definition holding the clone's
# absolute path makes every compilation that gets it differ from clone to clone, so that ccache cannot reuse it for a
# fresh clone in another folder. <path> may hold generator expressions ($<TARGET_FILE:...>).
function(qe_test_path name path)
    get_property(names GLOBAL PROPERTY QE_TEST_PATH_NAMES)
    if(name IN_LIST names)
        message(FATAL_ERROR "qe_test_path: ${name} is given twice")
    endif()
    if(NOT name MATCHES "^[A-Z][A-Z0-9_]*$" OR path MATCHES "\n")
        message(FATAL_ERROR
            "qe_test_path: '${name}' is no name of capitals, digits and _, or its path has a line break")
    endif()
    set_property(GLOBAL APPEND PROPERTY QE_TEST_PATH_NAMES ${name})
    set_property(GLOBAL APPEND_STRING PROPERTY QE_TEST_PATHS "${name}=${path}\n")
endfunction()

# qe_write_test_paths(): writes "testpaths.txt", one line <name>=<path> for every qe_test_path, once all folders are
# added.
function(qe_write_test_paths)
    get_property(paths GLOBAL PROPERTY QE_TEST_PATHS)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/testpaths.txt CONTENT "${paths}")
endfunction()

# qe_add_subdirectories(<dir>...): adds each listed folder that exists, so
# subsystems can land one at a time without touching this list's owners.
function(qe_add_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# qe_add_globbed_library(<target> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# For folders that several pieces of work fill at once: every .cpp beside the
# CMakeLists is a source. Without sources the target is header-only.
function(qe_add_globbed_library target)
    cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(sources)
        qe_add_library(${target} SOURCES ${sources} PUBLIC_DEPS ${ARG_PUBLIC_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} INTERFACE ${ARG_PUBLIC_DEPS})
    endif()
endfunction()

# qe_add_globbed_test(<target> DEPS ...): every *_test.cpp beside the CMakeLists.
function(qe_add_globbed_test target)
    cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    if(sources)
        qe_add_test(${target} SOURCES ${sources} DEPS ${ARG_DEPS} LABELS ${ARG_LABELS})
    endif()
endfunction()
