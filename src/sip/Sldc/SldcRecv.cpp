// Load-distributor client: receiving (one whole frame from the engine) and
// the trace of a message.
#include <cstdio>

#include "BkUtil.h"
#include "SldcEntity.h"

namespace {

constexpr const char* SRC = "SldcRecv";

// Length of a text field of `size` bytes without relying on a NUL.
int textLen(const char* text, xui32 size) {
  const void* nul = memchr(text, '\0', size);
  return nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - text) : static_cast<int>(size);
}

// Printable length of a SIP text: its own length field, cut to what is there.
int sipTextLen(xui32 sipLen, xui32 textOff, xui32 have) {
  // room is the body left after the fixed part, 0 when the body ends before it; with have 100 and
  // textOff 80, a sipLen of 50 prints 20 bytes and a sipLen of 5 prints 5.
  xui32 room = have > textOff ? have - textOff : 0;
  return static_cast<int>(sipLen < room ? sipLen : room);
}

// The addressing fields shared by InSIPMsg and OutSIPMsg.
void printSip(const SldTpProt& prot, const BkIPvMode& ipver, const SldTpAddr& src, const SldTpAddr& dest,
              const Boolean& sigComp) {
  // Each address goes through %.*s with its textLen, so an address field without a NUL stops at
  // SLD_IP_LEN.
  ULOG(L_DEB3, LIBPS, SRC, "  Prot(%s) IPver(%d) Src(%.*s:%u) Dest(%.*s:%u) IsSigComp(%d)",
       sldTpProt2Str(sldRawInt(prot)), sldRawInt(ipver), textLen(src.mIPAddr, SLD_IP_LEN), src.mIPAddr, src.mPort,
       textLen(dest.mIPAddr, SLD_IP_LEN), dest.mIPAddr, dest.mPort, sldRawInt(sigComp));
}

}  // namespace

// TCP read callback: the engine's user pointer must be the SldcEntity, and the frame is logged and
// dropped on a null argument, an empty read or a missing user pointer.
void sldcTCPReadHandle(BkCTCPEntity* ent, BkCTCPConn* conn, char* buff, unsigned int len) {
  if (ent == nullptr || conn == nullptr || buff == nullptr || len == 0) {
    ULOG(L_MIN, LIBPS, SRC,
         "sldcTCPReadHandle] invalid para(BkCTCPEntity*=%p, BkCTCPConn*=%p, readBuff*=%p, readPkeLen=%d)",
         static_cast<void*>(ent), static_cast<void*>(conn), static_cast<void*>(buff), static_cast<int>(len));
    return;
  }
  void* user = nullptr;
  if (bkCTCPGetUserPtr(ent, &user) != bkRtn_SUCCESS || user == nullptr) {
    ULOG(L_MIN, LIBPS, SRC, "sldcTCPReadHandle] bkCTCPGetUserPtr() fail");
    return;
  }
  static_cast<SldcEntity*>(user)->mRecv(conn, buff, len);
}

