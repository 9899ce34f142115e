// Transport records of outgoing messages and the media addresses of a
// session: the UE's flow addresses and the SDP body.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ApGlb.h"
#include "BcmMain.h"
#include "BcmSipAbnf.h"
#include "BcmSipHdr.h"
#include "BcmSipHdrCom.h"
#include "BcmUtil.h"
#include "CcSysParaShm.h"
#include "GenSList.h"
#include "Mime.h"
#include "SipMsgApi.h"
#include "SipUtil.h"
#include "TorqLog.h"
#include "TorqSipMsg.h"

namespace {

// Source name that every TORQ_LOG call in this file passes.
const char kSrc[] = "TorqSipMsgMedia.cpp";

// ---------------------------------------------------------------------------
// Transport records.

Boolean tpArgs(const char* fn, SipTpInfo* pTpInfo, SipAddress* pRmtAddr) {
  // Null check shared by the transport builders: the record to fill and the remote address are
  // both required. pTpInfo is tested first, so when both are null only pTpInfo appears in the log.
  if (pTpInfo == nullptr || pRmtAddr == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s) %s is NULL", fn, pTpInfo == nullptr ? "pTpInfo" : "pRmtAddr");
    return uFalse;
  }
  return uTrue;
}

// Fills a transport record whose local side is this node. The remote address is copied whole. The
// local host is the node's IPv4 or IPv6 text, chosen by v6. The local port depends on the
// direction. The three public wrappers differ only in how they pick v6. Nothing is written when an
// argument is null or BcmMain has no instance.
Boolean fillOwn(const char* fn, SipTpInfo* pTpInfo, xui8 clustId, SipAddress* pRmtAddr, SipProtocol trpt,
                B_bcsmDir dir, bool v6, Boolean isSigComp) {
  if (!tpArgs(fn, pTpInfo, pRmtAddr)) return uFalse;
  BcmMain* m = BcmMain::sInstance;
  if (m == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s) BcmMain is NULL", fn);
    return uFalse;
  }
  // There is no memset, so any record fields not assigned in this function keep whatever the
  // caller put in them.
  pTpInfo->mRemoteAddr = *pRmtAddr;
  // snprintf with "%s" cuts the node's address to the host buffer and always terminates it.
  snprintf(pTpInfo->mLocalAddr.mHost.mValue, sizeof(pTpInfo->mLocalAddr.mHost.mValue), "%s",
           v6 ? m->mMyIP6 : m->mMyIP);
  pTpInfo->mLocalAddr.mHost.mType = pRmtAddr->mHost.mType;
  // Example: dir BCSM_DIR_originate takes mMyOrigPort. Any other direction, terminate included,
  // takes mMyTermPort.
  pTpInfo->mLocalAddr.mPort = dir == BCSM_DIR_originate ? m->mMyOrigPort : m->mMyTermPort;
  pTpInfo->mProtocol = trpt;
  pTpInfo->mIsSigComp = isSigComp;
  pTpInfo->mClusterId = clustId;
  TORQ_LOG(L_DEB3, kSrc, "<%s> : TP(%s)", fn, STR_SipTpInfo(pTpInfo));
  return uTrue;
}

// ---------------------------------------------------------------------------
// Flow addresses: the proxy's own decoder context and arena.

ApGlb* sFlowAp = nullptr;
// Both statics are built on first use and kept afterwards. sFlowAp is the decoder context for
// P-UE-Flow-Info and sFlowSlist is the arena the decoder writes its results into. Nothing in this
// file frees either once it is set.
char* sFlowSlist = nullptr;

// Creates the decoder context for the BcmSipAbnf grammar on first use. A failed init leaves
// sFlowAp null, so the next call tries again. The caller resets the error fields itself before
// each decode.
ApGlb* getApGlbPcscf() {
  static const char* const kFn = "getApGlbPcscf";
  if (sFlowAp != nullptr) return sFlowAp;
  sFlowAp = apGlbInit(BcmSipAbnf);
  if (sFlowAp == nullptr) {
    TORQ_LOG(L_CRIT, kSrc, "<%s> : apGblInit(BcmSipAbnf) fail", kFn);
    return nullptr;
  }
  TORQ_LOG(L_DEB0, kSrc, "<%s> : apGblInit(BcmSipAbnf) OK", kFn);
  return sFlowAp;
}

