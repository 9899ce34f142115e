// Transactions and transports: the per-transport lists, the transport
// events (a connect releases held messages, an end terminates the
// transport's transactions without telling their users), the deletion of
// one transaction, the clean-up of a cluster, the garbage sweep, the CANCEL
// transaction and the removal of a top Via.
//
// Deletion (mDeleteTrs):
//   forced                                           deleted now
//   unforced, server Trying or Proceeding,
//     server INVITE Completed, client Calling or
//     Proceeding                                     refused (Unexpected)
//   unforced, non-INVITE Completed or INVITE server
//     Confirmed on a transport other than UDP       deleted now (nothing
//                                                    else would end it)
//   unforced, other unfinished, or Terminated while
//     the ACK wait runs                              marked (mDoDelete)
//   unforced, Terminated                             deleted now
#include <sys/time.h>

#include <cstring>

#include "BkUtil.h"
#include "GenUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipStkLog.h"
#include "SipTpApi.h"
#include "SipTpEntity.h"
#include "SipTrsPriv.h"
#include "SipUtil.h"

namespace {

// Source tag passed to every log line written in this file.
const char* const kSrc = "SipTrsEntity";

// A transaction of the id table by id, or null.
SipTrs* sTrs(SipTrsEntity* te, SipTrsId id) {
  SipTrs* trs = nullptr;
  // Ids of 0 and ids above 0x7FFFFFFF are turned away before the lookup, because the id table is
  // keyed by a signed xi32. For example, 0x80000000 would turn negative after the cast. A failed
  // lookup also gives null, so callers only have to test for null.
  if (id == 0 || id > 0x7FFFFFFFu || te->mTrsUID->mFind(static_cast<xi32>(id), &trs, nullptr) != uTrue) return nullptr;
  return trs;
}

}  // namespace

SipTrsTpData* SipTrsEntity::mFindTpData(SipTpId tpId) {
  SipTrsTpData* data = nullptr;
  // Null covers four cases: no per-transport table, transport id 0, an id outside the signed key
  // range, or no record for this transport. Callers take null to mean that no list exists for the
  // transport.
  if (mListInTpUID == nullptr || tpId == 0 || tpId > 0x7FFFFFFFu ||
      mListInTpUID->mFind(static_cast<xi32>(tpId), &data, nullptr) != uTrue)
    return nullptr;
  return data;
}

SipRtn SipTrsEntity::mCreateTpData(SipTpId tpId, SipTrsTpData** ppTpData) {
  SipTrsTpData* data = nullptr;
  // mPreISet hands back the storage of a new entry keyed by tpId. If it fails, no record exists
  // and NotAlloc is returned.
  if (tpId == 0 || tpId > 0x7FFFFFFFu || mListInTpUID == nullptr ||
      mListInTpUID->mPreISet(static_cast<xi32>(tpId), &data, nullptr, nullptr, uFalse) != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mCreateTpData] mListInTpUID->mPreISet(%d) fail(%s)", static_cast<int>(tpId),
                errorData.string);
    return sipRtn_NotAlloc;
  }
  // The entry is zeroed so that the list starts empty, with start and end ids 0 and a count of 0.
  // Its id and state are set only after that.
  memset(data, 0, sizeof(*data));
  data->mTpId = tpId;
  data->mTpState = sipTpStateInit;
  SipTp* tp = mTpEntity != nullptr ? mTpEntity->mFindTp(tpId) : nullptr;
  if (tp == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mCreateTpData] Tp(%d) Object does not exist", static_cast<int>(tpId));
    return sipRtn_NotExist;
  }
  // The record takes the transport's current state. A list created after a connect therefore
  // already holds Connect, not Init.
  data->mTpState = tp->mTpState;
  // The out pointer is optional; a caller that needs only the record's creation may pass null.
  if (ppTpData != nullptr) *ppTpData = data;
  return sipRtn_OK;
}

