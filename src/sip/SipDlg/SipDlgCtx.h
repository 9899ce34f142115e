// The dialog row (SipDlgCTX) with its key and credentials records, the
// dialog ids, and the row's operations: construction, usage binding,
// replication sync, the key hash, the update from messages and the setters.
//
// A row lives in the dialog segment (SipDlgShm.h) and is written in place
// by the process whose instance id its mDlgId carries. Rows are plain values
// (no pointers apart from the two usage pointers, which their owners set
// again after a takeover) and are copied to the standby by mSync.
//
// Flag bits of SipDlgCTX::bit_mask:
//
//   bit   name                          set by                     cleared by
//   0x01  SIP_DLG_ROUTE_SET_FIXED       route set learned for      fork copy of an
//                                       good (term: received       orig dialog
//                                       request; orig: a 2xx)
//   0x02  SIP_DLG_REC_ROUTE_SET_FIXED   rec-route set learned for  copy of a term
//                                       good (orig: sent request;  dialog
//                                       term: a sent 2xx)
//   0x04  SIP_DLG_AUTH_INFO_SET         credentials stored         zeroing the row
//   0x08  SIP_DLG_REFER_DIALOG          a REFER sent or received   never
//   0x10  SIP_DLG_IN_KEY_HASH           the key is in the key      removal from the
//                                       hash under this row's id   hash; every copy
//   0x20  SIP_DLG_CONFIRMED             a 2xx to INVITE or         a BYE, sent or
//                                       SUBSCRIBE                  received
//
// Dialog state (mDlgState), moved only by mUpdateDlgCtx (SipDlgCtxUpdate.cpp,
// where the table of transitions is drawn):
//
//   Null --dialog-creating request--> Trying --tagged 18x / 2xx--> Completed
//     |                                  |                            |
//     +--first response of a fork copy---|----------------------------+
//                                        +--non-2xx final--> Terminated <--+
//
// All operations run on the event thread; none throws. Every operation that
// changes a row syncs it (mSync) when it succeeds, except mConstructRoute
// (its caller syncs), the key-hash operations (the hash is not replicated)
// and sipDlgSetUsageInfo.
#ifndef SIPDLGCTX_H
#define SIPDLGCTX_H

#include <cstddef>
#include <cstdint>

#include "SipAuthInfo.h"
#include "SipDlgTypes.h"
#include "SipMsgTypes.h"
#include "SipRtn.h"
#include "SipTpTypes.h"
#include "UType.h"

struct SipDlgEvt;

constexpr xui32 SIP_DLG_ROUTE_SET_FIXED = 0x01;
constexpr xui32 SIP_DLG_REC_ROUTE_SET_FIXED = 0x02;
constexpr xui32 SIP_DLG_AUTH_INFO_SET = 0x04;
constexpr xui32 SIP_DLG_REFER_DIALOG = 0x08;
constexpr xui32 SIP_DLG_IN_KEY_HASH = 0x10;
constexpr xui32 SIP_DLG_CONFIRMED = 0x20;

// The key of the dialog key hash. Always zero-filled before it is filled:
// two keys are equal only when all 1540 bytes are, so unused route slots and
// every byte behind a terminator stay zero.
struct SipDlgKey {
  SipDlgURI mRoute[SIP_DLG_MAX_ROUTE];  // first entry first
  xui32 mRouteNum;
  char mCallID[SIP_DLG_CALLID_LEN];
  char mLocalTag[SIP_DLG_TAG_LEN];
  char mRemoteTag[SIP_DLG_TAG_LEN];
};
static_assert(sizeof(SipDlgKey) == 1540, "SipDlgKey is 1540 bytes");

// Credentials that in-dialog requests must match.
struct SipDlgAuthInfo {
  char mPrid[128];      // private identity the user name must equal
  char mRealm[128];
  uint8_t mXresChosen;  // 0 AKA XRES, 1 password, 2 HA1 in hex, 4 MD5-KT response
  char mXres[40];
  xui16 mXresLen;
  char mAuthInfo[64];   // AKA RAND and AUTN, raw
  xui16 mAuthInfoLen;
  SipDigestAlg mAlg;
  uint8_t mQopCnt;      // 0 to 2
  SipDigestQop mQop[2];
  char mNonce[128];     // last nonce issued
  char mOpaque[128];    // last opaque issued
  char mIk[20];
  xui16 mIkLen;
  char mCk[20];
  xui16 mCkLen;
  xui32 mNonceCnt;      // nonce-count the next request must carry
};
static_assert(offsetof(SipDlgAuthInfo, mXresLen) == 298 && offsetof(SipDlgAuthInfo, mAlg) == 368 &&
                  offsetof(SipDlgAuthInfo, mNonce) == 384 && offsetof(SipDlgAuthInfo, mNonceCnt) == 684,
              "SipDlgAuthInfo layout");
