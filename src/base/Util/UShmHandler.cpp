/*
 * Manages one shared segment made of a 32-byte head and a user area. mOpen takes a master or a
 * reader path to an attached mapping, then both wait for the head's size stamp and accept the
 * mapping only when the stamp equals the asked size. Three exits differ in what they leave behind:
 * mCloseSteps (used by mClose and the destructor) detaches and, for a master, deletes; mDetach
 * only detaches and clears the id; mRemove only marks for removal. Because mRemove needs the id
 * that mDetach clears, mRemove must come first.
 */
#include "UShmHandler.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "UShm.h"

namespace {

const char kSrc[] = "UShmHandler";
// Every segment is this many bytes larger than its user size, and the user area starts this far
// in.
constexpr xui64 kHeadSize = sizeof(UShmHead);

// The stamp is polled across processes: load it from memory every time.
xui64 sLoadSize(const UShmHead* head) { return __atomic_load_n(&head->mSize, __ATOMIC_ACQUIRE); }

}  // namespace

const char* STR_UShmHead(const UShmHead* pHead) {
  // One buffer serves every call, so a returned text is valid only until the next call.
  static char text[128];
  if (pHead == nullptr) {
    text[0] = '\0';
    return text;
  }
  struct tm tmv;
  memset(&tmv, 0, sizeof(tmv));
  time_t sec = pHead->mCreateTime.tv_sec;
  localtime_r(&sec, &tmv);
  // tm_year counts from 1900 and tm_mon from 0, hence the added offsets; tm_mon 0 prints as 01.
  snprintf(text, sizeof(text), "CreatedTime(%04d.%02d.%02d %02d:%02d:%02d.%06ld) Size(%lu)", tmv.tm_year + 1900,
           tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec,
           static_cast<long>(pHead->mCreateTime.tv_usec), static_cast<unsigned long>(sLoadSize(pHead)));
  return text;
}

// 60 retries of one second each allow up to about a minute per wait in mOpen.
UShmHandler::UShmHandler()
    : mShmHead(nullptr),
      mShmID(USHM_FAIL),
      mShmPtr(nullptr),
      mKey(0),
      mSize(0),
      mMaxRetryCnt(60),
      mIsMaster(uFalse),
      mIsCreated(uFalse),
      mIsValid(uFalse) {}

// A master handler that goes out of scope still open removes its segment; calling mDetach first
// prevents that, because it clears mShmID.
UShmHandler::~UShmHandler() { mCloseSteps(); }

Boolean UShmHandler::mClose() {
  mCloseSteps();
  return uTrue;
}

Boolean UShmHandler::mDetach() {
  if (mShmHead != nullptr) {
    void* addr = mShmHead;
    uShmClose(addr);
    ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mDetach> Shared memory(0x%08x) ID(%d) detached, left to the others",
         static_cast<unsigned>(mKey), mShmID);
    mShmHead = nullptr;
    mShmPtr = nullptr;
  }
  // Clearing the id is what keeps a later mCloseSteps, and so the destructor, from deleting the
  // segment.
  mShmID = USHM_FAIL;
  mIsValid = uFalse;
  return uTrue;
}

Boolean UShmHandler::mRemove() {
  // The id is needed here, so this has to run before mDetach clears it.
  if (mShmID == USHM_FAIL) return uFalse;
  ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mRemove> Shared memory(0x%08x) ID(%d) marked for removal",
       static_cast<unsigned>(mKey), mShmID);
  return uShmDelete(mShmID) == USHM_FAIL ? uFalse : uTrue;
}

xi32 UShmHandler::mGetAttachCnt() const {
  // -1 stands for both "nothing open" and "state unreadable", so callers cannot tell these apart.
  if (mShmID == USHM_FAIL) return -1;
  int cnt = uShmAttachCnt(mShmID);
  return cnt == USHM_FAIL ? -1 : cnt;
}