// Checks run in this order: room for the header, room for the declared body, message version, then
// the InSIPMsg text length; a frame failing any is dropped before it counts as traffic. Bytes past
// the declared body are allowed.
void SldcEntity::mRecv(BkCTCPConn* conn, char* buff, xui32 len) {
  SldMsgHeader head;
  // The header is not read yet, so the log shows a body length of 0.
  if (len < SLD_HEAD_LEN) {
    ULOG(L_MIN, LIBPS, SRC, "sldcTCPReadHandle] readPktLen(%d) < msgLen(bodylen:%d + header:%d)",
         static_cast<int>(len), 0, static_cast<int>(SLD_HEAD_LEN));
    return;
  }
  memcpy(&head, buff, sizeof(head));
  // Summed in 64 bits: a 32-bit sum with mLen near 2^32 would wrap to a small number and let a
  // short frame pass.
  if (static_cast<xui64>(len) < static_cast<xui64>(SLD_HEAD_LEN) + head.mLen) {
    ULOG(L_MIN, LIBPS, SRC, "sldcTCPReadHandle] readPktLen(%d) < msgLen(bodylen:%d + header:%d)",
         static_cast<int>(len), static_cast<int>(head.mLen), static_cast<int>(SLD_HEAD_LEN));
    return;
  }
  if (sChkSldMsgVersion(&head.mMsgVer) != uTrue) {
    ULOG(L_MIN, LIBPS, SRC, "SldMsg version is different [Ver=0x%X][Patch=%d]",
         static_cast<unsigned>(head.mMsgVer.mVerNum), static_cast<int>(head.mMsgVer.mPatch));
    return;
  }
  const xi32 type = sldRawInt(head.mMsgType);
  if (type == sldMsgTypeInSIPMsg) {
    // The message handler reads mSIPMsgLen bytes of text and ends the text
    // with a NUL: both must stay inside the frame (and its one spare byte).
    xui32 sipLen = 0;
    if (head.mLen >= SLD_IN_SIP_FIX)
      memcpy(&sipLen, buff + SLD_HEAD_LEN + offsetof(SldInSIPMsg, mSIPMsgLen), sizeof(sipLen));
    // Written as a subtraction so it cannot wrap, which needs mLen >= SLD_IN_SIP_FIX first; with
    // mLen of SLD_IN_SIP_FIX + 10, a sipLen of 10 passes and 11 is dropped.
    if (head.mLen < SLD_IN_SIP_FIX || sipLen > head.mLen - SLD_IN_SIP_FIX) {
      ULOG(L_MIN, LIBPS, SRC, "sldcTCPReadHandle] bad InSIPMsg dropped (bodylen:%u, SIP msg len:%u)", head.mLen,
           sipLen);
      return;
    }
  }
  // Hub traffic feeds mMsgCnt for the hub watchdog; on an SIPFS process, traffic on another
  // connection counts toward its LP slot, and nothing is counted when no slot index is found.
  if (conn == mConn) {
    ++mMsgCnt;
  } else if (mInfo.mType == sldPrcTypeSIPFS) {
    xi32 idx = mFindLpSlot(conn, uTrue);
    if (idx >= 0) ++mLpMsgCnt[idx];
  }
  SldMsg* msg = reinterpret_cast<SldMsg*>(buff);
  mSldMsgPrint(msg, len);
  // The sender's VC and instance become the destination mSendHead writes into later headers; the
  // event handler hears only the change into service; restarting both watchdogs clears their
  // counters. The user handler never sees this message.
  if (type == sldMsgTypePrcInfoRes) {
    mInfo.mSIPLD.mVCID = head.mSrc.mVC;
    mInfo.mSIPLD.mInstID = head.mSrc.mInst;
    if (mFSState != sldcEventTypeInService) {
      mFSState = sldcEventTypeInService;
      if (mInfo.mEventHandler != nullptr) mInfo.mEventHandler(this, sldcEventTypeInService, mInfo.mUserPtr);
    }
    mStartWatchdog();
    if (mInfo.mType == sldPrcTypeSIPFS) mStartLpWatchdog();
    return;
  }
  // A Watchdog has already counted as traffic above and goes no further.
  if (type == sldMsgTypeWatchdog) return;
  if (mInfo.mMsgHandler != nullptr) mInfo.mMsgHandler(this, msg, mInfo.mUserPtr);
}