// Appends at the tail of a list linked in both directions by transaction ids, where 0 ends the
// list either way. When the list is empty (start id 0), the transaction becomes both head and tail
// and the count becomes 1.
SipRtn SipTrsEntity::mLinkInTp(SipTrsTpData* pTpData, SipTrs* pTrs) {
  if (pTpData->mStartTrsId == 0) {
    pTpData->mStartTrsId = pTpData->mEndTrsId = pTrs->mTrsIdx;
    pTpData->mListNum = 1;
    pTrs->mPreTrsId = pTrs->mNextTrsId = 0;
    return sipRtn_OK;
  }
  // The tail is found through its id. If that id no longer names a transaction, nothing is linked
  // and NotExist comes back. Example: with list 4→9, appending 12 sets 9.next=12, 12.pre=9, end=12
  // and the count to 3.
  SipTrs* last = sTrs(this, pTpData->mEndTrsId);
  if (last == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mLinkInTp] TrsUID->mFind(EndTrsId=%d, InTp(SipTpId=%d) fail(%s)",
                static_cast<int>(pTpData->mEndTrsId), static_cast<int>(pTpData->mTpId), errorData.string);
    return sipRtn_NotExist;
  }
  last->mNextTrsId = pTrs->mTrsIdx;
  pTrs->mPreTrsId = last->mTrsIdx;
  pTrs->mNextTrsId = 0;
  pTpData->mEndTrsId = pTrs->mTrsIdx;
  pTpData->mListNum++;
  return sipRtn_OK;
}

SipRtn SipTrsEntity::mUnlinkInTp(SipTrsTpData* pTpData, SipTrs* pTrs) {
  SipTrsId id = pTrs->mTrsIdx;
  SipTrs* prev = pTrs->mPreTrsId != 0 ? sTrs(this, pTrs->mPreTrsId) : nullptr;
  SipTrs* next = pTrs->mNextTrsId != 0 ? sTrs(this, pTrs->mNextTrsId) : nullptr;
  // Only a member of this list is touched: a transaction of a record that
  // was released and whose id a new transport took is not in the new list.
  bool member = (pTrs->mPreTrsId == 0 ? pTpData->mStartTrsId == id : (prev != nullptr && prev->mNextTrsId == id)) &&
                (pTrs->mNextTrsId == 0 ? pTpData->mEndTrsId == id : (next != nullptr && next->mPreTrsId == id));
  if (!member) {
    SIP_STK_DEB0(kSrc, "SipTrsEntity::mUnlinkInTp] SipTrs(%d) not in list of SipTpId(%d)", static_cast<int>(id),
                 static_cast<int>(pTpData->mTpId));
    pTrs->mPreTrsId = pTrs->mNextTrsId = 0;
    return sipRtn_OK;
  }
  // Membership is already proven at this point, so a count of 0 means the record disagrees with
  // the links. The transaction is left linked and InternalErr is returned.
  if (pTpData->mListNum == 0) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mUnlinkInTp] SipTpData(%d)->mListNum(%d)", static_cast<int>(pTpData->mTpId), 0);
    return sipRtn_InternalErr;
  }
  // There are four cases: sole member (the list empties), head (the next one becomes head), tail
  // (the previous one becomes tail), or middle (the neighbours are joined). Example: removing 9
  // from 4→9→12 sets 4.next=12 and 12.pre=4, and the count drops to 2.
  if (prev == nullptr && next == nullptr) {
    pTpData->mStartTrsId = pTpData->mEndTrsId = 0;
  } else if (prev == nullptr) {
    next->mPreTrsId = 0;
    pTpData->mStartTrsId = next->mTrsIdx;
  } else if (next == nullptr) {
    prev->mNextTrsId = 0;
    pTpData->mEndTrsId = prev->mTrsIdx;
  } else {
    prev->mNextTrsId = next->mTrsIdx;
    next->mPreTrsId = prev->mTrsIdx;
  }
  // The removed transaction keeps no links, so a later unlink or release cannot follow them into a
  // list it has left.
  pTrs->mPreTrsId = pTrs->mNextTrsId = 0;
  pTpData->mListNum--;
  return sipRtn_OK;
}

// Resolves the transport id from its addressing record through sipFindTp, then releases by id. If
// the lookup fails, its error is returned and nothing is released.
SipRtn SipTrsEntity::mDeleteTpData(SipTpInfo tpInfo) {
  SipTpId tpId = 0;
  SipRtn rtn = sipFindTp(mEntity, tpInfo, &tpId);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTpData] sipFindTp() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  return mReleaseTpData(tpId);
}

