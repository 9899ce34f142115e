// Rows of the OAM common segment and the five tables that hold them.
//
// Every record here lies in the segment that all OAM processes of a host map
// (at different addresses) and read: host byte order, natural x86-64
// alignment, no pointers. Sizes and offsets are part of the segment format
// and fixed by the static_asserts below. Texts end with a NUL inside their
// field when written by this library; readers never trust that and bound
// every text by its field.
//
// Tables (OamShmUId.h), all laid out in mutex mode with ids from 0:
//   table             element              row            row  element  stride  rows  region
//   BaseInfoShmUID    BaseInfoShmUIDEle    BaseTYPE         80       96      96     1      272
//   ProfileShmUID     ProfileShmUIDEle     ProfileTYPE      48       64      64    50    3,768
//   EventPfShmUID     EventPfShmUIDEle     EventPfTYPE   1,600    1,616   1,616   500  812,168
//   OamaAlarmShmUID   OamaAlarmShmUIDEle   OamaAlarmTYPE 1,224    1,240   1,240   500  624,168
//   RegInfoShmUID     RegInfoShmUIDEle     RegInfoTYPE      12       20      24   500   16,168
#ifndef OAMSHMROW_H
#define OAMSHMROW_H

#include <cstddef>
#include <cstdint>

#include "OamShmUId.h"
#include "UType.h"

// Threshold profile: from which value on a measured value is a critical,
// major or minor alarm. Keyed by system type, probable cause and special
// problem.
struct ProfileTYPE {
  xui32 sysType;
  xui32 pad0;
  xui64 probableCause;
  xui32 specialProblem;
  uint8_t orderType;      // non-zero: at or above a threshold reaches it; zero: at or below
  uint8_t unitType;       // stored and carried only
  uint8_t chgRptDstFlag;  // stored and carried only
  uint8_t pad1;
  xui32 criVal;
  xui32 majVal;
  xui32 minVal;
  uint8_t condType;  // stored and carried only
  uint8_t pad2[3];
  xui32 condVal;  // stored and carried only
  xui32 pad3;
};
static_assert(sizeof(ProfileTYPE) == 48, "ProfileTYPE is 48 bytes");
static_assert(offsetof(ProfileTYPE, probableCause) == 8, "ProfileTYPE layout");
static_assert(offsetof(ProfileTYPE, specialProblem) == 16, "ProfileTYPE layout");
static_assert(offsetof(ProfileTYPE, orderType) == 20, "ProfileTYPE layout");
static_assert(offsetof(ProfileTYPE, chgRptDstFlag) == 22, "ProfileTYPE layout");
static_assert(offsetof(ProfileTYPE, criVal) == 24, "ProfileTYPE layout");
static_assert(offsetof(ProfileTYPE, minVal) == 32, "ProfileTYPE layout");
static_assert(offsetof(ProfileTYPE, condType) == 36, "ProfileTYPE layout");
static_assert(offsetof(ProfileTYPE, condVal) == 40, "ProfileTYPE layout");

// Widths of the texts of an event profile (characters + NUL).
constexpr int OAM_EVENT_NAME_SIZE = 257;
constexpr int OAM_PRINT_REF_NUM_SIZE = 7;
constexpr int OAM_CAUSE_SIZE = 256;
constexpr int OAM_SOLUTION_SIZE = 1024;

