// The framework's side of the load-distributor link: every SIP text leaves
// through bcmSipTpRelayFn and enters through bcmSldcMsgHandler; the client's
// service events gate the way out, the clusters' HA status the way in.
//
//   client event        mSldcService   outgoing SIP   table control
//   (start)             uFalse         dropped        refused
//   InService           uTrue          sent           sent (with IPC up)
//   OutOfService        uFalse         dropped        refused
// Both events first end every TCP transport of the stack.
#include <cstdio>
#include <cstring>
#include <new>

#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmUtil.h"
#include "BkUtil.h"
#include "SipTpApi.h"
#include "SipUtil.h"
#include "SldcApp.h"

namespace {
const char kSrc[] = "BcmMain";

// How much of a dropped text the drop line shows.
constexpr xui32 kDropShowLen = 100;

void sCopyText(char* dst, const char* src, size_t max) {
  size_t n = strnlen(src, max);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

void sLogDrop(const char* fn, const SipTpInfo* tpInfo, const char* text, xui32 len) {
  int show = static_cast<int>(len < kDropShowLen ? len : kDropShowLen);
  BCM_LOG(L_MIN, kSrc, "<%s> : Drop message Tp(%s) msgLen(%u)\n%.*s", fn, STR_SipTpInfo(tpInfo), len, show,
          text != nullptr ? text : "");
}

// The relay's one message buffer, made on first use and kept: nothing is
// allocated per message.
SldMsg* sOutMsg() {
  static SldMsg* sMsg = new SldMsg();
  return sMsg;
}
}  // namespace

void bcmSipTpRelayFn(SipEntity*, SipTpId, SipTpInfo tpInfo, char* text, xui32 len) {
  static const char fn[] = "bcmSipTpRelayFn";
  BcmMain* bcm = BcmMain::sInstance;
  if (bcm == nullptr || bcm->mSldcService != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Sldc is NOT serviceable", fn);
    sLogDrop(fn, &tpInfo, text, len);
    return;
  }
  SldMsg* msg = sOutMsg();
  SldOutSIPMsg& out = msg->u.mOutMsg;
  msg->mHead.mMsgType = sldMsgTypeOutSIPMsg;
  msg->mHead.mLen = SLD_OUT_SIP_FIX + len;
  msg->mHead.mUserIdx = 0;
  msg->mHead.mSrc = SldPrcAddr{tpInfo.mClusterId, bcm->mInstID};
  msg->mHead.mDest = SldPrcAddr{0, 0};
  out.mProt = bcmUtilSipProt2SldProt(tpInfo.mProtocol);
  // The remote side decides the version: an IPv6 peer reached from an IPv4
  // address still needs an IPv6 socket at the distributor.
  out.mIPver = tpInfo.mRemoteAddr.mHost.mType == sipHostType_IPv6 ? bkIPvModeV6 : bkIPvModeV4;
  memset(&out.mSrc, 0, sizeof(out.mSrc));
  memset(&out.mDest, 0, sizeof(out.mDest));
  bcmUtilSipAddr2SldTpAddr(tpInfo.mLocalAddr, &out.mSrc);
  bcmUtilSipAddr2SldTpAddr(tpInfo.mRemoteAddr, &out.mDest);
  out.mIsSigComp = tpInfo.mIsSigComp;
  out.mDSCP = bcm->mDSCP;
  out.mSIPMsgLen = len;
  if (len > SLD_MAX_SIP_MSG_LEN) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Too large message length(%u) > max(%u)", fn, len, SLD_MAX_SIP_MSG_LEN);
    sLogDrop(fn, &tpInfo, text, len);
    return;
  }
  if (len > 0 && text != nullptr) memcpy(out.mSIPMsg, text, len);
  BkRtn rtn = sldcSend(bcm->mSldcEntity, msg);
  if (rtn != bkRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sldcSend Fail() err(%u:%s)", fn, static_cast<xui32>(rtn), bkUtilRtn2Str(rtn));
    return;
  }
  BCM_LOG(L_DEB3, kSrc, "<%s> : sldcSend OK.Tp(%s) msgLen(%u) comp(%u) dscp(%x)", fn, STR_SipTpInfo(&tpInfo), len,
          static_cast<xui32>(tpInfo.mIsSigComp), static_cast<xui32>(bcm->mDSCP));
}