// Release by id. A transport that has no record yields InternalErr.
SipRtn SipTrsEntity::mReleaseTpData(SipTpId tpId) {
  SipTrsTpData* data = mFindTpData(tpId);
  if (data == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTpData] mListInTpUID->mReset(SipTpId=%d) fail(%s)", static_cast<int>(tpId),
                "not used");
    return sipRtn_InternalErr;
  }
  // The transactions keep their transport id but leave no links behind
  // that a later list of the same id could mistake for its own.
  for (SipTrsId id = data->mStartTrsId; id != 0;) {
    SipTrs* trs = sTrs(this, id);
    // A broken chain stops the walk at the first id that no longer names a transaction.
    if (trs == nullptr) break;
    // The next id is saved before the links are cleared; otherwise the walk would lose its way.
    id = trs->mNextTrsId;
    trs->mPreTrsId = trs->mNextTrsId = 0;
  }
  // Once the entry is reset, mFindTpData gives null for this id until mCreateTpData builds a new
  // record.
  if (mListInTpUID->mReset(static_cast<xi32>(tpId)) != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTpData] mListInTpUID->mReset(SipTpId=%d) fail(%s)", static_cast<int>(tpId),
                errorData.string);
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

// Entry point for transport events. An event for a transport with no record first creates one.
// Close, Abort and Cancel end the transport's transactions; every other state goes to
// mTpStateChanged.
void SipTrsEntity::mTpEventFn(SipEntity* pEntity, SipTpId tpId, SipTpState state, SipTpInfo tpInfo) {
  if (pEntity == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mTpEventFn] Bad argument (SipEntity*=%p)", static_cast<void*>(pEntity));
    return;
  }
  SipTrsEntity* te = pEntity->mTrsEntity;
  if (te == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mTpEventFn] pTrsEntity is NULL");
    return;
  }
  SipTrsTpData* data = te->mFindTpData(tpId);
  // A record is created only when none is found. If creation fails, the event is dropped after
  // logging.
  if (data == nullptr && te->mCreateTpData(tpId, &data) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mTpEventFn] SipTrsEntity->mCreateTpData(SipTpId=%d) fail", static_cast<int>(tpId));
    return;
  }
  if (state == sipTpStateClose || state == sipTpStateAbort || state == sipTpStateCancel)
    te->mTpTerminated(data, tpInfo);
  else
    te->mTpStateChanged(data, tpInfo, state);
}

SipRtn SipTrsEntity::mTpTerminated(SipTrsTpData* pTpData, SipTpInfo tpInfo) {
  bool relay = mEntity->mIsRelay == uTrue;
  // Walks the whole list and moves each transaction to Terminated.
  for (SipTrsId id = pTpData->mStartTrsId; id != 0;) {
    SipTrs* trs = sTrs(this, id);
    if (trs == nullptr) break;
    // The walk continues from the id saved here, read before the transaction is handled.
    id = trs->mNextTrsId;
    // Outside relay mode a server transaction that still owes a final
    // response over TCP gets a transport towards its top Via first.
    bool owes = trs->mIsClientTrs != uTrue &&
                (trs->mTrsState == sipTrsStateProceeding || (trs->mTrsState == sipTrsStateTrying && !trs->mIsInviteTrs()));
    // Example: for a non-INVITE server transaction in Trying, on TCP and outside relay mode,
    // mReMakeTp is called first. An INVITE server transaction in Trying is not counted as owing,
    // so it goes straight to Terminated.
    if (!relay && owes && tpInfo.mProtocol == sipProtocol_tcp) {
      SipRtn rtn = trs->mReMakeTp(tpInfo);
      if (rtn != sipRtn_OK) {
        SIP_STK_MIN(kSrc, "SipTrsEntity::mTpTerminated] mReMakeTp() Fail(%s)", STR_SipRtn(rtn));
        // A failed remake returns at once. Transactions later in the list are not terminated, and
        // the record is not released.
        return rtn;
      }
    }
    // A failed state change is only logged, and the walk goes on to the next transaction.
    SipRtn rtn = trs->mSetState(sipTrsStateTerminated, uTrue, uFalse);
    if (rtn != sipRtn_OK)
      SIP_STK_MIN(kSrc, "SipTrsEntity::mTpTerminated] SipTrs(%ld)->mSetState(Terminated) fai;", static_cast<long>(trs->mTrsIdx));
  }
  // The record of the transport that ended goes, found by its id: the
  // relay transport (protocol 0) is never found by its addressing record.
  (void)tpInfo;
  SipRtn rtn = mReleaseTpData(pTpData->mTpId);
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrsEntity::mTpTerminated] mDeleteTpData ");
  return rtn;
}