// Event profile: one event the system can report, found by its event id.
// Note the row order eventRptDstFlag, sysDownFlag: the data file and the row
// object carry the two the other way round.
struct EventPfTYPE {
  xui32 sysType;
  xui32 pad0;
  xui64 probableCause;
  xui32 specialProblem;
  uint8_t category;  // stored and carried only
  uint8_t pad1;
  xui16 sysCompType;      // stored and carried only
  uint8_t eventType;      // FltEventType
  uint8_t thresholdType;  // 0: alarmLevel; else graded by the threshold profiles
  uint8_t procType;
  char eventName[OAM_EVENT_NAME_SIZE];
  uint8_t alarmLevel;
  uint8_t procKeyFlag;
  uint8_t infoFlag;
  uint8_t swOverFlag;
  uint8_t eventRptDstFlag;
  uint8_t sysDownFlag;
  uint8_t infoUpdateFlag;
  uint8_t useOnlyPcFlag;
  uint8_t logInhibit;
  uint8_t msgInhibit;
  uint8_t audInhibit;
  uint8_t troubleTicketInhibit;
  uint8_t alarmInhibit;
  uint8_t mAlarmOccurType;
  char printRefNum[OAM_PRINT_REF_NUM_SIZE];
  uint8_t pad2[7];
  xui64 eventId;
  char cause[OAM_CAUSE_SIZE];
  char solution[OAM_SOLUTION_SIZE];
};
static_assert(sizeof(EventPfTYPE) == 1600, "EventPfTYPE is 1,600 bytes");
static_assert(offsetof(EventPfTYPE, probableCause) == 8, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, specialProblem) == 16, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, category) == 20, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, sysCompType) == 22, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, eventType) == 24, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, procType) == 26, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, eventName) == 27, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, alarmLevel) == 284, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, eventRptDstFlag) == 288, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, sysDownFlag) == 289, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, alarmInhibit) == 296, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, mAlarmOccurType) == 297, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, printRefNum) == 298, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, eventId) == 312, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, cause) == 320, "EventPfTYPE layout");
static_assert(offsetof(EventPfTYPE, solution) == 576, "EventPfTYPE layout");

// Widths of the texts of a current alarm (characters + NUL).
constexpr int OAM_OCCUR_TIME_SIZE = 20;
constexpr int OAM_INFO_SIZE = 1025;
constexpr int OAM_PROC_KEY_SIZE = 129;

// Current alarm: one alarm raised at present on the host.
struct OamaAlarmTYPE {
  xui64 seqNo;  // as the writer sets it
  xui64 probableCause;
  xui32 specialProblem;
  char printRefNum[OAM_PRINT_REF_NUM_SIZE];
  uint8_t alarmLevel;
  char occurTime[OAM_OCCUR_TIME_SIZE];
  xui32 hostId;
  xui32 vClusterId;
  xui32 vServerId;
  xui32 thresholdVal;
  char info[OAM_INFO_SIZE];
  char procKey[OAM_PROC_KEY_SIZE];
  uint8_t pad0[2];
  xui32 ipcId;  // IPC address (IpcAddrID) of the process that raised it
};
static_assert(sizeof(OamaAlarmTYPE) == 1224, "OamaAlarmTYPE is 1,224 bytes");
static_assert(offsetof(OamaAlarmTYPE, probableCause) == 8, "OamaAlarmTYPE layout");
static_assert(offsetof(OamaAlarmTYPE, specialProblem) == 16, "OamaAlarmTYPE layout");
static_assert(offsetof(OamaAlarmTYPE, printRefNum) == 20, "OamaAlarmTYPE layout");
static_assert(offsetof(OamaAlarmTYPE, alarmLevel) == 27, "OamaAlarmTYPE layout");
static_assert(offsetof(OamaAlarmTYPE, occurTime) == 28, "OamaAlarmTYPE layout");
static_assert(offsetof(OamaAlarmTYPE, hostId) == 48, "OamaAlarmTYPE layout");
static_assert(offsetof(OamaAlarmTYPE, vClusterId) == 52, "OamaAlarmTYPE layout");
static_assert(offsetof(OamaAlarmTYPE, vServerId) == 56, "OamaAlarmTYPE layout");
static_assert(offsetof(OamaAlarmTYPE, thresholdVal) == 60, "OamaAlarmTYPE layout");
static_assert(offsetof(OamaAlarmTYPE, info) == 64, "OamaAlarmTYPE layout");
static_assert(offsetof(OamaAlarmTYPE, procKey) == 1089, "OamaAlarmTYPE layout");
static_assert(offsetof(OamaAlarmTYPE, ipcId) == 1220, "OamaAlarmTYPE layout");

// Registration information: three plain numbers.
struct RegInfoTYPE {
  xui32 blkPhy;
  xui32 modId;
  xui32 svcStatus;
};
static_assert(sizeof(RegInfoTYPE) == 12, "RegInfoTYPE is 12 bytes");
static_assert(offsetof(RegInfoTYPE, modId) == 4, "RegInfoTYPE layout");
static_assert(offsetof(RegInfoTYPE, svcStatus) == 8, "RegInfoTYPE layout");

