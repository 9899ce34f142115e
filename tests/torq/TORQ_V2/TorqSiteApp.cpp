// The tests-only P-CSCF process: the frame built with the application's
// start-up (torqUserInit, torqInitShadowFn) and nothing else in the
// callback list. Never part of the product.
//
//   torq_site_app -i INST -k STORE_KEY [-l LOGFILE]
//
// Prints "running" before the event loop, "invalid" when the frame is not
// valid (exit -1); 2 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BcmMain.h"
#include "BcmSiteAppArgs.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "ULog.h"

int main(int argc, char** argv) {
  const int inst = bcmSiteAppArgs(argc, argv, "torq_site_app");
  if (inst < 0) return 2;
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
