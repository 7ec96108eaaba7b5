# zentravo_add_gtest(NAME SOURCES src... [LIBS lib...] [LABELS l...] [XVFB])
# Builds a GoogleTest program and registers it with CTest under its own name.
# XVFB runs it inside a virtual X display (GUI tests that need a GL context).
function(zentravo_add_gtest name)
  cmake_parse_arguments(ARG "XVFB" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${ARG_LIBS})
  # The support every test may use (the bounded poll), and the closed addresses of the remote
  # services for a run by hand (see tests/support/ClosedServices.cpp).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ClosedServices.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_XVFB)
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
    # Qt objects in non-GUI tests must not look for a display.
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# Adds every direct subfolder that has a CMakeLists.txt.
function(zentravo_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Sanitizer builds: every test runs with the suppression files of tests/sanitizers, which name
# third-party libraries only (see the README there). CTest reads the generated script before any
# test, so tests added with add_test directly get the options too. Options the caller has set
# come after ours and so win.
function(zentravo_sanitizer_test_environment)
  set(dir ${CMAKE_SOURCE_DIR}/tests/sanitizers)
  set(script ${CMAKE_BINARY_DIR}/SanitizerTestEnvironment.cmake)
  set(lines "")
  macro(prepend_option variable options)
    string(APPEND lines
      "if(DEFINED ENV{${variable}})\n"
      "  set(ENV{${variable}} \"${options}:\$ENV{${variable}}\")\n"
      "else()\n"
      "  set(ENV{${variable}} \"${options}\")\n"
      "endif()\n")
  endmacro()
  if(ZENTRAVO_ASAN)
    prepend_option(LSAN_OPTIONS "suppressions=${dir}/lsan.supp")
    # A finding fails the test instead of scrolling past in its output.
    prepend_option(UBSAN_OPTIONS "suppressions=${dir}/ubsan.supp:print_stacktrace=1:halt_on_error=1")
    # Libraries opened at run time stay mapped until exit (see KeepLibrariesLoaded.c); the
    # preload comes before the ASan runtime, which must then not insist on being first.
    add_library(zentravo_keep_libraries_loaded SHARED ${dir}/KeepLibrariesLoaded.c)
    target_compile_options(zentravo_keep_libraries_loaded PRIVATE -fno-sanitize=all)
    target_link_options(zentravo_keep_libraries_loaded PRIVATE -fno-sanitize=all)
    prepend_option(ASAN_OPTIONS "verify_asan_link_order=0")
    string(APPEND lines "set(ENV{LD_PRELOAD} \"$<TARGET_FILE:zentravo_keep_libraries_loaded>\")\n")
  endif()
  if(ZENTRAVO_TSAN)
    # TSAN_OPTIONS takes one suppression file: the common entries, plus Qt's own hand-overs only
    # when the tests run on the system's libQt5Core, whose locks ThreadSanitizer cannot see (with
    # the instrumented one those entries would only hide races in our queued slots). Written again
    # whenever either source changes.
    set(tsan_sources ${dir}/tsan.supp)
    if(NOT ZENTRAVO_TSAN_QT_LIB)
      list(APPEND tsan_sources ${dir}/tsan-system-qt.supp)
    endif()
    set(tsan_supp ${CMAKE_BINARY_DIR}/tsan.supp)
    set(tsan_entries "")
    foreach(source ${tsan_sources})
      file(READ ${source} content)
      string(APPEND tsan_entries "# ---- ${source}\n${content}\n")
    endforeach()
    file(WRITE ${tsan_supp}
      "# Written by cmake/ZentravoTesting.cmake; edit the sources named below instead.\n${tsan_entries}")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
      ${dir}/tsan.supp ${dir}/tsan-system-qt.supp)
    prepend_option(TSAN_OPTIONS "suppressions=${tsan_supp}:second_deadlock_stack=1")
    # Qt Quick's threaded render loop hands every frame between the GUI and render threads through
    # Qt's own locks, which ThreadSanitizer cannot see; QML tests render on the GUI thread here
    # unless a test asks for a loop itself (video_items_threaded does).
    string(APPEND lines "if(NOT DEFINED ENV{QSG_RENDER_LOOP})\n  set(ENV{QSG_RENDER_LOOP} basic)\nendif()\n")
    # Mesa's software rasteriser hands its tiles between its own threads through its own futexes;
    # drawn on the calling thread instead, it shows ThreadSanitizer nothing of its own.
    string(APPEND lines "if(NOT DEFINED ENV{LP_NUM_THREADS})\n  set(ENV{LP_NUM_THREADS} 0)\nendif()\n")
    # GLib's slice allocator passes freed blocks between threads' magazines through its own atomics;
    # with plain malloc ThreadSanitizer sees every block.
    string(APPEND lines "if(NOT DEFINED ENV{G_SLICE})\n  set(ENV{G_SLICE} always-malloc)\nendif()\n")
    # With an instrumented libQt5Core (scripts/qt-tsan) ThreadSanitizer sees Qt's mutexes, wait
    # conditions, event queues and reference counts; the rest of Qt stays the system's.
    if(ZENTRAVO_TSAN_QT_LIB)
      if(NOT EXISTS ${ZENTRAVO_TSAN_QT_LIB}/libQt5Core.so.5)
        message(FATAL_ERROR "ZENTRAVO_TSAN_QT_LIB: no libQt5Core.so.5 in ${ZENTRAVO_TSAN_QT_LIB}")
      endif()
      prepend_option(LD_LIBRARY_PATH "${ZENTRAVO_TSAN_QT_LIB}")
    endif()
  endif()
  file(GENERATE OUTPUT ${script} CONTENT "${lines}")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