static_assert(sizeof(SipDlgAuthInfo) == 688, "SipDlgAuthInfo is 688 bytes");

// The dialog row.
struct SipDlgCTX {
  SipDlgId mDlgId;
  SipDlgState mDlgState;
  SipDlgType mDlgType;
  xui32 bit_mask;
  char mCallID[SIP_DLG_CALLID_LEN];
  char mLocalTag[SIP_DLG_TAG_LEN];
  char mRemoteTag[SIP_DLG_TAG_LEN];
  SipDlgURI mLocalURI;         // this side's From/To URI
  SipDlgURI mRemoteURI;        // the peer's From/To URI
  SipDlgURI mLocalTargetURI;   // this side's Contact
  SipDlgURI mRemoteTargetURI;  // the peer's Contact
  SipDlgURI mReqURI;           // Request-URI of the dialog-creating request
  xui32 mLocalCSeq;            // last request sent
  xui32 mRemoteCSeq;           // last request received
  xui32 mInitInvCSeq;          // dialog-creating request
  Boolean mCallBind;
  void* mCallUsage;
  Boolean mSubsBind;
  void* mSubsUsage;
  SipTpInfo mTpInfo;           // next hop and transport of the dialog
  xui32 mTDlgId;               // process-local transaction context, 0: none
  SipDlgURI mRouteSet[SIP_DLG_MAX_ROUTE];     // requests this side sends, first hop first
  xui32 mRouteNum;
  SipDlgURI mRecRouteSet[SIP_DLG_MAX_ROUTE];  // this side's part of the Record-Route
  xui32 mRecRouteNum;
  SipDlgAuthInfo mAuthInfo;

  // Zeroes the whole row.
  SipDlgCTX() { mClean(); }
  void mClean();

  // Binds usage Call or Subscription with its pointer (replacing an earlier
  // one) and syncs. sipRtn_Already when checkUsage is uTrue and the usage is
  // bound; sipRtn_BadArg for another usage.
  SipRtn mBindUsage(SipDlgUsage usage, void* usageInfo, Boolean checkUsage);
  // Clears the usage's binding and pointer; syncs when the other usage is
  // still bound, else deletes the dialog through the store (the row is gone
  // afterwards: do not touch it). sipRtn_Already when not bound,
  // sipRtn_BadArg for another usage, or the store's failure.
  SipRtn mUnbindUsage(SipDlgUsage usage);

  // Raises the update notification of the row (replication to the
  // standby). A failure is only logged.
  void mSync();

  // The row's own key: Call-ID, local and remote tag and mRecRouteSet. A
  // null pKey does nothing. With more than 10 rec-route entries no route is
  // copied (a key no message matches).
  void mMakeHashKey(SipDlgKey* pKey);
  // Inserts the key under mDlgId into the hash part of cluster clustID and
  // sets SIP_DLG_IN_KEY_HASH; sipRtn_OK at once when the bit is set.
  // sipRtn_InternalErr on every failure; a duplicate key sets the bit only
  // when the entry there already maps to this row's id.
  SipRtn mInsertToHash(uint8_t clustID);
  // Removes the row's key from the hash part of cluster clustID, when the
  // entry there maps to this row's id, and clears SIP_DLG_IN_KEY_HASH.
  // sipRtn_OK, or sipRtn_InternalErr (bit kept) when there is no hash.
  SipRtn mDeleteInHash(uint8_t clustID);

