// Locks, allocator, change records and their printers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "GenShm.h"
#include "ShmTestUtil.h"
#include "USem.h"
#include "UShm.h"

using shmtest::Children;
using shmtest::KeyGuard;
using shmtest::Pipe;
using shmtest::PrivSeg;
using shmtest::semVal;

namespace {

// Empties the shared error text so that a later check sees only what the call under test wrote.
void clearErr() { errorData.string[0] = '\0'; }
std::string err() { return errorData.string; }

// ---------------------------------------------------------------- allocator

TEST(GenShmMatTest, AlignRoundsUpToEight) {
  // Each pair is a request and its expected result, rounded up to the next multiple of eight: 57
  // gives 64, 124 gives 128, and 0 and exact multiples stay unchanged.
  const xui64 cases[][2] = {{0, 0}, {1, 8}, {8, 8}, {57, 64}, {168, 168}, {4400, 4400}, {124, 128}};
  for (const auto& c : cases) EXPECT_EQ(GenShmMat::mChkAlign(c[0]), c[1]) << c[0];
}

// The allocator record takes the first 56 bytes. The error text reads (free/buffer/record), so a
// 56-byte buffer leaves 0 free. An 8-byte buffer gives 8 - 56 wrapped as an unsigned 64-bit value,
// 2^64 - 48. A 64-byte buffer is the smallest shown to succeed, leaving 8 bytes after the record.
TEST(GenShmMatTest, InitRefusesNullAndBuffersNotAboveTheRecord) {
  alignas(8) char buff[1024];
  EXPECT_EQ(GenShmMat::mInit(nullptr, 1024), uFalse);
  EXPECT_EQ(err(), "Invalid NULL buff for mInit()\n");
  EXPECT_EQ(GenShmMat::mInit(buff, 56), uFalse);
  EXPECT_EQ(err(), "Invalid size(0/56/56) for mInit()\n");
  EXPECT_EQ(GenShmMat::mInit(buff, 8), uFalse);
  EXPECT_EQ(err(), "Invalid size(18446744073709551568/8/56) for mInit()\n");

  ASSERT_EQ(GenShmMat::mInit(buff, 64), uTrue);
  const GenShmMat* mat = reinterpret_cast<GenShmMat*>(buff);
  EXPECT_EQ(mat->mBuffAddr, buff);
  EXPECT_EQ(mat->mBuffSize, 64u);
  EXPECT_EQ(mat->mOffset, 56);
  EXPECT_EQ(mat->mTotSize, 8u);
  EXPECT_EQ(mat->mFreeSize, 8u);
  EXPECT_EQ(mat->mCurOffset, 56);
  EXPECT_EQ(mat->mIsFirstNextPtr, uTrue);
}

// The first request counts from the buffer start and so includes the record. Asking for 168
// returns buff+56 and moves the cursor to 168, leaving 1024 - 168 = 856 free. The request for 13
// then rounds to 16, returning buff+168 with 840 free.
TEST(GenShmMatTest, PiecesFollowTheHeadAndAnOversizedRequestChangesNothing) {
  alignas(8) char buff[1024];
  ASSERT_EQ(GenShmMat::mInit(buff, 1024), uTrue);
  GenShmMat* mat = reinterpret_cast<GenShmMat*>(buff);
  EXPECT_EQ(GenShmMat::mNextPtr(buff, 168), buff + 56);
  EXPECT_EQ(mat->mCurOffset, 168);
  EXPECT_EQ(mat->mFreeSize, 856u);
  EXPECT_EQ(mat->mIsFirstNextPtr, uFalse);
  EXPECT_EQ(GenShmMat::mNextPtr(buff, 13), buff + 168);
  EXPECT_EQ(mat->mCurOffset, 184);
  // Cursor plus free space always ends at the buffer end: 184 + 840 = 56 + 968 = 1024.
  EXPECT_EQ(mat->mCurOffset + static_cast<xi64>(mat->mFreeSize), 56 + static_cast<xi64>(mat->mTotSize));

  // 841 rounds to 848 > 840 free.
  EXPECT_EQ(GenShmMat::mNextPtr(buff, 841), nullptr);
  EXPECT_EQ(err(), "Invalid size(841/848/840) for gSNextPtr()\n");
  EXPECT_EQ(mat->mCurOffset, 184);
  EXPECT_EQ(mat->mFreeSize, 840u);
  // Even the largest possible request is refused, and the free count is left as it was.
  EXPECT_EQ(GenShmMat::mNextPtr(buff, UINT64_MAX), nullptr);
  EXPECT_EQ(mat->mFreeSize, 840u);
  // A request of exactly the remaining space succeeds and leaves nothing free.
  EXPECT_EQ(GenShmMat::mNextPtr(buff, 840), buff + 184);
  EXPECT_EQ(mat->mFreeSize, 0u);

  // Cleaning resets the free count to the total and the cursor to just behind the record. It
  // leaves the first-request flag cleared, so the next request is not treated as one that includes
  // the record.
  GenShmMat::mClean(buff);
  EXPECT_EQ(mat->mFreeSize, mat->mTotSize);
  EXPECT_EQ(mat->mCurOffset, 56);
  EXPECT_EQ(mat->mIsFirstNextPtr, uFalse);
  GenShmMat::mClean(nullptr);
  EXPECT_EQ(err(), "Invalid NULL for mClean()\n");
  EXPECT_EQ(GenShmMat::mNextPtr(nullptr, 8), nullptr);
  EXPECT_EQ(err(), "Invalid NULL buff for mNextPtr()\n");
}

// A first request smaller than the 56-byte record fails, yet it still clears the flag and leaves
// the cursor where it was.
TEST(GenShmMatTest, FirstRequestBelowTheRecordFailsAndClearsTheFlag) {
  alignas(8) char buff[256];
  ASSERT_EQ(GenShmMat::mInit(buff, 256), uTrue);
  EXPECT_EQ(GenShmMat::mNextPtr(buff, 16), nullptr);
  const GenShmMat* mat = reinterpret_cast<GenShmMat*>(buff);
  EXPECT_EQ(mat->mIsFirstNextPtr, uFalse);
  EXPECT_EQ(mat->mCurOffset, 56);
}

// With a forged free size of 2^30, 512 bytes are still refused because 56 + 512 passes the
// 256-byte buffer. 200 is granted because 56 + 200 ends exactly at the buffer end.
TEST(GenShmMatTest, CorruptRecordCannotHandOutPiecesBeyondItsBuffer) {
  alignas(8) char buff[256];
  ASSERT_EQ(GenShmMat::mInit(buff, 256), uTrue);
  GenShmMat* mat = reinterpret_cast<GenShmMat*>(buff);
  mat->mIsFirstNextPtr = uFalse;
  mat->mFreeSize = 1u << 30;  // says more than the buffer holds
  EXPECT_EQ(GenShmMat::mNextPtr(buff, 512), nullptr);
  EXPECT_EQ(GenShmMat::mNextPtr(buff, 200), buff + 56);
}

// ---------------------------------------------------------------- texts

TEST(GenShmTextTest, OperationTypeAndChangeTexts) {
  EXPECT_STREQ(genShmOp2Str(genShmOp_Set), "genShmOp_Set");
  EXPECT_STREQ(genShmOp2Str(genShmOp_Reset), "genShmOp_Reset");
  EXPECT_STREQ(genShmOp2Str(genShmOp_Update), "genShmOp_Update");
  EXPECT_STREQ(genShmOp2Str(genShmOp_Clean), "genShmOp_Clean");
  // Values outside the enums print as "uknown(n)", spelled as shown.
  EXPECT_STREQ(genShmOp2Str(9), "uknown(9)");
  EXPECT_STREQ(genShmType2Str(genShmType_UId), "genShmType_UId");
  EXPECT_STREQ(genShmType2Str(genShmType_Hash), "genShmType_Hash");
  EXPECT_STREQ(genShmType2Str(genShmType_Array), "genShmType_Array");
  EXPECT_STREQ(genShmType2Str(genShmType_Tree), "genShmType_Tree");
  EXPECT_STREQ(genShmType2Str(0), "uknown(0)");

  // Aggregate order is table id, cluster id, operation, index.
  GenShmChgInfo info = {1, 2, genShmOp_Update, 7};
  EXPECT_STREQ(genShmChgInfo2Str(&info), "tblId(1) clustId(2) genShmOp_Update index(7)");
  info.mOp = static_cast<GenShmOp>(9);
  EXPECT_STREQ(genShmChgInfo2Str(&info), "tblId(1) clustId(2) uknown(9) index(7)");
  EXPECT_STREQ(genShmChgInfo2Str(nullptr), "NULL");

  // Aggregate order is virtual cluster id, size, offset.
  VClusterInfo vc = {3, 4400, 264};
  EXPECT_STREQ(genShmVClusterInfo2Str(&vc), "vclustId(3) size(4400) offset(264)");
  EXPECT_STREQ(genShmVClusterInfo2Str(nullptr), "NULL");
}

TEST(GenShmTextTest, IdTableHeadLine) {
  GenShmUId2Head head;
  memset(&head, 0, sizeof(head));
  head.mTblId = 7;
  head.mClustId = 2;
  head.mMaxEleNum = 10;
  head.mMinEleIndex = 1;
  head.mMaxEleIndex = 10;
  head.mHoldNum = 3;
  head.mLastEle = 9;
  head.mArrayOffset = 168;
  head.mObjSize = 4384;
  head.mEntrySize = 4400;
  head.mNeedRebuild = uTrue;
  const char* want =
      "TblID[7] ClustID[2] MaxEleNum[10] MinEleIndex[1] MaxEleIndex[10] HoldNum[3] LastEle[9] ArrayOffset[168] "
      "ObjSize[4384] EntrySize[4400] NeedRebuild[uTrue]";
  GenShmHeadText buff;
  // Given a caller buffer, the text is written into it and its mText is what comes back.
  EXPECT_EQ(GenShmUId2Head2Str(&head, &buff), buff.mText);
  EXPECT_STREQ(buff.mText, want);
  // With a null buffer the text goes to one static buffer, which the next such call overwrites.
  char* s1 = GenShmUId2Head2Str(&head, nullptr);
  EXPECT_STREQ(s1, want);
  head.mNeedRebuild = uFalse;
  head.mMinEleIndex = -1;
  char* s2 = GenShmUId2Head2Str(&head, nullptr);
  EXPECT_EQ(s1, s2);  // the one static buffer, overwritten
  EXPECT_NE(std::string(s2).find("MinEleIndex[-1]"), std::string::npos);
  EXPECT_NE(std::string(s2).find("NeedRebuild[uFalse]"), std::string::npos);
}

TEST(GenShmTextTest, ArenaFormatOfASegment) {
  alignas(8) char buff[256];
  // An aligned 256-byte buffer can be formatted, while a null one is refused.
  EXPECT_EQ(genShmInit(buff, sizeof(buff)), uTrue);
  EXPECT_EQ(genShmInit(nullptr, 256), uFalse);
}

// ---------------------------------------------------------------- printers

TEST(GenShmPrintTest, BaseObjectPrintsItsMembers) {
  GenBaseObj obj;
  memset(&obj, 0, sizeof(obj));
  obj.basePtr = reinterpret_cast<void*>(0x1234);
  obj.baseInt = -2;
  obj.priority = 5;
  char buff[256];
  clearErr();
  // Each indentation level adds five spaces: the header sits at the given level and the members
  // one level deeper. Integers print as 32-bit hex followed by their decimal value, so -2 shows as
  // 0xFFFFFFFE(-2). The return value counts the characters written without the NUL.
  xui32 n = obj.mPrint(buff, sizeof(buff), 1);
  const std::string want =
      "     <GenBaseObj::mPrint>\n"
      "          basePtr = 0x1234\n"
      "          baseInt = 0xFFFFFFFE(-2)\n"
      "          priority = 0x5(5)\n";
  EXPECT_EQ(std::string(buff), want);
  EXPECT_EQ(n, want.size());
  EXPECT_EQ(err(), "");
}

TEST(GenShmPrintTest, ShortBufferStopsAtTheFirstMemberThatDoesNotFit) {
  GenBaseObj obj;
  memset(&obj, 0, sizeof(obj));
  char buff[30];
  clearErr();
  // The 21-character header fits in 30 bytes but the basePtr line does not. The call then returns
  // 0 even though the header stays in the buffer, and the error names the member.
  EXPECT_EQ(obj.mPrint(buff, 30, 0), 0u);
  EXPECT_STREQ(buff, "<GenBaseObj::mPrint>\n");
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(30) at basePtr");

  // A text already there is kept.
  strcpy(errorData.string, "earlier");
  // An error text already present is not replaced.
  EXPECT_EQ(obj.mPrint(buff, 30, 0), 0u);
  EXPECT_EQ(err(), "earlier");
}

TEST(GenShmPrintTest, BufferSmallerThanTheHeaderIsNotOverrun) {
  GenBaseObj obj;
  memset(&obj, 0, sizeof(obj));
  char buff[64];
  memset(buff, '#', sizeof(buff));
  clearErr();
  // A buffer shorter than the header gets no bytes at all, as the '#' check below confirms.
  EXPECT_EQ(obj.mPrint(buff, 10, 0), 0u);
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(10) at header");
  for (char c : buff) ASSERT_EQ(c, '#');
  clearErr();
  EXPECT_EQ(obj.mPrint(buff, 21, 0), 0u);  // header (21) without room for its NUL
  clearErr();
  // A huge indentation fails at the header instead of writing past the 64 bytes.
  EXPECT_EQ(obj.mPrint(buff, 64, 0xFFFFFFFFu), 0u);  // an absurd indentation
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(64) at header");
  EXPECT_EQ(obj.mPrint(nullptr, 64, 0), 0u);
  EXPECT_EQ(err(), "<GenBaseObj::mPrint> buff is NULL");
}

TEST(GenShmPrintTest, RebuildBatchPrintsEachEntryUnderItsIndex) {
  GenShmChgInfoRbldVC vc;
  memset(&vc, 0, sizeof(vc));
  vc.mTblId = 3;
  vc.mVClusterId = 1;
  vc.mChgdNum = 2;
  vc.mChgdInfo[0] = {4, GenShmChgRbldDel};
  vc.mChgdInfo[1] = {-1, GenShmChgRbldDelAllObj};
  char buff[1024];
  clearErr();
  // Each entry gets a padded index line, and its own printer runs one level deeper. The tag values
  // print as 1 and 2.
  xui32 n = vc.mPrint(buff, sizeof(buff), 0);
  const std::string want =
      "<GenShmChgInfoRbldVC::mPrint>\n"
      "     mTblId = 0x3(3)\n"
      "     mVClusterId = 0x1(1)\n"
      "     mChgdNum = 0x2(2)\n"
      "     mChgdInfo Index =    0\n"
      "     <GenShmChgdValRbld::mPrint>\n"
      "          mIdx = 0x4(4)\n"
      "          mTag = 0x1(1)\n"
      "     mChgdInfo Index =    1\n"
      "     <GenShmChgdValRbld::mPrint>\n"
      "          mIdx = 0xFFFFFFFF(-1)\n"
      "          mTag = 0x2(2)\n";
  EXPECT_EQ(std::string(buff), want);
  EXPECT_EQ(n, want.size());

  // An entry that does not fit reports with the length left to it.
  clearErr();
  // The cut falls twenty characters into the first entry's mIdx line. The nested printer is passed
  // only the length remaining from where its own header starts, and that length appears in the
  // error.
  const xui32 cut = static_cast<xui32>(want.find("          mIdx = 0x4")) + 20;
  EXPECT_EQ(vc.mPrint(buff, cut, 0), 0u);
  const xui32 left = cut - static_cast<xui32>(want.find("     <GenShmChgdValRbld"));
  EXPECT_EQ(err(), "<mPrint> Exceed buffLen(" + std::to_string(left) + ") at mIdx");
}

TEST(GenShmPrintTest, RebuildBatchCountIsClampedToTheArray) {
  GenShmChgInfoRbldVC vc;
  memset(&vc, 0, sizeof(vc));
  // One megabyte is enough for every entry, so only the count limits the output.
  std::string big(1 << 20, '\0');
  for (xi32 num : {100000, -5}) {
    vc.mChgdNum = num;
    clearErr();
    xui32 n = vc.mPrint(&big[0], static_cast<xui32>(big.size()), 0);
    ASSERT_GT(n, 0u);
    std::string text(big.c_str());
    size_t entries = 0;
    for (size_t at = text.find("mChgdInfo Index"); at != std::string::npos; at = text.find("mChgdInfo Index", at + 1))
      ++entries;
    // A huge count prints 256 entries and a negative count prints none.
    EXPECT_EQ(entries, num < 0 ? 0u : 256u) << num;
  }
}

// ---------------------------------------------------------------- locks

TEST(GenMutexTest, RobustMutexSurvivesAHolderThatDies) {
  // The mutex lives in a private shared segment, so the forked child locks the same object the
  // parent later tests.
  PrivSeg seg(4096);
  ASSERT_NE(seg.mAddr, nullptr);
  GenMutex* m = reinterpret_cast<GenMutex*>(seg.mAddr);
  ASSERT_EQ(m->mInit(), uTrue);
  Children kids;
  Pipe up;
  pid_t pid = kids.mFork([&] {
    if (!m->mLock()) return 1;
    up.mSendByte('L');
    for (;;) pause();
  });
  ASSERT_EQ(up.mRecvByte(), 'L');
  Boolean died = uFalse;
  // While the live child holds the lock, trying fails with EBUSY.
  EXPECT_EQ(m->mTryLock(&died), uFalse);
  EXPECT_EQ(errno, EBUSY);
  kill(pid, SIGKILL);
  kids.mWait(pid);

  // Locking after the holder was killed succeeds and reports through died that the previous owner
  // died.
  EXPECT_EQ(m->mLock(&died), uTrue);
  EXPECT_EQ(died, uTrue);
  EXPECT_EQ(m->mUnlock(), uTrue);
  died = uFalse;
  EXPECT_EQ(m->mTryLock(&died), uTrue);  // consistent again
  EXPECT_EQ(died, uFalse);
  EXPECT_EQ(m->mUnlock(), uTrue);
  EXPECT_EQ(m->mUnlock(), uFalse);  // not the owner any more
  // Destroying the mutex returns 0.
  EXPECT_EQ(m->mDestroy(), 0);
}

TEST(GenSemTest, OpenCountsInAndCloseNeverRemoves) {
  KeyGuard keys;
  key_t key = keys.mNew();
  GenSem sem;
  memset(&sem, 0, sizeof(sem));
  strcpy(errorData.string, "kept");
  // Keys 0 and -1 are refused without touching the error text, as the next check shows.
  EXPECT_EQ(sem.mOpen(0), -1);
  EXPECT_EQ(sem.mOpen(-1), -1);
  EXPECT_EQ(err(), "kept");
  // A key with no semaphore set yet fails in semget.
  EXPECT_EQ(sem.mOpen(key), -1);
  EXPECT_EQ(err().rfind("<GenSem::mOpen()> semget() error(", 0), 0u) << err();

  int id = uSemCreate(key, 1);
  ASSERT_GE(id, 0);
  EXPECT_EQ(sem.mOpen(key), id);
  // Each mOpen lowers USEM_COUNT by one and each mClose raises it again. The set is kept even when
  // the count reaches 1000.
  EXPECT_EQ(semVal(id, USEM_COUNT), 998);
  EXPECT_EQ(sem.mLock(id), 0);
  // While mLock holds the lock, the USEM_LOCK value reads 0.
  EXPECT_EQ(semVal(id, USEM_LOCK), 0);
  EXPECT_EQ(sem.mUnlock(id), 0);
  EXPECT_EQ(sem.mClose(id), 0);
  EXPECT_EQ(semVal(id, USEM_COUNT), 999);
  EXPECT_EQ(sem.mClose(id), 0);  // the last holder: the set stays at 1000
  EXPECT_EQ(semVal(id, USEM_COUNT), 1000);
  EXPECT_EQ(semVal(id, USEM_CREATE), 0);
  EXPECT_GE(semget(key, 0, 0), 0);

  // A close that would raise the count above its maximum fails with the text below.
  EXPECT_EQ(sem.mClose(id), -1);  // above the maximum now
  EXPECT_EQ(err(), "<GenSem::mClose()> Invalid Stats(semval > IPC_SEM_MAXPROC_NUM");
  EXPECT_EQ(semVal(id, USEM_CREATE), 0);  // creation lock given back

  uSemDelete(id);
  // Once the set is deleted, locking fails inside semop.
  EXPECT_EQ(sem.mLock(id), -1);
  EXPECT_EQ(err().rfind("<sem_op()> semop() error(", 0), 0u) << err();
}

}  // namespace

