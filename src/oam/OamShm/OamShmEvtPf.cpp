/*
 * Loads the event profile table of the shared segment from its data file at start-up, and gives a
 * row object to read, insert and rewrite rows. initEventPf places the table where the preceding
 * loader left off and records where the alarm table begins. It then feeds each file record through
 * oamShmReadRecords into sEvtRecord, which claims and fills one row. SHM_FLT_EVENT_PROFILE moves
 * values between itself and a row with mLoad and mStore; the selects, updates and deletes come
 * from the shared profile code. Every change rewrites the whole file through writeFile while the
 * segment semaphore is held.
 */
#include "OamShmEvtPf.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "OamShmFrame.h"
#include "OamShmUtil.h"

namespace {

// The loader and the class both log under the class's source name.
const char* const kSrc = SHM_FLT_EVENT_PROFILE::sSrc();
// Number of fields per record, handed to the reader.
constexpr int kEvtFields = 27;
// Longest data line: 103 digits and signs, 1,540 text characters, 26 field
// separators, the line separator and the newline (1,671), with room to spare.
constexpr size_t kLineSize = 2048;

// Passes the table and the count of loaded rows through the reader's untyped user argument.
struct EvtLoad {
  EventPfShmUID* tbl;
  int count;
};

// Returns field i as a byte, or 0 when the line has fewer than i+1 fields. Only the low 8 bits are
// kept, so 300 becomes 44.
uint8_t sByte(char** f, int n, int i) { return i < n ? static_cast<uint8_t>(oamShmAtol(f[i])) : 0; }

// Called once per record: claims a row with mPreSet, zeroes it and fills fields by position.
// Fields past the line's end stay 0 or empty. A failed claim, as on a full table, stops the load;
// count is then the number of rows loaded before it.
ShmRtn sEvtRecord(char** f, int n, void* user) {
  EvtLoad* ld = static_cast<EvtLoad*>(user);
  xi32 uid = -1;
  EventPfTYPE* row = nullptr;
  if (!ld->tbl->mPreSet(&uid, &row)) {
    ULOG(L_MIN, APP, kSrc, "shmUID->mSet(%d) Fail. err(%s)", ld->count, errorData.string);
    return shmRtn_Fail;
  }
  // Clearing the row makes absent fields read as 0 and absent texts as empty.
  memset(static_cast<void*>(row), 0, sizeof(*row));
  // 32-bit values come back zero-extended, whatever sign the file shows.
  if (n > 0) row->sysType = static_cast<xui32>(chkNumVal(f[0]));
  if (n > 1) row->probableCause = static_cast<xui32>(chkNumVal(f[1]));
  if (n > 2) row->specialProblem = static_cast<xui32>(chkNumVal(f[2]));
  row->category = sByte(f, n, 3);
  // sysCompType keeps the low 16 bits of the number.
  if (n > 4) row->sysCompType = static_cast<xui16>(oamShmAtol(f[4]));
  row->eventType = sByte(f, n, 5);
  row->thresholdType = sByte(f, n, 6);
  row->procType = sByte(f, n, 7);
  // Texts are copied up to their field widths.
  if (n > 8) oamShmCopyText(row->eventName, f[8], sizeof(row->eventName));
  row->alarmLevel = sByte(f, n, 9);
  row->procKeyFlag = sByte(f, n, 10);
  row->infoFlag = sByte(f, n, 11);
  row->swOverFlag = sByte(f, n, 12);
  row->sysDownFlag = sByte(f, n, 13);
  row->eventRptDstFlag = sByte(f, n, 14);
  row->infoUpdateFlag = sByte(f, n, 15);
  row->useOnlyPcFlag = sByte(f, n, 16);
  row->logInhibit = sByte(f, n, 17);
  row->msgInhibit = sByte(f, n, 18);
  row->audInhibit = sByte(f, n, 19);
  row->troubleTicketInhibit = sByte(f, n, 20);
  row->alarmInhibit = sByte(f, n, 21);
  row->mAlarmOccurType = sByte(f, n, 22);
  if (n > 23) oamShmCopyText(row->printRefNum, f[23], sizeof(row->printRefNum));
  if (n > 24) row->eventId = static_cast<xui32>(chkNumVal(f[24]));
  if (n > 25) oamShmCopyText(row->cause, f[25], sizeof(row->cause));
  if (n > 26) oamShmCopyText(row->solution, f[26], sizeof(row->solution));
  ++ld->count;
  ULOG(L_DEB3, APP, kSrc, "printRefNum[%s], eventId[%d,0x%08x], cause[%s], solution[%s]", row->printRefNum,
       static_cast<int>(row->eventId), static_cast<xui32>(row->eventId), row->cause, row->solution);
  return shmRtn_Success;
}

}  // namespace