  // Applies one sent (isSend uTrue) or received message to the row: CSeq
  // check of received requests, target refresh, state step, CSeq, flags,
  // sync. See SipDlgCtxUpdate.cpp for the rules and results.
  SipRtn mUpdateDlgCtx(SipDlgEvt* pEVT, Boolean isSend);
  // Learns mRouteSet / mRecRouteSet from the Record-Route of a message.
  SipRtn mConstructRoute(SipMsgId msgId, SipMsgType msgType, SipRspCls rspCls);
  // Copies the public part into *info; sipRtn_InternalErr (without the
  // route set) when mRouteNum exceeds 10.
  SipRtn mGetInfo(SipDlgInfo* info);
  // New next hop for the row and its transaction context; with chgFlag the
  // context passes it on every later send. The find failure of the
  // context is returned (the row keeps the new next hop).
  SipRtn mChgNextHop(SipTpInfo tpInfo, Boolean chgFlag);
  // Setters (cut to the field, sync). mSetLocalTargetURI refuses a text the
  // URI decoder refuses, with the decoder's result.
  SipRtn mSetLocalTargetURI(const char* targetURI);
  SipRtn mSetLocalTag(const char* tag);
  SipRtn mSetLocalSeq(xui32 cseq);

  // Message building (SipDlgCtxMake.cpp); neither changes the row but for
  // the challenge of a 401/407. On failure *pMsgId is untouched and nothing
  // is left allocated.
  //
  // A new in-dialog request: start line to mRemoteTargetURI (mReqURI when
  // that is empty, or for the ACK of an INVITE transaction still running),
  // From, To, Call-ID, CSeq (mLocalCSeq + 1, not advanced here; an ACK takes
  // the INVITE's), Contact for INVITE, SUBSCRIBE, REFER and UPDATE, one
  // Route per route-set entry, "Max-Forwards: 70"; no Via, no body. A
  // CANCEL is the transaction layer's CANCEL of the INVITE client
  // transaction. sipRtn_InternalErr without context, sipRtn_NotExist for an
  // ACK or CANCEL without INVITE client transaction.
  SipRtn mMakeReq(SipMethod method, SipMsgId* pMsgId);
  // A response to the received request of method and CSeq (cseq 0: any),
  // made by the transaction layer from its saved request (default reason
  // phrase; reason is not used), given the local tag when its To has none,
  // the Contact (INVITE and UPDATE 1xx/2xx, SUBSCRIBE and REFER 2xx) and, for 401 and
  // 407, the digest challenge. sipRtn_BadArg without that server record.
  SipRtn mMakeResp(SipMethod method, xui16 respCode, SipMsgId* pMsgId, xui32 cseq, const char* reason);

  // Digest authentication (SipDlgCtxAuth.cpp).
  //
  // Stores the credentials in-dialog requests must match and restarts the
  // nonce count at 1 (syncs). MD5 forms keep the password or HA1, AKA the
  // XRES with RAND/AUTN, IK and CK, MD5-KT the expected response and the
  // Base64 of its nonce. sipRtn_InvalParam for missing secrets,
  // sipRtn_NotSupport for another algorithm; a refusal leaves identity,
  // realm, algorithm and qop copied, the flag unchanged and the row unsynced.
  SipRtn mSetAuthInfo(const SipAuthInfo* authInfo);
  // Adds the challenge (WWW-Authenticate for 401, Proxy-Authenticate for
  // 407) before any other value of response msgId and syncs the new nonce
  // and opaque. Without credentials: sipRtn_OK and no header; another code:
  // sipRtn_InternalErr.
  SipRtn mAddAuthHeader(SipMsgId msgId, xui16 respCode);
  // Checks the first Authorization of request msgId against the
  // credentials: sipRtn_OK (the expected nonce count advances, syncs),
  // sipRtn_AuthErr (identity, nonce count or digest), sipRtn_InvalidMsg
  // (missing or different fields), sipRtn_BadState without credentials, or
  // the message model's or digest library's failure.
  SipRtn mCheckAuth(SipMsgId msgId);

 private:
  // Learns the peer's tag (or, sending, this side's) from a response.
  void mSaveToTag(const SipDlgEvt* pEVT, Boolean isSend);
  // The target refresh of mUpdateDlgCtx; uFalse with *rtn to stop there.
  Boolean mRefreshTarget(const SipDlgEvt* pEVT, Boolean isSend, SipRtn* rtn);
  // The state step of mUpdateDlgCtx.
  SipRtn mStepState(SipDlgEvt* pEVT, Boolean isSend);
  SipRtn mApplySentRequest(SipDlgEvt* pEVT);
  SipRtn mApplyCompleted(SipDlgEvt* pEVT, Boolean isSend);
};
static_assert(offsetof(SipDlgCTX, mCallID) == 20 && offsetof(SipDlgCTX, mLocalCSeq) == 916 &&
                  offsetof(SipDlgCTX, mCallUsage) == 936 && offsetof(SipDlgCTX, mTpInfo) == 960 &&
                  offsetof(SipDlgCTX, mTDlgId) == 1124 && offsetof(SipDlgCTX, mRouteSet) == 1128 &&
                  offsetof(SipDlgCTX, mRecRouteNum) == 3692 && offsetof(SipDlgCTX, mAuthInfo) == 3696,
              "SipDlgCTX layout");