// The chain-key comparison takes its first 16 bytes as words (keys of 9 to 16
// bytes as two overlapping ones), the rest of keys up to 64 bytes as words
// ending on an overlapping one, and longer ones by memcmp: a difference at
// every byte of every length up to the longest key area, around those seams,
// must be seen, and equal keys must compare equal whatever their alignment.
TEST(GenShmSameKeyTest, EveryDifferingByteAtEveryLengthIsSeen) {
  alignas(16) unsigned char stored[136];
  alignas(16) unsigned char key[136];
  // Lengths run from 0 to 128. The stored key is shifted by 0, 1 or 2 bytes against a probe at
  // offset 1, so the pair is compared at several relative alignments.
  for (xui32 n = 0; n <= 128; ++n) {
    for (xui32 shift = 0; shift < 3; ++shift) {
      unsigned char* a = stored + shift;
      unsigned char* b = key + 1;
      // The fill depends on n as well as i, so each length compares different content.
      for (xui32 i = 0; i < n; ++i) a[i] = b[i] = static_cast<unsigned char>('a' + (i * 7 + n) % 26);
      EXPECT_TRUE(genShmSameKey(a, b, n)) << "length " << n << " shift " << shift;
      for (xui32 at = 0; at < n; ++at) {
        // Flipping bit 0x20 changes exactly one byte, and the byte is restored before the next
        // position is tried.
        a[at] ^= 0x20;
        EXPECT_FALSE(genShmSameKey(a, b, n)) << "length " << n << " byte " << at;
        a[at] ^= 0x20;
      }
    }
  }
}