SipRtn SipTrsEntity::mTpStateChanged(SipTrsTpData* pTpData, SipTpInfo tpInfo, SipTpState state) {
  SIP_STK_DEB0(kSrc, "SipTrsEntity::mTpStateChanged] %d --> %d", static_cast<int>(pTpData->mTpState),
               static_cast<int>(state));
  // The new state is stored before the addressing lookup, so it stays recorded even when that
  // lookup fails.
  pTpData->mTpState = state;
  SipTpId found = 0;
  // The event's addressing must resolve to a transport through sipFindTp; otherwise its error is
  // returned and no transaction is touched.
  SipRtn rtn = sipFindTp(mEntity, tpInfo, &found);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mTpStateChanged] sipFindTp() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  switch (state) {
    case sipTpStateConnect:
      // On Connect, each transaction in the list has its hold timer cancelled and its addressing
      // replaced. Any message it held is sent.
      for (SipTrsId id = pTpData->mStartTrsId; id != 0;) {
        SipTrs* trs = sTrs(this, id);
        if (trs == nullptr) break;
        id = trs->mNextTrsId;
        trs->mCancelTimer(sipTrsTimerHoldMsg);
        // Mend: the record is the event's before the held text goes. With
        // the former one (local port 0, or no local host) the transport the
        // connect just gave its own local address is not found (or no Via
        // could be built), so a held message was never sent.
        trs->mTpInfo = tpInfo;
        if (trs->mIsHold == uTrue) {
          // A failed resend of the held message is only logged. The hold flag is cleared either
          // way, so a later connect does not send it again.
          if (trs->mSend(0, uTrue, nullptr, nullptr, nullptr, uFalse) != sipRtn_OK)
            SIP_STK_MIN(kSrc, "SipTrsEntity::mTpStateChangedConnect. SipTrsId(%d) ->mSend fail",
                        static_cast<int>(trs->mTrsIdx));
          trs->mIsHold = uFalse;
        }
      }
      break;
    // These states change nothing beyond the state stored above. Unknown states are logged, and OK
    // is still returned.
    case sipTpStateInit:
    case sipTpStateListen:
    case sipTpStateOverflow:
    case sipTpStateFdMax:
    case sipTpStateBadData:
      SIP_STK_DEB0(kSrc, "SipTrsEntity::mTpStateChanged] SipTpId=%d. State=%d. No action.",
                   static_cast<int>(pTpData->mTpId), static_cast<int>(state));
      break;
    default:
      SIP_STK_MIN(kSrc, "SipTrsEntity::mTpStateChanged] unknown state(%d)", static_cast<int>(state));
      break;
  }
  return sipRtn_OK;
}