// Returns the shared arena, emptied. On reuse, genSlistClean discards the results of the previous
// decode, so pointers from an earlier decode must not be used after this call. The first call
// allocates TORQ_FLOW_SLIST_LEN bytes and initialises them.
char* getSListPcscf() {
  static const char* const kFn = "getSListPcscf";
  if (sFlowSlist != nullptr) {
    genSlistClean(sFlowSlist);
    return sFlowSlist;
  }
  char* buf = static_cast<char*>(malloc(TORQ_FLOW_SLIST_LEN));
  if (buf == nullptr) {
    // errno is saved before anything else runs, so the value logged is the one malloc left.
    int e = errno;
    TORQ_LOG(L_CRIT, kSrc, "<%s> : malloc(%u) fail. err(%u:%s)", kFn, TORQ_FLOW_SLIST_LEN, static_cast<xui32>(e),
             strerror(e));
    return nullptr;
  }
  if (genSlistInit(buf, TORQ_FLOW_SLIST_LEN, 0) != uTrue) {
    TORQ_LOG(L_CRIT, kSrc, "<%s> : genSlistInit(%p,%u) fail. err(%s)", kFn, static_cast<void*>(buf),
             TORQ_FLOW_SLIST_LEN, errorData.string);
    free(buf);
    return nullptr;
  }
  TORQ_LOG(L_DEB0, kSrc, "<%s> : genSlist(%p,%u) OK", kFn, static_cast<void*>(buf), TORQ_FLOW_SLIST_LEN);
  // The buffer is published only after a successful init. A buffer whose init failed is freed and
  // never stored, so a later call retries from scratch.
  sFlowSlist = buf;
  return sFlowSlist;
}

// Splits a gathered address text into its IP and port parts through getAddrIP_PORT. An empty
// buffer means the value never appeared; ip and *port are then left untouched, so the caller's
// outputs keep their contents.
void splitAddr(const char* fn, const char* name, const char* buf, char* ip, CscfURI* port) {
  if (buf[0] == '\0') {
    TORQ_LOG(L_DEB0, kSrc, "<%s> : %s Buf NULL", fn, name);
    return;
  }
  TORQ_LOG(L_DEB0, kSrc, "<%s> : %s Buf(%s)", fn, name, buf);
  getAddrIP_PORT(buf, ip, *port);
  TORQ_LOG(L_DEB0, kSrc, "<%s> : %s Buf(IP : %s) (PORT : %s)", fn, name, ip, *port);
}

// Debug trace only: names which member of a BCM_GenVal was decoded. Choices outside the three
// known ones are printed as a number.
void logGenVal(xui16 choice) {
  switch (choice) {
    case BCM_GenVal_mHostVal_chosen: TORQ_LOG(L_DEB0, kSrc, "BCM_GenVal_mHostVal_chosen"); break;
    case BCM_GenVal_mQStr_chosen: TORQ_LOG(L_DEB0, kSrc, "BCM_GenVal_mQStr_chosen"); break;
    case BCM_GenVal_mToken_chosen: TORQ_LOG(L_DEB0, kSrc, "BCM_GenVal_mToken_chosen"); break;
    default: TORQ_LOG(L_DEB0, kSrc, "unknown BCM_GenVal choice(%u)", static_cast<xui32>(choice)); break;
  }
}

// ---------------------------------------------------------------------------
// SDP.

Boolean copyBody(const char* body, xui32 len, char* pBuff, xui32 maxBuffLen, xui32* pRealSize) {
  // len must be strictly below maxBuffLen to leave room for the terminator. Example: with
  // maxBuffLen 100, a 99-byte body fits (bytes 0..98, then '\0' at 99). A 100-byte body is refused
  // and nothing is written. On success, *pRealSize gets the length without the terminator.
  if (len >= maxBuffLen) {
    TORQ_LOG(L_MIN, kSrc, "pBuff size is TOO SMALL.(%d) sdpBody Len.(%d)", static_cast<int>(maxBuffLen),
             static_cast<int>(len));
    return uFalse;
  }
  // A zero length skips memcpy, so body may be null then, and the output becomes an empty string.
  if (len > 0) memcpy(pBuff, body, len);
  pBuff[len] = '\0';
  if (pRealSize != nullptr) *pRealSize = len;
  return uTrue;
}

