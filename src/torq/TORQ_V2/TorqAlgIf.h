// The media ALG interface towards the media gateway controller (block
// "MGFM"): the message set, its one body record, the two requests of a
// call and the handler of what the gateway sends.
//
// Whether a call uses the gateway at all is the caller's decision
// (bcmUtilIsUseALG, "ALG_USE"). A call learns the gateway instance that
// serves it from every gateway message (mMGFMAddr); until then its requests
// go to instance 255 ("any") of MGFM in the call's cluster. Every gateway
// message for a live call becomes the event ALG_EVT << 32 | id on the call
// machine; the proxy answers none of them itself.
//
// World thread only: the senders use the framework's one outgoing IPC
// message and send before they return; the handler runs in the IPC
// dispatch.
#ifndef TORQALGIF_H
#define TORQALGIF_H

#include <cstddef>

#include "ATrcType.h"
#include "BcmPcscfCTX.h"
#include "IpcEntity.h"
#include "IpcMsg.h"
#include "UType.h"

// --- Message ids.
constexpr IpcMsgID CSCF_rqMgco_CtrlTerm = 0x01950FB6;   // proxy to gateway
constexpr IpcMsgID CSCF_rqMgco_SubTerm = 0x01950FB7;    // proxy to gateway
constexpr IpcMsgID CSCF_rqMgco_Audit = 0x01950FB8;      // gateway to proxy
constexpr IpcMsgID CSCF_rqMgco_AuditCapa = 0x01950FB9;  // gateway to proxy
constexpr IpcMsgID CSCF_rqMgco_Notify = 0x01950FBA;     // gateway to proxy
constexpr IpcMsgID CSCF_rsMgco_CtrlTerm = 0x02950FB6;   // gateway to proxy
constexpr IpcMsgID CSCF_rsMgco_SubTerm = 0x02950FB7;    // gateway to proxy
// Answers of the gateway's requests: part of the set, never used here.
constexpr IpcMsgID CSCF_rsMgco_Audit = 0x02950FB8;
constexpr IpcMsgID CSCF_rsMgco_AuditCapa = 0x02950FB9;
constexpr IpcMsgID CSCF_rsMgco_Notify = 0x02950FBA;

// What the SDP of a request is.
enum B_bcsmAlgSdp : xui32 {
  BCSM_ALG_offersdp = 0,
  BCSM_ALG_answersdp = 1,
  BCSM_ALG_subtract = 2,
  B_bcsmAlgSdp_max = 3
};
// The gateway's failure codes (read by nobody here).
enum B_mgcoFailCode : xui32 {
  MgcoFC_NONE = 0,
  MgcoFC_INVALID_CTX = 1,
  MgcoFC_INVALID_TERM = 2,
  mgcoFC_max = 3
};
// A word of gateway flags.
typedef xui32 T_MGCL_USER_ID;

constexpr size_t CSCF_MGCO_SDP_LEN = 2048;

// The body of every message of the set (2,304 bytes, host order, texts
// NUL-terminated). What the proxy sends is zero except mCallID,
// mB_bcsmAlgSdp and mSDP; what it reads is mCallID and mSDP.
struct CSCF_MGCO_Ctrl {
  xui64 mCallID;     // the call's context id
  xui64 mCtxID;      // the gateway's context id
  char mOTermID[32];
  char mTTermID[32];
  IpcAddrID pDestAddr;
  B_bcsmAlgSdp mB_bcsmAlgSdp;
  Boolean SetRemoteSDP;
  B_bcsmDir mBcsmDir;
  T_MGCL_USER_ID mMyUID;
  char mSDP[CSCF_MGCO_SDP_LEN];
  char mReserved1[4];
  AS_TRC_CALL_ID mTrcJob;
  B_mgcoFailCode mFailCode;
  char mFailStr[128];
  char mReserved2[4];
};
static_assert(sizeof(CSCF_MGCO_Ctrl) == 2304 && offsetof(CSCF_MGCO_Ctrl, mCtxID) == 8 &&
                  offsetof(CSCF_MGCO_Ctrl, mOTermID) == 16 && offsetof(CSCF_MGCO_Ctrl, mTTermID) == 48 &&
                  offsetof(CSCF_MGCO_Ctrl, pDestAddr) == 80 && offsetof(CSCF_MGCO_Ctrl, mB_bcsmAlgSdp) == 84 &&
                  offsetof(CSCF_MGCO_Ctrl, SetRemoteSDP) == 88 && offsetof(CSCF_MGCO_Ctrl, mBcsmDir) == 92 &&
                  offsetof(CSCF_MGCO_Ctrl, mMyUID) == 96 && offsetof(CSCF_MGCO_Ctrl, mSDP) == 100 &&
                  offsetof(CSCF_MGCO_Ctrl, mTrcJob) == 2152 && offsetof(CSCF_MGCO_Ctrl, mFailCode) == 2168 &&
                  offsetof(CSCF_MGCO_Ctrl, mFailStr) == 2172,
              "CSCF_MGCO_Ctrl layout");

// The IPC body length of a message of the set; 0 (MIN "unknown ALG
// MEESAGE(%x)") for any other id.
xui32 torqAlgBodyLen(IpcMsgID msgId);

// Asks the gateway to anchor the call's media: kind BCSM_ALG_offersdp
// carries the call's local SDP, any other kind its answer SDP, cut to 2,047
// characters. uFalse (MIN line) for a null call, without the framework's
// outgoing message, or when IPC refuses the message; nothing is retried.
Boolean torqAlgSndRqCtrlTerm(BcmPCallCTX_* pCallCtx, B_bcsmAlgSdp kind);
// Asks the gateway to remove the call's terminations (BCSM_ALG_subtract,
// no SDP). Results as above.
Boolean torqAlgSndRqSubTerm(BcmPCallCTX_* pCallCtx);

// The IPC handler of the five messages the gateway sends. A message of
// another id, one shorter than its record, or one for a call that is gone
// is dropped with a MIN line. Otherwise the call learns the sender's
// address; a control-termination answer with an SDP puts that SDP into the
// message the call keeps for relaying; then the event runs on the call
// machine with the body as information (valid during the run only).
void torqAlgRecvHdlr(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);

#endif  // TORQALGIF_H