static_assert(sizeof(SipDlgCTX) == 4384, "SipDlgCTX is 4384 bytes");

// A digest challenge of the row's credentials into *pDC: algorithm and qop
// list, realm, the opaque (Base64 of the 8 id bytes, least significant
// first) and a fresh nonce (MD5 forms: an RFC 2617 nonce carrying the id;
// AKA: RAND and AUTN), both also kept in the row; IK and CK in hex for AKA.
// sipRtn_BadArg for null arguments, sipRtn_InvalParam for MD5-KT or another
// algorithm, sipRtn_InternalErr when no nonce can be made.
SipRtn sipMakeDigestChallenge(SipDigestChallenge* pDC, SipDlgCTX* pCTX);

// ---------------------------------------------------------------------------
// Ids.

// The id of row uid in cluster clusterId made by instance instId, with the
// wall-clock second of the call; logged at INFO.
SipDlgId sipDlgUtilMakeDlgId(uint8_t clusterId, int uid, uint8_t instId);
inline xui32 sipDlgUtilGetUID(SipDlgId id) { return static_cast<xui32>(id & 0xFFFFFFFFu); }
inline uint8_t sipDlgUtilGetInstId(SipDlgId id) { return static_cast<uint8_t>((id >> 48) & 0xFF); }
inline uint8_t sipDlgUtilGetClustId(SipDlgId id) { return static_cast<uint8_t>((id >> 56) & 0xFF); }

// ---------------------------------------------------------------------------
// Keys and URI texts.

// The key of message msgId from this side's point of view (local tag: From
// of a sent request or received response, To of a received request or sent
// response), with the message's Route values; zero-filled first. A missing
// tag gives the empty text. The first failing reader's result is returned
// (more than 10 Route values: sipRtn_ResourceLimit).
SipRtn sipDlgUtilGetDlgKey(SipMsgId msgId, SipDlgKey* key, Boolean isSend);

// The URI as the message model encodes it as a header value, in a static
// 1024-byte text that the next call overwrites; empty when it cannot be
// encoded (or uri is null).
const char* sipDlgUtilMakeStr(const SipUri* uri);
// Joins the first uriNum URIs with "," into buff, cut at buffLen.
// sipRtn_BadArg for a null buff or buffLen 0.
SipRtn sipDlgUtilMakeStr(xui32 uriNum, const SipDlgURI* pURI, char* buff, xui32 buffLen);
// Splits a comma list into exactly uriNum entries (the last takes the rest),
// each cut at 127 characters. sipRtn_ResourceLimit for uriNum above buffNum,
// sipRtn_BadArg for a null string or fewer than uriNum - 1 commas.
SipRtn sipDlgUtilDelimitURI(const char* string, xui32 uriNum, SipDlgURI* pURI, xui32 buffNum);

// ---------------------------------------------------------------------------
// Usage information of a row (no sync; logged and ignored for a null row or
// another usage).

// Bind flag and pointer of the usage, into whichever output is given.
void sipDlgGetUsageInfo(const SipDlgCTX* pDLG, SipDlgUsage usage, Boolean* pBind, void** ppUsageInfo);
void sipDlgSetUsageInfo(SipDlgCTX* pDLG, SipDlgUsage usage, Boolean bind, void* usageInfo);

// ---------------------------------------------------------------------------
// Texts. Each writes into buff (at most buffLen bytes, cut there) or, with a
// null buff or buffLen 0, into a static buffer of its own that its next call
// overwrites, and returns the text. Record fields are read within their
// widths.

// 1024-byte static; pKey must not be null.
char* STR_SipDlgKey(const SipDlgKey* pKey, char* buff, xui32 buffLen);
// 2048-byte static; "invalid null SipDlgCtx" for null.
char* STR_SipDlgCTX(const SipDlgCTX* pCTX, char* buff, xui32 buffLen);
// 1024-byte static; "invalid null SipDlgAuthInfo" for null.
char* STR_SipDlgAuthInfo(const SipDlgAuthInfo* pInfo, char* buff, xui32 buffLen);

#endif  // SIPDLGCTX_H
