# SPDX-License-Identifier: MIT
# Warnings for our own targets. No -ffast-math anywhere: NaN checks carry meaning in the DSP code.
add_compile_options(-Wall -Wextra)
if(SONDRELIX_WERROR)
    add_compile_options(-Werror)
endif()
# sqrtf and friends vectorise only without errno; this keeps NaN semantics intact.
add_compile_options(-fno-math-errno)

# sondrelix_ensure_sources(<target>): gives a library with no sources yet one empty translation
# unit, so an area can be declared before its first file lands.
function(sondrelix_ensure_sources target)
    get_target_property(existing ${target} SOURCES)
    if(NOT existing)
        file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp "// no sources yet\n")
        target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    endif()
endfunction()
