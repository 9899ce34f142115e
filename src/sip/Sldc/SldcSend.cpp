// Load-distributor client: sending (user messages, PrcInfo, Watchdog) and the
// two watchdog timers.
//
// Hub watchdog (repeating, every 1000 ms): a tick that follows traffic on the
// hub (mMsgCnt, raised by every message received or sent there, watchdogs
// included) clears the counters; otherwise it sends a Watchdog and counts it
// in mWatchdogCnt, and the tick that finds 3 already drops the hub link. So
// the hub is dropped only when even its watchdogs cannot be sent.
//
// LP watchdog (one repeating timer for all slots): a usable slot without
// received traffic since the last tick gets a Watchdog (not counted as its
// traffic); the tick that finds 3 reconnects the slot. A silent LP link is
// therefore reconnected on its fourth tick, whether its watchdogs go out or not.
#include <cstdio>

#include "BkUtil.h"
#include "SldcEntity.h"

namespace {

constexpr const char* SRC = "SldcSend";

const char* connStateText(BkCTCPState state) {
  static BkCTCPText text;
  return bkCTCPState2Str(state, &text);
}

}  // namespace

BkRtn SldcEntity::mSend(SldMsg* msg) {
  if (msg == nullptr) {
    ULOG(L_MIN, LIBPS, SRC, "mSend] invalid para (SldMsg*=%p, BkCTCPConn*=%p)", static_cast<void*>(msg),
         static_cast<void*>(mConn));
    return bkRtn_BADARG;
  }
  return mSendHead(&msg->mHead, -1);
}

BkRtn SldcEntity::mSendHead(SldMsgHeader* head, xi32 lpIdx) {
  if (head == nullptr || mConn == nullptr) {
    ULOG(L_MIN, LIBPS, SRC, "mSend] invalid para (SldMsg*=%p, BkCTCPConn*=%p)", static_cast<void*>(head),
         static_cast<void*>(mConn));
    return bkRtn_BADARG;
  }
  if (mConnState != bkCTCPStateCONNECTED) {
    ULOG(L_MIN, LIBPS, SRC, "mSend] ConnState(%s) isn't CONNECTED", connStateText(mConnState));
    return bkRtn_BADARG;
  }
  const xi32 type = sldRawInt(head->mMsgType);
  if (mFSState != sldcEventTypeInService && type != sldMsgTypePrcInfo) {
    ULOG(L_MIN, LIBPS, SRC, "mSend] FSState is OUT-OF-SERVICE");
    return bkRtn_BADARG;
  }
  sMkSldMsgVersion(&head->mMsgVer);
  head->mDest.mVC = mInfo.mSIPLD.mVCID;
  head->mDest.mInst = mInfo.mSIPLD.mInstID;

  // Only the user's messages (a whole SldMsg) carry the body fields read here.
  SldMsg* msg = reinterpret_cast<SldMsg*>(head);
  BkCTCPConn* conn = mConn;
  xi32 slot = -1;
  if (lpIdx >= 0) {
    if (static_cast<xui32>(lpIdx) >= SLDC_MAX_LP || mLpConn[lpIdx] == nullptr) {
      ULOG(L_WARN, LIBPS, SRC, "mSend] LP conn's are out of service");
      return bkRtn_BADARG;
    }
    conn = mLpConn[lpIdx];
  } else if (type == sldMsgTypeOutSIPMsg) {
    const xui32 textLen = msg->u.mOutMsg.mSIPMsgLen;
    if (textLen > SLD_MAX_SIP_MSG_LEN) {
      ULOG(L_MIN, LIBPS, SRC, "mSend] too long (SIP msg len:%u > max:%u)", textLen, SLD_MAX_SIP_MSG_LEN);
      return bkRtn_BADARG;
    }
    head->mLen = SLD_OUT_SIP_FIX + textLen;
    if (sldRawInt(msg->u.mOutMsg.mProt) == sldTpProtUDP) {
      for (xui32 n = 0; n < SLDC_MAX_LP; ++n) {
        xui32 i = (sLpRRIdx + n) % SLDC_MAX_LP;
        if (mLpConnected[i] == uTrue && mLpConn[i] != nullptr) {
          slot = static_cast<xi32>(i);
          sLpRRIdx = (i + 1) % SLDC_MAX_LP;
          break;
        }
      }
      if (slot < 0) {
        ULOG(L_WARN, LIBPS, SRC, "mSend] LP conn's are out of service");
        return bkRtn_BADARG;
      }
      conn = mLpConn[slot];
    }
  } else if (type == sldMsgTypeCtrlTbl) {
    const xui32 keys = msg->u.mCtrlTbl.mKeyNum;
    if (keys > SLD_MAX_TBL_KEY) {
      ULOG(L_MIN, LIBPS, SRC, "mSend] too many (key num:%u > max:%u)", keys, SLD_MAX_TBL_KEY);
      return bkRtn_BADARG;
    }
    head->mLen = SLD_CTRL_TBL_FIX + SLD_TBL_KEY_INFO_LEN * keys;
  } else if (type == sldMsgTypeCtrlAllowIP) {
    const xui32 num = msg->u.mCtrlAllowIP.mNum;
    if (num > SLD_MAX_ALLOW_IP) {
      ULOG(L_MIN, LIBPS, SRC, "mSend] too many (CtrlAllowIP.mNum:%d > max:%d)", static_cast<int>(num),
           static_cast<int>(SLD_MAX_ALLOW_IP));
      return bkRtn_BADARG;
    }
    head->mLen = SLD_CTRL_ALLOW_IP_FIX + SLD_IP_LEN * num;
  }
  if (head->mLen > SLD_MAX_BODY_LEN) {
    // A caller's length beyond the largest body would read past its message.
    ULOG(L_MIN, LIBPS, SRC, "mSend] too long (body len:%u > max:%u)", head->mLen, SLD_MAX_BODY_LEN);
    return bkRtn_BADARG;
  }
  mSldMsgPrint(msg, SLD_HEAD_LEN + head->mLen);
  BkRtn r = bkCTCPConnSend(conn, reinterpret_cast<char*>(head), SLD_HEAD_LEN + head->mLen, uTrue);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBPS, SRC, "mSend] bkCTCPConnSend fail");
    return r;
  }
  if (lpIdx >= 0) return r;  // an LP watchdog is no traffic of its slot
  if (slot >= 0)
    ++mLpMsgCnt[slot];
  else
    ++mMsgCnt;
  return r;
}

