# SPDX-License-Identifier: MIT
# sondrelix_add_ui_area([EXTRA_RULES <files...>]): the calling folder's files join the widget
# layer. Files named *_rules.h / *_rules.cpp (pure geometry and text rules, no widgets) and any
# EXTRA_RULES join sondrelix_ui_rules, which is built in every configuration; the rest joins
# sondrelix_ui, which exists only when the widget layer is built.
function(sondrelix_add_ui_area)
    cmake_parse_arguments(A "" "" "EXTRA_RULES" ${ARGN})
    file(GLOB rules CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_rules.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*_rules.h)
    foreach(extra ${A_EXTRA_RULES})
        list(APPEND rules ${CMAKE_CURRENT_SOURCE_DIR}/${extra})
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(rules)
        list(REMOVE_ITEM sources ${rules})
        target_sources(sondrelix_ui_rules PRIVATE ${rules})
    endif()
    if(TARGET sondrelix_ui AND sources)
        target_sources(sondrelix_ui PRIVATE ${sources})
    endif()
endfunction()