// Places the table at mEvtPfOffset, which initShmData's preceding call to initThresholdPf must
// already have set, and sizes it for OAM_EVTPF_ROWS rows. Records where the alarm table begins, in
// pInfo for the next loader and in the base row for later attaches, then initialises the table and
// loads the file.
ShmRtn initEventPf(shmBaseInfo* pInfo) {
  BaseTYPE* base = oamShmLoaderStart(pInfo, "initEventPf", kSrc, L_MIN);
  if (base == nullptr) return shmRtn_Fail;
  pInfo->sKey = OamaShmKey;
  EventPfShmUID* tbl = reinterpret_cast<EventPfShmUID*>(pInfo->pShm + pInfo->mEvtPfOffset);
  pInfo->pEvtPfShmUID = tbl;
  pInfo->mEvtPfSize = EventPfShmUID::mGetRequiredSize(OAM_EVTPF_ROWS);
  // For example, an offset of 4096 and a size of 100000 put the alarm table at 104096.
  pInfo->mAlarmOffset = pInfo->mEvtPfOffset + pInfo->mEvtPfSize;
  base->mSetEvtPfShmUID(tbl);
  base->mAlarmOffSet = pInfo->mAlarmOffset;
  xui64 used = 0;
  // mInit runs after the offsets are recorded; when it fails, initShmData discards the whole
  // segment.
  if (!tbl->mInit(pInfo->mEvtPfSize, 0, OAM_EVTPF_ROWS, 0, &used)) {
    ULOG(L_MIN, APP, kSrc, "gen ShmUID Create(%d) Fail. err(%s)", static_cast<int>(OAM_EVTPF_ROWS),
         errorData.string);
    return shmRtn_Fail;
  }
  ULOG(L_DEB3, APP, kSrc, "initEvetPf mInit : holdNum [%d], usedSize [%ld]", static_cast<int>(tbl->mHoldNum),
       static_cast<long>(used));
  char path[OAM_DATA_PATH_MAX + 1];
  FILE* fp = oamShmOpenData(FLT_EVENT_PROFILE_FILE, path, kSrc);
  if (fp == nullptr) return shmRtn_Fail;
  EvtLoad ld = {tbl, 0};
  // The file is closed whether or not every record loaded; one failed record fails the whole load.
  ShmRtn rtn = oamShmReadRecords(fp, kEvtFields, sEvtRecord, &ld);
  fclose(fp);
  if (rtn != shmRtn_Success) return shmRtn_Fail;
  ULOG(L_DEB3, APP, kSrc, "load FileData OK : Hold Num is [%d]", ld.count);
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> initEventPf");
  return shmRtn_Success;
}

// mSelectList starts zeroed by value initialisation. semId is logged as -1 when initShm has not
// run in this process.
SHM_FLT_EVENT_PROFILE::SHM_FLT_EVENT_PROFILE()
    : mSelectList(), mSelectedCount(0), mCurrSelectNum(0), mIdx(-1) {
  mSetZero();
  ULOG(L_DEB3, APP, kSrc, "create class SHM_FLT_EVENT_PROFILE");
  ULOG(L_DEB3, APP, kSrc, "find semId : semId[%d]", semId);
}

SHM_FLT_EVENT_PROFILE::~SHM_FLT_EVENT_PROFILE() { ULOG(L_DEB3, APP, kSrc, "delete class SHM_FLT_EVENT_PROFILE"); }

