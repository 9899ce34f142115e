// The measurement library's statistics segment on a site whose HA segment
// tools/hamgr built (AlSiteTestUtil.h): this process stands in two virtual
// clusters, 1 and 2. The golden layout, the lookup per cluster, a
// forked reader that knows only the key, counters kept across a restart of
// the same version and zeroed on another, the refused descriptions, damaged
// descriptors, and the lock.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "AlMsr.h"
#include "AlUtil.h"
#include "AlSiteTestUtil.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;

namespace {

// A notifier that accepts every notification and keeps nothing.
OaRtn quiet(OalLib, AlNtfy, AlNtfyParm*, void*) { return oaRtnSuccess; }

// One SPT_SHM table (uint32, int64, uint16[3]: 18-byte rows, 10 of them)
// and one SPT_MSG table of two fields.
StatField gShmFields[] = {{SDT_XUI32, uFalse, 0}, {SDT_XI64, uFalse, 0}, {SDT_XUI16, uTrue, 3},
                          {SDT_DATA_TYPE_NOUSE, uFalse, 0}};
// SDT_DATA_TYPE_MAX has no size. This table is still accepted because it is a message table,
// whereas the same type in the shared-memory table makes init fail.
StatField gMsgFields[] = {{SDT_XUI8, uFalse, 0}, {SDT_DATA_TYPE_MAX, uFalse, 0}, {SDT_DATA_TYPE_NOUSE, uFalse, 0}};
// Kept as writable char arrays because the description and lookup calls take char*.
char gCalls[] = "CALLS";
char gRegs[] = "REGS";
char gV1[] = "v1";

class AlMsrSite : public alsitetest::SiteTest {
 protected:
  void SetUp() override {
    // Each test takes its own shared-memory and semaphore keys from mKeys.
    mShmKey = mKeys.mNew();
    mSemKey = mKeys.mNew();
    mOut.reset(new OaMsgFmt);
    mTables[0] = {1, gCalls, SPT_SHM, 10, uTrue, gShmFields};
    mTables[1] = {2, gRegs, SPT_MSG, 5, uFalse, gMsgFields};
    // A row with item 0 ends the table list; setting mTables[0].mItem to 0 gives a description
    // with no tables.
    mTables[2] = {0, nullptr, SPT_MSG, 0, uFalse, nullptr};
    mInfo = {gV1, mTables};
  }
  // The mapping is detached before alMsrTerm. Tests that end a library early clear mShmPtr and the
  // pointer, so nothing is done twice here.
  void TearDown() override {
    for (AlMsr* m : {mLib, mLib2}) {
      if (m == nullptr) continue;
      if (m->mShmPtr != nullptr) shmdt(m->mShmPtr);
      alMsrTerm(m);
    }
  }
  // Every call uses the same keys, so a second init finds the segment the first one made.
  OaRtn init(AlMsr** lib) {
    return alMsrInit(bkTestMainWorld(), quiet, nullptr, mOut.get(), mShmKey, mSemKey, &mInfo, lib);
  }
  shmtest::KeyGuard mKeys;
  key_t mShmKey = 0;
  key_t mSemKey = 0;
  std::unique_ptr<OaMsgFmt> mOut;
  StatTable mTables[3];
  StatTableInfo mInfo;
  AlMsr* mLib = nullptr;
  AlMsr* mLib2 = nullptr;
};

// Reads a value of any type at any byte offset by copying; offsets in the segment need not be
// aligned for T.
template <class T>
T at(const char* base, size_t off) {
  T v;
  memcpy(&v, base + off, sizeof(T));
  return v;
}

TEST(AlUtilSize, ElementSizes) {
  LogCapture log;
  const struct {
    STAT_DATA_TYPE mType;
    int mSize;
  } cases[] = {{SDT_XC8, 1},   {SDT_XUI8, 1},  {SDT_XI16, 2},  {SDT_XUI16, 2}, {SDT_XI32, 4},
               {SDT_XF32, 4},  {SDT_XI64, 8},  {SDT_XF64, 8},  {SDT_DATA_TYPE_NOUSE, -1},
               {SDT_DATA_TYPE_MAX, -1}};
  for (const auto& c : cases) EXPECT_EQ(alUtilSizeOfDataType(c.mType), c.mSize) << c.mType;
  EXPECT_TRUE(log.has("Invalid SDT_DATA_TYPE(13)"));
}

TEST_F(AlMsrSite, LayoutHasOneBlockPerTableAndClusterAndLooksUpItsDataArea) {
  ASSERT_EQ(init(&mLib), oaRtnSuccess);
  // 36 + 2 x (284 + 64 + 24): shm blocks 284 bytes, msg blocks 88.
  ASSERT_EQ(mLib->mShmSize, 36u + 2u * (284u + 88u));
  // The segment starts with the version string. The count of blocks at offset 32 is 4 (two tables
  // × two clusters), and the blocks start at 36.
  const char* s = mLib->mShmPtr;
  EXPECT_STREQ(s, "v1");
  EXPECT_EQ(at<xui32>(s, 32), 4u);
  // Table by table, a block per cluster in the HA order.
  const struct {
    size_t mOff;
    xui32 mItem;
    const char* mName;
    int mClust;
    xi32 mProc;
    xui32 mNext;
    xui32 mRow;
    xui32 mFields;
  } blocks[] = {{36, 1, "CALLS", 1, SPT_SHM, 320, 18, 3},
                {320, 1, "CALLS", 2, SPT_SHM, 604, 18, 3},
                {604, 2, "REGS", 1, SPT_MSG, 692, 0, 2},
                {692, 2, "REGS", 2, SPT_MSG, 780, 0, 2}};
  // Each next offset is the start of the following block; the last one, 780, equals the segment
  // size.
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.mOff);
    AlMsrTableInfo t = at<AlMsrTableInfo>(s, b.mOff);
    EXPECT_EQ(t.mItem, b.mItem);
    EXPECT_STREQ(t.mTableName, b.mName);
    EXPECT_EQ(t.mVClustId, b.mClust);
    EXPECT_EQ(t.mProcType, b.mProc);
    EXPECT_EQ(t.mNextTableInfoOffset, b.mNext);
    EXPECT_EQ(t.mRowSize, b.mRow);
    EXPECT_EQ(t.mFieldCount, b.mFields);
  }
  AlMsrTableInfo first = at<AlMsrTableInfo>(s, 36);
  EXPECT_EQ(first.mMaxRowCount, 10u);
  EXPECT_EQ(first.mDelAfterResponse, uTrue);
  // The third field entry of the first block: past the 64-byte descriptor and two 12-byte entries.
  AlMsrFieldInfo f2 = at<AlMsrFieldInfo>(s, 36 + 64 + 24);
  EXPECT_EQ(f2.mType, static_cast<xui32>(SDT_XUI16));
  EXPECT_EQ(f2.mIsArray, 1u);
  EXPECT_EQ(f2.mArrayElementNum, 3);

  char* p = nullptr;
  ASSERT_EQ(alMsrGetShmStatTable(mLib, 1, gCalls, 1, &p), oaRtnSuccess);
  // The data area of cluster 1's CALLS begins after its descriptor and field entries: 36 + 64 + 36
  // = 136. Cluster 2's begins at 320 + 100.
  EXPECT_EQ(p - mLib->mShmPtr, 136);
  ASSERT_EQ(alMsrGetShmStatTable(mLib, 1, gCalls, 2, &p), oaRtnSuccess);
  EXPECT_EQ(p - mLib->mShmPtr, 320 + 100);
  // A message table is only described; unknown names, items and clusters.
  LogCapture log;
  // Failed lookups must leave the output pointer as it was.
  char* kept = p;
  EXPECT_EQ(alMsrGetShmStatTable(mLib, 2, gRegs, 1, &p), oaRtnFail);
  EXPECT_EQ(alMsrGetShmStatTable(mLib, 3, gCalls, 1, &p), oaRtnFail);
  EXPECT_EQ(alMsrGetShmStatTable(mLib, 1, gCalls, 7, &p), oaRtnFail);
  EXPECT_EQ(p, kept);
  EXPECT_TRUE(log.has("not found shm ptr"));
  EXPECT_EQ(alMsrGetShmStatTable(mLib, 1, gCalls, 1, nullptr), oaRtnInvalidParm);
  EXPECT_EQ(alMsrGetShmStatTable(mLib, 1, nullptr, 1, &p), oaRtnInvalidParm);
  EXPECT_EQ(alMsrGetShmStatTable(nullptr, 1, gCalls, 1, &p), oaRtnInvalidParm);
  EXPECT_EQ(alMsrPrintShmTable(mLib), oaRtnSuccess);
}