// Finds the first application/sdp part of a multipart body. It reads the boundary from
// Content-Type, copies the body into a static working buffer, lets mimeDecode split it, and copies
// the first matching part out through copyBody. A part is skipped when it has no header, no
// Content-Type flag, or another type. Returns uFalse when no part matches.
Boolean multipartSdp(SipMsgId msgId, const SipMsgBody& body, char* pBuff, xui32 maxBuffLen, xui32* pRealSize) {
  static const char* const kFn = "pcscfSipMsgGetSdpBody";
  // The working copy: the parts point into it until the copy-out.
  static char sWork[TORQ_MULTIPART_BUFF_LEN];
  const char* bnd = nullptr;
  xui32 bndLen = 0;
  // The boundary is required: a failed lookup, a null value or a zero length all end here with
  // uFalse.
  SipRtn rtn = sipMsgGetExtParm(msgId, sipMsgPDU_ContType, "boundary", &bnd, &bndLen, 0);
  if (rtn != sipRtn_OK || bnd == nullptr || bndLen == 0) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : Get %s parameter fail. err(%u:%s)", kFn, "boundary", static_cast<xui32>(rtn),
             STR_SipRtn(rtn));
    return uFalse;
  }
  TORQ_LOG(L_DEB3, kSrc, "<%s> : Get %s parameter.. %.*s", kFn, "boundary", static_cast<int>(bndLen), bnd);
  TORQ_LOG(L_DEB3, kSrc, "<%s> : valLen : %d", kFn, static_cast<int>(bndLen));
  // A quoted boundary is unquoted by narrowing the view: "\"abc\"" (5 bytes) becomes abc with
  // bndLen 3. A single '"' (length 1) is left as it is.
  if (bndLen >= 2 && bnd[0] == '"' && bnd[bndLen - 1] == '"') {
    ++bnd;
    bndLen -= 2;
  }
  if (body.mValue == nullptr || body.mLength == 0) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : multipart body is empty", kFn);
    return uFalse;
  }
  // Indexing mLength - 1 is within the body because a null or empty body was refused just above.
  const bool endsLf = body.mValue[body.mLength - 1] == '\n';
  // Body, an appended CR LF when it lacks the final line end, terminator.
  if (body.mLength + (endsLf ? 0 : 2) + 1 > sizeof(sWork)) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : multipart body too long(%u) for the working buffer(%u)", kFn, body.mLength,
             static_cast<xui32>(sizeof(sWork)));
    return uFalse;
  }
  // Zero-filling the whole buffer leaves a terminator after the copied bytes, which the %s log
  // below relies on. Example: a 100-byte body without a final LF becomes 102 bytes ending in CR
  // LF, which the size check required 103 bytes of sWork for.
  memset(sWork, 0, sizeof(sWork));
  memcpy(sWork, body.mValue, body.mLength);
  xui32 workLen = body.mLength;
  if (!endsLf) {
    sWork[workLen++] = '\r';
    sWork[workLen++] = '\n';
  }
  TORQ_LOG(L_DEB1, kSrc, "<%s> : body(%s)", kFn, sWork);
  BcmMain* m = BcmMain::sInstance;
  Mime* mime = nullptr;
  // mimeDecode runs only when the frame and its MIME entity exist. Otherwise mime stays null and
  // the case is logged as a decode failure.
  if (m != nullptr && m->mMimeEntity != nullptr) mime = mimeDecode(m->mMimeEntity, sWork, workLen, bnd, bndLen);
  if (mime == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : mimeDecode fail.. boudary(%.*s)", kFn, static_cast<int>(bndLen), bnd);
    return uFalse;
  }
  TORQ_LOG(L_DEB1, kSrc, "<%s> : part count(%u)", kFn, mime->mPartNum);
  // The loop is bounded by both the reported part count and the array capacity, so a count above
  // mMaxPartNum cannot index past mPartArray.
  for (xui32 i = 0; i < mime->mPartNum && i < mime->mMaxPartNum; ++i) {
    const MimePart& part = mime->mPartArray[i];
    const MimePartHeader* h = part.mHeader;
    if (h == nullptr) continue;
    const MimeContType& ct = h->mContType;
    TORQ_LOG(L_DEB1, kSrc, "<%s> : part[%u] bit_mask(0x%x) type(%u) subtype(%s)", kFn, i,
             static_cast<xui32>(h->bit_mask), static_cast<xui32>(ct.mMType.u.mBasicMType),
             ct.mMSubType != nullptr ? ct.mMSubType : "");
    // The debug line above prints the type fields even for parts whose header lacks Content-Type.
    // Only parts flagged as having it are matched.
    if ((h->bit_mask & MimePartHeader_mContType_present) == 0) continue;
    if (ct.mMType.choice != MimeMType_mBasicMType_chosen || ct.mMType.u.mBasicMType != MimeBasicMType_application)
      continue;
    if (ct.mMSubType == nullptr || strcmp(ct.mMSubType, "sdp") != 0) continue;
    // The first matching part wins; later sdp parts are ignored. The part's body lies inside the
    // static sWork, so it is copied out at once.
    return copyBody(part.mBody, part.mBodyLen, pBuff, maxBuffLen, pRealSize);
  }
  TORQ_LOG(L_MIN, kSrc, "<%s> : Multipart have no application/sdp content", kFn);
  return uFalse;
}

}  // namespace

