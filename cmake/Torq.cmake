# Build helpers: adding a module, a test or a benchmark is one call.

set(TORQ_WARNINGS -Wall -Wextra)
if(TORQ_SANITIZE)
  set(TORQ_SAN_FLAGS -O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer)
  add_compile_options(${TORQ_SAN_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  # Test code and stand-ins are compiled once and run once per CI pass:
  # optimising them costs more compile time than it saves at run time (the
  # product code under test keeps -O1 and full debug information). Line
  # tables are enough for the sanitizers' reports.
  set(TORQ_TEST_OPT_FLAGS -O0 -g1)
endif()

# torq_test_scope(): called once the product's targets exist; every target
# defined after it (stand-ins, tests, fuzz replay, benchmarks) gets
# TORQ_TEST_OPT_FLAGS, and its executables are linked at a fixed address:
# every test runs in a process of its own, and relocating a
# position-independent test binary of a hundred megabytes costs a tenth of
# a second per start under the sanitizers. The product executable stays
# position-independent.
macro(torq_test_scope)
  add_compile_options(${TORQ_TEST_OPT_FLAGS})
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endmacro()

# torq_module(<Name> [DEPS <targets/libs>...])
# Builds every *.cpp of the calling folder into the static library <Name>;
# the folder is the public include directory.
function(torq_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TORQ_WARNINGS})
  if(M_DEPS)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  endif()
endfunction()

# torq_gtest_pch(): the GoogleTest and GoogleMock headers, parsed once for
# every test executable instead of once per test source (they are the
# largest part of what most test sources include). The test executables
# reuse it; their flags are the same, so the compiler takes the one
# precompiled header for all of them.
function(torq_gtest_pch)
  file(WRITE ${CMAKE_BINARY_DIR}/torq_gtest_pch.cpp "// precompiled GoogleTest headers\n")
  add_library(torq_gtest_pch OBJECT ${CMAKE_BINARY_DIR}/torq_gtest_pch.cpp)
  target_compile_options(torq_gtest_pch PRIVATE ${TORQ_WARNINGS})
  target_link_libraries(torq_gtest_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(torq_gtest_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  torq_pch_launcher(torq_gtest_pch)
endfunction()

# The compiler cache takes a source that uses a precompiled header only
# when told to ignore the header's macros and time stamps; test code has no
# build-time stamps, and the header is rebuilt whenever GoogleTest's headers
# change, so nothing stale comes from the cache. Product code keeps the
# cache's strict default.
function(torq_pch_launcher target)
  if(TORQ_CCACHE AND "${CMAKE_CXX_COMPILER_LAUNCHER}" STREQUAL "${TORQ_CCACHE}")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${TORQ_CCACHE}")
  endif()
endfunction()

# Whether this machine can make the namespaces of the NETNS tests: asked
# once per configure (the answer of the last one is kept in the cache, so a
# change is told), "" when it can, else why not.
function(torq_netns_probe)
  get_property(done GLOBAL PROPERTY TORQ_NETNS_PROBED)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY TORQ_NETNS_PROBED TRUE)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/ns --probe --net --ipc
                  RESULT_VARIABLE rc OUTPUT_VARIABLE why ERROR_VARIABLE why
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0)
    set(why "")
  elseif(why STREQUAL "")
    set(why "scripts/ns --probe failed (${rc})")
  endif()
  if(NOT why STREQUAL "")
    message(STATUS "Tests declared NETNS run on this host one at a time: namespaces cannot be made here: ${why}")
  elseif(DEFINED TORQ_NETNS_REFUSED AND NOT TORQ_NETNS_REFUSED STREQUAL "")
    message(STATUS "Tests declared NETNS run in namespaces of their own again")
  endif()
  set(TORQ_NETNS_REFUSED "${why}" CACHE INTERNAL "why the NETNS tests cannot have namespaces here (empty: they can)")
endfunction()

# torq_test(<exe> LABELS <Module> [<more labels>...] SOURCES <files>... [DEPS <libs>...]
#           [RESOURCE_LOCK <names>...] [ENVIRONMENT <VAR=value>...] [TIMEOUT <s>] [NETNS]
#           [NEEDS <needs>...] [COST <s>])
# What a site of the README's example topology takes on the machine: the
# NEEDS of every test that boots it.
set(TORQ_EXAMPLE_SITE_NEEDS
  "site:-f ${PROJECT_SOURCE_DIR}/scripts/torq-site.topo -k 20481 --rows ${PROJECT_SOURCE_DIR}/scripts/torq-site.rows")

# One GoogleTest executable; every TEST becomes a CTest test named
# "<first label>.<Suite>.<Test>" and carries all labels.
# NETNS: every test runs in network, System V IPC and (where the machine
# allows) PID namespaces of its own (cmake/ns-test): for tests that boot
# stand-ins, torq or sipp, or take a fixed address, port or key, which then
# meet no other test's, no running site's and no user's, and need no
# RESOURCE_LOCK for them; what a test leaves running ends with it. Where
# the machine cannot make the namespaces (asked when the build is
# configured) the tests run on the host instead, one at a time (all of them
# hold the lock torq_host), each once the fixed addresses, ports and keys
# it NEEDS are free, skipped with a line naming the one that is not; the
# launcher ends what a test leaves. NEEDS: ADDR:PORT[/udp|/tcp], *:PORT,
# shm:KEY, sem:KEY, or site:ARGS (what a site booted with those arguments
# of scripts/site takes), as cmake/ns-test describes.
# COST: about how many seconds each test of the executable runs, for the
# long ones (sites, switch-overs): CTest starts the costliest first, so a
# fresh build tree's run does not end waiting for one long test started
# last. Once a tree has run its tests CTest uses what it measured instead.
function(torq_test exe)
  cmake_parse_arguments(T "NETNS" "TIMEOUT;COST" "LABELS;SOURCES;DEPS;RESOURCE_LOCK;ENVIRONMENT;NEEDS" ${ARGN})
  if(NOT T_LABELS)
    message(FATAL_ERROR "torq_test(${exe}): LABELS missing")
  endif()
  list(GET T_LABELS 0 prefix)
  add_executable(${exe} ${T_SOURCES})
  target_compile_options(${exe} PRIVATE ${TORQ_WARNINGS})
  target_link_libraries(${exe} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(TARGET torq_gtest_pch)
    target_precompile_headers(${exe} REUSE_FROM torq_gtest_pch)
    torq_pch_launcher(${exe})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Under the sanitizers undefined behaviour stops the process (tests and
  # the tools they start inherit the setting), so it fails the test instead
  # of leaving a line in its output that nobody reads.
  set(env ${T_ENVIRONMENT})
  if(TORQ_SANITIZE AND NOT "${T_ENVIRONMENT}" MATCHES "UBSAN_OPTIONS=")
    list(APPEND env "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  endif()
  if(T_NETNS)
    torq_netns_probe()
    if(TORQ_NETNS_REFUSED STREQUAL "")
      set(launcher "${PROJECT_SOURCE_DIR}/cmake/ns-test")
    else()
      set(launcher "${PROJECT_SOURCE_DIR}/cmake/ns-test" --host ${T_NEEDS} --)
      list(APPEND T_RESOURCE_LOCK torq_host)
    endif()
  elseif(T_NEEDS)
    message(FATAL_ERROR "torq_test(${exe}): NEEDS without NETNS")
  endif()
  list(LENGTH T_LABELS nlabels)
  list(LENGTH T_RESOURCE_LOCK nlocks)
  list(LENGTH env nenv)
  # The discovered tests' property list is flattened into name/value pairs,
  # so a property of several values (labels, resource locks, environment)
  # cannot travel in it, and would shift every pair after it: where one
  # has several, those three are given to every test of the executable by
  # a script that runs after the discovery, and only the others go with it.
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_COST)
    list(APPEND props COST ${T_COST})
  endif()
  if(T_NETNS)
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    list(APPEND props SKIP_RETURN_CODE 77)  # the launcher's status for "cannot make them" or "taken"
  endif()
  if(NOT (nlabels GREATER 1 OR nlocks GREATER 1 OR nenv GREATER 1))
    list(APPEND props LABELS "${T_LABELS}")
    if(T_RESOURCE_LOCK)
      list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
    endif()
    if(env)
      list(APPEND props ENVIRONMENT "${env}")
    endif()
  endif()
  gtest_discover_tests(${exe}
    TEST_PREFIX "${prefix}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
  if(nlabels GREATER 1 OR nlocks GREATER 1 OR nenv GREATER 1)
    set(multi "LABELS \"${T_LABELS}\"")
    if(T_RESOURCE_LOCK)
      string(APPEND multi " RESOURCE_LOCK \"${T_RESOURCE_LOCK}\"")
    endif()
    if(env)
      string(APPEND multi " ENVIRONMENT \"${env}\"")
    endif()
    set(lblfile "${CMAKE_CURRENT_BINARY_DIR}/${exe}_properties.cmake")
    file(WRITE "${lblfile}"
         "foreach(t IN LISTS ${exe}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES ${multi})\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${lblfile}")
  endif()
endfunction()

# torq_tool(<exe> SOURCES <files>... [DEPS <libs>...]): a stand-in executable.
function(torq_tool exe)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${exe} ${T_SOURCES})
  target_compile_options(${exe} PRIVATE ${TORQ_WARNINGS})
  if(T_DEPS)
    target_link_libraries(${exe} PRIVATE ${T_DEPS})
  endif()
endfunction()

# torq_bench(<exe> SOURCES <files>... [DEPS <libs>...]): a Google Benchmark executable.
function(torq_bench exe)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${exe} ${B_SOURCES})
  target_link_libraries(${exe} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