SipRtn SipTrsEntity::mDeleteTrs(SipTrs* pTrs, Boolean isForce) {
  // The pointer must be the very record the id table holds for its id. A stale pointer whose id
  // now names a later transaction is refused with NotExist.
  if (pTrs == nullptr || sTrs(this, pTrs->mTrsIdx) != pTrs) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTrs] transaction(%d) does not exist",
                pTrs != nullptr ? static_cast<int>(pTrs->mTrsIdx) : 0);
    return sipRtn_NotExist;
  }
  // An unforced deletion goes through the state rules: refuse, mark, or delete now.
  if (isForce != uTrue) {
    SipTrsState st = pTrs->mTrsState;
    bool client = pTrs->mIsClientTrs == uTrue;
    bool invite = pTrs->mIsInviteTrs();
    bool refused = client ? (st == sipTrsStateCalling || st == sipTrsStateProceeding)
                          : (st == sipTrsStateTrying || st == sipTrsStateProceeding ||
                             (st == sipTrsStateCompleted && invite));
    if (refused) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTrs] Transaction State is %s. You can delete Transaction by force.",
                  STR_SipTrsState(st));
      return sipRtn_Unexpected;
    }
    // A transaction that cannot go yet is only marked. OK is returned even though it still exists.
    if (mMayGoNow(pTrs) != uTrue) {
      pTrs->mDoDelete = uTrue;
      SIP_STK_DEB0(kSrc, "SipTrsEntity::mDeleteTrs] Transaction state is not Terminated,\"DoDelete\" Check");
      return sipRtn_OK;
    }
  }
  // A missing transport record is not an error, for example after the transport's record was
  // released when it ended. The transaction is simply not in any list.
  SipTrsTpData* data = mFindTpData(pTrs->mTpId);
  if (data == nullptr) {
    SIP_STK_DEB0(kSrc, "SipTrsEntity::mDeleteTrs] mListInTpUID->mFind(SipTpId=%d) fail(%s)",
                 static_cast<int>(pTrs->mTpId), "no record");
  } else {
    SipRtn rtn = mUnlinkInTp(data, pTrs);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTrs] mUnlinkInTp fail");
      return rtn;
    }
  }
  // Each later step runs only if the earlier ones succeeded. A failure returns with the earlier
  // steps already done: unlinked, then terminated, then key entry removed.
  SipRtn rtn = pTrs->mTerm();
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTrs] SipTrs(%d)->mTerm() fail", static_cast<int>(pTrs->mTrsIdx));
    return rtn;
  }
  // The key-table entry exists only for a transaction that has one. The pointer is cleared once
  // the entry is gone.
  if (pTrs->mTrsPIDEntry != nullptr) {
    SipTrsPIDEntry* e = pTrs->mTrsPIDEntry;
    if (mTrsPID->mReset(e) != uTrue) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTrs] mTrsPID->mReset(key=%s) fail(%s)",
                  genUtilGetHexDump(e->mKey, e->mKeySize, uFalse), errorData.string);
      return sipRtn_InternalErr;
    }
    pTrs->mTrsPIDEntry = nullptr;
  }
  // Last step: after the reset, this id may name a later transaction.
  if (mTrsUID->mReset(static_cast<xi32>(pTrs->mTrsIdx)) != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTrs] mTrsUID->mReset(%d) fail(%s)", static_cast<int>(pTrs->mTrsIdx),
                errorData.string);
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

// Decides whether an unforced deletion may proceed now. A Terminated transaction may go only when
// no ACK timer runs (mAckTmrId 0).
Boolean SipTrsEntity::mMayGoNow(const SipTrs* pTrs) const {
  SipTrsState st = pTrs->mTrsState;
  if (st == sipTrsStateTerminated) return pTrs->mAckTmrId == 0 ? uTrue : uFalse;
  // On a reliable transport no timer ends these states (J = K = I = 0).
  bool invite = pTrs->mIsInviteTrs();
  bool reliable = pTrs->mTpInfo.mProtocol != sipProtocol_udp;
  bool ends = (st == sipTrsStateCompleted && !invite) || (st == sipTrsStateConfirmed && invite && pTrs->mIsClientTrs != uTrue);
  // Example: a non-INVITE client in Completed over TCP gives uTrue and is deleted now. The same
  // transaction over UDP gives uFalse and is only marked.
  return reliable && ends ? uTrue : uFalse;
}

// Scans the whole id table and force-deletes every transaction whose cluster id matches. The first
// failed deletion stops the scan and returns its error.
SipRtn SipTrsEntity::mDeleteTrsCID(uint8_t clusterId) {
  SipTrs* trs = nullptr;
  xi32 uid = 0;
  mTrsUID->mRewind();
  while (mTrsUID->mNext(&trs, &uid, nullptr) == uTrue) {
    if (trs->mTpInfo.mClusterId != clusterId) continue;
    SIP_STK_DEB0(kSrc, "SipTrsEntity::mDeleteTrsCID] TrsId:%d, TpId:%d, ClusterId:%d", uid,
                 static_cast<int>(trs->mTpId), clusterId);
    SipRtn rtn = mDeleteTrs(trs, uTrue);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTrsCID] mDeleteTrs() Fail(%s)", STR_SipRtn(rtn));
      return rtn;
    }
  }
  return sipRtn_OK;
}

