// Replication client: the table list, the queue of change records with its
// duplicate filter, the batched commit and the send of one message.
#include <cstring>

#include "BkUtil.h"
#include "GssEntity.h"

namespace {

constexpr const char* SRC = "GssSync";

// Two change records name the same element when table, cluster and index match; the operation is
// not compared here, so mSync weighs mOp on its own.
bool sameElement(const GenShmChgInfo& a, const GenShmChgInfo& b) {
  return a.mTblId == b.mTblId && a.mClustId == b.mClustId && a.mIndex == b.mIndex;
}

}  // namespace

Boolean GssEntity::mAddTblInfo(key_t shmKey, xui64 shmSize, xi64 tblOffset) {
  if (mInfoUId == nullptr) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : mInfoUId is null", "mAddTblInfo");
    return uFalse;
  }
  xi32 uid = 0;
  GssShmInfo* info = nullptr;
  GssShmInfoUIdEntry* entry = nullptr;
  void* uptr = nullptr;
  // mPreSet reserves a uid slot and hands back the record in it; a null record counts as failure
  // even when the call answers uTrue.
  if (mInfoUId->mPreSet(&uid, &info, &entry, &uptr) != uTrue || info == nullptr) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : mInfoUId->mPreSet() fail. err(%s)", "mAddTblInfo", errorData.string);
    return uFalse;
  }
  // The uid that mPreSet handed out becomes the table's id in its record.
  info->mInit(static_cast<xui32>(uid), shmKey, shmSize, tblOffset);
  return uTrue;
}

Boolean GssEntity::mSendShmInfo() {
  if (!mCanSend()) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : Cannot send", "mSendShmInfo");
    return uFalse;
  }
  // When the message cannot take one more record, the full message is sent and a new head started,
  // so a long table list goes out as several TBL_INFO messages.
  mMsg->mSetHead(TBL_INFO);
  GssShmInfo* info = nullptr;
  xi32 uid = 0;
  GssShmInfoUIdEntry* entry = nullptr;
  // Rewinding first makes the walk start at the first registered table, whatever an earlier walk
  // left.
  mInfoUId->mRewind();
  while (mInfoUId->mNext(&info, &uid, &entry) == uTrue) {
    if (!mMsg->mCanAddInfo(0)) {
      if (!mSendMsg()) {
        ULOG(L_MIN, LIBGS, SRC, "<%s> : Send Message fail", "mSendShmInfo");
        return uFalse;
      }
      mMsg->mSetHead(TBL_INFO);
    }
    mMsg->mAddInfo(info->mTblInfo);
  }
  // The last, partly filled message is sent only when it holds a record; an empty table list sends
  // nothing and still answers uTrue.
  if (mMsg->mIsHaveInfo() && !mSendMsg()) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : Send Message fail", "mSendShmInfo");
    return uFalse;
  }
  return uTrue;
}

Boolean GssEntity::mSync(const GenShmChgInfo& info) {
  // A record for the same element as the last one queued is dropped, unless it is a Clean
  // following a non-Clean. Example: last queued (table 1, cluster 2, index 5, non-Clean); a new
  // non-Clean for that element is dropped whatever its op, a Clean is queued, and a second Clean
  // after it is dropped.
  if (sameElement(info, mLastGenShmChgInfo) &&
      !(info.mOp == genShmOp_Clean && mLastGenShmChgInfo.mOp != genShmOp_Clean)) {
    ULOG(L_DEB3, LIBGS, SRC,
         "<%s> : GenShmChgInfo is as same as last GenShmChgInfo, so dicasrd new GenShmChgInfo(%u, %u, %d, %u)",
         "mSync", info.mTblId, info.mClustId, static_cast<int>(info.mOp), info.mIndex);
    return uTrue;
  }
  if (mSyncJob->mSetPayload(&info, sizeof(info), nullptr, nullptr, 0) != uTrue) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : mSyncJob->mSetPayload() fail. err(%s)", "mSync", errorData.string);
    return uFalse;
  }
  // Example with mMaxSyncJob 100: the 101st queued record starts a commit at once; if it fails,
  // the records stay queued and mSync still answers uTrue.
  ++mSyncJobCnt;
  mLastGenShmChgInfo = info;
  if (mSyncJobCnt > mMaxSyncJob) mCommit();
  return uTrue;
}

