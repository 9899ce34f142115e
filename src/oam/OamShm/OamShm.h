// OAM common segment: one System V segment of 10,000,000 bytes per host,
// shared by every OAM-aware process of the host, holding five tables.
//
// Layout (offsets from the segment start; every OAM process relies on it):
//   offset      bytes      table                         rows  row
//   0           272        base table BaseInfoShmUID         1  BaseTYPE (row 0 at 184)
//   272         3,768      threshold profiles ProfileShmUID 50  ProfileTYPE
//   4,040       812,168    event profiles EventPfShmUID    500  EventPfTYPE
//   816,208     624,168    current alarms OamaAlarmShmUID  500  OamaAlarmTYPE
//   1,440,376   16,168     registrations RegInfoShmUID     500  RegInfoTYPE
//   1,456,544   8,543,456  not used (zero)
// The base row records the four offsets (and testInt 10); a process finds the
// tables through it.
//
// Start-up protocol (initShm), serialised between the processes of the host by
// the segment semaphore, a System V set whose key is configured as
// "OAMA_COMMON_SEMKEY" (the segment's key: "OAM_COMMON_SHMKEY"):
//   semaphore set missing  -> created with value 1
//   lock the set           (waits without limit; released by the kernel when
//                           a holder dies)
//   segment missing        -> initShmData: create it, lay out the base table,
//                             run the four table loaders (the two profile
//                             tables read their data files); any failure
//                             removes the segment again, so a later process
//                             never attaches a half-built one
//   segment exists         -> getShmUID: attach it and resolve the tables
//                             from the base row, refusing a segment whose
//                             base row or table heads do not match the layout
//   unlock the set
// The segment and the semaphore set outlive every process: nothing here
// removes them, except a segment whose creation failed.
//
// Lock order everywhere: the segment semaphore first, then a table's own
// mutex. The semaphore is not re-entrant.
//
// Logging: source name "OamShmBase"; entry and exit lines ("<BEGIN> initShm",
// DEB1) and argument checks ("invalid parameter(...)", MIN) under LIBOAMA, the
// rest under APP.
#ifndef OAMSHM_H
#define OAMSHM_H

#include <cstddef>

#include "OamShmRow.h"
#include "UType.h"

// Result of every function of the OAM segment library and of its row classes.
enum ShmRtn : xi32 {
  shmRtn_Success = 0,
  shmRtn_Fail = 1,
  shmRtn_NoData = 2,  // a select with no further row
  shmRtn_Max = 3,
};

// Names of the keys in the configuration store.
constexpr const char* OAM_COMMON_SHMKEY_NAME = "OAM_COMMON_SHMKEY";
constexpr const char* OAM_COMMON_SEMKEY_NAME = "OAMA_COMMON_SEMKEY";

// Segment size and the fixed layout.
constexpr size_t OAM_TOTAL_SHM_SIZE = 10000000;
constexpr xui32 OAM_BASE_ROWS = 1;
constexpr xui32 OAM_PF_ROWS = 50;
constexpr xui32 OAM_EVTPF_ROWS = 500;
constexpr xui32 OAM_ALARM_ROWS = 500;
constexpr xui32 OAM_REGINFO_ROWS = 500;
constexpr size_t OAM_BASE_SIZE = BaseInfoShmUID::mGetRequiredSize(OAM_BASE_ROWS);
constexpr size_t OAM_PF_SIZE = ProfileShmUID::mGetRequiredSize(OAM_PF_ROWS);
constexpr size_t OAM_EVTPF_SIZE = EventPfShmUID::mGetRequiredSize(OAM_EVTPF_ROWS);
constexpr size_t OAM_ALARM_SIZE = OamaAlarmShmUID::mGetRequiredSize(OAM_ALARM_ROWS);
constexpr size_t OAM_REGINFO_SIZE = RegInfoShmUID::mGetRequiredSize(OAM_REGINFO_ROWS);
constexpr size_t OAM_PF_OFFSET = OAM_BASE_SIZE;
constexpr size_t OAM_EVTPF_OFFSET = OAM_PF_OFFSET + OAM_PF_SIZE;
constexpr size_t OAM_ALARM_OFFSET = OAM_EVTPF_OFFSET + OAM_EVTPF_SIZE;
constexpr size_t OAM_REGINFO_OFFSET = OAM_ALARM_OFFSET + OAM_ALARM_SIZE;
constexpr size_t OAM_USED_SHM_SIZE = OAM_REGINFO_OFFSET + OAM_REGINFO_SIZE;
// testInt of an initialised base row.
constexpr xui32 OAM_BASE_TEST_INT = 10;
static_assert(OAM_PF_OFFSET == 272 && OAM_EVTPF_OFFSET == 4040, "OAM segment layout");
static_assert(OAM_ALARM_OFFSET == 816208 && OAM_REGINFO_OFFSET == 1440376, "OAM segment layout");
static_assert(OAM_USED_SHM_SIZE == 1456544 && OAM_USED_SHM_SIZE <= OAM_TOTAL_SHM_SIZE, "OAM segment layout");