SipRtn SipTrsEntity::mSetGarbageCollect(Boolean on, xui32 ttl, xui32 checkTmr) {
  // The flag is stored first, before the old timer is cancelled, and whether or not that cancel
  // succeeds.
  mDoGarbageCollect = on;
  // A running sweep is stopped first: at most one sweep timer.
  if (mGarbageTmrId != 0) {
    if (bkMTmCancel(mBkWorld, mGarbageTmrId) != bkRtn_SUCCESS) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mSetGarbageCollect] bkTTmCancel(%d) Fail(%s)", static_cast<int>(mGarbageTmrId),
                  "cancel");
      return sipRtn_InternalErr;
    }
    mGarbageTmrId = 0;
  }
  // Turning the sweep off ends here, with any running sweep timer already cancelled.
  if (on != uTrue) return sipRtn_OK;
  BkTTmInfo info;
  memset(&info, 0, sizeof(info));
  // checkTmr is in milliseconds and the timer counts 100 ms ticks, so 5000 ms becomes 50 ticks, or
  // 5 s.
  info.mTimeMsec = checkTmr / 100;
  info.mRepeatNum = 0;
  info.mUserPtr = this;
  info.mTTmHandle = sipTrsGarbageHandle;
  info.mRes = TTM_100Msec;
  xui32 id = 0;
  BkRtn br = bkMTmSet(mBkWorld, info, &id);
  if (br != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::SipTrsEntity] bkMTmSet() Fail(%s)", bkUtilRtn2Str(br));
    return STR_BkRtn2SipRtn(br);
  }
  // The timer id, TTL and period are stored only after the timer is set. A failed set leaves the
  // earlier TTL and period in place.
  mGarbageTmrId = id;
  mTTLValue = ttl;
  mCheckTmr = checkTmr;
  xui32 per = checkTmr / 100;
  // Slots swept per firing: the bucket count divided by ticks per period. Example: 1000 buckets
  // and checkTmr 5000 give per 50, so 20 slots per firing. A checkTmr below 100 gives per 0, and
  // then only 1 slot.
  mSearchCnt = per != 0 ? mTrsUID->mMaxBucketNum / per : 1;
  if (mSearchCnt == 0) mSearchCnt = 1;
  // The sweep begins at slot 1, since id 0 names no transaction.
  mRestCnt = 1;
  return sipRtn_OK;
}

// Sweep timer handler. It returns uFalse for a null timer, a null entity, a missing id table, or a
// clock failure, and uTrue otherwise. With the flag off it returns uTrue without sweeping.
Boolean sipTrsGarbageHandle(BkTTm* pTtm) {
  if (pTtm == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsGarbageHandle] bkTTm is NULL");
    return uFalse;
  }
  SipTrsEntity* te = static_cast<SipTrsEntity*>(pTtm->mUserPtr);
  if (te == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsGarbageHandle] pTrsEntity is NULL");
    return uFalse;
  }
  if (te->mTrsUID == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsGarbageHandle] mTrsUID is NULL");
    return uFalse;
  }
  if (te->mDoGarbageCollect != uTrue) {
    SIP_STK_DEB0(kSrc, "sipTrsGarbageHandle] Garbage Timer has expired, but DoGarbageCollection flag is not ON");
    return uTrue;
  }
  timeval now;
  if (gettimeofday(&now, nullptr) != 0) {
    SIP_STK_MIN(kSrc, "sipTrsGarbageHandle] gettimeofday() Fail");
    // When the clock read fails, the stored timer id is cleared.
    te->mGarbageTmrId = 0;
    return uFalse;
  }
  xui32 first = te->mRestCnt;
  xui32 highest = static_cast<xui32>(te->mTrsUID->mMaxBucketIndex);
  // The window runs from first to last inclusive, capped at the highest index. Example: first 81,
  // count 20, highest 100 gives 101, which is not below 100, so last is 100 and the next firing
  // starts again at slot 1.
  xui32 last = first + te->mSearchCnt < highest ? first + te->mSearchCnt : highest;
  for (xui32 slot = first; slot <= last; ++slot) {
    SipTrs* trs = sTrs(te, slot);
    if (trs == nullptr) continue;
    // Age counts from the last use when the transaction has been used, otherwise from its start.
    const timeval& ref = trs->mIsUsed == uTrue ? trs->mUsedTime : trs->mStartTime;
    // The TTL in milliseconds is cut to whole seconds. With a TTL of 32000 (32 s), a transaction
    // 31 s old is kept and one 32 s old is deleted.
    if (now.tv_sec - ref.tv_sec < static_cast<time_t>(te->mTTLValue / 1000)) continue;
    SipMethod m = trs->mMsgInfo.mMethod;
    SIP_STK_CRIT(kSrc, "sipTrsGarbageHandle] Trasaction[%d:%s] is deleted", static_cast<int>(slot),
                 m != 0 ? STR_SipMethod(m, uTrue) : "");
    // The deletion is forced, so the transaction goes whatever its state. A failure is logged and
    // the sweep moves to the next slot.
    SipRtn rtn = te->mDeleteTrs(trs, uTrue);
    if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "sipTrsGarbageHandle] mDeleteTrs() Fail(%s)", STR_SipRtn(rtn));
  }
  // Reaching the highest index wraps the next window back to slot 1; otherwise the next window
  // starts count slots further on.
  te->mRestCnt = last == highest ? 1 : first + te->mSearchCnt;
  return uTrue;
}

