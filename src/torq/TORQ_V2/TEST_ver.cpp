// The release label and the build properties of this build.
#include <cstdio>

#include "TorqMain.h"

// Set for this file by the build: the date output at configure time, the
// same moment as date and time digits, the build directory and the source
// root.
#ifndef TORQ_BUILD_TIME
#define TORQ_BUILD_TIME "unknown"
#endif
#ifndef TORQ_BUILD_STAMP
#define TORQ_BUILD_STAMP "unknown"
#endif
#ifndef TORQ_BUILD_DIR
#define TORQ_BUILD_DIR "unknown"
#endif
#ifndef TORQ_SOURCE_DIR
#define TORQ_SOURCE_DIR "unknown"
#endif

const char* version_release = TORQ_RELEASE;

const char* torqBuildTime() { return TORQ_BUILD_TIME; }
const char* torqBuildStamp() { return TORQ_BUILD_STAMP; }
const char* torqBuildDir() { return TORQ_BUILD_DIR; }

void print_version() {
  printf("%s\n%s\n\n", version_release, TORQ_BUILD_TIME);
  fflush(stdout);
}

void print_version_detail() {
  printf("QZVER QZ_REL : %s\n", version_release);
  printf("QZVER MAKE_DATE : %s\n", TORQ_BUILD_TIME);
  printf("QZVER QZ_HOME : %s\n", TORQ_SOURCE_DIR);
  printf("QZVER WBT_HOME : %s\n", TORQ_SOURCE_DIR "/src");
  fflush(stdout);
}
