# SPDX-License-Identifier: MIT
# ThreadSanitizer build (no application layers): the remote listener with just the sources it
# runs, its stream thread against the fake station. Qt itself is not instrumented; the listener
# hands everything across threads through its own mutex-guarded queues, which the sanitizer
# sees, and the sanitizer is told to ignore what happens inside Qt's libraries.
find_package(Qt6 6.4 QUIET COMPONENTS Core Gui Network Multimedia DBus)
find_package(nlohmann_json QUIET)
if(NOT Qt6_FOUND OR NOT nlohmann_json_FOUND OR NOT TARGET sondrelix_fake_station)
    return()
endif()

set(main ${PROJECT_SOURCE_DIR}/main)
set(station_tsan_sources
    ${CMAKE_CURRENT_LIST_DIR}/remote_listener_tsan_itest.cpp
    ${main}/common/atomic_file.cpp ${main}/common/file_name.cpp ${main}/common/json_coding.cpp
    ${main}/common/number_text.cpp
    ${main}/engine/audio_output.cpp ${main}/engine/demod_mode.cpp ${main}/engine/waterfall_buffer.cpp
    ${main}/library/iso8601.cpp ${main}/library/sigmf_writer.cpp
    ${main}/platform/app_paths.cpp ${main}/platform/null_audio_backend.cpp
    ${main}/platform/preference_store.cpp ${main}/platform/qt_audio_backend.cpp)
foreach(file ima_adpcm paired_station remote_listener remote_listener_iq remote_stream_link
             remote_stream_thread remote_stream_worker remote_tuner spectrum_follower
             station_address station_api stream_frames wire_decoding)
    list(APPEND station_tsan_sources ${main}/station/${file}.cpp)
endforeach()
foreach(header remote_listener remote_stream_thread remote_stream_worker remote_tuner)
    list(APPEND station_tsan_sources ${main}/station/${header}.h)
endforeach()

sondrelix_add_test(NAME station_listener_tsan_itest SOURCES ${station_tsan_sources}
                   LIBS td_ring sondrelix_fake_station Qt6::Core Qt6::Gui Qt6::Network
                        Qt6::Multimedia nlohmann_json::nlohmann_json
                   LABELS tsan TIMEOUT 240)
set_target_properties(station_listener_tsan_itest PROPERTIES AUTOMOC ON)
target_include_directories(station_listener_tsan_itest PRIVATE ${main} ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(station_listener_tsan_itest PRIVATE QT_NO_CAST_FROM_ASCII
                           QT_NO_CAST_TO_ASCII SONDRELIX_VERSION="${PROJECT_VERSION}")
set_tests_properties(station_listener_tsan_itest PROPERTIES ENVIRONMENT
    "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan.supp")
