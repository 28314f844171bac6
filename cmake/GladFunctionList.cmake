# Writes the X-macro list of the GL loader's function pointers: one line
# "QE_GL_FUNCTION(glad_glName)" for each pointer variable the loader header declares.
# cmake -DHEADER=<glad/gl.h> -DOUTPUT=<list file> -P GladFunctionList.cmake
file(STRINGS "${HEADER}" declarations REGEX "^GLAD_API_CALL PFN[A-Z0-9_]+PROC glad_gl[A-Za-z0-9_]+;$")
set(list "// Generated from the GL loader header: every function pointer it declares.\n")
foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "^GLAD_API_CALL PFN[A-Z0-9_]+PROC (glad_gl[A-Za-z0-9_]+);$" "\\1" name "${declaration}")
    string(APPEND list "QE_GL_FUNCTION(${name})\n")
endforeach()
file(WRITE "${OUTPUT}" "${list}")