TEST_F(AlMsrSite, AReaderThatKnowsOnlyTheKeyFindsWhatTheParentWrote) {
  ASSERT_EQ(init(&mLib), oaRtnSuccess);
  char* p = nullptr;
  ASSERT_EQ(alMsrGetShmStatTable(mLib, 1, gCalls, 2, &p), oaRtnSuccess);
  // Writes go through the semaphore lock. The value lands 4 bytes into the data area, where row 0
  // begins.
  ASSERT_EQ(alMsrSemLock(mLib), oaRtnSuccess);
  const xui32 calls = 4242;
  memcpy(p + 4, &calls, 4);  // row 0, first column
  ASSERT_EQ(alMsrSemUnlock(mLib), oaRtnSuccess);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child knows only the key. It attaches read-only, and each exit code from 2 to 5 names the
  // step that failed, so the parent expects 0.
  if (child == 0) {
    int id = shmget(mShmKey, 0, 0);
    if (id < 0) _exit(2);
    const char* s = static_cast<const char*>(shmat(id, nullptr, SHM_RDONLY));
    if (s == reinterpret_cast<const char*>(-1)) _exit(3);
    // Walk the descriptors: CALLS of cluster 2.
    xui32 off = 36;
    for (xui32 i = 0; i < at<xui32>(s, 32); ++i) {
      AlMsrTableInfo t = at<AlMsrTableInfo>(s, off);
      if (t.mProcType == SPT_SHM && t.mVClustId == 2 && strcmp(t.mTableName, "CALLS") == 0)
        _exit(at<xui32>(s, off + 64 + 12 * t.mFieldCount + 4) == 4242 ? 0 : 4);
      off = t.mNextTableInfoOffset;
    }
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(AlMsrSite, CountersSurviveARestartOfTheSameVersionOnly) {
  ASSERT_EQ(init(&mLib), oaRtnSuccess);
  char* p = nullptr;
  ASSERT_EQ(alMsrGetShmStatTable(mLib, 1, gCalls, 1, &p), oaRtnSuccess);
  // Marks the first 8 bytes of the data area so the second library can show they were kept.
  memset(p, 0x5A, 8);
  // Same size and version: kept as it stands.
  LogCapture log;
  ASSERT_EQ(init(&mLib2), oaRtnSuccess);
  EXPECT_TRUE(log.has("already exist shm ver: shm(v1),new(v1)"));
  ASSERT_EQ(alMsrGetShmStatTable(mLib2, 1, gCalls, 1, &p), oaRtnSuccess);
  EXPECT_EQ(static_cast<unsigned char>(p[7]), 0x5A);
  // The mapping is detached and cleared here so that TearDown does not detach it again.
  shmdt(mLib2->mShmPtr);
  mLib2->mShmPtr = nullptr;
  alMsrTerm(mLib2);
  mLib2 = nullptr;
  // Another version: rebuilt and zeroed.
  char v2[] = "v2";
  mInfo.mVersion = v2;
  ASSERT_EQ(init(&mLib2), oaRtnSuccess);
  ASSERT_EQ(alMsrGetShmStatTable(mLib2, 1, gCalls, 1, &p), oaRtnSuccess);
  EXPECT_EQ(p[7], 0);
  EXPECT_STREQ(mLib2->mShmPtr, "v2");
  shmdt(mLib2->mShmPtr);
  mLib2->mShmPtr = nullptr;
  alMsrTerm(mLib2);
  mLib2 = nullptr;
  // A version of 32 characters is stored cut, so it never matches.
  std::string longV(32, 'x');
  mInfo.mVersion = &longV[0];
  ASSERT_EQ(init(&mLib2), oaRtnSuccess);
  EXPECT_EQ(std::string(mLib2->mShmPtr), std::string(31, 'x'));
  shmdt(mLib2->mShmPtr);
  mLib2->mShmPtr = nullptr;
  alMsrTerm(mLib2);
  mLib2 = nullptr;
  // A second init with the same 32-character version compares it with the cut 31 characters. They
  // differ, so the segment is not reported as already existing.
  ASSERT_EQ(init(&mLib2), oaRtnSuccess);
  EXPECT_FALSE(log.has("already exist shm ver: shm(xxxxxxxx"));
}

TEST_F(AlMsrSite, RefusedDescriptionsHandOutNothing) {
  LogCapture log;
  // A type without a size in a shared-memory table.
  gShmFields[1].mType = SDT_DATA_TYPE_MAX;
  EXPECT_EQ(init(&mLib), oaRtnFail);
  gShmFields[1].mType = SDT_XI64;
  EXPECT_EQ(mLib, nullptr);
  // More than INT32_MAX bytes.
  mTables[0].mMaxRowCount = 0x7FFFFFFF;
  EXPECT_EQ(init(&mLib), oaRtnFail);
  EXPECT_TRUE(log.has("Invalid shm size("));
  // A negative row count.
  mTables[0].mMaxRowCount = -1;
  EXPECT_EQ(init(&mLib), oaRtnFail);
  mTables[0].mMaxRowCount = 10;
  EXPECT_EQ(mLib, nullptr);
  // None of the refused descriptions left a segment under the key.
  EXPECT_LT(shmget(mShmKey, 0, 0), 0);  // no segment was made
  // A null description, world or output message is refused as a bad parameter.
  EXPECT_EQ(alMsrInit(bkTestMainWorld(), quiet, nullptr, mOut.get(), mShmKey, mSemKey, nullptr, &mLib),
            oaRtnInvalidParm);
  EXPECT_EQ(alMsrInit(nullptr, quiet, nullptr, mOut.get(), mShmKey, mSemKey, &mInfo, &mLib), oaRtnInvalidParm);
  EXPECT_EQ(alMsrInit(bkTestMainWorld(), quiet, nullptr, nullptr, mShmKey, mSemKey, &mInfo, &mLib),
            oaRtnInvalidParm);
  // No tables: a bare header, and every lookup fails.
  mTables[0].mItem = 0;
  // With the list ended at the first row the segment is only the 36-byte header.
  ASSERT_EQ(init(&mLib), oaRtnSuccess);
  EXPECT_EQ(mLib->mShmSize, 36u);
  char* p = nullptr;
  EXPECT_EQ(alMsrGetShmStatTable(mLib, 1, gCalls, 1, &p), oaRtnFail);
}

TEST_F(AlMsrSite, DamagedDescriptorsAreNeverFollowedOutOfTheSegment) {
  ASSERT_EQ(init(&mLib), oaRtnSuccess);
  char* s = mLib->mShmPtr;
  char* p = nullptr;
  const struct {
    size_t mOff;
    xui32 mValue;
    int mClust;  // the block looked for
    const char* mLine;
  } damage[] = {
      {32, 1000, 9, "table info(780) out of shm size(780)"},                  // more blocks than there are
      {36 + 52, 36, 2, "nextOffset(36) does not advance from (36)"},           // a block pointing at itself
      {36 + 52, 0xFFFFFF00u, 2, "out of shm size(780)"},                     // next offset past the end
      {36 + 60, 0x20000000u, 1, "fieldCount(536870912) out of shm size(780)"},  // field list beyond the end
      {36 + 44, 0x10000000u, 1, "data area out of shm size(780)"},           // rows beyond the end
  };
  for (const auto& d : damage) {
    SCOPED_TRACE(d.mOff);
    LogCapture log;
    // The whole segment is saved and restored around each case so every damage is seen alone; the
    // final lookup shows the restore held.
    std::string saved(s, mLib->mShmSize);
    memcpy(s + d.mOff, &d.mValue, 4);
    EXPECT_EQ(alMsrGetShmStatTable(mLib, 1, gCalls, static_cast<xVClustID>(d.mClust), &p), oaRtnFail);
    EXPECT_TRUE(log.has(d.mLine)) << log.text();
    // Printing still succeeds on a damaged segment.
    EXPECT_EQ(alMsrPrintShmTable(mLib), oaRtnSuccess);
    memcpy(s, saved.data(), saved.size());
  }
  ASSERT_EQ(alMsrGetShmStatTable(mLib, 1, gCalls, 2, &p), oaRtnSuccess);
}

TEST_F(AlMsrSite, ReportsGoOutUnderTheMeasurementModules) {
  struct Out {
    OaMsgHeader mHead;
    int mCalls = 0;
  } out;
  // Records the header only of measurement-library manager messages, but counts every
  // notification.
  auto cb = [](OalLib lib, AlNtfy ntfy, AlNtfyParm* parm, void* user) {
    Out* o = static_cast<Out*>(user);
    if (lib == oalLib_Msrmt && ntfy == alNtfySndMgMsg) o->mHead = parm->mSndMgMsg.mMsg->mHeader;
    ++o->mCalls;
    return oaRtnSuccess;
  };
  // The notifier gets &out as its user pointer, so the lambda can fill it.
  ASSERT_EQ(alMsrInit(bkTestMainWorld(), cb, &out, mOut.get(), mShmKey, mSemKey, &mInfo, &mLib), oaRtnSuccess);
  OaMsgFmt* req = new OaMsgFmt;
  memset(req, 0, sizeof(*req));
  req->mHeader.mType = oaMsgTypeRequest;
  // Cluster 1, one key (7), a start time.
  const uint8_t rec[] = {1, 0, 0, 0, 1, 4, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 'x', 0};
  memcpy(req->mBody.mBuff + 24, rec, sizeof(rec));
  req->mBody.mAmReq.mId = 88;
  req->mBody.mAmReq.mRptFmt.mLen = sizeof(rec);
  req->mBody.mAmReq.mRptFmt.mData = reinterpret_cast<uintptr_t>(req->mBody.mBuff + 24);
  OaBlkPhy dm{};
  // The request's report format points into its own body, 24 bytes in, where the record was
  // copied.
  ASSERT_EQ(alMsrRecvMsg(mLib, &dm, req), oaRtnSuccess);
  OalRes res;
  memset(&res, 0, sizeof(res));
  res.mIsLast = uTrue;
  res.u.mMsrmtResInfo.mResult = uTrue;
  // A last, successful result ends the request. Two notifications go out in all, and nothing is
  // left held afterwards.
  ASSERT_EQ(alMsrReport(mLib, &res, oalPriLvlLow), oaRtnSuccess);
  EXPECT_EQ(out.mCalls, 2);
  EXPECT_EQ(out.mHead.mDstId.mMod, oaModIdAmMsrmt);
  EXPECT_EQ(out.mHead.mSrcId.mMod, oaModIdAlMsrmt);
  EXPECT_EQ(mLib->mIdList->mHoldNum, 0u);
  delete req;
  // Locking and unlocking without a library is refused.
  EXPECT_EQ(alMsrSemLock(nullptr), oaRtnInvalidParm);
  EXPECT_EQ(alMsrSemUnlock(nullptr), oaRtnInvalidParm);
}

}  // namespace
