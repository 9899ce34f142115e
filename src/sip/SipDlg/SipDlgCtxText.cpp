// Text dumps of the dialog row, its key and its credentials. Every field is
// read within its width: rows lie in memory other processes write.
#include "SipDlgCtx.h"
#include "SipDlgUtil.h"
#include "SipUtil.h"

namespace {

// Joined route texts are cut at this length each (the longest join of ten
// entries is about ten times as long; the dump has room for less anyway).
constexpr xui32 kRouteTextLen = 1280;

}  // namespace

// Writes into the buffer that sipDlgPrintBuf returns, with buffLen as that call leaves it. A null
// key returns that buffer with nothing added.
char* STR_SipDlgKey(const SipDlgKey* pKey, char* buff, xui32 buffLen) {
  static char sBuf[1024];
  char* out = sipDlgPrintBuf(buff, &buffLen, sBuf, sizeof(sBuf));
  SipDlgTextBuf t(out, buffLen);
  if (pKey == nullptr) return out;
  t.mAdd("callID(%.*s) localTag(%.*s) remoteTag(%.*s) routeNum(%u)", SIP_FLD(pKey->mCallID),
         SIP_FLD(pKey->mLocalTag), SIP_FLD(pKey->mRemoteTag), pKey->mRouteNum);
  // The stored count is capped before indexing mRoute. The header above still prints the raw
  // mRouteNum, so a count past SIP_DLG_MAX_ROUTE shows up there while only the capped entries are
  // listed. The loop stops once the text buffer reports full.
  const xui32 n = pKey->mRouteNum < SIP_DLG_MAX_ROUTE ? pKey->mRouteNum : SIP_DLG_MAX_ROUTE;
  for (xui32 i = 0; i < n && t.mFull() != uTrue; ++i) t.mAdd(" route(%u:%.*s)", i, SIP_FLD(pKey->mRoute[i]));
  return out;
}

// Prints every row field, each read within its width through SIP_FLD, and appends the credentials
// only when SIP_DLG_AUTH_INFO_SET is set in bit_mask.
char* STR_SipDlgCTX(const SipDlgCTX* pCTX, char* buff, xui32 buffLen) {
  static char sBuf[2048];
  char* out = sipDlgPrintBuf(buff, &buffLen, sBuf, sizeof(sBuf));
  SipDlgTextBuf t(out, buffLen);
  if (pCTX == nullptr) {
    t.mAdd("invalid null SipDlgCtx");
    return out;
  }
  // Each joined route text is cut at kRouteTextLen. These stack buffers are filled before the
  // single mAdd call.
  char routes[kRouteTextLen];
  char recRoutes[kRouteTextLen];
  // Both counts are capped before joining, so the join never reads past mRouteSet or mRecRouteSet.
  // The format's num[] fields deliberately print the uncapped values.
  const xui32 rn = pCTX->mRouteNum < SIP_DLG_MAX_ROUTE ? pCTX->mRouteNum : SIP_DLG_MAX_ROUTE;
  const xui32 rrn = pCTX->mRecRouteNum < SIP_DLG_MAX_ROUTE ? pCTX->mRecRouteNum : SIP_DLG_MAX_ROUTE;
  sipDlgUtilMakeStr(rn, pCTX->mRouteSet, routes, sizeof(routes));
  sipDlgUtilMakeStr(rrn, pCTX->mRecRouteSet, recRoutes, sizeof(recRoutes));
  t.mAdd("Dialog : dlgId(%lu) %s %s callID(%.*s) localTag(%.*s) remoteTag(%.*s)\n"
         "\tlocalURI(%.*s) remoteURI(%.*s) localTarget(%.*s) remoteTarget(%.*s) reqURI(%.*s) localCseq(%u) "
         "remoteCseq(%u)\n"
         "\tcall : bind(%u) usage(%lu)\tsubscription : bind(%u) usage(%lu)\n"
         "\tTP : %s\n"
         "\troute set[%s] num[%u]\n"
         "\trec-route set[%s] num[%u]\n"
         "\tbit_mask[0x%08x] dlgId[%u]",
         static_cast<unsigned long>(pCTX->mDlgId), STR_SipDlgState(pCTX->mDlgState), STR_SipDlgType(pCTX->mDlgType),
         SIP_FLD(pCTX->mCallID), SIP_FLD(pCTX->mLocalTag), SIP_FLD(pCTX->mRemoteTag),
         SIP_FLD(pCTX->mLocalURI), SIP_FLD(pCTX->mRemoteURI), SIP_FLD(pCTX->mLocalTargetURI),
         SIP_FLD(pCTX->mRemoteTargetURI), SIP_FLD(pCTX->mReqURI), pCTX->mLocalCSeq, pCTX->mRemoteCSeq,
         pCTX->mCallBind, reinterpret_cast<unsigned long>(pCTX->mCallUsage), pCTX->mSubsBind,
         reinterpret_cast<unsigned long>(pCTX->mSubsUsage), STR_SipTpInfo(&pCTX->mTpInfo), routes, pCTX->mRouteNum,
         recRoutes, pCTX->mRecRouteNum, pCTX->bit_mask, pCTX->mTDlgId);
  if ((pCTX->bit_mask & SIP_DLG_AUTH_INFO_SET) != 0) {
    // A separate stack buffer receives the credential text, and that text is then formatted into
    // this dump's own buffer.
    char auth[1024];
    t.mAdd("\nAV : %s", STR_SipDlgAuthInfo(&pCTX->mAuthInfo, auth, sizeof(auth)));
  }
  return out;
}

char* STR_SipDlgAuthInfo(const SipDlgAuthInfo* pInfo, char* buff, xui32 buffLen) {
  static char sBuf[1024];
  char* out = sipDlgPrintBuf(buff, &buffLen, sBuf, sizeof(sBuf));
  SipDlgTextBuf t(out, buffLen);
  if (pInfo == nullptr) {
    t.mAdd("invalid null SipDlgAuthInfo");
    return out;
  }
  // xres and authInfo are printed by their length fields, not as terminated texts. Each length is
  // clamped to its array size, so a length of 200 on a 16-byte array prints 16 bytes.
  const int xresLen = pInfo->mXresLen < sizeof(pInfo->mXres) ? pInfo->mXresLen : sizeof(pInfo->mXres);
  const int authLen = pInfo->mAuthInfoLen < sizeof(pInfo->mAuthInfo) ? pInfo->mAuthInfoLen : sizeof(pInfo->mAuthInfo);
  t.mAdd("prid(%.*s) realm(%.*s) xres(%.*s) authInfo(%.*s) %s nonce(%.*s) opaque(%.*s)", SIP_FLD(pInfo->mPrid),
         SIP_FLD(pInfo->mRealm), xresLen, pInfo->mXres, authLen, pInfo->mAuthInfo, STR_SipDigestAlg(pInfo->mAlg),
         SIP_FLD(pInfo->mNonce), SIP_FLD(pInfo->mOpaque));
  return out;
}
