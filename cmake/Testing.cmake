# SPDX-License-Identifier: MIT
# sondrelix_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                    [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value...>])
#
# One GoogleTest executable registered as one CTest test. Every run starts with HOME and the
# XDG folders pointing at a fresh, empty folder under the build tree (cmake/run-test.sh), so no
# test touches the user's files or sees another test's leftovers.
# Labels in use: lib (receiver library), dsp, driver, engine, model, ui, audio, speech (the real
# recogniser, Release run only), tsan, crash (real crashes in child processes; plain build only),
# long (not in CI).
function(sondrelix_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                                            sondrelix_test_support Threads::Threads)
    add_test(NAME ${T_NAME}
             COMMAND /bin/sh ${PROJECT_SOURCE_DIR}/cmake/run-test.sh
                     ${CMAKE_BINARY_DIR}/test-home/${T_NAME} $<TARGET_FILE:${T_NAME}>)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
    if(T_ENVIRONMENT)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
endfunction()

# sondrelix_add_area_tests(AREA <area> LAYER <library> [LABELS <labels...>]): one test per
# *_test.cpp file in the calling folder, named <area>_<file>, linked with the layer, the signal
# generators and the emulated receiver where those exist. Files that need more than that are
# declared with sondrelix_add_test and named *_itest.cpp so the glob leaves them alone.
function(sondrelix_add_area_tests)
    cmake_parse_arguments(A "" "AREA;LAYER" "LABELS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(test ${tests})
        get_filename_component(stem ${test} NAME_WE)
        sondrelix_add_test(NAME ${A_AREA}_${stem} SOURCES ${test}
                           LIBS ${A_LAYER} $<TARGET_NAME_IF_EXISTS:sondrelix_signals>
                                $<TARGET_NAME_IF_EXISTS:msi_emulator>
                           LABELS ${A_LABELS})
    endforeach()
endfunction()