void UShmHandler::mCloseSteps() {
  if (mShmHead != nullptr) {
    void* addr = mShmHead;
    uShmClose(addr);
    ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mClose> uShmClose(mUShmPtr: %p) OK", addr);
    mShmHead = nullptr;
    mShmPtr = nullptr;
  }
  // A reader never deletes, and it keeps mShmID after closing.
  if (mIsMaster == uTrue && mShmID != USHM_FAIL) {
    ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mClose> Shared memory(0x%08x) ID(%u)Try Deleted",
         static_cast<unsigned>(mKey), static_cast<unsigned>(mShmID));
    uShmDelete(mShmID);
    mShmID = USHM_FAIL;
  }
  mIsValid = uFalse;
}

Boolean UShmHandler::mChgMaxRetryCnt(xui32 maxRetryCnt) {
  // Only an open handler accepts a change; before the first open the count is the constructor's
  // value.
  if (mIsValid != uTrue) {
    ULOG(L_MIN, APP, kSrc, "<%s> : first initialized by mOpen()", "mChgMaxRetryCnt");
    return uFalse;
  }
  ULOG(L_DEB0, APP, kSrc, "<%s> : MaxRetryCnt (%u) => (%u)", "mChgMaxRetryCnt", mMaxRetryCnt, maxRetryCnt);
  mMaxRetryCnt = maxRetryCnt;
  return uTrue;
}