void bcmSldcMsgHandler(SldcEntity*, SldMsg* pMsg, void*) {
  static const char fn[] = "bcmSldcMsgHandler";
  BcmMain* bcm = BcmMain::sInstance;
  if (pMsg == nullptr || bcm == nullptr) return;
  xi32 type = sldRawInt(pMsg->mHead.mMsgType);
  if (type != sldMsgTypeInSIPMsg) {
    BCM_LOG(L_DEB0, kSrc, "<%s> : Not implemented type(%u)", fn, static_cast<xui32>(type));
    return;
  }
  xui8 vc = pMsg->mHead.mDest.mVC;
  if (bcm->mIsInService(vc) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Cannot Service... ClustID(%u)", fn, static_cast<xui32>(vc));
    return;
  }
  SldInSIPMsg& in = pMsg->u.mInMsg;
  // The client hands over only frames whose text fits its record; checked
  // again here, as the NUL below is written at mSIPMsgLen.
  xui32 len = in.mSIPMsgLen;
  if (len > SLD_MAX_SIP_MSG_LEN || pMsg->mHead.mLen < SLD_IN_SIP_FIX + len) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Invalid message length(%u) body(%u)", fn, len, pMsg->mHead.mLen);
    return;
  }
  BkIPvMode ipVer = in.mIPver;
  SipTpInfo tpInfo;
  memset(&tpInfo, 0, sizeof(tpInfo));
  bcmUtilSldTpAddr2SipAddr(ipVer, in.mDest, &tpInfo.mLocalAddr);
  bcmUtilSldTpAddr2SipAddr(ipVer, in.mSrc, &tpInfo.mRemoteAddr);
  tpInfo.mClusterId = vc;
  tpInfo.mProtocol = bcmUtilSldProt2SipProt(sldRawInt(in.mProt));
  tpInfo.mIsSigComp = sldRawInt(in.mIsSigComp) != 0 ? uTrue : uFalse;
  // A full-size text ends in the client's spare byte after the record.
  in.mSIPMsg[len] = '\0';
  BCM_LOG(L_DEB3, kSrc, "<%s> : Clust(%u) Src(%s,%u) Dest(%s,%u) IsSigComp(%u)  msgLen(%u)\n%.*s", fn,
          static_cast<xui32>(vc), tpInfo.mRemoteAddr.mHost.mValue, static_cast<xui32>(tpInfo.mRemoteAddr.mPort),
          tpInfo.mLocalAddr.mHost.mValue, static_cast<xui32>(tpInfo.mLocalAddr.mPort),
          static_cast<xui32>(tpInfo.mIsSigComp), len, static_cast<int>(len), in.mSIPMsg);
  char vdn[SLD_KEY_LEN];
  sCopyText(vdn, in.mVDN, SLD_KEY_LEN - 1);
  bcm->mSetSldExtInfo(sldRawInt(in.mIsWCardMatch) != 0 ? uTrue : uFalse, vdn);
  (void)sipTpPushMsg(bcm->mSipEntity, tpInfo, in.mSIPMsg, len);
}

void bcmSldcEventHandler(SldcEntity*, SldcEventType eventType, void*) {
  BcmMain* bcm = BcmMain::sInstance;
  bool inService = sldRawInt(eventType) == sldcEventTypeInService;
  BCM_LOG(L_MIN, kSrc, "<%s> : %s", "bcmSldcEventHandler", inService ? "In Service" : "Out of Service");
  if (bcm == nullptr) return;
  // Connections the distributor kept for us are gone either way.
  (void)sipTpTermAllTcp(bcm->mSipEntity);
  bcm->mSldcService = inService ? uTrue : uFalse;
}

