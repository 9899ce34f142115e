// The context token this process writes into the user part of its own SIP
// URIs (Path, Record-Route, the announcement leg's Record-Route) and reads
// back when a request returns through it; the application-server Route; and
// the URIs and local SDP of a call context by its id, whichever CSCF role
// the process plays.
//
// Token: exactly 28 printable characters, no separators:
//
//   pos  len  content
//   0    1    'v'
//   1    2    cluster id (bits 49-56 of the context id), lowercase hex
//   3    1    'i'
//   4    2    instance id of the writer (all 8 bits), lowercase hex
//   6    4    leg word: "ORIG" / "TERM" (general leg), "svco" / "svct"
//             (service leg), originating / terminating
//   10   16   context id, zero-padded lowercase hex
//   26   2    service-leg id, lowercase hex
//
// e.g. v01i02ORIG440212340000000500 for context 0x4402123400000005 of
// instance 2, originating, general leg.
//
// All functions log their failures (texts below) and change no context or
// table. World thread only.
#ifndef BCMCTX_H
#define BCMCTX_H

#include <cstdint>

#include "BcmType.h"
#include "SipMsgTypes.h"
#include "UType.h"

// Characters of a token, and the buffer a writer needs (with the NUL).
constexpr xui32 BCM_USER_INFO_LEN = 28;
constexpr xui32 BCM_USER_INFO_BUFF_LEN = BCM_USER_INFO_LEN + 1;

// A decoded token.
struct BcmUserInfo {
  BcmBcsmId mBcsmId;  // the context the URI belongs to
  B_bcsmDir mDir;     // BCSM_DIR_originate or BCSM_DIR_terminate
  uint8_t mInstId;       // writer's instance (the id itself keeps 3 bits of it)
  Boolean mSvcLeg;    // uTrue: a service leg; else the general leg
  uint8_t mSvcLegId;
};

// Three pointers into a found call context (not copies; valid while the
// context lives).
struct BcmCtxInfo {
  char* mCallingURI;  // 128-byte text
  char* mCalledURI;   // 128-byte text
  char* mLocalSDP;    // 4096-byte text
};

// Writes the token of *pInfo and its NUL into buff (buffLen bytes, at least
// BCM_USER_INFO_BUFF_LEN). uFalse, buff untouched: "%s is NULL" (DEB2) for a
// null record or buffer, "%s is zero" for length 0, MIN "<%s> : need more
// buffer(%u). input(%u)" for a shorter buffer, MIN "<%s> : unknown
// direction(%u)" for a direction other than originate and terminate.
Boolean bcmSipMsgMakeUserInfo(const BcmUserInfo* pInfo, char* buff, xui32 buffLen);

// Reads a NUL-terminated user part into *pInfo. uFalse for a null argument
// ("%s is NULL", DEB2), a text that is not exactly 28 characters (DEB0
// "<%s> : (%s) is unknown form"), one whose five fields do not all convert
// (DEB0 "<%s> : (%s) is not full matched. (%u) != (%u)") and one whose leg
// word is none of the four (DEB0 "<%s> : (%s) is unknown type(%s)"; the id,
// instance and service-leg id are then already written). *pInfo is only
// meaningful after uTrue.
Boolean bcmSipMsgAnalyzeUserInfo(const char* userInfo, BcmUserInfo* pInfo);

// Puts "<uri;lr;orig>" ("term" for a terminating context) as the first
// "Route" value of message msgId: asUri decoded as a SIP URI, or else taken
// as a bare domain (at most 64 characters); svcInfo, when not null or empty,
// replaces its user part (at most 128 characters); written in canonical form
// with its port. uFalse with its log line for a null context or URI, a URI
// that cannot be encoded, a direction other than originate and terminate,
// or a Route that cannot be added (or would not fit in 256 bytes).
Boolean bcmSipMsgSetRoute4AS(SipMsgId msgId, const BcsmCtx_* pCtx, const char* asUri, const char* svcInfo);

// The calling URI, called URI and local SDP of the call context named by
// bcsmId, from the store of the process's role (BcmMain::sInstance's
// mSysType). Only the cluster and the slot of the id are compared: an id
// whose slot was re-used yields the new occupant. uFalse for a null result
// ("%s is NULL"), a context type other than BCSM_TYPE_call or a role without
// a call store (MIN "<%s> : not supported %s"), a store that is not built
// (MIN "<%s> : BCM_<role>_CTX_MGR is not initialized") or a slot not in use
// (MIN "<%s> : BCM_PCSCF_CALL_CTX->mFind(%u,%u) fail. err(%s)"; BCM_ICSCF_ and
// BCM_SCSCF_ in those roles, whose stores are BcmIcscfCtxMgr::sInstance and
// BcmScscfCtxMgr::sInstance, viewers of another process's segment).
Boolean bcmCtxGetInfo(BcmBcsmId bcsmId, BcmCtxInfo* pInfo);

#endif  // BCMCTX_H