Boolean UShmHandler::mOpen(key_t key, xui64 size, Boolean isMaster) {
  // With 0 both waits would give up at the first miss, so 0 is replaced by 10.
  if (mMaxRetryCnt == 0) {
    mMaxRetryCnt = 10;
    ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mOpen> Initialize MaxRetryCnt(%u)", mMaxRetryCnt);
  }

  // Reopening with the same key, size and role succeeds without work; any other combination is
  // refused until the handler is closed.
  if (mIsValid == uTrue) {
    if (key == mKey && size == mSize && isMaster == mIsMaster) {
      ULOG(L_MIN, APP, kSrc, "<UShmHandler::mOpen> Object is already opened");
      return uTrue;
    }
    ULOG(L_MIN, APP, kSrc, "<UShmHandler::mOpen> Object is already opened by other condiation");
    ULOG(L_MIN, APP, kSrc, "<UShmHandler::mOpen> Object Key(0x%08x) Size(%lu) IsMaster(%u)",
         static_cast<unsigned>(mKey), static_cast<unsigned long>(mSize), static_cast<unsigned>(mIsMaster));
    ULOG(L_MIN, APP, kSrc, "<UShmHandler::mOpen> Input Key(0x%08x) Size(%lu) IsMaster(%u)",
         static_cast<unsigned>(key), static_cast<unsigned long>(size), static_cast<unsigned>(isMaster));
    return uFalse;
  }

  // An earlier open that timed out waiting for the stamp left its mapping:
  // drop it before mapping again, without removing the segment.
  if (mShmHead != nullptr) {
    uShmClose(mShmHead);
    mShmHead = nullptr;
    mShmPtr = nullptr;
  }

  mIsMaster = isMaster;
  mKey = key;
  mSize = size;
  // Example: a user size of 1000 asks the system for a 1032-byte segment.
  const xui64 realSize = size + kHeadSize;
  const unsigned long ulSize = static_cast<unsigned long>(size);
  void* addr = nullptr;

  if (isMaster == uTrue) {
    Boolean created = uFalse;
    // The exclusive create fails whenever the key exists; uShmIsExist separates a reusable
    // leftover from a real error.
    if (uShmCreate(key, realSize) == USHM_FAIL) {
      if (uShmIsExist(key) == USHM_FAIL) {
        ULOG(L_MIN, APP, kSrc, "<UShmHandler::mOpen> FAIL uShmCreate(0x%x,%lu)", static_cast<unsigned>(key), ulSize);
        return uFalse;
      }
      ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mOpen> uShmCreate(0x%x,%lu) already opened", static_cast<unsigned>(key),
           ulSize);
    } else {
      created = uTrue;
      mIsCreated = uTrue;
      ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mOpen> uShmCreate(0x%x,%lu) create OK", static_cast<unsigned>(key),
           ulSize);
    }
    // mShmID is still -1000 when the attach fails, so mCloseSteps deletes nothing here and only
    // clears mIsValid.
    mShmID = uShmAttach(key, realSize, &addr);
    if (mShmID == USHM_FAIL) {
      ULOG(L_MIN, APP, kSrc, "<UShmHandler::mOpen> uShmAttach(0x%x,%lu) Fail", static_cast<unsigned>(key), ulSize);
      mCloseSteps();
      return uFalse;
    }
    mShmHead = static_cast<UShmHead*>(addr);
    if (created == uTrue) {
      // Zeroing leaves mSize at 0, so readers keep waiting until the release store below publishes
      // the size.
      memset(addr, 0, realSize);
      struct timeval now;
      gettimeofday(&now, nullptr);
      mShmHead->mCreateTime = now;
      // The size is the readers' signal: it goes in last.
      __atomic_store_n(&mShmHead->mSize, size, __ATOMIC_RELEASE);
    }
    mShmPtr = reinterpret_cast<char*>(mShmHead) + kHeadSize;
    ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mOpen> uShmOpen(0x%x,%lu, addr : %p) OK", static_cast<unsigned>(key), ulSize,
         static_cast<void*>(mShmPtr));
  } else {
    xui32 count = 0;
    for (;;) {
      // The count is checked before each sleep: with mMaxRetryCnt 3 there are four attempts and
      // three sleeps.
      mShmID = uShmAttach(key, realSize, &addr);
      if (mShmID != USHM_FAIL) break;
      if (count == mMaxRetryCnt) {
        ULOG(L_MAJ, APP, kSrc, "<UShmUIdMgr::mOpen> shm open fail.(polling timeout)");
        return uFalse;
      }
      ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mOpen> Wait for shmKey(0x%x,%lu) count(%u) max(%u)",
           static_cast<unsigned>(key), ulSize, count, mMaxRetryCnt);
      sleep(1);
      ++count;
    }
    mShmHead = static_cast<UShmHead*>(addr);
    mShmPtr = reinterpret_cast<char*>(mShmHead) + kHeadSize;
    ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mOpen> uUShmOpen(0x%x,%lu, addr : 0x%02x) OK", static_cast<unsigned>(key),
         ulSize, static_cast<unsigned>(reinterpret_cast<uintptr_t>(mShmPtr)));
  }

  // The check before ULOG skips formatting the head text when the line would not be written.
  if ((g_logLev & L_MAJ) && (g_procMask & APP)) {
    ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mOpen> Head(%s).....RealSize(%lu) mIsCreated(%u)", STR_UShmHead(mShmHead),
         static_cast<unsigned long>(realSize), static_cast<unsigned>(mIsCreated));
  }

  xui32 count = 0;
  // A master that reused a segment waits here too, until its creator stamps it; a creating master
  // passes at once.
  while (sLoadSize(mShmHead) == 0) {
    if (count == mMaxRetryCnt) {
      ULOG(L_MAJ, APP, kSrc, "<UShmUIdMgr::mOpen> shmHead initialize fail.(polling timeout)");
      return uFalse;
    }
    ULOG(L_MAJ, APP, kSrc, "<UShmHandler::mOpen> Wait for shmKey(0x%x,%lu) count(%u) max(%u)",
         static_cast<unsigned>(key), ulSize, count, mMaxRetryCnt);
    sleep(1);
    ++count;
  }

  const xui64 stamped = sLoadSize(mShmHead);
  // Example: a reader asking for 1000 bytes on a segment stamped with 2000 is refused below.
  if (stamped == size) {
    mIsValid = uTrue;
    return uTrue;
  }
  ULOG(L_CRIT, APP, kSrc, "<UShmHandler::mOpen> shared memory size(%lu) != requested size(%lu)",
       static_cast<unsigned long>(stamped), ulSize);
  // A master refused for its size (a restart with changed capacity) removes
  // the segment only when nobody else maps it: the processes still running
  // on it would lose their data, and the next start would build an empty one
  // under them.
  if (mIsMaster == uTrue && mGetAttachCnt() != 1) {
    // mGetAttachCnt counts this process, so 1 means it maps the segment alone; an unreadable count
    // (-1) also only detaches.
    mDetach();
    return uFalse;
  }
  // For a master alone on the segment this deletes it; for a reader it only detaches.
  mCloseSteps();
  return uFalse;
}