void SHM_FLT_EVENT_PROFILE::mSetZero() {
  sysType = 0;
  probableCause = 0;
  specialProblem = 0;
  category = 0;
  sysCompType = 0;
  eventType = 0;
  thresholdType = 0;
  procType = 0;
  memset(eventName, 0, sizeof(eventName));
  alarmLevel = 0;
  procKeyFlag = 0;
  infoFlag = 0;
  swOverFlag = 0;
  sysDownFlag = 0;
  eventRptDstFlag = 0;
  infoUpdateFlag = 0;
  useOnlyPcFlag = 0;
  logInhibit = 0;
  msgInhibit = 0;
  audInhibit = 0;
  troubleTicketInhibit = 0;
  alarmInhibit = 0;
  mAlarmOccurType = 0;
  memset(printRefNum, 0, sizeof(printRefNum));
  eventId = 0;
  memset(cause, 0, sizeof(cause));
  memset(solution, 0, sizeof(solution));
}

// Copies a row into the object, narrowing sysType and specialProblem to 16 bits: a row sysType of
// 0x12345 loads as 0x2345.
void SHM_FLT_EVENT_PROFILE::mLoad(const EventPfTYPE* row) {
  sysType = static_cast<xui16>(row->sysType);
  probableCause = static_cast<xui32>(row->probableCause);
  specialProblem = static_cast<xui16>(row->specialProblem);
  category = row->category;
  sysCompType = row->sysCompType;
  eventType = row->eventType;
  thresholdType = row->thresholdType;
  procType = row->procType;
  oamShmCopyText(eventName, row->eventName, sizeof(eventName));
  alarmLevel = row->alarmLevel;
  procKeyFlag = row->procKeyFlag;
  infoFlag = row->infoFlag;
  swOverFlag = row->swOverFlag;
  sysDownFlag = row->sysDownFlag;
  eventRptDstFlag = row->eventRptDstFlag;
  infoUpdateFlag = row->infoUpdateFlag;
  useOnlyPcFlag = row->useOnlyPcFlag;
  logInhibit = row->logInhibit;
  msgInhibit = row->msgInhibit;
  audInhibit = row->audInhibit;
  troubleTicketInhibit = row->troubleTicketInhibit;
  alarmInhibit = row->alarmInhibit;
  mAlarmOccurType = row->mAlarmOccurType;
  oamShmCopyText(printRefNum, row->printRefNum, sizeof(printRefNum));
  eventId = static_cast<xui32>(row->eventId);
  oamShmCopyText(cause, row->cause, sizeof(cause));
  oamShmCopyText(solution, row->solution, sizeof(solution));
}

// Copies the object into a row, widening with zeros. mIdx and the select state are not stored.
void SHM_FLT_EVENT_PROFILE::mStore(EventPfTYPE* row) const {
  row->sysType = sysType;
  row->probableCause = probableCause;
  row->specialProblem = specialProblem;
  row->category = category;
  row->sysCompType = sysCompType;
  row->eventType = eventType;
  row->thresholdType = thresholdType;
  row->procType = procType;
  oamShmCopyText(row->eventName, eventName, sizeof(row->eventName));
  row->alarmLevel = alarmLevel;
  row->procKeyFlag = procKeyFlag;
  row->infoFlag = infoFlag;
  row->swOverFlag = swOverFlag;
  row->sysDownFlag = sysDownFlag;
  row->eventRptDstFlag = eventRptDstFlag;
  row->infoUpdateFlag = infoUpdateFlag;
  row->useOnlyPcFlag = useOnlyPcFlag;
  row->logInhibit = logInhibit;
  row->msgInhibit = msgInhibit;
  row->audInhibit = audInhibit;
  row->troubleTicketInhibit = troubleTicketInhibit;
  row->alarmInhibit = alarmInhibit;
  row->mAlarmOccurType = mAlarmOccurType;
  oamShmCopyText(row->printRefNum, printRefNum, sizeof(row->printRefNum));
  row->eventId = eventId;
  oamShmCopyText(row->cause, cause, sizeof(row->cause));
  oamShmCopyText(row->solution, solution, sizeof(row->solution));
}