if(ZENTRAVO_ASAN OR ZENTRAVO_TSAN)
  zentravo_sanitizer_test_environment()
endif()

# Every test runs with the client's remote services (the cloud's three, the update server, the LAN
# search's discovery) at loopback port 9, where nothing of the project listens, unless the test or
# its fixture sets them: no test falls back to the default addresses, where the demo site of
# scripts/run listens. A test with a site points its client at that site's services, and a journey
# at a closed port it holds itself for each service its site lacks. A test program run by hand sets
# the same addresses to a closed port of its own (tests/support/ClosedServices.cpp).
function(zentravo_closed_services_test_environment)
  set(script ${CMAKE_BINARY_DIR}/ClosedServicesTestEnvironment.cmake)
  set(closed "127.0.0.1:9")
  set(lines "")
  foreach(setting
          "ZSDK_CLOUD_LOGIN_URL=http://${closed}"
          "ZSDK_DEVICE_MANAGEMENT_URL=http://${closed}"
          "ZSDK_FIRMWARE_INFO_URL=http://${closed}/api/firmwares/public/info/latest"
          "ZENTRAVO_UPDATE_URL=http://${closed}/Zentravo/Win/Zentravo.info"
          "ZENTRAVO_DISCOVERY=${closed}")
    string(FIND "${setting}" "=" split)
    string(SUBSTRING "${setting}" 0 ${split} variable)
    math(EXPR split "${split} + 1")
    string(SUBSTRING "${setting}" ${split} -1 value)
    string(APPEND lines "if(NOT DEFINED ENV{${variable}})\n  set(ENV{${variable}} \"${value}\")\nendif()\n")
  endforeach()
  file(GENERATE OUTPUT ${script} CONTENT "${lines}")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

zentravo_closed_services_test_environment()

# zentravo_check_gui_thread_layer_calls(target)
# Links the test program with every exported ZSDK_ function of the layer's headers wrapped: each
# call tells tests/support/GuiThreadLayerCalls of itself, which records those the watched GUI
# thread makes. The wrappers and the list of names come from the headers alone.
function(zentravo_check_gui_thread_layer_calls target)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  file(GLOB headers ${PROJECT_SOURCE_DIR}/zsdk/include/zsdk/*.h)
  set(script ${PROJECT_SOURCE_DIR}/tests/support/wrap_layer_calls.py)
  set(wraps ${CMAKE_BINARY_DIR}/tests/support/LayerCallWraps.cpp)
  get_property(names GLOBAL PROPERTY ZENTRAVO_LAYER_CALLS)
  if(NOT names)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests/support)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${script} ${wraps} ${headers}
                    OUTPUT_VARIABLE names RESULT_VARIABLE failed)
    if(failed OR NOT names)
      message(FATAL_ERROR "wrap_layer_calls.py found no exported layer function")
    endif()
    string(STRIP "${names}" names)
    string(REPLACE "\n" ";" names "${names}")
    set_property(GLOBAL PROPERTY ZENTRAVO_LAYER_CALLS "${names}")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script} ${headers})
    # The headers' parser is checked against what the built library exports.
    string(REPLACE ";" "\n" listed "${names}")
    file(WRITE ${CMAKE_BINARY_DIR}/tests/support/layer_calls.txt "${listed}\n")
    add_test(NAME layer_calls_wrapped_are_the_exported_ones
             COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:zsdk>
                     -DWRAPPED=${CMAKE_BINARY_DIR}/tests/support/layer_calls.txt
                     -P ${PROJECT_SOURCE_DIR}/cmake/CompareLayerCalls.cmake)
  endif()
  target_sources(${target} PRIVATE ${wraps} ${PROJECT_SOURCE_DIR}/tests/support/GuiThreadLayerCalls.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  foreach(name ${names})
    target_link_options(${target} PRIVATE -Wl,--wrap=${name})
  endforeach()
endfunction()