void SldcEntity::mFillPrcInfo() {
  mMsg.mHead.mMsgType = sldMsgTypePrcInfo;
  mMsg.mHead.mLen = SLD_PRC_INFO_LEN;
  mMsg.mHead.mUserIdx = 0;
  mMsg.mPrcInfo.mPrcType = mInfo.mType;
  mMsg.mPrcInfo.mIMSEntType = mInfo.mIMSEntType;
  mMsg.mPrcInfo.mHostID = mHostID;
  memcpy(mMsg.mPrcInfo.mBlkName, mInfo.mMyBlk.mBlkName, SLD_NAME_LEN);
}

Boolean SldcEntity::mSendPrcInfo() {
  mFillPrcInfo();
  return mSendHead(&mMsg.mHead, -1) == bkRtn_SUCCESS ? uTrue : uFalse;
}

Boolean SldcEntity::mSendPrcInfo2Lp(BkCTCPConn* conn) {
  mFillPrcInfo();
  mMsg.mHead.mSrc.mVC = mInfo.mMyBlk.mVCID;
  mMsg.mHead.mSrc.mInst = mInfo.mMyBlk.mInstID;
  sMkSldMsgVersion(&mMsg.mHead.mMsgVer);
  mMsg.mHead.mDest.mVC = mInfo.mSIPLD.mVCID;
  mMsg.mHead.mDest.mInst = mInfo.mSIPLD.mInstID;
  return bkCTCPConnSend(conn, reinterpret_cast<char*>(&mMsg), sizeof(mMsg), uTrue) == bkRtn_SUCCESS ? uTrue
                                                                                                     : uFalse;
}

Boolean SldcEntity::mSendWatchdog(xi32 lpIdx) {
  mMsg.mHead.mMsgType = sldMsgTypeWatchdog;
  mMsg.mHead.mLen = 0;
  mMsg.mHead.mUserIdx = 0;
  if (mSendHead(&mMsg.mHead, lpIdx) == bkRtn_SUCCESS) return uTrue;
  ULOG(L_MIN, LIBPS, SRC, "mSendWatchdog] Watchdog fail");
  return uFalse;
}