// Builds each message by walking the queue without taking anything; only
// after the engine accepted the message are its records taken from the
// queue. A refused send therefore loses nothing: the same records go out
// with the next commit.
Boolean GssEntity::mCommit() {
  if (!mCanSend()) {
    ULOG(L_DEB0, LIBGS, SRC, "<%s> : Cannot send..", "mCommit");
    return uFalse;
  }
  while (mSyncJob->mCurPCount > 0) {
    mMsg->mSetHead(CHG_INFO);
    xui32 taken = 0;
    bool full = false;
    void* payload = nullptr;
    xui16 len = 0;
    // Each pass walks from the queue head again, because the previous pass removed the records it
    // sent.
    if (mSyncJob->mRewind() == uTrue) {
      while (mSyncJob->mNextPayload(&payload, &len, nullptr, nullptr, nullptr) == uTrue) {
        if (!mMsg->mCanAddInfo(0)) {
          full = true;
          break;
        }
        GenShmChgInfo rec;
        memset(&rec, 0, sizeof(rec));
        // At most one record is copied; a shorter payload leaves the rest of rec zero.
        memcpy(&rec, payload, len < sizeof(rec) ? len : sizeof(rec));
        mMsg->mAddInfo(rec);
        ++taken;
      }
    }
    // Nothing was added (empty walk, or no room even for the first record), so the loop stops
    // instead of sending an empty message forever.
    if (taken == 0) break;
    if (!mSendMsg()) {
      if (full)
        ULOG(L_MIN, LIBGS, SRC, "<%s> : Send mesage fail", "mCommit");
      else
        ULOG(L_MIN, LIBGS, SRC, "<%s> : Send Message fail", "mCommit");
      return uFalse;
    }
    // Removes from the head exactly the records the sent message carried, in the order the walk
    // added them.
    for (xui32 i = 0; i < taken; ++i) mSyncJob->mGetPayload(&payload, &len, nullptr, nullptr);
    // Clamped at 0 so the counter cannot wrap when it is lower than taken.
    mSyncJobCnt = mSyncJobCnt >= taken ? mSyncJobCnt - taken : 0;
  }
  // Reached only once the queue is drained; the early returns keep the filter's last record.
  memset(&mLastGenShmChgInfo, 0, sizeof(mLastGenShmChgInfo));
  return uTrue;
}

Boolean GssEntity::mSendMsg() {
  if (mConn2GSSB == nullptr) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : mConn2GSSB is null", "mSendMsg");
    return uFalse;
  }
  if (mGSSBState != bkCTCPStateCONNECTED) {
    BkCTCPText st;
    ULOG(L_MIN, LIBGS, SRC, "<%s> : State(%s) is not CONNECTED", "mSendMsg", bkCTCPState2Str(mGSSBState, &st));
    return uFalse;
  }
  // The head's size is the byte count of the message as built so far.
  const xui32 size = mMsg->u.mHead.mSize;
  BkRtn r = bkCTCPConnSend(mConn2GSSB, mMsg->u.value, size, uFalse);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBGS, SRC, "<%s> : TCP Send fail. size(%u) err(%s)", "mSendMsg", size, bkUtilRtn2Str(r));
    return uFalse;
  }
  // Change messages are logged at DEB3, every other message at INFO.
  if (mMsg->u.mHead.mMsgId == CHG_INFO)
    ULOG(L_DEB3, LIBGS, SRC, "<%s> : %s", "mSendMsg", mMsg->mPrintInfo(uTrue, nullptr, 0));
  else
    ULOG(L_INFO, LIBGS, SRC, "<%s> : %s", "mSendMsg", mMsg->mPrintInfo(uFalse, nullptr, 0));
  // The message is cleared only after a successful send.
  mMsg->mClean();
  return uTrue;
}

Boolean GssEntity::mCleanSyncJob() {
  if (mSyncJob == nullptr) {
    ULOG(L_MIN, LIBGS, SRC, "%s >> mSyncJob is NULL", "mCleanSyncJob");
    return uFalse;
  }
  if (mSyncJob->mClean() != uTrue) {
    ULOG(L_MIN, LIBGS, SRC, "%s >> mSyncJob->mClean() fail", "mCleanSyncJob");
    return uFalse;
  }
  mSyncJobCnt = 0;
  // The filter compares with the last record queued; that record is gone,
  // so an equal change after this must be queued again.
  memset(&mLastGenShmChgInfo, 0, sizeof(mLastGenShmChgInfo));
  return uTrue;
}

Boolean GssEntity::mSetMaxSyncJob(xui32 limit) {
  // A zero limit is refused and the old limit stays.
  if (limit == 0) {
    ULOG(L_MIN, LIBGS, SRC, "%s >> Invalid parameter (%u)", "mSetMaxSyncJob", limit);
    return uFalse;
  }
  mMaxSyncJob = limit;
  return uTrue;
}
