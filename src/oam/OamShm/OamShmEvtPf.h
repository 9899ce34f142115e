// Event profile table: the 500-row EventPfShmUID of the OAM common segment,
// its loader and its row-access class. Built like the threshold profile
// table (OamShmPf.h): same reading rules, selects, frame and file rewrite.
//
// Data file "$QZ_HOME/COMMON/data/FLT_EVENT_PROFILE.data": one line per used
// row in ascending row id, 27 fields, each followed by the field separator,
// the last by the line separator, then a newline:
//    1 sysType          2 probableCause    3 specialProblem   4 category
//    5 sysCompType      6 eventType        7 thresholdType    8 procType
//    9 eventName       10 alarmLevel      11 procKeyFlag     12 infoFlag
//   13 swOverFlag      14 sysDownFlag     15 eventRptDstFlag 16 infoUpdateFlag
//   17 useOnlyPcFlag   18 logInhibit      19 msgInhibit      20 audInhibit
//   21 troubleTicketInhibit               22 alarmInhibit    23 mAlarmOccurType
//   24 printRefNum     25 eventId         26 cause           27 solution
// (sysDownFlag before eventRptDstFlag, unlike the row). Fields 1-3 and 25 are
// read with chkNumVal, the other numbers as decimals; 32-bit values come back
// zero-extended. Texts keep at most 256, 6, 255 and 1,023 characters, lose
// leading blanks and tabs and trailing blanks, tabs and ';'. An empty text is
// written as one blank (a tab when the blank is the field separator), which
// the loader trims back to empty: two adjacent separators would be merged and
// shift every later field. Insert and update refuse texts that hold the field
// or line separator or a newline, which would split or end the record.
//
// Logging: source name "OamShmEvtPf"; entry/exit and argument lines under
// LIBOAMA, the rest under APP.
#ifndef OAMSHMEVTPF_H
#define OAMSHMEVTPF_H

#include <cstdint>

#include "OamShm.h"
#include "OamShmPfRows.h"

constexpr const char* FLT_EVENT_PROFILE_FILE = "FLT_EVENT_PROFILE.data";

class SHM_FLT_EVENT_PROFILE : public OamShmPfRows<SHM_FLT_EVENT_PROFILE, EventPfShmUID> {
 public:
  // One row's values: a loaded row keeps the low 16 bits of sysType and
  // specialProblem and the low 32 of probableCause and eventId; a stored row
  // gets them widened with zeros. Texts have the row's widths.
  xui16 sysType;
  xui32 probableCause;
  xui16 specialProblem;
  uint8_t category;
  xui16 sysCompType;
  uint8_t eventType;
  uint8_t thresholdType;
  uint8_t procType;
  char eventName[OAM_EVENT_NAME_SIZE];
  uint8_t alarmLevel;
  uint8_t procKeyFlag;
  uint8_t infoFlag;
  uint8_t swOverFlag;
  uint8_t sysDownFlag;
  uint8_t eventRptDstFlag;
  uint8_t infoUpdateFlag;
  uint8_t useOnlyPcFlag;
  uint8_t logInhibit;
  uint8_t msgInhibit;
  uint8_t audInhibit;
  uint8_t troubleTicketInhibit;
  uint8_t alarmInhibit;
  // Select state, as in SHM_FLT_THRESHOLD_PROFILE.
  xui32 mSelectList[1000];
  xui32 mSelectedCount;
  xui32 mCurrSelectNum;
  uint8_t mAlarmOccurType;
  char printRefNum[OAM_PRINT_REF_NUM_SIZE];
  xui32 eventId;
  char cause[OAM_CAUSE_SIZE];
  char solution[OAM_SOLUTION_SIZE];
  // Row id last loaded or written by mInsert or the keyed mUpdate; -1 before.
  xi32 mIdx;

  // Starts with every value 0, every text empty, no selection, mIdx -1.
  SHM_FLT_EVENT_PROFILE();
  ~SHM_FLT_EVENT_PROFILE();
  SHM_FLT_EVENT_PROFILE(const SHM_FLT_EVENT_PROFILE&) = delete;
  SHM_FLT_EVENT_PROFILE& operator=(const SHM_FLT_EVENT_PROFILE&) = delete;

  // Every value 0 and every text empty; select state and mIdx stay.
  void mSetZero();
  // Logs "<BEGIN> mSelect test" only.
  ShmRtn mTest(EventPfShmUID* shmUID);
  // Ends eventName and printRefNum inside their fields, refuses an empty
  // cause or solution ("violate constraint: length(cause) is zero", MAJ) and
  // texts that would break the record, all before taking the semaphore;
  // stores the object in the lowest free row (no second attempt when that
  // claim fails: "mPreISet Fail IDX : [%d]"; a full table: "mPreSet Fail"),
  // sets mIdx and rewrites the file.
  ShmRtn mInsert(EventPfShmUID* shmUID);
  // Rewrites the data file from the table (no lock: callers hold semId).
  ShmRtn writeFile(EventPfShmUID* shmUID);
  // The selects of the threshold class (OamShmPfRows.h: every used row; by
  // sysType/probableCause/specialProblem; by probableCause/specialProblem;
  // row recvIdx), and: by eventId (compared in 64 bits, zero-extended); by
  // eventType; by print reference number (rows whose printRefNum, ignoring
  // case, begins the given text; an empty printRefNum begins every text;
  // null: "invalid parameter(printRefNum=null)"). The first row found is
  // loaded; shmRtn_Fail when none.
  using OamShmPfRows::mSelect;
  ShmRtn mSelect(EventPfShmUID* shmUID, unsigned eventId);
  ShmRtn mSelect(EventPfShmUID* shmUID, unsigned char eventType);
  ShmRtn mSelect(EventPfShmUID* shmUID, const char* printRefNum);
  // mCreateTable, mSelectNext, both mUpdate and both mDelete: OamShmPfRows.h;
  // the updates refuse texts that would break the record (mRefuseUpdate) and
  // copy texts up to their field widths.
  int mGetRID() const { return mIdx; }

  // Used by the shared profile operations. mRefuseUpdate: uTrue (after a MIN
  // line) when a text would split or end its record.
  void mLoad(const EventPfTYPE* row);
  void mStore(EventPfTYPE* row) const;
  void mLogFound(int idx, const EventPfTYPE* row) const;
  Boolean mRefuseUpdate() const;
  static const char* sSrc() { return "OamShmEvtPf"; }
};

#endif  // OAMSHMEVTPF_H
