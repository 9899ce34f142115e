// The framework's own IPC rows (given to the IPC library after the
// application's) and the handler of the routing answers: an answer for an
// announcement context runs the announcement machine, every other accepted
// answer goes to the application.
//
// Answer bodies are checked against the length table before any field is
// read.
#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmNrcMsg.h"
#include "BcmPa.h"

IpcMsgHandler defaultIpcMsgHandler[9] = {
    {"CSCF_rqSipStat", 0x01950E3F, bcmDefaultMsgHandler, nullptr},
    {"CSCF_rqDomSts", 0x01950E32, bcmDefaultMsgHandler, nullptr},
    {"CSCF_rsDomSts", 0x02950E32, bcmDefaultMsgHandler, nullptr},
    {"CSCF_nfShmInfo", 0x03950E3E, bcmDefaultMsgHandler, nullptr},
    {"CSCF_nfOperComplete", 0x03950E29, bcmDefaultMsgHandler, nullptr},
    {"CSCF_nfSessEstablished", 0x03950E28, bcmDefaultMsgHandler, nullptr},
    {"CSCF_rsTran", 0x02950E2E, bcmNrcMsgHandler, nullptr},
    {"CSCF_rsDomainTran", 0x02950E2F, bcmNrcMsgHandler, nullptr},
    {nullptr, 0, nullptr, nullptr}};

namespace {
const char kSrc[] = "BcmMain";
constexpr xui32 kRsTran = 0x02950E2E;
}  // namespace

void bcmNrcMsgHandler(IpcEntity*, IpcConn*, IpcMsg* msg, void*) {
  static const char fn[] = "bcmNrcMsgHandler";
  BcmMain* bcm = BcmMain::sInstance;
  if (msg == nullptr || bcm == nullptr) return;
  xui32 id = msg->mHead.mMsgID;
  xui32 expected = bcmUtilGetNrcMsgLen(id);
  // An id without a length has no record to read: refused like a wrong
  // length, never handed on with an empty body.
  if (expected == 0 || msg->mHead.mBodyLen != expected) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Invalid Nrc message(%u) != defined(%u)", fn, msg->mHead.mBodyLen, expected);
    return;
  }
  if (id == kRsTran) {
    CSCF_Tran_RS* rs = reinterpret_cast<CSCF_Tran_RS*>(msg->mBody);
    if (bcmUtilGetBcsmType(rs->mCallID) == BCSM_TYPE_pa) {
      BcmPaCTX* ctx = bcmPaFindCTX(rs->mCallID);
      if (ctx == nullptr) {
        BCM_LOG(L_MIN, kSrc, "<%s> : ignore NRC event(%x)", fn, kRsTran);
        return;
      }
      rs->mPutMsg();
      BcmBcsm* bcsm = bcm->mBcsm[BCSM_TYPE_pa];
      if (bcsm == nullptr) return;
      BcmEvtInfo_ info;
      memset(&info, 0, sizeof(info));
      info.mChosen = bcmEvtInfo_Nrc_Chosen;
      info.u.mNrc.mMsg = rs;
      bcsm->mSetEvent(ctx, bcmNrcEvtId_rsTran, &info);
      bcsm->mProcPic();
      return;
    }
  }
  if (bcm->mCBList.mNrcRecvFn != nullptr) bcm->mCBList.mNrcRecvFn(id, msg->mBody);
}