// ---------------------------------------------------------------------------

Boolean torqUtilMakeTp(SipTpInfo* pTpInfo, xui8 clustId, SipAddress* pRmtAddr, SipProtocol trpt, B_bcsmDir dir,
                       Boolean isSigComp) {
  // The local address is always the node's IPv4 text here (v6 false), whatever the remote address
  // is.
  return fillOwn("torqUtilMakeTp", pTpInfo, clustId, pRmtAddr, trpt, dir, false, isSigComp);
}

// tmpType, not the remote address, picks the local text: sipHostType_IPv6 takes mMyIP6, any other
// value takes mMyIP.
Boolean torqUtilMakeTp_Dual(SipTpInfo* pTpInfo, xui8 clustId, SipAddress* pRmtAddr, SipProtocol trpt,
                            B_bcsmDir dir, SipHostType tmpType, Boolean isSigComp) {
  return fillOwn("torqUtilMakeTp_Dual", pTpInfo, clustId, pRmtAddr, trpt, dir, tmpType == sipHostType_IPv6,
                 isSigComp);
}

Boolean torqUtilMakeTp_Send_Orig(SipTpInfo* pTpInfo, xui8 clustId, SipAddress* pRmtAddr, SipProtocol trpt,
                                 B_bcsmDir dir, Boolean isSigComp) {
  // The local text follows the remote address's family. A null pRmtAddr gives false here and is
  // then refused inside fillOwn.
  const bool v6 = pRmtAddr != nullptr && pRmtAddr->mHost.mType == sipHostType_IPv6;
  return fillOwn("torqUtilMakeTp_Send_Orig", pTpInfo, clustId, pRmtAddr, trpt, dir, v6, isSigComp);
}

// Overload for a caller that already has its local address. Both addresses are copied as given and
// BcmMain is not read. A null pLocAddr is reported only when pTpInfo and pRmtAddr are both
// present, since those are checked first.
Boolean torqUtilMakeTp(SipTpInfo* pTpInfo, xui8 clustId, SipAddress* pLocAddr, SipAddress* pRmtAddr,
                       SipProtocol trpt, Boolean isSigComp) {
  if (!tpArgs("torqUtilMakeTp", pTpInfo, pRmtAddr)) return uFalse;
  if (pLocAddr == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "torqUtilMakeTp) %s is NULL", "pLocAddr");
    return uFalse;
  }
  pTpInfo->mRemoteAddr = *pRmtAddr;
  pTpInfo->mLocalAddr = *pLocAddr;
  pTpInfo->mProtocol = trpt;
  pTpInfo->mIsSigComp = isSigComp;
  pTpInfo->mClusterId = clustId;
  TORQ_LOG(L_DEB3, kSrc, "<%s> : TP(%s)", "torqUtilMakeTp", STR_SipTpInfo(pTpInfo));
  return uTrue;
}