// Working record of the creating process while it builds the segment
// (process memory): per table its address here, its segment offset and its
// region size; then the segment's address and key. initShmData sets pShm and
// sKey, initBase mPfOffset, each loader its table's address and size and the
// next table's offset.
struct shmBaseInfo {
  ProfileShmUID* pPfshmUID;
  size_t mPfOffset;
  size_t mPfSize;
  EventPfShmUID* pEvtPfShmUID;
  size_t mEvtPfOffset;
  size_t mEvtPfSize;
  OamaAlarmShmUID* pAlarmShmUID;
  size_t mAlarmOffset;
  size_t mAlarmSize;
  RegInfoShmUID* pRegInfoShmUID;
  size_t mRegInfoOffset;
  size_t mRegInfoSize;
  char* pShm;
  xui32 sKey;
};

// Globals of the library (process memory), set once by initShm on the
// event-loop thread and only read afterwards.
extern int semId;              // id of the segment semaphore set
extern xui32 OamaShmKey;       // the segment's key
extern char lineSeparator;     // record separator of the data files
extern char fieldSeparator[3]; // field separator in [0], then NUL

// Attaches the host's segment, creating and loading it first when it does
// not exist (protocol above). On success fills pShm and the four table
// addresses of *baseInfo (its other fields are left alone) and leaves semId,
// OamaShmKey and the separators set; shmRtn_Success. shmRtn_Fail for a null
// argument, a key missing from the configuration store (before any lock; the
// semaphore set may have been created), a semaphore set that can be neither
// opened nor created, a lock or unlock failure, or a failed creation or
// attach; the set is released on every path after it was taken. Called once
// per process, before any table is used; scfgOpen must have run.
ShmRtn initShm(BaseTYPE* baseInfo);

// Creates the segment of OamaShmKey (permissions for everybody, locked in
// memory), lays out the base table and runs initThresholdPf, initEventPf,
// initOamaAlarm and initRegInfo in that order. Success copies pShm and the
// four table addresses into *base. A failure after the segment was created
// detaches and removes it ("Shm Remove" at MIN) and returns shmRtn_Fail. Runs
// under the segment semaphore (initShm holds it).
ShmRtn initShmData(BaseTYPE* base);

// Lays out the base table (1 row, mutex mode) at pInfo->pShm, takes row 0 and
// sets its testInt 10 and mPfOffSet 272; pInfo->mPfOffset = 272.
ShmRtn initBase(shmBaseInfo* pInfo);

// Attaches the existing segment of OamaShmKey and fills *baseInfo from the
// base row: pShm = the attach address, each table address = attach address +
// its recorded offset. Refuses (detaching again, "invalid OAM segment" at MIN)
// a segment whose base row is missing, whose testInt is not 10, whose
// offsets differ from the fixed layout or whose table heads do not match it.
ShmRtn getShmUID(BaseTYPE* baseInfo);

// Detaches this process from the segment at pShm ("Shm Detach Success" /
// "Shm Detach Fail"); the segment and the semaphore set stay.
ShmRtn closeShm(void* pShm);

// Table loaders, run by initShmData in this order under the segment
// semaphore. Each finds the base row (row 0 of the base table at
// pInfo->pShm; "mFind : Base Info not Set Fail" when it is missing), lays its
// table out at pInfo->pShm + its offset with the layout's capacity, records
// its address in *pInfo and in the base row, and (the first three) the next
// table's offset. The two profile loaders then read their data files
// (OamShmPf.h, OamShmEvtPf.h); the alarm and registration tables start empty.
ShmRtn initThresholdPf(shmBaseInfo* pInfo);
ShmRtn initEventPf(shmBaseInfo* pInfo);
ShmRtn initOamaAlarm(shmBaseInfo* pInfo);
ShmRtn initRegInfo(shmBaseInfo* pInfo);

// Base row of the base table at the start of a segment mapped at `pShm`, or
// null with the family's reason in errorData ("Out of Range uid(%d)/(%d,%d)",
// "ele(%d) is Not Used"). Used by the loaders.
BaseTYPE* oamShmBaseRow(char* pShm);

#endif  // OAMSHM_H
