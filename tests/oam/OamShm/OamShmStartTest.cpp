// Start-up of the OAM common segment against the configuration store of the
// plsm stand-in: the first process creates and loads the segment, others
// attach it at their own addresses; the semaphore orders them and a dead
// holder blocks nobody; failed creations leave no segment; damaged segments
// are refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "OamShmPf.h"
#include "OamShmTestUtil.h"
#include "USem.h"

using oamtest::forkChild;
using oamtest::LogCapture;
using oamtest::OamStore;
using oamtest::QzHome;
using oamtest::Signal;
using oamtest::waitChild;

namespace {

// The second record gives the probable cause in hex; 0x500 equals 1280, the value of the first.
const char kPf[] = "1#1280#0#1#0#0#90#80#70#0#0;\n2#0x500#1#0#0#0#5#10#15#0#0;\n";
const char kEvt[] =
    "3#1280#7#4#700#2#1#5#DISK_FULL#1#1#0#0#1#0#1#0#0#1#0#0#0#2#A403#11#disk full#add a disk;\n";

// Both profile files must exist for a first process to load the segment.
void writeProfiles(const QzHome& home) {
  home.writeData("FLT_THRESHOLD_PROFILE.data", kPf);
  home.writeData("FLT_EVENT_PROFILE.data", kEvt);
}

// Turns a pointer into an integer so addresses from different processes can be compared.
uintptr_t addrOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Waits (bounded) until `n` processes wait for the lock of a semaphore set.
bool waitForWaiters(int set, int n) {
  // 30000 polls of one millisecond bound the wait at about 30 seconds.
  for (int i = 0; i < 30000; ++i) {
    if (oamtest::semWaiters(set) >= n) return true;
    usleep(1000);
  }
  return false;
}

// The header values expected for one table of the segment: where it starts, its size, its row
// capacity and the rows held after loading.
struct Region {
  size_t offset;
  size_t size;
  xui32 rows;
  xui32 hold;
};

TEST(OamStart, FirstProcessCreatesOthersAttachElsewhere) {
  OamStore store;
  ASSERT_TRUE(store.ready());
  QzHome home;
  writeProfiles(home);
  LogCapture log;
  Signal sig;
  // The child is the first process: it creates the semaphore and the segment, loads them, sends
  // back the address it mapped the segment at, and exits.
  pid_t child = forkChild([&] {
    BaseTYPE h;
    memset(&h, 0, sizeof(h));
    if (initShm(&h) != shmRtn_Success) return 1;
    uintptr_t a = h.pShm;
    sig.post(&a, sizeof(a));
    return 0;
  });
  uintptr_t childAddr = 0;
  ASSERT_TRUE(sig.wait(&childAddr, sizeof(childAddr)));
  ASSERT_EQ(waitChild(child), 0);
  EXPECT_TRUE(log.has("Semaphore Not Created , Create Semaphore"));
  EXPECT_TRUE(log.has("Shm Attach Fail Now ShmOpen\n"));
  // The segment stays after its creator has exited.
  EXPECT_TRUE(store.segmentExists());  // it outlives its creator

  // Keep the creator's address taken, so that this process maps elsewhere.
  void* block = mmap(reinterpret_cast<void*>(childAddr), OAM_TOTAL_SHM_SIZE, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // Either the reservation succeeded or the range was already in use; in both cases this process
  // cannot map the segment at the creator's address.
  ASSERT_TRUE(block != MAP_FAILED || errno == EEXIST);
  log.clear();
  BaseTYPE h;
  memset(&h, 0, sizeof(h));
  // This process finds the existing segment and attaches it without creating anything.
  ASSERT_EQ(initShm(&h), shmRtn_Success);
  char* p = static_cast<char*>(h.mGetShm());
  ASSERT_NE(p, nullptr);
  EXPECT_NE(addrOf(p), childAddr);
  EXPECT_FALSE(log.has("Create Semaphore"));
  EXPECT_TRUE(log.has("find baseType : testInt[10]"));
  // Table pointers are this mapping's base plus fixed offsets, not the creator's addresses.
  EXPECT_EQ(addrOf(h.mGetPfShmUID()), addrOf(p + 272));
  EXPECT_EQ(addrOf(h.mGetEvtPfShmUID()), addrOf(p + 4040));
  EXPECT_EQ(addrOf(h.mGetAlarmShmUID()), addrOf(p + 816208));
  EXPECT_EQ(addrOf(h.mGetRegInfoShmUID()), addrOf(p + 1440376));

  // The base row at 184 (its element at 176), as the creator left it.
  BaseInfoShmUIDEle* baseEle = reinterpret_cast<BaseInfoShmUIDEle*>(p + 176);
  // The base row's element header sits 8 bytes before the row.
  EXPECT_EQ(baseEle->mIsUsed, uTrue);
  EXPECT_EQ(baseEle->mUserIdx, 0u);
  const BaseTYPE* row = reinterpret_cast<const BaseTYPE*>(p + 184);
  // pShm and semId are stored as 0 in the shared row.
  EXPECT_EQ(row->pShm, 0u);
  EXPECT_EQ(row->semId, 0u);
  EXPECT_EQ(row->testInt, 10u);
  EXPECT_EQ(row->mPfOffSet, 272u);
  EXPECT_EQ(row->mEvtPfOffSet, 4040u);
  EXPECT_EQ(row->mAlarmOffSet, 816208u);
  EXPECT_EQ(row->mRegInfoOffSet, 1440376u);
  // The shared row's addresses are the creator's: informative only.
  EXPECT_EQ(row->pPfshmUID, childAddr + 272);
  EXPECT_EQ(row->pEvtPfShmUID, childAddr + 4040);
  EXPECT_EQ(row->pAlarmShmUID, childAddr + 816208);
  EXPECT_EQ(row->pRegInfoShmUID, childAddr + 1440376);

  // Each table starts where the previous one ends: 0+272=272, 272+3768=4040, 4040+812168=816208,
  // 816208+624168=1440376. The base table holds one row, thresholds two and events one.
  const Region regions[] = {
      {0, 272, 1, 1}, {272, 3768, 50, 2}, {4040, 812168, 500, 1}, {816208, 624168, 500, 0}, {1440376, 16168, 500, 0}};
  for (const Region& r : regions) {
    SCOPED_TRACE(r.offset);
    const GenShmMat* mat = reinterpret_cast<const GenShmMat*>(p + r.offset);
    // mBuffAddr keeps the creator's address, not this mapping's.
    EXPECT_EQ(addrOf(mat->mBuffAddr), childAddr + r.offset);
    EXPECT_EQ(mat->mBuffSize, r.size);
    // A 56-byte header leaves size minus 56; a free size of 0 and a current offset equal to the
    // size mean the whole region is handed out.
    EXPECT_EQ(mat->mOffset, 56);
    EXPECT_EQ(mat->mTotSize, r.size - 56);
    EXPECT_EQ(mat->mFreeSize, 0u);
    EXPECT_EQ(mat->mCurOffset, static_cast<xi64>(r.size));
    EXPECT_EQ(mat->mIsFirstNextPtr, uFalse);
    const BaseInfoShmUID* head = reinterpret_cast<const BaseInfoShmUID*>(p + r.offset);
    EXPECT_EQ(head->mMaxEleNum, r.rows);
    EXPECT_EQ(head->mHoldNum, r.hold);
    EXPECT_EQ(head->mIsValid, uTrue);
    EXPECT_EQ(head->mMutex.mIsValid, uTrue);
    // Each table's row array starts 168 bytes into the table.
    EXPECT_EQ(head->mArrayOffset, 168);
  }
  // Profile rows byte by byte: row 0 at 272 + 168 + 400 + 8.
  ProfileTYPE want[2];
  // Fields not set below stay zero, as the loader leaves them; rows are 64 bytes apart with an
  // 8-byte element header before each.
  memset(want, 0, sizeof(want));
  want[0].sysType = 1;
  want[0].probableCause = 1280;
  want[0].orderType = 1;
  want[0].criVal = 90;
  want[0].majVal = 80;
  want[0].minVal = 70;
  want[1].sysType = 2;
  want[1].probableCause = 0x500;
  want[1].specialProblem = 1;
  want[1].criVal = 5;
  want[1].majVal = 10;
  want[1].minVal = 15;
  EXPECT_EQ(memcmp(p + 272 + 168 + 400 + 8, &want[0], sizeof(ProfileTYPE)), 0);
  EXPECT_EQ(memcmp(p + 272 + 168 + 400 + 64 + 8, &want[1], sizeof(ProfileTYPE)), 0);
  // The single event row, at the same kind of position inside the event table.
  const EventPfTYPE* evt = reinterpret_cast<const EventPfTYPE*>(p + 4040 + 168 + 4000 + 8);
  EXPECT_EQ(evt->eventId, 11u);
  EXPECT_STREQ(evt->solution, "add a disk");
  // Nothing beyond the five tables was touched.
  for (size_t off = OAM_USED_SHM_SIZE; off < OAM_TOTAL_SHM_SIZE; off += 4096) ASSERT_EQ(p[off], 0) << off;

  // Rows of the other process are found through this mapping.
  SHM_FLT_THRESHOLD_PROFILE o;
  // A row loaded by the exited child is found by key through this process's mapping.
  ASSERT_EQ(o.mSelect(h.mGetPfShmUID(), 0x500u, 1u), shmRtn_Success);
  EXPECT_EQ(o.majVal, 10u);

  // closeShm detaches this process only; the segment remains.
  EXPECT_EQ(closeShm(p), shmRtn_Success);
  EXPECT_TRUE(log.has("Shm Detach Success"));
  EXPECT_TRUE(store.segmentExists());
  // The reservation is released only if this process made it.
  if (block != MAP_FAILED) munmap(block, OAM_TOTAL_SHM_SIZE);
}

TEST(OamStart, ASecondProcessWaitsWhileTheFirstLoads) {
  OamStore store;
  ASSERT_TRUE(store.ready());
  QzHome home;
  writeProfiles(home);
  // The parent creates and locks the semaphore before forking, so the child's initShm must block
  // on it.
  int set = uSemCreate(store.semKey(), 1);
  ASSERT_GE(set, 0);
  ASSERT_EQ(uSemLock(set), 0);
  pid_t child = forkChild([&] {
    BaseTYPE h;
    memset(&h, 0, sizeof(h));
    if (initShm(&h) != shmRtn_Success) return 1;
    char* p = static_cast<char*>(h.mGetShm());
    bool ok = addrOf(h.mGetPfShmUID()) == addrOf(p + OAM_PF_OFFSET) &&
              addrOf(h.mGetEvtPfShmUID()) == addrOf(p + OAM_EVTPF_OFFSET) &&
              addrOf(h.mGetAlarmShmUID()) == addrOf(p + OAM_ALARM_OFFSET) &&
              addrOf(h.mGetRegInfoShmUID()) == addrOf(p + OAM_REGINFO_OFFSET) && h.mGetPfShmUID()->mHoldNum == 2;
    return ok ? 0 : 2;
  });
  // Go on only once the child is queued on the semaphore.
  ASSERT_TRUE(waitForWaiters(set, 1));
  // This process builds the segment while it holds the lock, as a first
  // process of the host would.
  EXPECT_FALSE(store.segmentExists());
  // These are the globals initShm would set before building; initShmData then creates and loads
  // the segment under the held lock.
  semId = set;
  OamaShmKey = static_cast<xui32>(store.shmKey());
  oamtest::setSeparators('#', ';');
  BaseTYPE mine;
  memset(&mine, 0, sizeof(mine));
  ASSERT_EQ(initShmData(&mine), shmRtn_Success);
  // Releasing the lock lets the child attach the loaded segment, where it must find two threshold
  // rows.
  ASSERT_EQ(uSemUnlock(set), 0);
  EXPECT_EQ(waitChild(child), 0);
  closeShm(mine.mGetShm());
}

TEST(OamStart, AHolderKilledWithSigkillBlocksNobody) {
  OamStore store;
  ASSERT_TRUE(store.ready());
  QzHome home;
  writeProfiles(home);
  // A child takes the semaphore and is killed while holding it.
  oamtest::killWhileHolding([&] {
    int set = uSemCreate(store.semKey(), 1);
    return set >= 0 && uSemLock(set) == 0;
  });
  EXPECT_EQ(semctl(store.semSet(), 0, GETVAL), 1);  // the kernel undid the dead holder's lock
  alarm(60);  // a lock left behind would hang here
  BaseTYPE h;
  memset(&h, 0, sizeof(h));
  EXPECT_EQ(initShm(&h), shmRtn_Success);
  alarm(0);
  EXPECT_EQ(semctl(store.semSet(), 0, GETVAL), 1);

  // A process killed inside a table mutex leaves the table usable.
  OamaAlarmShmUID* alarmTbl = h.mGetAlarmShmUID();
  // A process killed inside the alarm table's mutex must not stop this process from taking and
  // freeing a row.
  oamtest::killWhileHolding([&] { return alarmTbl->mMutex.mLock() == uTrue; });
  xi32 uid = -1;
  OamaAlarmTYPE* row = nullptr;
  EXPECT_TRUE(alarmTbl->mPreSet(&uid, &row));
  EXPECT_TRUE(alarmTbl->mReset(uid));
  closeShm(h.mGetShm());
}

TEST(OamStart, MissingKeysFailBeforeTheLock) {
  // A store without keys: initShm must fail reading the segment key, before it takes the lock.
  OamStore store(false);
  ASSERT_TRUE(store.ready());
  QzHome home;
  writeProfiles(home);
  LogCapture log;
  BaseTYPE h;
  memset(&h, 0, sizeof(h));
  EXPECT_EQ(initShm(&h), shmRtn_Fail);
  EXPECT_TRUE(log.has("scfgGetShmKey() is fail(5)"));
  EXPECT_FALSE(log.has("initShm Sem Lock Success"));
  EXPECT_FALSE(store.segmentExists());
  // pShm stays at the 0 it was cleared to.
  EXPECT_EQ(h.pShm, 0u);
}

// With no store open, the first lookup, the semaphore key, fails.
TEST(OamStart, StoreNotOpenFails) {
  LogCapture log;
  BaseTYPE h;
  memset(&h, 0, sizeof(h));
  EXPECT_EQ(initShm(&h), shmRtn_Fail);
  EXPECT_TRUE(log.has("scfgGetSemKey() is fail(2)"));
}

// A creation that fails part-way removes its segment and releases the lock;
// the next start creates it whole.
TEST(OamStart, FailedCreationLeavesNoSegment) {
  OamStore store;
  ASSERT_TRUE(store.ready());
  QzHome home;
  struct Case {
    const char* label;
    const char* pf;   // null: no file
    const char* evt;  // null: no file
    const char* line;
  };
  // Fifty-one records, one over the threshold table's capacity.
  std::string tooMany;
  for (int i = 0; i < 51; ++i) tooMany += "1#2#3;\n";
  // Missing or over-full threshold files are reported as initAlarmData Fail; a missing event file
  // as initEventPf Fail.
  const Case cases[] = {
      {"no threshold file", nullptr, kEvt, "initAlarmData Fail"},
      {"51 thresholds", tooMany.c_str(), kEvt, "initAlarmData Fail"},
      {"no event file", kPf, nullptr, "initEventPf Fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both files are removed so each case starts with only the files it names.
    unlink(home.data("FLT_THRESHOLD_PROFILE.data").c_str());
    unlink(home.data("FLT_EVENT_PROFILE.data").c_str());
    if (c.pf != nullptr) home.writeData("FLT_THRESHOLD_PROFILE.data", c.pf);
    if (c.evt != nullptr) home.writeData("FLT_EVENT_PROFILE.data", c.evt);
    LogCapture log;
    BaseTYPE h;
    memset(&h, 0, sizeof(h));
    EXPECT_EQ(initShm(&h), shmRtn_Fail);
    EXPECT_TRUE(log.has(c.line));
    EXPECT_TRUE(log.has("Shm Remove"));
    EXPECT_FALSE(store.segmentExists());
    // The lock is given back even though creation failed.
    EXPECT_EQ(semctl(store.semSet(), 0, GETVAL), 1);
    EXPECT_EQ(h.pShm, 0u);
  }
  // With both files whole, the next start creates and loads the segment.
  writeProfiles(home);
  BaseTYPE h;
  memset(&h, 0, sizeof(h));
  ASSERT_EQ(initShm(&h), shmRtn_Success);
  EXPECT_EQ(h.mGetPfShmUID()->mHoldNum, 2u);
  closeShm(h.mGetShm());
}

TEST(OamStart, SeparatorsComeFromTheConfiguration) {
  OamStore store;
  ASSERT_TRUE(store.ready());
  QzHome home;
  // The configuration sets ',' between fields and '|' at the end of each record.
  home.writeCfg("[GENERAL]\nLINE_SEPARATOR |\nFILED_SEPARATOR ,\n");
  home.writeData("FLT_THRESHOLD_PROFILE.data", "4,5,6|\n");
  // An empty event file still loads, with no event rows.
  home.writeData("FLT_EVENT_PROFILE.data", "");
  LogCapture log;
  BaseTYPE h;
  memset(&h, 0, sizeof(h));
  ASSERT_EQ(initShm(&h), shmRtn_Success);
  EXPECT_TRUE(log.has("get Separator Field[,], Line[|]"));
  EXPECT_EQ(fieldSeparator[0], ',');
  EXPECT_EQ(lineSeparator, '|');
  SHM_FLT_THRESHOLD_PROFILE o;
  ASSERT_EQ(o.mSelect(h.mGetPfShmUID(), 4u, 5u, 6u), shmRtn_Success);
  // Updating row 0 by id rewrites the file with the configured separators and all eleven fields.
  ASSERT_EQ(o.mUpdate(h.mGetPfShmUID(), 0), shmRtn_Success);
  EXPECT_EQ(home.readData("FLT_THRESHOLD_PROFILE.data"), "4,5,6,0,0,0,0,0,0,0,0|\n");
  closeShm(h.mGetShm());
}

TEST(OamStart, DamagedSegmentsAreRefused) {
  OamStore store;
  ASSERT_TRUE(store.ready());
  QzHome home;
  writeProfiles(home);
  BaseTYPE h;
  memset(&h, 0, sizeof(h));
  ASSERT_EQ(initShm(&h), shmRtn_Success);
  char* p = static_cast<char*>(h.mGetShm());
  // The base row, 184 bytes into the segment.
  BaseTYPE* row = reinterpret_cast<BaseTYPE*>(p + 184);
  struct Case {
    const char* label;
    void* at;
    size_t size;
    xui64 bad;
  };
  // Each case changes one checked value: testInt to 0, the alarm offset to 0, the registration
  // offset 8 bytes on, the event table capacity to 7, and the base element's in-use flag to 0.
  const Case cases[] = {
      {"testInt", &row->testInt, 4, 0},
      {"missing alarm offset", &row->mAlarmOffSet, 8, 0},
      {"moved registration table", &row->mRegInfoOffSet, 8, 1440384},
      {"event table capacity", p + 4040 + 116, 4, 7},
      {"base row freed", p + 176, 4, 0},
  };
  shmid_ds ds;
  // The segment id, used to read its attachment count.
  const int shmid = shmget(store.shmKey(), 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    xui64 saved = 0;
    // The original bytes are saved so each case restores the segment before the next one.
    memcpy(&saved, c.at, c.size);
    memcpy(c.at, &c.bad, c.size);
    LogCapture log;
    BaseTYPE other;
    memset(&other, 0, sizeof(other));
    // A second attachment must check the segment, refuse it and detach again.
    EXPECT_EQ(getShmUID(&other), shmRtn_Fail);
    EXPECT_TRUE(log.has("invalid OAM segment"));
    EXPECT_EQ(other.pShm, 0u);
    ASSERT_EQ(shmctl(shmid, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_nattch, 1u);  // the refused attachment was given back
    memcpy(c.at, &saved, c.size);
  }
  // With every value restored, a fresh attachment is accepted.
  BaseTYPE again;
  memset(&again, 0, sizeof(again));
  EXPECT_EQ(getShmUID(&again), shmRtn_Success);
  closeShm(again.mGetShm());
  closeShm(p);
}

TEST(OamStart, NullArguments) {
  LogCapture log;
  // Each entry point refuses a null argument and returns shmRtn_Fail.
  EXPECT_EQ(initShm(nullptr), shmRtn_Fail);
  EXPECT_TRUE(log.has("invalid parameter(baseInfo=null)"));
  EXPECT_EQ(initShmData(nullptr), shmRtn_Fail);
  EXPECT_TRUE(log.has("invalid parameter(base=null)"));
  EXPECT_EQ(initBase(nullptr), shmRtn_Fail);
  EXPECT_TRUE(log.has("invalid parameter(pInfo=null)"));
  EXPECT_EQ(getShmUID(nullptr), shmRtn_Fail);
  EXPECT_EQ(closeShm(nullptr), shmRtn_Fail);
  EXPECT_TRUE(log.has("invalid parameter(pShm=null)"));
  EXPECT_EQ(initOamaAlarm(nullptr), shmRtn_Fail);
  EXPECT_EQ(initRegInfo(nullptr), shmRtn_Fail);
  EXPECT_EQ(initEventPf(nullptr), shmRtn_Fail);
}

}  // namespace