// Reads P-UE-Flow-Info from msgId and decodes it with the shared decoder. For each entry whose
// mUEValTypePrm equals prm, it gathers the msrc, mmsrc and mdst values as text, then splits each
// gathered text into IP and port outputs. Returns uTrue only when some entry matched prm.
Boolean pcscfSipMsgGetLOUEIP(SipMsgId msgId, char* src, char* msrc, char* dst, CscfURI* srcPort,
                             CscfURI* msrcPort, CscfURI* dstPort, BCM_UEValTypePrm prm) {
  static const char* const kFn = "pcscfSipMsgGetLOUEIP";
  TorqFnLog fl(kSrc, kFn);
  // The buffers start empty so splitAddr can tell a value that never appeared. When several
  // matching entries carry the same kind, each one is written into the same buffer in list order.
  char bSrc[TORQ_FLOW_BUFF_LEN] = {0};
  char bMsrc[TORQ_FLOW_BUFF_LEN] = {0};
  char bDst[TORQ_FLOW_BUFF_LEN] = {0};
  if (src == nullptr || msrc == nullptr || dst == nullptr || srcPort == nullptr || msrcPort == nullptr ||
      dstPort == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "output");
    return uFalse;
  }
  SipMsgHdrValue hdr{};
  // msgId 0 is refused before any lookup. A missing header or a null value counts as not found and
  // is logged at debug level only.
  if (msgId == 0 || sipMsgGetHdrValue(msgId, "P-UE-Flow-Info", &hdr, 0) != sipRtn_OK || hdr.mValue == nullptr) {
    TORQ_LOG(L_DEB0, kSrc, "<%s> : LO UE Flow Header no Found", kFn);
    return uFalse;
  }
  // The arena is cleaned on each call, so results of the previous decode are no longer valid after
  // this point.
  ApGlb* ap = getApGlbPcscf();
  char* slist = getSListPcscf();
  if (ap == nullptr || slist == nullptr) return uFalse;
  // The length printed with %.*s is capped at 0xFFFF, the same cap the 16-bit decode length below
  // imposes.
  const int shown = static_cast<int>(hdr.mLength > 0xFFFF ? 0xFFFF : hdr.mLength);
  // The decoder context is shared across calls, so its error fields are reset before each use.
  // Otherwise a failure could report the previous call's error.
  ap->mErrNo = apErrNo_NoMatch;
  ap->mErrPtr = ap->mErrMsg;
  ap->mErrMsg[0] = '\0';
  ap->mInStrUsedLen = 0;
  void* decoded = nullptr;
  Boolean ok = uFalse;
  // apGlbDecode takes a 16-bit length. A header longer than 0xFFFF bytes is not decoded: ok stays
  // uFalse and the log shows the preset apErrNo_NoMatch.
  if (hdr.mLength <= 0xFFFF)
    ok = apGlbDecode(ap, BCM_PUEFlowInfoValue_PDU, hdr.mValue, static_cast<xui16>(hdr.mLength), slist, &decoded);
  if (ok != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : %s(%.*s) decode fail. err(%u:%s) usedLen(%u)", kFn, "P-UE-Flow-Info", shown,
             hdr.mValue, static_cast<xui32>(ap->mErrNo), ap->mErrMsg, static_cast<xui32>(ap->mInStrUsedLen));
    return uFalse;
  }
  // The decoded result is read as a pointer to the first list node. A null result or a null first
  // node is treated as failure.
  const BCM_PUEFlowInfoValue_* first = decoded != nullptr ? *static_cast<BCM_PUEFlowInfoValue_**>(decoded) : nullptr;
  if (first == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : pUserPtr is NULL", kFn);
    return uFalse;
  }
  Boolean found = uFalse;
  // Entries with another prm are skipped. found only records that some entry matched, even one
  // that carries none of the three values.
  for (const BCM_PUEFlowInfoValue_* n = first; n != nullptr; n = n->next) {
    if (n->value.mUEValTypePrm != prm) continue;
    found = uTrue;
    for (const BCM_UEValList_* p = n->value.mUEValList; p != nullptr; p = p->next) {
      char* target = nullptr;
      const BCM_GenVal* val = nullptr;
      switch (p->value.choice) {
        case BCM_UEValVecPrm_msrc_chosen:
          TORQ_LOG(L_DEB0, kSrc, "BCM_UEValVecPrm_msrc_chosen");
          target = bSrc;
          val = &p->value.u.msrc;
          break;
        case BCM_UEValVecPrm_mmsrc_chosen:
          TORQ_LOG(L_DEB0, kSrc, "BCM_UEValVecPrm_mmsrc_chosen");
          target = bMsrc;
          val = &p->value.u.mmsrc;
          break;
        case BCM_UEValVecPrm_mdst_chosen:
          TORQ_LOG(L_DEB0, kSrc, "BCM_UEValVecPrm_mdst_chosen");
          target = bDst;
          val = &p->value.u.mdst;
          break;
        default:
          TORQ_LOG(L_DEB0, kSrc, "<%s> : unknown choice(%u)", kFn, static_cast<xui32>(p->value.choice));
          break;
      }
      // A list choice outside msrc, mmsrc and mdst leaves target null and is skipped.
      if (target == nullptr) continue;
      logGenVal(val->choice);
      // Only host, quoted-string and token values are turned into text, with TORQ_FLOW_VALUE_LEN
      // passed as the limit. Other choices leave the buffer as it was.
      if (val->choice < BCM_GenVal_mHostVal_chosen || val->choice > BCM_GenVal_mToken_chosen) continue;
      makeStr(val, target, TORQ_FLOW_VALUE_LEN);
    }
  }
  // Without a matching entry, no output is written at all.
  if (!found) return uFalse;
  // Each output is written only when its value was gathered; the others keep the caller's
  // contents.
  splitAddr(kFn, "src", bSrc, src, srcPort);
  splitAddr(kFn, "msrc", bMsrc, msrc, msrcPort);
  splitAddr(kFn, "dst", bDst, dst, dstPort);
  return uTrue;
}

