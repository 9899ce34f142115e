// Replication client: the process's half of context replication. It tells
// the replication server GSSB which shared-memory tables to replicate (the
// table list, TBL_INFO), queues the change record of every element a
// replicated table sets, resets, updates or cleans, and sends the queue in
// CHG_INFO batches over one TCP link to GSSB on the same host, which it keeps
// open and re-opens after a loss. It only sends; what GSSB sends back is
// logged and dropped. Message format: GssMsg.h.
//
// One client per process (g_GssEntity), made by gssAppInit (GssApp.h), the
// interface the rest of the system uses. Everything runs on the event
// world's thread: the interface functions, the link's callbacks and both
// timers; there are no locks. Every log line is guarded by LIBGS.
#ifndef GSSENTITY_H
#define GSSENTITY_H

#include <sys/types.h>

#include "BkCTCP.h"
#include "BkTTm.h"
#include "BkWorld.h"
#include "GenPool.h"
#include "GenShm.h"
#include "GenUId.h"
#include "GssMsg.h"
#include "UType.h"

// One replicated table: its id in the table list and its TBL_INFO record.
struct GssShmInfo {
  xui32 mID;
  GssMsgTblInfo mTblInfo;

  // Fills the element; the record's padding keeps what the element held.
  void mInit(xui32 id, key_t shmKey, xui64 shmSize, xi64 tblOffset) {
    mID = id;
    mTblInfo.mShmKey = shmKey;
    mTblInfo.mShmSize = shmSize;
    mTblInfo.mTblOffset = tblOffset;
  }
};

// The table list: ids from 0, 10 entries at first, growing by 10.
typedef GenUId<GssShmInfo> GssShmInfoUId;
typedef GenUIdEntry<GssShmInfo> GssShmInfoUIdEntry;

// Constants of the client.
constexpr xui32 GSS_COMMIT_INTV_MSEC = 100;    // commit period, 10 ms wheel
constexpr xui32 GSS_RETRY_INTV_MSEC = 1000;    // reconnection delay, 100 ms wheel
constexpr xui32 GSS_MAX_SYNC_JOB = 1000;       // queue limit before an immediate commit
constexpr xui16 GSS_DEFAULT_PORT = 30002;      // when "GSSB_PORT" is missing
constexpr xui32 GSS_QUEUE_SIZE = 1048576;      // queue of change records, and its growth
constexpr xui32 GSS_TBL_LIST_INIT = 10;        // table list entries, and their growth

class GssEntity {
 public:
  BkWorld* mWorld;
  BkCTCPEntity* mCTCPEntity;     // the TCP engine of the link
  BkCTCPConn* mConn2GSSB;        // the connection; null before the first request
  xui32 mReTryTmId;              // reconnection timer, 0 when none runs
  BkCTCPState mGSSBState;        // INIT at each request, then the state of each event
  GssShmInfoUId* mInfoUId;       // the table list
  GssMsg* mMsg;                  // the one message buffer
  xui32 mCommitTmId;             // commit timer, 0 when none runs
  GenPool* mSyncJob;             // queued change records (16 bytes each)
  xui32 mSyncJobCnt;             // records queued
  xui32 mMaxSyncJob;             // a change that makes the count exceed it commits at once
  Boolean mIsValid;              // construction completed
  GenShmChgInfo mLastGenShmChgInfo;  // last record queued since the last flush (the duplicate filter)

  // Builds the client on the world: the TCP engine (custom 24-byte head,
  // gssMsgHeadHandle), the table list, the message buffer, the queue, the
  // 100 ms and 10 ms timer wheels, and the configuration store attached.
  // The first failing step is logged and leaves mIsValid uFalse; the
  // destructor frees what was made.
  explicit GssEntity(BkWorld* world);
  // Releases the connection and the engine, cancels both timers and frees
  // the list, the queue and the buffer.
  ~GssEntity();
  GssEntity(const GssEntity&) = delete;
  GssEntity& operator=(const GssEntity&) = delete;

  // A connection exists and its last state is CONNECTED.
  Boolean mCanSend() const;
  // Releases an existing connection and requests a new one to GSSB
  // ("localhost" or "localhost6" by the IP mode of the own host's IPC link
  // set, port "GSSB_PORT" or 30002). uTrue once the engine accepted the
  // request; the outcome arrives as a link event.
  Boolean mConnWithGSSB();
  // Starts (again) the repeating commit timer; 0 means 100 ms.
  Boolean mStartCommitTimer(xui32 periodMs);
  // As mStartCommitTimer for a period of at least 1 ms.
  Boolean mChgCommitTimerIntv(BkTTmMsec64 periodMs);
  // Adds a table to the list (the same key twice gives two entries).
  Boolean mAddTblInfo(key_t shmKey, xui64 shmSize, xi64 tblOffset);
  // Sends the whole table list while connected (nothing when it is empty);
  // as many TBL_INFO messages as it takes (2687 records each).
  Boolean mSendShmInfo();
  // Queues a change record unless it repeats the table, cluster and index of
  // the last one queued since the last flush (a Clean after a non-Clean
  // passes); commits at once when the count exceeds mMaxSyncJob. uFalse when
  // the queue refuses it (full at 65,536,000 bytes).
  Boolean mSync(const GenShmChgInfo& info);
  // Sends the queue in CHG_INFO messages of up to 4030 records while
  // connected. Records leave the queue only after the engine accepted their
  // message, so a refused send keeps them for the next commit. uFalse when
  // not connected (the queue is kept) or when a send was refused.
  Boolean mCommit();
  // Sends mMsg (mSize bytes) on the connection and cleans it.
  Boolean mSendMsg();
  // Starts (again) the 1000 ms one-shot reconnection timer.
  Boolean mReTry();
  // Empties the queue, its count and the duplicate filter.
  Boolean mCleanSyncJob();
  // Cancels the commit timer when one runs and forgets its id.
  Boolean mCancelCommitTm();
  // The queue limit; 0 is refused.
  Boolean mSetMaxSyncJob(xui32 limit);
};

// The process-wide client, null before gssAppInit and after gssAppTerm.
extern GssEntity* g_GssEntity;

#endif  // GSSENTITY_H
