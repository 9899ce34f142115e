// Text functions of the dialog layer's public types.
#include <cstdio>

#include "SipDlgTypes.h"
#include "SipDlgUtil.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

// "unknown(%u)" in the 32-byte buffer of the calling function.
const char* sUnknown(char (&buf)[32], xui32 value) {
  // The text is at most 19 characters ("unknown(" plus up to ten digits and ")"), so the 32-byte
  // buffer never truncates it; value 7 gives "unknown(7)".
  snprintf(buf, sizeof(buf), "unknown(%u)", value);
  return buf;
}

}  // namespace

// Named values return string literals; any other value cast into the enum falls out of the switch
// and is written into this function's static buffer.
const char* STR_SipDlgUsage(SipDlgUsage usage) {
  switch (usage) {
    case sipDlgUsage_None: return "sipDlgUsage_None";
    case sipDlgUsage_Call: return "sipDlgUsage_Call";
    case sipDlgUsage_Subscription: return "sipDlgUsage_Subscription";
    case sipDlgUsage_Max: return "sipDlgUsage_Max";
  }
  // Each function keeps its own static buffer, and the next unknown value overwrites it; two
  // unknown usages passed to one log call therefore both show whichever was formatted last.
  static char sBuf[32];
  return sUnknown(sBuf, usage);
}

const char* STR_SipDlgEvent(SipDlgEvent event) {
  switch (event) {
    case sipDlgEvent_Created: return "sipDlgEvent_Created";
    case sipDlgEvent_Terminated: return "sipDlgEvent_Terminated";
    case sipDlgEvent_NeedSync: return "sipDlgEvent_NeedSync";
  }
  static char sBuf[32];
  return sUnknown(sBuf, event);
}

const char* STR_SipDlgState(SipDlgState state) {
  switch (state) {
    case sipDlgState_Null: return "sipDlgState_Null";
    case sipDlgState_Trying: return "sipDlgState_Trying";
    case sipDlgState_Completed: return "sipDlgState_Completed";
    case sipDlgState_Terminated: return "sipDlgState_Terminated";
  }
  static char sBuf[32];
  return sUnknown(sBuf, state);
}

const char* STR_SipDlgType(SipDlgType type) {
  switch (type) {
    case sipDlgType_orig: return "sipDlgType_orig";
    case sipDlgType_term: return "sipDlgType_term";
  }
  static char sBuf[32];
  return sUnknown(sBuf, type);
}

char* STR_SipDlgCreateInfo(const SipDlgCreateInfo* info, char* buff, xui32 buffLen) {
  static char sBuf[1024];
  // out is either the caller's buffer or sBuf, as sipDlgPrintBuf chooses, and buffLen is adjusted
  // through the pointer before the text buffer is built on it.
  char* out = sipDlgPrintBuf(buff, &buffLen, sBuf, sizeof(sBuf));
  SipDlgTextBuf t(out, buffLen);
  // A null info adds no text and returns the buffer as SipDlgTextBuf left it.
  if (info == nullptr) return out;
  // Each %.*s takes its length and pointer from SIP_FLD, so every field is printed with a length
  // bound.
  t.mAdd("callID(%.*s) localTag(%.*s) localURI(%.*s) remoteURI(%.*s) localTargetURI(%.*s) reqURI(%.*s) "
         "localSeqNum(%u)",
         SIP_FLD(info->mCallID), SIP_FLD(info->mLocalTag), SIP_FLD(info->mLocalURI),
         SIP_FLD(info->mRemoteURI), SIP_FLD(info->mLocalTargetURI), SIP_FLD(info->mReqURI),
         info->mLocalCSeq);
  return out;
}

char* STR_SipDlgTrsEvent(const SipDlgTrsEvent* event, char* buff, xui32 buffLen) {
  static char sBuf[64];
  char* out = sipDlgPrintBuf(buff, &buffLen, sBuf, sizeof(sBuf));
  SipDlgTextBuf t(out, buffLen);
  // A null event returns the buffer without text; the 64-byte static buffer fits only the three
  // short fields.
  if (event == nullptr) return out;
  t.mAdd("event(%s) %s seq(%u)", STR_SipTrsEvent(event->mEvent), STR_SipMethod(event->mMethod, uFalse),
         event->mCSeq);
  return out;
}

char* STR_SipDlgInfo(const SipDlgInfo* info, char* buff, xui32 buffLen) {
  static char sBuf[1024];
  char* out = sipDlgPrintBuf(buff, &buffLen, sBuf, sizeof(sBuf));
  SipDlgTextBuf t(out, buffLen);
  if (info == nullptr) return out;
  t.mAdd("%s %s callID(%.*s) localTag(%.*s) remoteTag(%.*s) localURI(%.*s) remoteURI(%.*s) "
         "localTargetURI(%.*s) remoteTargetURI(%.*s) nextHop(%s) localSeqNum(%u) remoteSeqNum(%u) "
         "routeNum(%u) initInvCSeq(%u)",
         STR_SipDlgState(info->mState), STR_SipDlgType(info->mType), SIP_FLD(info->mCallID),
         SIP_FLD(info->mLocalTag), SIP_FLD(info->mRemoteTag), SIP_FLD(info->mLocalURI),
         SIP_FLD(info->mRemoteURI), SIP_FLD(info->mLocalTargetURI), SIP_FLD(info->mRemoteTargetURI),
         STR_SipTpInfo(&info->mNextHop), info->mLocalCSeq, info->mRemoteCSeq, info->mRouteSetNum,
         info->mInitInvCSeq);
  // Clamped so that a count above SIP_DLG_MAX_ROUTE never reads past mRouteSet; routeNum above
  // still prints the raw count.
  const xui32 n = info->mRouteSetNum < SIP_DLG_MAX_ROUTE ? info->mRouteSetNum : SIP_DLG_MAX_ROUTE;
  // The loop stops once the text buffer reports full, so later routes are skipped rather than
  // formatted into no space.
  for (xui32 i = 0; i < n && t.mFull() != uTrue; ++i) t.mAdd(" route(%u:%.*s)", i, SIP_FLD(info->mRouteSet[i]));
  return out;
}
