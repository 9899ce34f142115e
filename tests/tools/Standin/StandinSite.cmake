# standin_site_test(<exe> LABELS ... SOURCES ... TOOLS <tool>...): a test
# executable of the peer stand-ins that runs them as real processes on the
# one-host site of StandinSiteUtil.h (plsm, hamgr, icsm, icrd); each tool's
# path is a definition <TOOL>_PATH. Each test runs in namespaces of its own
# (NETNS of torq_test).
function(standin_site_test exe)
  cmake_parse_arguments(S "" "" "LABELS;SOURCES;TOOLS" ${ARGN})
  torq_test(${exe} NETNS LABELS ${S_LABELS} SOURCES ${S_SOURCES} DEPS Ipc IcsmShm Standin TIMEOUT 120)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests/tools/Standin
                             ${CMAKE_SOURCE_DIR}/tests/platform/Ipc ${CMAKE_SOURCE_DIR}/tests/platform/Scfg
                             ${CMAKE_SOURCE_DIR}/tests/platform/Ha ${CMAKE_SOURCE_DIR}/tests/base/Util/Shm
                             ${CMAKE_SOURCE_DIR}/tests/base/Bk ${CMAKE_SOURCE_DIR}/tests/base/Bk/CTCP)
  set(defs PLSM_PATH="$<TARGET_FILE:plsm>" HAMGR_PATH="$<TARGET_FILE:hamgr>" ICSM_PATH="$<TARGET_FILE:icsm>"
           ICRD_PATH="$<TARGET_FILE:icrd>")
  foreach(tool IN LISTS S_TOOLS)
    string(TOUPPER ${tool} up)
    list(APPEND defs ${up}_PATH="$<TARGET_FILE:${tool}>")
  endforeach()
  target_compile_definitions(${exe} PRIVATE ${defs})
  add_dependencies(${exe} plsm hamgr icsm icrd ${S_TOOLS})
endfunction()
