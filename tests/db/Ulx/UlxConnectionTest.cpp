/*
 * Tests the process-wide list of XA connection records: adding, finding and deleting them by rmid,
 * a record's status and recovery-scan fields, the session connect and disconnect callbacks, and
 * the list's integrity under concurrent adds and deletes. Records hang off gUlxConnectionHeader in
 * a singly linked list with the newest at the head. TearDown deletes from the head until the list
 * is empty and restores the null callbacks, so every test starts from the same state.
 */
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "acpMem.h"
#include "ulxConnection.h"

namespace {

// Every test leaves the process-wide list empty and the callbacks null.
class UlxList : public ::testing::Test {
 protected:
  // Deletes whatever is at the head each time; a failed ASSERT returns from TearDown, so the loop
  // cannot spin on a record that will not go.
  void TearDown() override {
    ulxConn* sConn = nullptr;
    while (ulxGetFirstConnection(&sConn) == 0) {
      ASSERT_EQ(ulxDeleteConnection(sConn->mRMID), 0);
    }
    ulxSetCallbackSesConn(ulxNullCallbackForSesConn);
    ulxSetCallbackSesDisConn(ulxNullCallbackForSesDisConn);
  }
};

TEST_F(UlxList, AddFindAndDelete) {
  ulxConn* sFirst = nullptr;
  // On an empty list the call returns -1 and clears the out pointer.
  EXPECT_EQ(ulxGetFirstConnection(&sFirst), -1);
  EXPECT_EQ(sFirst, nullptr);
  // The header exists before any add, with no environment but with a lock already set.
  ASSERT_NE(gUlxConnectionHeader, nullptr);
  EXPECT_EQ(gUlxConnectionHeader->mEnv, nullptr);
  EXPECT_NE(gUlxConnectionHeader->mLock, nullptr);

  ulxConn* sA = nullptr;
  ulxConn* sB = nullptr;
  // The third argument is kept as mOpenFlags; a new record starts disconnected, with no recovery
  // scan open (position -1, no XIDs) and an empty XA name.
  ASSERT_EQ(ulxAddConnection(7, &sA, 0x10), 0);
  ASSERT_EQ(ulxAddConnection(9, &sB, 0), 0);
  EXPECT_EQ(sA->mRMID, 7);
  EXPECT_EQ(sA->mOpenFlags, 0x10);
  EXPECT_EQ(ulxConnGetStatus(sA), ulxConnStatus_DISCONNECTED);
  EXPECT_EQ(sA->mRecoverPosition, -1);
  EXPECT_EQ(sA->mRecoveredXIDs, nullptr);
  EXPECT_EQ(sA->mMsgLog.mXaName[0], '\0');

  // Newest at the head.
  ASSERT_EQ(ulxGetFirstConnection(&sFirst), 0);
  EXPECT_EQ(sFirst, sB);

  // The pointer starts non-null so the test can see that a duplicate rmid clears it when the add
  // fails with -1.
  ulxConn* sDup = reinterpret_cast<ulxConn*>(1);
  EXPECT_EQ(ulxAddConnection(7, &sDup, 0), -1);
  EXPECT_EQ(sDup, nullptr);

  ulxConn* sFound = nullptr;
  ASSERT_EQ(ulxFindConnection(7, &sFound), 0);
  EXPECT_EQ(sFound, sA);
  EXPECT_EQ(ulxFindConnection(8, &sFound), -1);
  EXPECT_EQ(sFound, nullptr);

  EXPECT_EQ(ulxDeleteConnection(8), 0);  // not listed: nothing happens
  EXPECT_EQ(ulxDeleteConnection(9), 0);
  EXPECT_EQ(ulxFindConnection(9, &sFound), -1);
  ASSERT_EQ(ulxGetFirstConnection(&sFirst), 0);
  EXPECT_EQ(sFirst, sA);
}

TEST_F(UlxList, StatusAndRecoveryScan) {
  ulxConn* sConn = nullptr;
  ASSERT_EQ(ulxAddConnection(1, &sConn, 0), 0);
  // Each setter is paired with the value ulxConnGetStatus then reports: connected 1, active 2,
  // disconnected 0.
  const std::pair<void (*)(ulxConn*), acp_sint32_t> sCases[] = {
      {ulxConnSetConn, 1}, {ulxConnSetActive, 2}, {ulxConnSetDisconn, 0}};
  for (const auto& c : sCases) {
    c.first(sConn);
    EXPECT_EQ(ulxConnGetStatus(sConn), c.second);
  }
  void* sXids = nullptr;
  ASSERT_EQ(acpMemAlloc(&sXids, 3 * sizeof(XID)), 0);
  sConn->mRecoveredXIDs = static_cast<XID*>(sXids);
  sConn->mRecoveredCount = 3;
  sConn->mRecoverPosition = 1;
  // Closing the scan resets the count to 0 and the position to -1, and nulls the XID pointer.
  ulxConnInitRecover(sConn);
  EXPECT_EQ(sConn->mRecoveredCount, 0);
  EXPECT_EQ(sConn->mRecoverPosition, -1);
  EXPECT_EQ(sConn->mRecoveredXIDs, nullptr);
  // Deleting a record frees XIDs it still holds (the leak checker watches).
  ASSERT_EQ(acpMemAlloc(&sXids, sizeof(XID)), 0);
  sConn->mRecoveredXIDs = static_cast<XID*>(sXids);
}

std::vector<acp_sint32_t> gSeen;
ulnEnv* gSeenEnv = nullptr;
// Records the rmids in call order but keeps only the environment from the last call.
void recordConn(acp_sint32_t aRMID, ulnEnv* aEnv, ulnDbc*) {
  gSeen.push_back(aRMID);
  gSeenEnv = aEnv;
}
int gDisconnCalls = 0;
void recordDisconn() { gDisconnCalls++; }

TEST_F(UlxList, CallbacksStartNullAndRegisterWalksHeadFirst) {
  EXPECT_EQ(gCallbackForSesConn, ulxNullCallbackForSesConn);
  EXPECT_EQ(gCallbackForSesDisConn, ulxNullCallbackForSesDisConn);
  // The null callbacks may be called and do nothing.
  gCallbackForSesConn(1, nullptr, nullptr);
  gCallbackForSesDisConn();

  ulxConn* sConn = nullptr;
  for (acp_sint32_t sRmid : {4, 5, 6}) {
    ASSERT_EQ(ulxAddConnection(sRmid, &sConn, 0), 0);
  }
  // sConn is the last record added, rmid 6, at the head; only it gets a non-null environment, so a
  // null from the last call (rmid 4) shows the walk ends at the tail.
  sConn->mEnv = reinterpret_cast<ulnEnv*>(0x1000);
  gSeen.clear();
  ulxSetCallbackSesConn(recordConn);
  ulxSetCallbackSesDisConn(recordDisconn);
  // Calls the session-connect callback once for each listed record, head first.
  ASSERT_EQ(ulxXaRegisterOpenedConnections2APRE(), 0);
  EXPECT_EQ(gSeen, std::vector<acp_sint32_t>({6, 5, 4}));
  EXPECT_EQ(gSeenEnv, nullptr);  // the last one called is rmid 4
  gDisconnCalls = 0;
  gCallbackForSesDisConn();
  EXPECT_EQ(gDisconnCalls, 1);
}

TEST_F(UlxList, ConcurrentAddsAndDeletesKeepTheListWhole) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 200;
  std::vector<std::thread> sThreads;
  for (int t = 0; t < kThreads; t++) {
    // Each thread owns 200 rmids, so no add collides; even i are deleted straight after their add.
    sThreads.emplace_back([t] {
      for (int i = 0; i < kPerThread; i++) {
        ulxConn* sConn = nullptr;
        acp_sint32_t sRmid = t * kPerThread + i;
        ASSERT_EQ(ulxAddConnection(sRmid, &sConn, 0), 0);
        if (i % 2 == 0) {
          ASSERT_EQ(ulxDeleteConnection(sRmid), 0);
        }
      }
    });
  }
  for (auto& s : sThreads) {
    s.join();
  }
  int sCount = 0;
  // Walks the list straight from the header's mNext; t*200 is even, so an rmid's parity equals
  // that of i, and exactly the odd rmids, half of 1600, must remain.
  for (ulxConn* s = gUlxConnectionHeader->mNext; s != nullptr; s = s->mNext) {
    EXPECT_EQ(s->mRMID % 2, 1);
    sCount++;
  }
  EXPECT_EQ(sCount, kThreads * kPerThread / 2);
}

}  // namespace