SipRtn SipTrsEntity::mMakeCancelTrs(SipTrsId reqTrsId, void* pUserPtr, SipTrsId* pCancelTrsId) {
  if (reqTrsId == 0 || pCancelTrsId == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mMakeCancelTrs] reqTrsId(%d) or pCancelTrsId(%p) is NULL",
                static_cast<int>(reqTrsId), static_cast<void*>(pCancelTrsId));
    return sipRtn_BadArg;
  }
  SipTrs* req = mFindTrs(reqTrsId);
  if (req == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mMakeCancelTrs] Invalid TrsId(%d)", static_cast<int>(reqTrsId));
    return sipRtn_NotExist;
  }
  SipTpInfo tpInfo = req->mTpInfo;
  SipTrs* cancel = nullptr;
  // The CANCEL transaction is created with the addressing of the request it cancels.
  SipRtn rtn = mCreateTrs(tpInfo, &cancel, uTrue, pUserPtr);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mMakeCancelTrs] mCreateTrs() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  req = mFindTrs(reqTrsId);  // the id table may have grown: same record, fetched again
  cancel->mMsgInfo = req->mMsgInfo;
  // The Via rows and their count are cleared, so the CANCEL carries none of the request's Vias.
  // The request line and CSeq then take the CANCEL method, with their ext bits cleared.
  memset(cancel->mMsgInfo.mViaList, 0, sizeof(cancel->mMsgInfo.mViaList));
  cancel->mMsgInfo.mViaCnt = 0;
  if (cancel->mMsgInfo.mStartLine.choice == SipStartLineValue_mRequest_chosen) {
    cancel->mMsgInfo.mStartLine.u.mRequest.mMethod = sipMethod_CANCEL;
    cancel->mMsgInfo.mStartLine.u.mRequest.bit_mask &= static_cast<xui16>(~SipRequestLine_ext_present);
  }
  cancel->mMsgInfo.mCSeq.mMethod = sipMethod_CANCEL;
  cancel->mMsgInfo.mCSeq.bit_mask &= static_cast<xui16>(~SipCSeqValue_ext_present);
  // mOrigReq points back to the request, and the copied user type sends the CANCEL's events to the
  // same user as the request's.
  cancel->mOrigReq = reqTrsId;
  cancel->mUserType = req->mUserType;
  *pCancelTrsId = cancel->mTrsIdx;
  return sipRtn_OK;
}

SipRtn SipTrsEntity::mDeleteTopVia(SipMsgId msgId) {
  // A msgId of 0 names no message and is refused with BadArg. Any other id is passed to
  // sipMsgDelValue with index 0, and that call's result is returned unchanged.
  if (msgId == 0) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTopVia] msgId is NULL");
    return sipRtn_BadArg;
  }
  SipRtn rtn = sipMsgDelValue(msgId, sipMsgPDU_Via, 0);
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrsEntity::mDeleteTopVia] sipMsgDelValue() Fail(%s)", STR_SipRtn(rtn));
  return rtn;
}