// ---------------------------------------------------------------------------
// Names of the instances (their texts carry them).
struct BaseInfoShmUIDNames {
  static constexpr const char* sTbl = "BaseInfoShmUID";
  static constexpr const char* sEle = "BaseInfoShmUIDEle";
  static constexpr const char* sRow = "BaseTYPE";
};
struct ProfileShmUIDNames {
  static constexpr const char* sTbl = "ProfileShmUID";
  static constexpr const char* sEle = "ProfileShmUIDEle";
  static constexpr const char* sRow = "ProfileTYPE";
};
struct EventPfShmUIDNames {
  static constexpr const char* sTbl = "EventPfShmUID";
  static constexpr const char* sEle = "EventPfShmUIDEle";
  static constexpr const char* sRow = "EventPfTYPE";
};
struct OamaAlarmShmUIDNames {
  static constexpr const char* sTbl = "OamaAlarmShmUID";
  static constexpr const char* sEle = "OamaAlarmShmUIDEle";
  static constexpr const char* sRow = "OamaAlarmTYPE";
};
struct RegInfoShmUIDNames {
  static constexpr const char* sTbl = "RegInfoShmUID";
  static constexpr const char* sEle = "RegInfoShmUIDEle";
  static constexpr const char* sRow = "RegInfoTYPE";
};

struct BaseTYPE;
using BaseInfoShmUID = OamShmUId<BaseTYPE, BaseInfoShmUIDNames>;
using ProfileShmUID = OamShmUId<ProfileTYPE, ProfileShmUIDNames>;
using EventPfShmUID = OamShmUId<EventPfTYPE, EventPfShmUIDNames>;
using OamaAlarmShmUID = OamShmUId<OamaAlarmTYPE, OamaAlarmShmUIDNames>;
using RegInfoShmUID = OamShmUId<RegInfoTYPE, RegInfoShmUIDNames>;

// Base row of the segment (row 0 of the base table, at segment offset 184),
// and also each process's handle of the segment.
//
// The five address fields are 8-byte integers: shared records hold no live
// pointers. In a process's handle they hold that process's addresses (set by
// initShm, read through the accessors). In the shared base row they hold the
// creating process's addresses: informative only, never read by this
// library. The offsets are what the shared row is for; a handle leaves them
// alone.
struct BaseTYPE {
  xui64 pShm;            // handle: this process's attach address
  xui32 semId;           // not set
  xui32 testInt;         // shared row: 10 once the base table is initialised
  xui64 pPfshmUID;       // threshold-profile table
  xui64 mPfOffSet;       // shared row: 272
  xui64 pEvtPfShmUID;    // event-profile table
  xui64 mEvtPfOffSet;    // shared row: 4,040
  xui64 pAlarmShmUID;    // current-alarm table
  xui64 mAlarmOffSet;    // shared row: 816,208
  xui64 pRegInfoShmUID;  // registration-information table
  xui64 mRegInfoOffSet;  // shared row: 1,440,376