// Copies the SDP of msgId into pBuff as a terminated string. An application/sdp or
// application/vnd.3gpp.mcptt-info+xml body is copied whole. multipart/mixed is searched for its
// first application/sdp part. Any other type, or a failed Content-Type lookup, gives uFalse.
Boolean pcscfSipMsgGetSdpBody(SipMsgId msgId, char* pBuff, xui32 maxBuffLen, xui32* pRealSize) {
  TorqFnLog fl(kSrc, "pcscfSipMsgGetSdpBody");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (pBuff == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBuff");
    return uFalse;
  }
  // maxBuffLen 0 is refused here because copyBody needs at least one byte for the terminator.
  if (maxBuffLen == 0) {
    TORQ_LOG(L_DEB2, kSrc, "%s is zero", "maxBuffLen");
    return uFalse;
  }
  SipContTypeValue ct;
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_ContType, &ct, sizeof(ct), 0);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(sipMsgPDU_ContType) rtn(%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  SipMsgBody body{};
  // A missing body is not an error at this point. An sdp-typed message without a body yields an
  // empty string and uTrue. A multipart one yields uFalse inside multipartSdp.
  if (sipMsgGetBody(msgId, &body) != sipRtn_OK) {
    body.mValue = nullptr;
    body.mLength = 0;
  }
  // Type and subtype are compared case-sensitively with strcmp.
  if (strcmp(ct.mType, "application") == 0 &&
      (strcmp(ct.mSubType, "sdp") == 0 || strcmp(ct.mSubType, "vnd.3gpp.mcptt-info+xml") == 0))
    return copyBody(body.mValue, body.mValue != nullptr ? body.mLength : 0, pBuff, maxBuffLen, pRealSize);
  if (strcmp(ct.mType, "multipart") == 0 && strcmp(ct.mSubType, "mixed") == 0)
    return multipartSdp(msgId, body, pBuff, maxBuffLen, pRealSize);
  TORQ_LOG(L_DEB3, kSrc, "SIP body is not SDP type(%s/%s)", ct.mType, ct.mSubType);
  return uFalse;
}

// Reads the suppRtcp system setting and returns what bcmUtilIsYes makes of its text. A missing row
// counts as not supported.
Boolean pcscfUtilIsSuppRTCP() {
  R_CSCF_SYSTEM_INFO* row = cscfDHGetSystemInfo(systemInfoType_suppRtcp);
  if (row == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : cscfDHGetSystemInfo(systemInfoType_suppRtcp) is NULL", "pcscfUtilIsSuppRTCP");
    return uFalse;
  }
  TORQ_LOG(L_MIN, kSrc, "C_VALUE = %s", row->C_VALUE);
  return bcmUtilIsYes(row->C_VALUE);
}
