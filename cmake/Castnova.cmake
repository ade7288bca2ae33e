# Project-wide helpers. Every folder of platform/ and src/ is one library made with
# castnova_library(); tests, benchmarks and fuzz targets have helpers of their own so that a
# folder never needs to touch a build file outside itself.

include(GoogleTest)

set(CASTNOVA_WARNINGS -Wall -Wextra -Wpedantic)

# Threading-contract checks (platform/base/SequenceChecker.h): on in every build that runs the
# tests, off in release builds.
if(CMAKE_BUILD_TYPE STREQUAL "Release" OR CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
  set(CASTNOVA_DCHECKS_DEFAULT OFF)
else()
  set(CASTNOVA_DCHECKS_DEFAULT ON)
endif()
option(CASTNOVA_DCHECKS "Check threading contracts at run time" ${CASTNOVA_DCHECKS_DEFAULT})
if(CASTNOVA_DCHECKS)
  add_compile_definitions(CASTNOVA_DCHECKS)
endif()
# Only GCC knows the local-only form; clang (the fuzz build) would warn about the option itself.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND CASTNOVA_WARNINGS -Wshadow=local)
endif()
list(APPEND CASTNOVA_WARNINGS -Wnon-virtual-dtor -Woverloaded-virtual
     -Wno-missing-field-initializers)
# A positional initialiser that leaves fields out is mostly an options struct or a test table
# filled in part on purpose, so that warning is off by default. The libraries that carry a
# broadcast's end figures from the room to its panel keep it on: there a field left out is a
# figure the room never fills.
set(CASTNOVA_ALL_FIELDS_LIBRARIES zuno_model zuno_navigation zuno_room_panels zuno_prepare
    zuno_live_container zuno_room zuno_app)
# A unity build (the ci preset) includes each source into a batch file, and GCC then takes a
# type of the source that uses its anonymous namespace (a test fixture, a private Impl's field)
# for a header's type that other files could see. The type is still private to its one source,
# so the warning is off there; the per-file dev build keeps it for the real headers.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND CASTNOVA_WARNINGS -Wno-subobject-linkage)
endif()
if(CASTNOVA_WERROR)
  list(APPEND CASTNOVA_WARNINGS -Werror)
endif()

# Adds every folder below DIR that has a CMakeLists.txt, unless a folder above it (below DIR)
# has one too: that folder then decides about its own subfolders. So a new folder under
# platform/, src/, tests/, tools/, bench/ or fuzz/ needs no edit anywhere else.
function(castnova_add_tree dir)
  set(root ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(NOT EXISTS ${root})
    return()
  endif()
  file(GLOB_RECURSE lists RELATIVE ${root} CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  list(SORT lists)
  set(added "")
  foreach(list_file IN LISTS lists)
    get_filename_component(sub ${list_file} DIRECTORY)
    set(covered FALSE)
    foreach(parent IN LISTS added)
      string(FIND "${sub}/" "${parent}/" pos)
      if(pos EQUAL 0)
        set(covered TRUE)
      endif()
    endforeach()
    if(NOT covered)
      add_subdirectory(${dir}/${sub})
      list(APPEND added ${sub})
    endif()
  endforeach()
endfunction()

function(castnova_warnings target)
  target_compile_options(${target} PRIVATE ${CASTNOVA_WARNINGS})
endfunction()

# A unity build (the ci preset) compiles a target's sources in batches, each source included
# after the ones before it. The X11 headers define macros (None, Bool, Status, Always...) that
# would rewrite every later source of the batch, so a source that includes them, directly or
# through SDL_syswm.h, is compiled on its own. Found by reading the sources, so that a new one
# needs no list kept here.
function(castnova_unity_rules target)
  get_target_property(unity ${target} UNITY_BUILD)
  if(NOT unity)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE)
    if(path MATCHES "\\.(cpp|c)$" AND EXISTS ${path})
      file(STRINGS ${path} x11 REGEX "^[ \t]*#[ \t]*include[ \t]*<(X11/|SDL_syswm\\.h)" LIMIT_COUNT 1)
      if(x11)
        set_source_files_properties(${path} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# castnova_library(NAME SOURCES ... DEPS ... [PRIVATE_DEPS ...])
# Sources default to every .cpp of the folder and of its subfolders, except the subfolders that
# are libraries of their own (have a CMakeLists.txt): each source is built into one library.
function(castnova_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    file(GLOB_RECURSE nested RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list_file IN LISTS nested)
      get_filename_component(sub ${list_file} DIRECTORY)
      list(FILTER ARG_SOURCES EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
    endforeach()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  castnova_warnings(${name})
  castnova_unity_rules(${name})
  if(name IN_LIST CASTNOVA_ALL_FIELDS_LIBRARIES)
    target_compile_options(${name} PRIVATE -Wmissing-field-initializers)
  endif()
endfunction()

# How many times slower the tests run in this build folder, a whole number: the sanitizer
# presets set it, as their unoptimised or instrumented code runs the same work many times over.
# Every test program's ctest time-out is stretched by it here, and its waits for real work by the
# same factor (testsupport::kSlowBuild, tests/support/SlowBuild.h).
set(CASTNOVA_SLOW_BUILD 1 CACHE STRING
    "How many times slower the tests run in this build (the sanitizer presets set it)")
if(NOT CASTNOVA_SLOW_BUILD MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "CASTNOVA_SLOW_BUILD is a whole number of 1 or more, not '${CASTNOVA_SLOW_BUILD}'")
endif()

# castnova_slow_build_timeout(VAR SECONDS): SECONDS as this build's time-out.
function(castnova_slow_build_timeout var seconds)
  math(EXPR scaled "${seconds} * ${CASTNOVA_SLOW_BUILD}")
  set(${var} ${scaled} PARENT_SCOPE)
endfunction()

# The test programs whose own threads meet (queues, the run loop, capture, sockets, the window's
# loop, requests parsed in the background, the walk's pictures written on a queue of their own)
# carry the label `threads` as well: scripts/tsan-tests builds them with ThreadSanitizer (the tsan
# preset) and runs them there.
set(CASTNOVA_THREADED_TESTS base_dispatch_test base_time_test base_threading_test host_test
    host_x11_test host_pacing_test window_capture_test capture_permission_test media_kit_test
    broadcast_video_core_test broadcast_preview_camera_test danmaku_socket_test tab_panel_test
    walk_pictures_test)

# castnova_test(NAME SOURCES ... DEPS ... [LABELS unit|loopback|e2e] [TIMEOUT s]
#               [EACH_CASE [PROCESSORS n]])
# One ctest entry per test program; ctest -j runs programs in parallel. With EACH_CASE every
# case of the program is a ctest entry of its own (NAME.Suite.Case, TIMEOUT each), for programs
# whose cases are long and share nothing: ctest runs them side by side, counting PROCESSORS
# cores for each.
function(castnova_test name)
  cmake_parse_arguments(ARG "EACH_CASE" "TIMEOUT;PROCESSORS" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(name IN_LIST CASTNOVA_THREADED_TESTS)
    list(APPEND ARG_LABELS threads)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  castnova_slow_build_timeout(ARG_TIMEOUT ${ARG_TIMEOUT})
  # Listing the cases runs the program: an instrumented one on a busy machine takes longer than
  # ctest's five seconds for it.
  castnova_slow_build_timeout(discovery_timeout 5)
  if(NOT ARG_PROCESSORS)
    set(ARG_PROCESSORS 1)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} castnova_testsupport GTest::gtest GTest::gmock)
  castnova_warnings(${name})
  castnova_unity_rules(${name})
  if(ARG_EACH_CASE)
    # The cases are listed when ctest runs, so that a case added to the program is run without
    # an edit here.
    gtest_discover_tests(${name}
      TEST_PREFIX "${name}."
      EXTRA_ARGS --gtest_color=no
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT ${discovery_timeout}
      NO_PRETTY_VALUES
      PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT} PROCESSORS ${ARG_PROCESSORS}
        ENVIRONMENT "CASTNOVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "CASTNOVA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  # End-to-end tests publish in real time and check timing: on a small machine they must not
  # share the cores with the rest of the suite.
  if("e2e" IN_LIST ARG_LABELS)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# castnova_test_library(NAME SOURCES ... DEPS ...)
# Helpers that several test programs share (a local ingest, a window driver, a raw client):
# built once, linked where needed.
function(castnova_test_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC castnova_testsupport ${ARG_DEPS})
  castnova_warnings(${name})
  castnova_unity_rules(${name})
endfunction()

# castnova_bench(NAME SOURCES ... DEPS ...)
function(castnova_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  castnova_warnings(${name})
  castnova_unity_rules(${name})
endfunction()

# castnova_fuzz(NAME SOURCES ... DEPS ... CORPUS dir)
# With CASTNOVA_FUZZ (clang) it is a libFuzzer program. In every build a replay program runs
# the seed corpus through the same entry point as a unit test, so a seed that once crashed
# keeps being checked.
function(castnova_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT TARGET castnova_fuzz_replay)
    add_library(castnova_fuzz_replay STATIC ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    castnova_warnings(castnova_fuzz_replay)
  endif()
  add_executable(${name}_replay ${ARG_SOURCES})
  target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS} castnova_fuzz_replay)
  castnova_warnings(${name}_replay)
  castnova_unity_rules(${name}_replay)
  add_test(NAME ${name}_replay COMMAND ${name}_replay ${ARG_CORPUS})
  castnova_slow_build_timeout(timeout 300)
  set_tests_properties(${name}_replay PROPERTIES LABELS unit TIMEOUT ${timeout})
  if(CASTNOVA_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  endif()
endfunction()

# castnova_write_linked_libraries(TARGET FILE)
# Writes FILE at configure time: the outside libraries that TARGET links, one a line, each by
# the name of its file ("libpango-1.0.so" is pango, "libpng16.so" is png16), the project's own
# libraries followed to what they link and the C and C++ runtimes left out. A target that stands
# for an outside library without a file of its own (headers only, or a library loaded at run
# time) names it in its CASTNOVA_CREDITED_AS property. The about page's credits are checked
# against FILE.
function(castnova_write_linked_libraries target output)
  set(pending ${target})
  set(seen "")
  set(names "")
  set(runtime m dl pthread rt atomic stdc++ c gcc gcc_s)
  while(pending)
    list(POP_FRONT pending item)
    # A private dependency of a static library comes as $<LINK_ONLY:...>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item STREQUAL "" OR item IN_LIST seen OR item MATCHES "^\\$<" OR item MATCHES "^-")
      continue()
    endif()
    list(APPEND seen "${item}")
    if(TARGET ${item})
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        list(APPEND pending ${aliased})
        continue()
      endif()
      get_target_property(type ${item} TYPE)
      get_target_property(imported ${item} IMPORTED)
      get_target_property(credited ${item} CASTNOVA_CREDITED_AS)
      if(credited)
        list(APPEND names ${credited})
      endif()
      if(imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
        foreach(property IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_NOCONFIG
                         IMPORTED_LOCATION_RELWITHDEBINFO IMPORTED_LOCATION_DEBUG)
          get_target_property(location ${item} ${property})
          if(location)
            list(APPEND pending ${location})
            break()
          endif()
        endforeach()
      endif()
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${item} LINK_LIBRARIES)
        if(direct)
          list(APPEND pending ${direct})
        endif()
      endif()
      get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND pending ${interface})
      endif()
    elseif(NOT item MATCHES "::")
      # A file (/usr/lib/.../libpango-1.0.so) or a bare name (gmp).
      get_filename_component(name "${item}" NAME)
      string(REGEX REPLACE "^lib" "" name "${name}")
      string(REGEX REPLACE "\\.(so|a)(\\.[0-9.]*)?$" "" name "${name}")
      string(REGEX REPLACE "-[0-9]+(\\.[0-9]+)*$" "" name "${name}")
      if(NOT name IN_LIST runtime)
        list(APPEND names ${name})
      endif()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  list(JOIN names "\n" text)
  file(WRITE ${output} "${text}\n")
endfunction()