// mRecv passes the received frame length and mSendHead passes header plus body; nothing is logged
// unless both L_DEB3 and LIBPS are on. Each case reads body fields only after checking its fixed
// part fits.
void SldcEntity::mSldMsgPrint(const SldMsg* msg, xui32 len) {
  if (!((g_logLev & L_DEB3) && (g_procMask & LIBPS)) || msg == nullptr || len < SLD_HEAD_LEN) return;
  const SldMsgHeader& h = msg->mHead;
  const xi32 type = sldRawInt(h.mMsgType);
  if (type == sldMsgTypeWatchdog) return;
  if (type < sldMsgTypePrcInfo || type >= sldMsgType_MAX) {
    ULOG(L_WARN, LIBPS, SRC, "NOT DEFINED SldMsgType(%d)", static_cast<int>(type));
    return;
  }
  ULOG(L_DEB3, LIBPS, SRC, "SldMsg[%s] len(%u) userIdx(%u) src(%u/%u) dest(%u/%u)", sldMsgType2Str(type), h.mLen,
       h.mUserIdx, h.mSrc.mVC, h.mSrc.mInst, h.mDest.mVC, h.mDest.mInst);
  // Cannot wrap: len >= SLD_HEAD_LEN was checked on entry.
  const xui32 have = len - SLD_HEAD_LEN;  // body bytes that are there
  switch (type) {
    case sldMsgTypeCtrlLocExtTp:
      if (have < sizeof(SldCtrlLocExtTp)) return;
      {
        const SldCtrlLocExtTp& b = msg->u.mLocalExtTp;
        ULOG(L_DEB3, LIBPS, SRC, "  IsUE(%d) IsSigComp(%d) IsAcceptAll(%d) IMSEnt(%d) Prot(%s) IPver(%d) "
             "Close(%.*s:%u) Listen(%.*s:%u)",
             sldRawInt(b.mIsUE), sldRawInt(b.mIsSigComp), sldRawInt(b.mIsAcceptAll), sldRawInt(b.mIMSEntType),
             sldTpProt2Str(sldRawInt(b.mProt)), sldRawInt(b.mIPver), textLen(b.mClose.mIPAddr, SLD_IP_LEN),
             b.mClose.mIPAddr, b.mClose.mPort, textLen(b.mListen.mIPAddr, SLD_IP_LEN), b.mListen.mIPAddr,
             b.mListen.mPort);
      }
      return;
    case sldMsgTypeCtrlTbl:
      if (have < SLD_CTRL_TBL_FIX) return;
      ULOG(L_DEB3, LIBPS, SRC, "  CtrlType(%d) SIPFS(%u/%u) KeyNum(%u)", sldRawInt(msg->u.mCtrlTbl.mCtrlType),
           msg->u.mCtrlTbl.mSIPFS.mVC, msg->u.mCtrlTbl.mSIPFS.mInst, msg->u.mCtrlTbl.mKeyNum);
      // Only the first key is traced, and only when all of it lies within the frame.
      if (msg->u.mCtrlTbl.mKeyNum > 0 && have >= SLD_CTRL_TBL_FIX + SLD_TBL_KEY_INFO_LEN) {
        const SldTblKeyInfo& k = msg->u.mCtrlTbl.mKeyInfo[0];
        ULOG(L_DEB3, LIBPS, SRC, "  Key[0] IsWCard(%d) Key(%.*s) VDN(%.*s)", sldRawInt(k.mIsWCard),
             textLen(k.mKey, SLD_KEY_LEN), k.mKey, textLen(k.mVDN, SLD_KEY_LEN), k.mVDN);
      }
      return;
    case sldMsgTypeInSIPMsg:
      if (have < SLD_IN_SIP_FIX) return;
      {
        const SldInSIPMsg& b = msg->u.mInMsg;
        printSip(b.mProt, b.mIPver, b.mSrc, b.mDest, b.mIsSigComp);
        ULOG(L_DEB3, LIBPS, SRC, "  IsWCard(%d) VDN(%.*s) SIPMsgLen(%u)\n%.*s", sldRawInt(b.mIsWCardMatch),
             textLen(b.mVDN, SLD_KEY_LEN), b.mVDN, b.mSIPMsgLen, sipTextLen(b.mSIPMsgLen, SLD_IN_SIP_FIX, have),
             b.mSIPMsg);
      }
      return;
    case sldMsgTypeOutSIPMsg:
      if (have < SLD_OUT_SIP_FIX) return;
      {
        const SldOutSIPMsg& b = msg->u.mOutMsg;
        printSip(b.mProt, b.mIPver, b.mSrc, b.mDest, b.mIsSigComp);
        ULOG(L_DEB3, LIBPS, SRC, "  DSCP(%u) SIPMsgLen(%u)\n%.*s", b.mDSCP, b.mSIPMsgLen,
             sipTextLen(b.mSIPMsgLen, SLD_OUT_SIP_FIX, have), b.mSIPMsg);
      }
      return;
    // Both types carry the mReg body.
    case sldMsgTypeReg:
    case sldMsgTypeDereg:
      if (have < SLD_REG_LEN) return;
      ULOG(L_DEB3, LIBPS, SRC, "  Subs(%.*s)", textLen(msg->u.mReg.mSubs, SLD_MAX_SUBS_LEN), msg->u.mReg.mSubs);
      return;
    default:
      return;
  }
}