void SHM_FLT_EVENT_PROFILE::mLogFound(int idx, const EventPfTYPE* row) const {
  ULOG(L_DEB3, APP, kSrc, "Find idx(%d) [Pc:0x%03X,SP:0x%02X,EventId:0x%08X]", idx,
       static_cast<xui32>(row->probableCause), row->specialProblem, static_cast<xui32>(row->eventId));
}

// Checks eventName, printRefNum, cause and solution in that order, each bounded by its field
// width, and names the first that holds a separator or a newline.
Boolean SHM_FLT_EVENT_PROFILE::mRefuseUpdate() const {
  const struct {
    const char* name;
    const char* text;
    size_t size;
  } texts[] = {{"eventName", eventName, sizeof(eventName)},
               {"printRefNum", printRefNum, sizeof(printRefNum)},
               {"cause", cause, sizeof(cause)},
               {"solution", solution, sizeof(solution)}};
  for (const auto& t : texts) {
    if (oamShmTextBreaksRecord(t.text, t.size)) {
      ULOG(L_MIN, APP, kSrc, "violate constraint: %s holds a separator or a newline", t.name);
      return uTrue;
    }
  }
  return uFalse;
}

// Ignores its table and always succeeds.
ShmRtn SHM_FLT_EVENT_PROFILE::mTest(EventPfShmUID*) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> mSelect test");
  return shmRtn_Success;
}

// Every refusal happens before the semaphore is taken. The texts are first cut at their last byte,
// so an unterminated text is checked and stored truncated. Unlike oamShmClaimRow, a failed claim
// of the lowest free row is not retried; mPreSet is used only when no row is free. The file is
// rewritten while the semaphore is still held.
ShmRtn SHM_FLT_EVENT_PROFILE::mInsert(EventPfShmUID* shmUID) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> mInsert");
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  eventName[OAM_EVENT_NAME_SIZE - 1] = '\0';
  printRefNum[OAM_PRINT_REF_NUM_SIZE - 1] = '\0';
  if (cause[0] == '\0') {
    ULOG(L_MAJ, APP, kSrc, "violate constraint: length(cause) is zero");
    return shmRtn_Fail;
  }
  cause[OAM_CAUSE_SIZE - 1] = '\0';
  if (solution[0] == '\0') {
    ULOG(L_MAJ, APP, kSrc, "violate constraint: length(solution) is zero");
    return shmRtn_Fail;
  }
  solution[OAM_SOLUTION_SIZE - 1] = '\0';
  if (mRefuseUpdate()) return shmRtn_Fail;
  if (!oamShmLock(kSrc)) return shmRtn_Fail;
  xi32 uid = oamShmLowestFree(shmUID);
  EventPfTYPE* row = nullptr;
  if (uid >= 0) {
    ULOG(L_MIN, APP, kSrc, "find empty space [%d]", uid);
    if (!shmUID->mPreISet(uid, &row, nullptr, uFalse)) {
      ULOG(L_MIN, APP, kSrc, "mPreISet Fail IDX : [%d]", uid);
      return oamShmUnlock(kSrc, shmRtn_Fail);
    }
  } else if (!shmUID->mPreSet(&uid, &row)) {
    ULOG(L_MIN, APP, kSrc, "mPreSet Fail");
    return oamShmUnlock(kSrc, shmRtn_Fail);
  }
  // mIdx is set even when the rewrite then fails; the row stays in the table either way.
  mIdx = uid;
  mStore(row);
  ShmRtn rtn = oamShmUnlock(kSrc, writeFile(shmUID));
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> mInsert");
  return rtn;
}