Boolean BcmMain::mCtrlLDtbl(SldCtrlType type, xui8 clustID, SipRegAssocUriList* assocList, const char* vdn) {
  static const char fn[] = "mCtrlLDtbl";
  if (!bcmChkNull(kSrc, assocList, "assocList")) return uFalse;
  if (mSldcService != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Cannot use SLD service", fn);
    return uFalse;
  }
  if (mNrcService != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Cannot use IPC service", fn);
    return uFalse;
  }
  xui32 num = assocList->mAssocUriCnt;
  if (num > SLD_MAX_TBL_KEY) {
    BCM_LOG(L_MIN, kSrc, "<%s> : input assocURI num(%u) over max(%u)", fn, num, SLD_MAX_TBL_KEY);
    return uFalse;
  }
  if (type != sldCtrlTypeInsert && type != sldCtrlTypeDelete) {
    BCM_LOG(L_MIN, kSrc, "<%s> : not support type(%u)", fn, static_cast<xui32>(type));
    return uFalse;
  }
  // A buffer of its own per call: the relay's buffer may be in use.
  SldMsg* msg = new (std::nothrow) SldMsg();
  if (msg == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sldcSend() fail. err(%u:%s)", fn, 1u, "no memory");
    return uFalse;
  }
  msg->mHead.mMsgType = sldMsgTypeCtrlTbl;
  msg->mHead.mLen = static_cast<xui32>(sizeof(SldCtrlTbl)) + SLD_HEAD_LEN;
  msg->mHead.mUserIdx = 0;
  msg->mHead.mSrc = SldPrcAddr{clustID, mInstID};
  msg->mHead.mDest = SldPrcAddr{0, 0};
  SldCtrlTbl& tbl = msg->u.mCtrlTbl;
  tbl.mCtrlType = type;
  tbl.mSIPFS = SldPrcAddr{clustID, mInstID};
  tbl.mKeyNum = num;
  for (xui32 i = 0; i < num; ++i) {
    SldTblKeyInfo& key = tbl.mKeyInfo[i];
    sCopyText(key.mKey, assocList->mAssocUriList[i], SLD_KEY_LEN - 1);
    if (bcmUtilIsWCard(key.mKey) == uTrue) {
      key.mIsWCard = uTrue;
      sCopyText(key.mVDN, vdn != nullptr ? vdn : "", SLD_KEY_LEN - 1);
    } else {
      key.mIsWCard = uFalse;
      key.mVDN[0] = '\0';
    }
    BCM_LOG(L_DEB3, kSrc, "%s : URI(%s) IsWCard(%s) VDN(%s)", type == sldCtrlTypeInsert ? "Insert" : "Delete",
            key.mKey, key.mIsWCard == uTrue ? "T" : "F", key.mVDN);
  }
  BkRtn rtn = sldcSend(mSldcEntity, msg);
  delete msg;
  if (rtn != bkRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sldcSend() fail. err(%u:%s)", fn, static_cast<xui32>(rtn), bkUtilRtn2Str(rtn));
    return uFalse;
  }
  BCM_LOG(L_DEB3, kSrc, "<%s> : sldcSend() OK", fn);
  return uTrue;
}

void BcmMain::mSetSldExtInfo(Boolean isWCardMatched, const char* vdn) {
  mSldExtInfo.mIsWCardMatched = isWCardMatched;
  sCopyText(mSldExtInfo.mVDN, vdn != nullptr ? vdn : "", sizeof(mSldExtInfo.mVDN) - 1);
}

void BcmMain::mGetSldExtInfo(BcmSldExtInfo* pExtInfo) {
  if (!bcmChkNull(kSrc, pExtInfo, "pExtInfo")) return;
  *pExtInfo = mSldExtInfo;
}

Boolean BcmMain::mFindTp(xui32 vcID, SldTpAddr localAddr, SipTpId* pTpId) {
  static const char fn[] = "mFindTp";
  BcmClustInfo* c = mGetClustInfo(vcID);
  char ip[SLD_IP_LEN + 1];
  sCopyText(ip, localAddr.mIPAddr, SLD_IP_LEN);
  if (c == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : I have no clustID(%u)", fn, vcID);
    return uFalse;
  }
  for (xui32 i = 0; i < 2; ++i) {
    const SipAddress& a = c->mTpInfo[i].mLocalAddr;
    if (a.mPort == localAddr.mPort && strncmp(a.mHost.mValue, ip, sizeof(a.mHost.mValue)) == 0) {
      if (pTpId != nullptr) *pTpId = c->mTpID[i];
      return uTrue;
    }
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Cannot find tpInfo.. vcID(%u) IP(%s) port(%u)", fn, vcID, ip,
          static_cast<xui32>(localAddr.mPort));
  return uFalse;
}
