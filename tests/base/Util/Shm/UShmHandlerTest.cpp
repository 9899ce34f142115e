// Segment handler: master and reader opens over real segments and children.
#include <gtest/gtest.h>

#include <regex.h>

#include "ShmTestUtil.h"
#include "UShm.h"
#include "UShmHandler.h"

using shmtest::Children;
using shmtest::KeyGuard;
using shmtest::LogCapture;
using shmtest::Pipe;

namespace {

size_t segSize(key_t key) {
  int id = shmget(key, 0, 0);
  struct shmid_ds ds;
  return id >= 0 && shmctl(id, IPC_STAT, &ds) == 0 ? ds.shm_segsz : 0;
}

// A segment of user size `size` left by an earlier master: stamped with
// `stamp` (0 = not yet stamped) and a marker byte in the user area.
int leftSegment(key_t key, xui64 size, xui64 stamp) {
  int id = uShmCreate(key, size + sizeof(UShmHead));
  if (id < 0) return id;
  void* p = shmat(id, nullptr, 0);
  UShmHead* head = static_cast<UShmHead*>(p);
  head->mCreateTime.tv_sec = 1000;
  head->mSize = stamp;
  reinterpret_cast<char*>(p)[sizeof(UShmHead)] = 'M';
  shmdt(p);
  return id;
}

TEST(UShmHandlerTest, ConstructionDefaults) {
  UShmHandler h;
  EXPECT_EQ(h.mShmHead, nullptr);
  EXPECT_EQ(h.mShmPtr, nullptr);
  EXPECT_EQ(h.mShmID, USHM_FAIL);
  EXPECT_EQ(h.mMaxRetryCnt, 60u);
  EXPECT_EQ(h.mIsCreated, uFalse);
  EXPECT_EQ(h.mIsValid, uFalse);
  EXPECT_EQ(h.mChgMaxRetryCnt(3), uFalse);
  EXPECT_EQ(h.mMaxRetryCnt, 60u);
}

TEST(UShmHandlerTest, MasterCreatesZeroesAndStampsThenCloseRemoves) {
  KeyGuard keys;
  LogCapture log;
  key_t key = keys.mNew();
  UShmHandler h;
  ASSERT_EQ(h.mOpen(key, 1000, uTrue), uTrue);
  EXPECT_EQ(h.mIsCreated, uTrue);
  EXPECT_EQ(h.mIsValid, uTrue);
  EXPECT_EQ(h.mShmPtr, reinterpret_cast<char*>(h.mShmHead) + 32);
  EXPECT_EQ(segSize(key), 1032u);
  EXPECT_EQ(h.mShmHead->mSize, 1000u);
  EXPECT_EQ(h.mShmHead->mReserved, 0u);
  EXPECT_GT(h.mShmHead->mCreateTime.tv_sec, 0);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(h.mShmPtr[i], 0) << i;
  EXPECT_TRUE(log.mHas("create OK"));
  EXPECT_FALSE(log.mHas("Wait for shmKey"));

  const std::string text = STR_UShmHead(h.mShmHead);
  regex_t re;
  ASSERT_EQ(regcomp(&re,
                    "^CreatedTime\\([0-9]{4}\\.[0-9]{2}\\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}\\) "
                    "Size\\(1000\\)$",
                    REG_EXTENDED | REG_NOSUB),
            0);
  EXPECT_EQ(regexec(&re, text.c_str(), 0, nullptr, 0), 0) << text;
  regfree(&re);
  EXPECT_STREQ(STR_UShmHead(nullptr), "");

  // A repeat with the same arguments is a no-op; any other is refused.
  UShmHead* head = h.mShmHead;
  EXPECT_EQ(h.mOpen(key, 1000, uTrue), uTrue);
  EXPECT_EQ(h.mOpen(key, 2000, uTrue), uFalse);
  EXPECT_EQ(h.mOpen(key, 1000, uFalse), uFalse);
  EXPECT_TRUE(log.mHas("Object is already opened by other condiation"));
  EXPECT_EQ(h.mShmHead, head);
  EXPECT_EQ(h.mSize, 1000u);
  EXPECT_EQ(h.mIsValid, uTrue);

  EXPECT_EQ(h.mChgMaxRetryCnt(5), uTrue);
  EXPECT_EQ(h.mMaxRetryCnt, 5u);

  EXPECT_EQ(h.mClose(), uTrue);
  EXPECT_EQ(h.mShmHead, nullptr);
  EXPECT_EQ(h.mIsValid, uFalse);
  EXPECT_EQ(h.mIsCreated, uTrue);
  EXPECT_EQ(uShmIsExist(key), USHM_FAIL);
  EXPECT_TRUE(log.mHas("Try Deleted"));
}

TEST(UShmHandlerTest, MasterReusesAStampedSegmentWithoutTouchingIt) {
  KeyGuard keys;
  key_t key = keys.mNew();
  ASSERT_GE(leftSegment(key, 500, 500), 0);
  UShmHandler h;
  ASSERT_EQ(h.mOpen(key, 500, uTrue), uTrue);
  EXPECT_EQ(h.mIsCreated, uFalse);
  EXPECT_EQ(h.mShmPtr[0], 'M');
  EXPECT_EQ(h.mShmHead->mCreateTime.tv_sec, 1000);
}

TEST(UShmHandlerTest, StampedSizeMismatchRemovesTheSegment) {
  KeyGuard keys;
  LogCapture log;
  key_t key = keys.mNew();
  ASSERT_GE(leftSegment(key, 800, 800), 0);
  UShmHandler h;
  EXPECT_EQ(h.mOpen(key, 500, uTrue), uFalse);
  EXPECT_TRUE(log.mHas("<UShmHandler::mOpen> shared memory size(800) != requested size(500)"));
  EXPECT_EQ(h.mIsValid, uFalse);
  EXPECT_EQ(h.mShmHead, nullptr);
  EXPECT_EQ(uShmIsExist(key), USHM_FAIL);
}

TEST(UShmHandlerTest, StampedSizeMismatchLeavesASegmentOthersMap) {
  KeyGuard keys;
  LogCapture log;
  key_t key = keys.mNew();
  UShmHandler running;
  ASSERT_EQ(running.mOpen(key, 800, uTrue), uTrue);
  running.mShmPtr[0] = 'r';
  UShmHandler restarted;
  EXPECT_EQ(restarted.mOpen(key, 500, uTrue), uFalse);
  EXPECT_TRUE(log.mHas("<UShmHandler::mOpen> shared memory size(800) != requested size(500)"));
  EXPECT_EQ(restarted.mIsValid, uFalse);
  EXPECT_EQ(restarted.mShmHead, nullptr);
  // The refused one removes nothing, also when it is closed or destroyed.
  restarted.mClose();
  EXPECT_NE(uShmIsExist(key), USHM_FAIL);
  EXPECT_EQ(running.mGetAttachCnt(), 1);
  EXPECT_EQ(running.mShmPtr[0], 'r');
  EXPECT_EQ(running.mIsValid, uTrue);
}

TEST(UShmHandlerTest, ZeroRetryCountBecomesTen) {
  KeyGuard keys;
  LogCapture log;
  key_t key = keys.mNew();
  UShmHandler h;
  h.mMaxRetryCnt = 0;
  ASSERT_EQ(h.mOpen(key, 64, uTrue), uTrue);
  EXPECT_EQ(h.mMaxRetryCnt, 10u);
  EXPECT_TRUE(log.mHas("<UShmHandler::mOpen> Initialize MaxRetryCnt(10)"));
}

TEST(UShmHandlerTest, ReaderTimesOutWhenNoSegmentAppears) {
  KeyGuard keys;
  LogCapture log;
  key_t key = keys.mNew();
  UShmHandler h;
  h.mMaxRetryCnt = 1;
  EXPECT_EQ(h.mOpen(key, 64, uFalse), uFalse);
  EXPECT_EQ(log.mCount("Wait for shmKey"), 1);
  EXPECT_TRUE(log.mHas("<UShmUIdMgr::mOpen> shm open fail.(polling timeout)"));
  EXPECT_EQ(h.mShmHead, nullptr);
  EXPECT_EQ(h.mIsValid, uFalse);
}

TEST(UShmHandlerTest, ReaderOfAnUnstampedSegmentTimesOutAttachedAndCloseOnlyDetaches) {
  KeyGuard keys;
  LogCapture log;
  key_t key = keys.mNew();
  ASSERT_GE(leftSegment(key, 64, 0), 0);
  UShmHandler h;
  h.mMaxRetryCnt = 1;
  EXPECT_EQ(h.mOpen(key, 64, uFalse), uFalse);
  EXPECT_TRUE(log.mHas("<UShmUIdMgr::mOpen> shmHead initialize fail.(polling timeout)"));
  EXPECT_NE(h.mShmHead, nullptr);
  EXPECT_EQ(h.mIsValid, uFalse);
  EXPECT_EQ(h.mClose(), uTrue);
  EXPECT_EQ(h.mShmHead, nullptr);
  EXPECT_GE(uShmIsExist(key), 0);  // a reader never removes
}

TEST(UShmHandlerTest, ReaderSeesTheStampAChildWritesASecondLater) {
  KeyGuard keys;
  Children kids;
  key_t key = keys.mNew();
  int id = leftSegment(key, 256, 0);
  ASSERT_GE(id, 0);
  pid_t pid = kids.mFork([&] {
    sleep(1);
    void* p = shmat(id, nullptr, 0);
    if (p == reinterpret_cast<void*>(-1)) return 1;
    static_cast<char*>(p)[32] = 'S';
    __atomic_store_n(&static_cast<UShmHead*>(p)->mSize, xui64(256), __ATOMIC_RELEASE);
    shmdt(p);
    return 0;
  });
  UShmHandler h;
  h.mMaxRetryCnt = 5;
  ASSERT_EQ(h.mOpen(key, 256, uFalse), uTrue);
  EXPECT_EQ(h.mShmPtr[0], 'S');
  EXPECT_EQ(h.mIsCreated, uFalse);
  EXPECT_EQ(kids.mWait(pid), 0);
}

TEST(UShmHandlerTest, ReaderWaitsForAMasterInAnotherProcess) {
  KeyGuard keys;
  Children kids;
  Pipe down;
  key_t key = keys.mNew();
  pid_t pid = kids.mFork([&] {
    sleep(1);
    UShmHandler master;
    if (!master.mOpen(key, 128, uTrue)) return 1;
    master.mShmPtr[5] = 'm';
    down.mRecvByte();  // keep the segment until the parent has looked
    return 0;
  });
  UShmHandler h;
  h.mMaxRetryCnt = 5;
  ASSERT_EQ(h.mOpen(key, 128, uFalse), uTrue);
  // The master writes its byte right after the open; wait for it.
  for (int i = 0; i < 500 && __atomic_load_n(&h.mShmPtr[5], __ATOMIC_ACQUIRE) != 'm'; ++i) usleep(2000);
  EXPECT_EQ(h.mShmPtr[5], 'm');
  down.mSendByte('q');
  EXPECT_EQ(kids.mWait(pid), 0);
  // The master removed its segment; the reader's mapping stays usable.
  EXPECT_EQ(uShmIsExist(key), USHM_FAIL);
  EXPECT_EQ(h.mShmPtr[5], 'm');
}

// Leaving a shared segment: the master that leaves first only detaches, the
// reader still attached keeps its data, and the last one out removes it.
TEST(UShmHandlerTest, MasterDetachesUnderAReaderAndTheLastOneOutRemoves) {
  KeyGuard keys;
  Children kids;
  Pipe up, down;
  key_t key = keys.mNew();
  // The child is forked before the master attaches: a fork inherits the
  // parent's attaches, and the count would show that copy too.
  pid_t pid = kids.mFork([&] {
    if (down.mRecvByte() != 'O') return 1;
    UShmHandler reader;
    reader.mMaxRetryCnt = 2;
    if (!reader.mOpen(key, 256, uFalse)) return 1;
    up.mSendByte('A');
    if (down.mRecvByte() != 'G') return 2;
    // Alone now: the master's detach left the segment and its bytes.
    if (reader.mGetAttachCnt() != 1 || reader.mShmPtr[0] != 'p') return 3;
    if (!reader.mRemove() || !reader.mDetach()) return 4;
    return uShmIsExist(key) == USHM_FAIL ? 0 : 5;
  });
  UShmHandler master;
  EXPECT_EQ(master.mGetAttachCnt(), -1);
  EXPECT_EQ(master.mRemove(), uFalse);
  ASSERT_EQ(master.mOpen(key, 256, uTrue), uTrue);
  EXPECT_EQ(master.mGetAttachCnt(), 1);
  master.mShmPtr[0] = 'p';
  down.mSendByte('O');
  ASSERT_EQ(up.mRecvByte(), 'A');
  EXPECT_EQ(master.mGetAttachCnt(), 2);
  ASSERT_EQ(master.mDetach(), uTrue);
  EXPECT_EQ(master.mShmPtr, nullptr);
  EXPECT_EQ(master.mIsValid, uFalse);
  EXPECT_EQ(master.mGetAttachCnt(), -1);
  EXPECT_NE(uShmIsExist(key), USHM_FAIL);
  // A detached master's close and destructor remove nothing either.
  master.mClose();
  EXPECT_NE(uShmIsExist(key), USHM_FAIL);
  down.mSendByte('G');
  EXPECT_EQ(kids.mWait(pid), 0);
  EXPECT_EQ(uShmIsExist(key), USHM_FAIL);
}

}  // namespace
