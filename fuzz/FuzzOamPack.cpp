// An OAM pack as a manager's link delivers it: the agent's message log
// writer (pack checks, the pack walk and every message printer), then the
// dispatcher's own road through the same pack: its checks, the walk, the
// aligned copy and message printer, and for each request to an agent
// library the body bounds of the hand-off and the library's request
// decoder, whose result goes through the request log writer. Every level
// is logged (formatted, written nowhere); the log file is never opened.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "AlMsgCodec.h"
#include "AlUtil.h"
#include "FuzzTargets.h"
#include "OaLog.h"
#include "OalLogWrite.h"

namespace {

OaRtn sDecode(OalLib lib, uint8_t* p, xui32 len, OalReq* req) {
  switch (lib) {
    case oalLib_Trace: return alMsgDecode(p, len, &req->u.mTraceReqInfo);
    case oalLib_Test: return alMsgDecode(p, len, &req->u.mTestReqInfo);
    case oalLib_Conf: return alMsgDecode(p, len, &req->u.mConfReqInfo);
    case oalLib_Rscmt: return alMsgDecode(p, len, &req->u.mRscmtReqInfo);
    case oalLib_Msrmt: return alMsgDecode(p, len, &req->u.mMsrmtReqInfo);
    default: return oaRtnInvalidParm;  // the event library takes no requests
  }
}

void sRequest(OaMsgFmt* msg, xui32 msgLen, OaLog* log) {
  const OaModId mod = msg->mHeader.mDstId.mMod;
  const OalLib lib = (mod & 0x100) != 0 ? alUtilGetLibType(mod) : oalLib_Max;
  if (lib == oalLib_Max || msg->mHeader.mType != oaMsgTypeRequest) return;
  const xui32 body = msgLen - OA_MSG_HEAD_LEN;
  if (body < OA_MSG_BD_AM_REQ_HEAD_LEN || msg->mBody.mAmReq.mRptFmt.mLen > body - OA_MSG_BD_AM_REQ_HEAD_LEN) return;
  // The request's own copy of its encoded bytes, exactly their length.
  const xui32 len = msg->mBody.mAmReq.mRptFmt.mLen;
  std::unique_ptr<uint8_t[]> enc(new uint8_t[len > 0 ? len : 1]);
  memcpy(enc.get(), msg->mBody.mBuff + OA_MSG_BD_AM_REQ_HEAD_LEN, len);
  OalReq req;
  memset(static_cast<void*>(&req), 0, sizeof(req));
  if (sDecode(lib, enc.get(), len, &req) == oaRtnSuccess) (void)oalReqLogWrite(lib, &req, log);
}

}  // namespace

int fuzzOne_oam_pack(const uint8_t* data, size_t size) {
  if (size > OA_MSG_PACK_HEAD_LEN + 16 * static_cast<size_t>(OA_MSG_MAX)) return 0;
  static OaLog* sLog = new OaLog();
  static OaMsgFmt* sAligned = new OaMsgFmt;
  const xui32 lev = g_logLev;
  g_logLev = 0xFFFFFF00u;  // every level, no destination
  const xui32 len = static_cast<xui32>(size);
  std::unique_ptr<uint8_t[]> pack(new uint8_t[size > 0 ? size : 1]);
  memcpy(pack.get(), data, size);
  (void)oalRecvMsgLogWrite(pack.get(), len, sLog);

  OaMsgPackHeader ph;
  if (len >= OA_MSG_PACK_HEAD_LEN) {
    memcpy(&ph, pack.get(), sizeof(ph));
    oaUtilPrintMsgPack(&ph);
    if (ph.mMsgNum != 0 && static_cast<uint64_t>(ph.mMsgSize) + OA_MSG_PACK_HEAD_LEN == len) {
      alUtilWalkPack(pack.get(), len, [&](const OaMsgHeader& h, const uint8_t* bytes, xui32 msgLen) {
        if (h.mBodySize > OA_MSG_BODY_MAX) return;
        memcpy(sAligned, bytes, msgLen);
        oaUtilPrintMsgFmt(sAligned, uTrue, msgLen);
        sRequest(sAligned, msgLen, sLog);
      });
    }
  }
  g_logLev = lev;
  return 0;
}
