# SPDX-License-Identifier: MIT
# sondrelix_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                    [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>] [WRAP <command...>])
#
# One GoogleTest executable registered as one CTest test. Every run starts with HOME and the
# XDG folders pointing at a fresh, empty folder under the build tree (cmake/run-test.sh), so no
# test touches the user's files or sees another test's leftovers.
# Labels in use: lib (receiver library), dsp, driver, engine, model, ui, audio, speech (the real
# recogniser, Release run only), tsan, crash (real crashes in child processes; plain build only),
# scan (minutes of scanning on scene time; Release run only), long (not in CI).
# WRAP runs the test program through a command of testing/conditions/ (given by its file name and
# arguments, e.g. WRAP small-fs.sh 4m): the condition a test needs, made real for that run.
#
# Every test labelled tsan (here, or later in its folder with set_property) is also a dependency
# of the target sondrelix_tsan_tests, so the ThreadSanitizer build compiles only what it runs.
add_custom_target(sondrelix_tsan_tests)
function(sondrelix_tsan_dependency name)
    get_test_property(${name} LABELS labels)
    if("tsan" IN_LIST labels)
        add_dependencies(sondrelix_tsan_tests ${name})
    endif()
endfunction()
function(sondrelix_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;WRAP" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                                            sondrelix_test_support Threads::Threads)
    set(wrap)
    if(T_WRAP)
        list(POP_FRONT T_WRAP wrapper)
        set(wrap /bin/sh ${PROJECT_SOURCE_DIR}/testing/conditions/${wrapper} ${T_WRAP})
    endif()
    add_test(NAME ${T_NAME}
             COMMAND /bin/sh ${PROJECT_SOURCE_DIR}/cmake/run-test.sh
                     ${CMAKE_BINARY_DIR}/test-home/${T_NAME} ${wrap} $<TARGET_FILE:${T_NAME}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
    # The sound tests listen on the one null sink's monitor: two at once hear each other.
    if("audio" IN_LIST T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK sound_server)
    endif()
    # Checked once the folder is read, when every label is in place.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL sondrelix_tsan_dependency [[${T_NAME}]])")
    if(T_ENVIRONMENT)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
endfunction()

# sondrelix_add_area_tests(AREA <area> LAYER <library> [LABELS <labels...>] [TSAN <stems...>]):
# one test per *_test.cpp file in the calling folder, named <area>_<file>, linked with the layer,
# the signal generators and the emulated receiver where those exist; the files named in TSAN
# (without extension) are labelled tsan as well. Files that need more than that are declared with
# sondrelix_add_test and named *_itest.cpp so the glob leaves them alone.
function(sondrelix_add_area_tests)
    cmake_parse_arguments(A "" "AREA;LAYER" "LABELS;TSAN" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(test ${tests})
        get_filename_component(stem ${test} NAME_WE)
        set(labels ${A_LABELS})
        if(stem IN_LIST A_TSAN)
            list(APPEND labels tsan)
        endif()
        sondrelix_add_test(NAME ${A_AREA}_${stem} SOURCES ${test}
                           LIBS ${A_LAYER} $<TARGET_NAME_IF_EXISTS:sondrelix_signals>
                                $<TARGET_NAME_IF_EXISTS:msi_emulator>
                           LABELS ${labels})
    endforeach()
endfunction()

# sondrelix_add_ui_area_tests(AREA <area>): the tests of a ui area. *_rules_test.cpp files test the
# pure rules against sondrelix_ui_rules (label model, so the sanitizer build runs them); every other
# *_test.cpp tests widgets against sondrelix_ui (label ui) and is built only with the widget layer.
function(sondrelix_add_ui_area_tests)
    cmake_parse_arguments(A "" "AREA" "" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(test ${tests})
        get_filename_component(stem ${test} NAME_WE)
        if(stem MATCHES "_rules_test$")
            sondrelix_add_test(NAME ${A_AREA}_${stem} SOURCES ${test} LIBS sondrelix_ui_rules
                               LABELS model)
        elseif(TARGET sondrelix_ui)
            sondrelix_add_test(NAME ${A_AREA}_${stem} SOURCES ${test}
                               LIBS sondrelix_ui $<TARGET_NAME_IF_EXISTS:sondrelix_signals>
                                    $<TARGET_NAME_IF_EXISTS:msi_emulator>
                               LABELS ui)
        endif()
    endforeach()
endfunction()
