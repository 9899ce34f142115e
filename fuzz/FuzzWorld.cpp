/*
 * Makes one select-based event world on first call, with a 100 ms timer wheel, and derives the
 * store keys from the process id.
 */
#include "FuzzWorld.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "BkTTm.h"
#include "CfgSHMMng.h"

BkWorld* fuzzWorld() {
  static BkWorld* sWorld = nullptr;
  if (sWorld != nullptr) return sWorld;
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;  // the sanitizers keep their own handlers
  static char arg0[] = "/bin/torq_fuzz";
  static char* argv[] = {arg0, nullptr};
  if (bkWorldInit(bkWorld_Select, 1, argv, opt, &sWorld) != bkRtn_SUCCESS || bkMTmInit(sWorld, TTM_100Msec) != bkRtn_SUCCESS) {
    fprintf(stderr, "fuzz: no event world\n");
    abort();
  }
  return sWorld;
}

void fuzzNoStore() {
  // The pid's low bits shifted by two leave bit 0 clear, so key + 1 never equals another process's
  // key.
  const key_t unused = static_cast<key_t>(0x5A000000 | (static_cast<unsigned>(getpid()) & 0xFFFFF) << 2);
  CfgSHMMng::sSetShmKeys(unused, unused + 1);
}
