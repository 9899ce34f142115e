// The P-CSCF process "TORQ": `torq -i <instance>`.
//
// main reads the command line, opens the log, has the framework build the
// process with the application's callback list (torqUserInit runs inside
// that construction), binds the four state machines to the application's
// point-in-call tables, starts the IPsec-manager client and runs the event
// loop. The callback list and the IPC handler table (TorqApp.h) name every
// application entry point; the process links them.
//
// Exit statuses: 0 after the loop ends or for the release label; 1 for the
// detail lines and the usage; -1 (255) when the framework or the IPsec
// client cannot start, or from inside torqUserInit; -2 (254) when a state
// machine cannot be built.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "BcmMain.h"
#include "IpscApp.h"
#include "TorqApp.h"
#include "TorqCtx.h"
#include "TorqIpscIf.h"
#include "TorqLog.h"
#include "TorqMain.h"
#include "ULogCtl.h"

namespace {
const char kSrc[] = "TorqProc.cpp";
}  // namespace

int main(int argc, char** argv) {
  xi32 instId = 0;
  switch (torqParseCmdLine(argc, argv, &instId)) {
    case torqCmdAction_exit0:
      exit(0);
    case torqCmdAction_exit1:
      exit(1);
    case torqCmdAction_run:
      break;
  }

  uLogOpen(TORQ_BLOCK_NAME, instId, nullptr, nullptr);

  static char blkName[] = TORQ_BLOCK_NAME;
  g_TorqMain.mBCM = new (std::nothrow) BcmMain(blkName, static_cast<xui32>(instId), &g_BcmCBList);
  BcmMain* bcm = g_TorqMain.mBCM;
  if (bcm == nullptr || bcm->mIsValid != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : new BcmMain(%s:%u) fail", "main", TORQ_BLOCK_NAME, static_cast<xui32>(instId));
    exit(-1);
  }

  if (torqInitBcsm(bcm) != uTrue) exit(-2);

  if (ipscInit(bcm->mWorld, g_IpcEntity, torqIpscHandler, &g_TorqMain.mIpscEntity) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : FAIL ipscInit() ", "main");
    exit(-1);
  }

  bcm->mRun();

  delete g_TorqMain.mBCM;
  g_TorqMain.mBCM = nullptr;
  delete g_TorqMain.mCtxMgr;
  g_TorqMain.mCtxMgr = nullptr;
  return 0;
}
