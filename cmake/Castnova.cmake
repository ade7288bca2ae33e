# Project-wide helpers. Every folder of platform/ and src/ is one library made with
# castnova_library(); tests, benchmarks and fuzz targets have helpers of their own so that a
# folder never needs to touch a build file outside itself.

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
  if(name IN_LIST CASTNOVA_ALL_FIELDS_LIBRARIES)
    target_compile_options(${name} PRIVATE -Wmissing-field-initializers)
  endif()
endfunction()

# castnova_test(NAME SOURCES ... DEPS ... [LABELS unit|loopback|e2e] [TIMEOUT s])
# One ctest entry per test program; ctest -j runs programs in parallel.
function(castnova_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} castnova_testsupport GTest::gtest GTest::gmock)
  castnova_warnings(${name})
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
endfunction()

# castnova_bench(NAME SOURCES ... DEPS ...)
function(castnova_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  castnova_warnings(${name})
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
  add_test(NAME ${name}_replay COMMAND ${name}_replay ${ARG_CORPUS})
  set_tests_properties(${name}_replay PROPERTIES LABELS unit TIMEOUT 300)
  if(CASTNOVA_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  endif()
endfunction()
