# The OpenGL function loader, generated at build time by the glad 2 generator
# (Debian's python3-glad, which carries the GL registry, so no network is used).
#
# qe_generate_glad(<target> [API <api>] [EXTENSIONS <ext>...])
# Creates the static library <target> holding the generated loader. Code
# includes <glad/gl.h> and calls gladLoadGL(<get-proc-address>) once a context
# is current; <glad/gl_functions.inc> lists every function pointer of the
# loader as QE_GL_FUNCTION(glad_glName) lines. Defaults: API gl:core=4.5, extensions GL_ARB_bindless_texture and
# GL_ARB_gpu_shader5 (what the renderer requires).

function(qe_find_glad_generator)
    if(DEFINED CACHE{QE_GLAD_PYTHON})
        return()
    endif()
    set(python "${Python3_EXECUTABLE}")
    if(NOT python)
        set(python /usr/bin/python3)
    endif()
    execute_process(
        COMMAND "${python}" -c "import glad"
        RESULT_VARIABLE result
        OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR
            "The glad 2 generator cannot be imported by ${python} (${error}). "
            "Install the Debian package python3-glad (scripts/install-deps.sh does).")
    endif()
    set(QE_GLAD_PYTHON "${python}" CACHE INTERNAL "Interpreter that runs the glad generator")
endfunction()

function(qe_generate_glad target)
    cmake_parse_arguments(ARG "" "API" "EXTENSIONS" ${ARGN})
    if(NOT ARG_API)
        set(ARG_API "gl:core=4.5")
    endif()
    if(NOT ARG_EXTENSIONS)
        set(ARG_EXTENSIONS GL_ARB_bindless_texture GL_ARB_gpu_shader5)
    endif()
    list(JOIN ARG_EXTENSIONS "," extensions)

    qe_find_glad_generator()

    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    set(outputs "${out}/src/gl.c" "${out}/include/glad/gl.h" "${out}/include/KHR/khrplatform.h"
        "${out}/include/glad/gl_functions.inc")
    add_custom_command(
        OUTPUT ${outputs}
        COMMAND "${CMAKE_COMMAND}" -E rm -rf "${out}"
        COMMAND "${QE_GLAD_PYTHON}" -m glad --quiet --api "${ARG_API}" --extensions "${extensions}"
                --out-path "${out}" --reproducible c
        COMMAND "${CMAKE_COMMAND}" -DHEADER=${out}/include/glad/gl.h -DOUTPUT=${out}/include/glad/gl_functions.inc
                -P "${PROJECT_SOURCE_DIR}/cmake/GladFunctionList.cmake"
        DEPENDS "${PROJECT_SOURCE_DIR}/cmake/GladFunctionList.cmake"
        COMMENT "Generating the GL loader ${target} (${ARG_API}; ${extensions})"
        VERBATIM)

    # The include folder must exist when the target is configured.
    file(MAKE_DIRECTORY "${out}/include")
    add_library(${target} STATIC ${outputs})
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${target} SYSTEM PUBLIC "${out}/include")
endfunction()