void SldcEntity::mStartWatchdog() {
  if (mTmrId != 0) bkTTmCancel(mTmrId);
  mTmrId = 0;
  mMsgCnt = 0;
  mWatchdogCnt = 0;
  if (bkTTmSet(SLDC_WATCHDOG_MSEC, 0, sldcTTmHandle, this, &mTmrId, nullptr, 0, TTM_100Msec, 0) !=
      bkRtn_SUCCESS) {
    mTmrId = 0;
    ULOG(L_MIN, LIBPS, SRC, "mStartWatchdog] bkTTmSet fail");
  }
}

void SldcEntity::mStartLpWatchdog() {
  if (mLpTmrId != 0) bkTTmCancel(mLpTmrId);
  mLpTmrId = 0;
  memset(mLpMsgCnt, 0, sizeof(mLpMsgCnt));
  memset(mLpWatchdogCnt, 0, sizeof(mLpWatchdogCnt));
  if (bkTTmSet(SLDC_WATCHDOG_MSEC, 0, sldcLpTTmHandle, this, &mLpTmrId, nullptr, 0, TTM_100Msec, 0) !=
      bkRtn_SUCCESS) {
    mLpTmrId = 0;
    ULOG(L_MIN, LIBPS, SRC, "mStartLpWatchdog] bkTTmSet fail");
  }
}

Boolean SldcEntity::mWatchdogTick() {
  if (mMsgCnt != 0) {
    mMsgCnt = 0;
    mWatchdogCnt = 0;
    return uTrue;
  }
  if (mWatchdogCnt == SLDC_WATCHDOG_MAX) {
    ULOG(L_MIN, LIBPS, SRC, "sldcTTmHandle] no reposen (watchdog)");
    mDisconnect(uTrue);  // cancels this timer
    return uFalse;
  }
  ++mWatchdogCnt;
  if (mSendWatchdog(-1) != uTrue)
    ULOG(L_MIN, LIBPS, SRC, "sldcTTmHandle] sendWatchdog fail(WatchdogCnt:%d)", static_cast<int>(mWatchdogCnt));
  return uTrue;
}

void SldcEntity::mLpWatchdogTick() {
  for (xui32 i = 0; i < SLDC_MAX_LP; ++i) {
    if (mLpConnected[i] != uTrue) continue;
    if (mLpMsgCnt[i] != 0) {
      mLpMsgCnt[i] = 0;
      mLpWatchdogCnt[i] = 0;
    } else if (mLpWatchdogCnt[i] != SLDC_WATCHDOG_MAX) {
      ++mLpWatchdogCnt[i];
      if (mSendWatchdog(static_cast<xi32>(i)) != uTrue)
        ULOG(L_MIN, LIBPS, SRC, "sldcLpTTmHandle] sendWatchdog fail(WatchdogCnt:%d) Lp Idx[%d]",
             static_cast<int>(mLpWatchdogCnt[i]), static_cast<int>(i));
    } else {
      ULOG(L_MIN, LIBPS, SRC, "sldcLpTTmHandle] no response (watchdog, Cur/Max[%d|%d]) for Lp Idx[%d]",
           static_cast<int>(mLpWatchdogCnt[i]), static_cast<int>(SLDC_WATCHDOG_MAX), static_cast<int>(i));
      mLpReConnect(i);
      mLpMsgCnt[i] = 0;
      mLpWatchdogCnt[i] = 0;
    }
  }
}

Boolean sldcTTmHandle(BkTTm* tm) {
  SldcEntity* e = tm != nullptr ? static_cast<SldcEntity*>(tm->mUserPtr) : nullptr;
  if (e == nullptr) return uFalse;
  if (e->mWatchdogTick() == uTrue) return uTrue;
  return uFalse;
}

Boolean sldcLpTTmHandle(BkTTm* tm) {
  SldcEntity* e = tm != nullptr ? static_cast<SldcEntity*>(tm->mUserPtr) : nullptr;
  if (e == nullptr) return uFalse;
  e->mLpWatchdogTick();
  return uTrue;
}