  void* mGetShm() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(pShm)); }
  ProfileShmUID* mGetPfShmUID() const { return reinterpret_cast<ProfileShmUID*>(static_cast<uintptr_t>(pPfshmUID)); }
  EventPfShmUID* mGetEvtPfShmUID() const {
    return reinterpret_cast<EventPfShmUID*>(static_cast<uintptr_t>(pEvtPfShmUID));
  }
  OamaAlarmShmUID* mGetAlarmShmUID() const {
    return reinterpret_cast<OamaAlarmShmUID*>(static_cast<uintptr_t>(pAlarmShmUID));
  }
  RegInfoShmUID* mGetRegInfoShmUID() const {
    return reinterpret_cast<RegInfoShmUID*>(static_cast<uintptr_t>(pRegInfoShmUID));
  }
  void mSetShm(const void* p) { pShm = reinterpret_cast<uintptr_t>(p); }
  void mSetPfShmUID(const ProfileShmUID* p) { pPfshmUID = reinterpret_cast<uintptr_t>(p); }
  void mSetEvtPfShmUID(const EventPfShmUID* p) { pEvtPfShmUID = reinterpret_cast<uintptr_t>(p); }
  void mSetAlarmShmUID(const OamaAlarmShmUID* p) { pAlarmShmUID = reinterpret_cast<uintptr_t>(p); }
  void mSetRegInfoShmUID(const RegInfoShmUID* p) { pRegInfoShmUID = reinterpret_cast<uintptr_t>(p); }
};
static_assert(sizeof(BaseTYPE) == 80, "BaseTYPE is 80 bytes");
static_assert(offsetof(BaseTYPE, semId) == 8, "BaseTYPE layout");
static_assert(offsetof(BaseTYPE, testInt) == 12, "BaseTYPE layout");
static_assert(offsetof(BaseTYPE, pPfshmUID) == 16, "BaseTYPE layout");
static_assert(offsetof(BaseTYPE, mPfOffSet) == 24, "BaseTYPE layout");
static_assert(offsetof(BaseTYPE, pEvtPfShmUID) == 32, "BaseTYPE layout");
static_assert(offsetof(BaseTYPE, mEvtPfOffSet) == 40, "BaseTYPE layout");
static_assert(offsetof(BaseTYPE, pAlarmShmUID) == 48, "BaseTYPE layout");
static_assert(offsetof(BaseTYPE, mAlarmOffSet) == 56, "BaseTYPE layout");
static_assert(offsetof(BaseTYPE, pRegInfoShmUID) == 64, "BaseTYPE layout");
static_assert(offsetof(BaseTYPE, mRegInfoOffSet) == 72, "BaseTYPE layout");

using BaseInfoShmUIDEle = BaseInfoShmUID::Ele;
using ProfileShmUIDEle = ProfileShmUID::Ele;
using EventPfShmUIDEle = EventPfShmUID::Ele;
using OamaAlarmShmUIDEle = OamaAlarmShmUID::Ele;
using RegInfoShmUIDEle = RegInfoShmUID::Ele;

// Heads, elements and regions of the five instances.
#define OAMSHM_ASSERT_TABLE(Tbl, eleSize, baseAt, userIdxAt, stride, rows, region)              \
  static_assert(sizeof(Tbl) == 168, #Tbl " head is 168 bytes");                                 \
  static_assert(sizeof(Tbl::Ele) == (eleSize), #Tbl " element size");                           \
  static_assert(offsetof(Tbl::Ele, mBase) == (baseAt), #Tbl " element layout");                 \
  static_assert(offsetof(Tbl::Ele, mUserIdx) == (userIdxAt), #Tbl " element layout");           \
  static_assert(Tbl::sEleStride == (stride), #Tbl " slot stride");                              \
  static_assert(Tbl::mGetRequiredSize(rows) == (region), #Tbl " region size")
OAMSHM_ASSERT_TABLE(BaseInfoShmUID, 96, 8, 88, 96, 1, 272);
OAMSHM_ASSERT_TABLE(ProfileShmUID, 64, 8, 56, 64, 50, 3768);
OAMSHM_ASSERT_TABLE(EventPfShmUID, 1616, 8, 1608, 1616, 500, 812168);
OAMSHM_ASSERT_TABLE(OamaAlarmShmUID, 1240, 8, 1232, 1240, 500, 624168);
OAMSHM_ASSERT_TABLE(RegInfoShmUID, 20, 4, 16, 24, 500, 16168);
#undef OAMSHM_ASSERT_TABLE

static_assert(offsetof(BaseInfoShmUID, mMutex) == 56, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mMutex.mIsValid) == 96, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mSem) == 104, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mMaxEleNum) == 116, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mMinEleIndex) == 120, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mMaxEleIndex) == 124, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mLastEle) == 128, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mHoldNum) == 132, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mIsValid) == 136, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mUserArg) == 140, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mArrayOffset) == 144, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mObjOffset) == 152, "OAM table head layout");
static_assert(offsetof(BaseInfoShmUID, mRewindIdx) == 160, "OAM table head layout");

#endif  // OAMSHMROW_H