// Writes one line per used row, in ascending row id, through OamShmFileWriter; the result is that
// of mCommit. Fields follow the file order, so sysDownFlag comes before eventRptDstFlag.
ShmRtn SHM_FLT_EVENT_PROFILE::writeFile(EventPfShmUID* shmUID) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  OamShmFileWriter out;
  if (!out.mOpen(FLT_EVENT_PROFILE_FILE)) {
    ULOG(L_MIN, APP, kSrc, "File handler is NULL");
    return shmRtn_Fail;
  }
  const char fs = fieldSeparator[0];
  oamShmWalkUsed(shmUID, [&](int, EventPfTYPE* r) {
    // Texts are taken bounded by their fields: the row lies in shared memory.
    char name[OAM_EVENT_NAME_SIZE], ref[OAM_PRINT_REF_NUM_SIZE], cse[OAM_CAUSE_SIZE], sol[OAM_SOLUTION_SIZE];
    oamShmCopyText(name, r->eventName, sizeof(name));
    oamShmCopyText(ref, r->printRefNum, sizeof(ref));
    oamShmCopyText(cse, r->cause, sizeof(cse));
    oamShmCopyText(sol, r->solution, sizeof(sol));
    char line[kLineSize];
    // probableCause and eventId pass through a 32-bit unsigned value to int, so 0xFFFFFFFF is
    // written as -1 and the loader reads it back zero-extended as 0xFFFFFFFF. Empty texts go
    // through oamShmFileText.
    snprintf(line, sizeof(line),
             "%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%s%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%s%c%d%c%s%c%"
             "s%c\n",
             static_cast<int>(r->sysType), fs, static_cast<int>(static_cast<xui32>(r->probableCause)), fs,
             static_cast<int>(r->specialProblem), fs, r->category, fs, r->sysCompType, fs, r->eventType, fs,
             r->thresholdType, fs, r->procType, fs, oamShmFileText(name), fs, r->alarmLevel, fs, r->procKeyFlag, fs,
             r->infoFlag, fs, r->swOverFlag, fs, r->sysDownFlag, fs, r->eventRptDstFlag, fs, r->infoUpdateFlag, fs,
             r->useOnlyPcFlag, fs, r->logInhibit, fs, r->msgInhibit, fs, r->audInhibit, fs, r->troubleTicketInhibit,
             fs, r->alarmInhibit, fs, r->mAlarmOccurType, fs, oamShmFileText(ref), fs,
             static_cast<int>(static_cast<xui32>(r->eventId)), fs, oamShmFileText(cse), fs, oamShmFileText(sol),
             lineSeparator);
    ULOG(L_DEB3, APP, kSrc, "write : [%s]", line);
    out.mWrite(line);
    return oamShmWalk_Next;
  });
  return out.mCommit() ? shmRtn_Success : shmRtn_Fail;
}

ShmRtn SHM_FLT_EVENT_PROFILE::mSelect(EventPfShmUID* shmUID, unsigned eventId) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  // The match rule goes to mSelectWhere, which loads the first matching row.
  return mSelectWhere(shmUID, [&](int, const EventPfTYPE& r) { return r.eventId == static_cast<xui64>(eventId); });
}

// Reached only with an unsigned char argument; an unsigned value selects by eventId instead.
ShmRtn SHM_FLT_EVENT_PROFILE::mSelect(EventPfShmUID* shmUID, unsigned char eventType) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  return mSelectWhere(shmUID, [&](int, const EventPfTYPE& r) { return r.eventType == eventType; });
}

ShmRtn SHM_FLT_EVENT_PROFILE::mSelect(EventPfShmUID* shmUID, const char* printRefNum) {
  if (oamShmNullTable(shmUID, kSrc)) return shmRtn_Fail;
  if (printRefNum == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(printRefNum=null)");
    return shmRtn_Fail;
  }
  // The row's printRefNum, compared for its own length and ignoring case, must begin the given
  // text. A row holding "ab" matches "AB12", and an empty printRefNum matches any text.
  return mSelectWhere(shmUID, [&](int, const EventPfTYPE& r) {
    char ref[OAM_PRINT_REF_NUM_SIZE];
    // Copied first, so the length is bounded by the field even when the shared row has no
    // terminator.
    oamShmCopyText(ref, r.printRefNum, sizeof(ref));
    return strncasecmp(printRefNum, ref, strlen(ref)) == 0;
  });
}
