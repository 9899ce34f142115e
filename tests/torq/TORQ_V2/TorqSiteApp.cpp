// The tests-only P-CSCF process: the frame built with the application's
// start-up (torqUserInit, torqInitShadowFn) and nothing else in the
// callback list. Never part of the product.
//
//   torq_site_app -i INST -k STORE_KEY [-l LOGFILE]
//
// Prints "running" before the event loop, "invalid" when the frame is not
// valid (exit -1); 2 for a usage error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BcmMain.h"
#include "CfgSHMMng.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "ULog.h"

int main(int argc, char** argv) {
  int inst = -1;
  long key = -1;
  const char* logFile = nullptr;
  int opt;
  while ((opt = getopt(argc, argv, "i:k:l:")) != -1) {
    switch (opt) {
      case 'i': inst = atoi(optarg); break;
      case 'k': key = strtol(optarg, nullptr, 0); break;
      case 'l': logFile = optarg; break;
      default: inst = -1; break;
    }
  }
  if (inst < 0 || inst > 255 || key <= 0) {
    fprintf(stderr, "usage: torq_site_app -i INST -k STORE_KEY [-l LOGFILE]\n");
    return 2;
  }
  CfgSHMMng::sSetShmKeys(static_cast<key_t>(key), static_cast<key_t>(key + 1));
  if (logFile != nullptr) {
    snprintf(g_destFile, sizeof(g_destFile), "%s", logFile);
    g_logLev = 0x000FFF00u | L_FILE;
    g_procMask = 0xFFFFFFFFu;
  }
  BcmCBList cb;
  memset(&cb, 0, sizeof(cb));
  cb.mUserInitFn = torqUserInit;
  cb.mInitShadowFn = torqInitShadowFn;
  static char blk[] = "TORQ";
  BcmMain* bcm = new BcmMain(blk, static_cast<xui32>(inst), &cb);
  if (bcm == nullptr || bcm->mIsValid != uTrue) {
    printf("invalid\n");
    fflush(stdout);
    exit(-1);
  }
  printf("running\n");
  fflush(stdout);
  bcm->mRun();
  delete bcm;
  return 0;
}
