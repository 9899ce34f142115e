// The document object: the class-wide arenas, the current-arena allocator
// and the root choice.
//
// Root choice (mChoice):
//
//   none (0) --aTnsReginfo()------> reginfo (1)
//   none (0) --aTnsRegistration()-> registration (2)
//   none (0) --aTnsContact()------> contact (3)
//   k --own cleaner, mCleanBuf(), start of a decode--> none (0)
//   k --creator of another kind--> k (refused, "alreay setted")
//
// Arenas (class-wide): absent --successful construction--> present
// --destruction of the object that took them--> absent. A construction while
// they are present fails with 105 and takes nothing.
//
// Spare arenas. Handing the three buffers back to the system allocator and
// taking new zero-filled ones for every body would have the allocator zero,
// and the kernel fault in, some 400 KB per NOTIFY. An arena is therefore only
// ever emptied after its used part was zeroed (mEmptyArena), and a released
// arena, zeroed the same way, is kept for the next object that asks for the
// same size: every object still starts on all-zero arenas, and nothing of a
// document outlives the object that read it. Under AddressSanitizer a kept
// arena is poisoned until it is handed out again, so a pointer that outlives
// its document is still reported as it would be for freed memory.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PXML_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define PXML_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define PXML_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define PXML_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "GenSList.h"
#include "RegEvt.h"
#include "RegEvtLog.h"

xuc8* PxmlRegEvt::mEncodeBuf = nullptr;
xuc8* PxmlRegEvt::mDecodeBuf = nullptr;
xuc8* PxmlRegEvt::mParseBuf = nullptr;
xuc8* PxmlRegEvt::mBuf = nullptr;
pxscConf PxmlRegEvt::mConf = {uTrue, uTrue, uTrue, uTrue, uTrue, uTrue};

namespace {

constexpr int kDefaultBufLen = 99999;
constexpr unsigned kOwnEncode = 1;
constexpr unsigned kOwnDecode = 2;
constexpr unsigned kOwnParse = 4;

enum ArenaRole { ArenaRoleEncode, ArenaRoleDecode, ArenaRoleParse, ArenaRoleCount };

// A released, all-zero arena kept for the next object of the same size.
struct SpareArena {
  xuc8* mBuf;
  size_t mSize;
};
SpareArena sSpare[ArenaRoleCount];

// Bytes from the buffer start to the end of the used part (the header
// included); 0 for a buffer too small for the header or never formatted.
size_t usedEnd(const xuc8* arena, size_t size) {
  if (size < sizeof(GenSlistPrim)) return 0;
  GenSlistPrim h;
  memcpy(&h, arena, sizeof(h));
  return h.mIsValid == uTrue ? h.mCurOffset : 0;
}

// One zero-filled arena of `size` bytes into `arena`; 0, `callocRtn` or
// `initRtn` with the failure line naming `name`.
int takeArena(ArenaRole role, xuc8*& arena, size_t size, const char* name, int callocRtn, int initRtn) {
  SpareArena& spare = sSpare[role];
  if (spare.mBuf != nullptr) PXML_ARENA_UNPOISON(spare.mBuf, spare.mSize);
  if (spare.mBuf != nullptr && spare.mSize == size) {
    arena = spare.mBuf;
  } else {
    free(spare.mBuf);
    arena = static_cast<xuc8*>(calloc(1, size));
  }
  spare.mBuf = nullptr;
  if (arena == nullptr) {
    int e = errno;
    PXML_ERR("%s calloc fail. err(%u:%s)", name, static_cast<unsigned>(e), strerror(e));
    return callocRtn;
  }
  // The arena counts in 32 bits; a larger buffer cannot be formatted.
  xui32 size32 = size > UINT32_MAX ? 0 : static_cast<xui32>(size);
  if (genSlistInit(reinterpret_cast<char*>(arena), size32, 0) != uTrue) {
    PXML_ERR("%s genSlistInit fail. err(%s)", name, errorData.string);
    return initRtn;
  }
  return 0;
}

void releaseArena(ArenaRole role, xuc8*& arena, size_t size) {
  if (PxmlRegEvt::mBuf == arena) PxmlRegEvt::mBuf = nullptr;
  if (arena != nullptr) {
    memset(arena, 0, usedEnd(arena, size));
    SpareArena& spare = sSpare[role];
    if (spare.mBuf != nullptr) PXML_ARENA_UNPOISON(spare.mBuf, spare.mSize);
    free(spare.mBuf);
    spare = {arena, size};
    PXML_ARENA_POISON(arena, size);
  }
  arena = nullptr;
}

template <class T>
T* getRoot(int choice, T* root, int want, const char* fn) {
  PXML_TRC("[Start] %s", fn);
  if (choice != want) {
    PXML_ERR("[Error] %s() invalid choice(%u)", fn, static_cast<unsigned>(choice));
    return nullptr;
  }
  PXML_TRC("[End] %s", fn);
  return root;
}

template <class T>
T* createRoot(int& choice, T*& root, int want, const char* fn) {
  PXML_TRC("[Start] %s", fn);
  if (choice != 0 && choice != want) {
    PXML_ERR("%s() choice (%u) alreay setted", fn, static_cast<unsigned>(choice));
    return nullptr;
  }
  if (root == nullptr) {
    T* p = static_cast<T*>(PxmlRegEvtMalloc(static_cast<int>(sizeof(T))));
    if (p == nullptr) {
      PXML_ERR("%s() PxmlRegEvtMalloc() Fail err(%s)", fn, errorData.string);
      return nullptr;
    }
    root = p;
  }
  choice = want;
  PXML_TRC("[End] %s", fn);
  return root;
}

template <class T>
void cleanRoot(int& choice, T*& root, int want, const char* fn) {
  PXML_TRC("[Start] %s", fn);
  root = nullptr;
  if (choice == want) choice = 0;
  PXML_TRC("[End] %s", fn);
}

}  // namespace

PxmlRegEvt::PxmlRegEvt() : PxmlRegEvt(kDefaultBufLen) {}

PxmlRegEvt::PxmlRegEvt(int bufLen) : mInitRtn(0), mOwnArenas(0), mArenaLen(0) {
  mInitRtn = mInit(bufLen);
  if (mInitRtn != 0) PXML_ERR("PxmlRegEvt init fail");
}

PxmlRegEvt::~PxmlRegEvt() {
  // Only what this object took: a second object, refused with 105, must not
  // pull the arenas from under the first.
  if ((mOwnArenas & kOwnDecode) != 0) releaseArena(ArenaRoleDecode, mDecodeBuf, mArenaLen);
  if ((mOwnArenas & kOwnEncode) != 0) releaseArena(ArenaRoleEncode, mEncodeBuf, mArenaLen);
  if ((mOwnArenas & kOwnParse) != 0) {
    // libxml2 must not allocate into the released parse arena between documents.
    if (gParseBuf == mParseBuf) gParseBuf = nullptr;
    releaseArena(ArenaRoleParse, mParseBuf, 2 * mArenaLen);
  }
}

int PxmlRegEvt::mInit(int bufLen) {
  if (mEncodeBuf != nullptr || mDecodeBuf != nullptr) {
    ULOG(L_CRIT, APP, "RegEvt", "mEncodeBuf(%p) or mDecodeBuf(%p) is already setted", static_cast<void*>(mEncodeBuf),
         static_cast<void*>(mDecodeBuf));
    return 105;
  }
  // A negative length is too small an arena, like any length below 48.
  size_t len = bufLen < 0 ? 0 : static_cast<size_t>(bufLen);
  mArenaLen = len;
  int rc;
  mOwnArenas |= kOwnEncode;
  if ((rc = takeArena(ArenaRoleEncode, mEncodeBuf, len, "mEncodeBuf", 101, 102)) != 0) return rc;
  mOwnArenas |= kOwnDecode;
  if ((rc = takeArena(ArenaRoleDecode, mDecodeBuf, len, "mDecodeBuf", 103, 104)) != 0) return rc;
  mOwnArenas |= kOwnParse;
  if ((rc = takeArena(ArenaRoleParse, mParseBuf, 2 * len, "mParseBuf", 103, 104)) != 0) return rc;
  memset(mTraceBuf, 0, sizeof(mTraceBuf));
  mTraceBufSize = 0;
  mTraceBufLen = 0;
  mChoice = 0;
  u.mTnsReginfo = nullptr;
  mBuf = mEncodeBuf;
  mConf = {uTrue, uTrue, uTrue, uTrue, uTrue, uTrue};
  return 0;
}

void* PxmlRegEvtMalloc(int size) {
  void* p = genSlistNextPtr(reinterpret_cast<char*>(PxmlRegEvt::mBuf), static_cast<xui32>(size));
  if (p == nullptr) {
    PXML_ERR("PxmlRegEvtMalloc (%u) Fail, err(%s)", static_cast<unsigned>(size), errorData.string);
    return nullptr;
  }
  memset(p, 0, static_cast<size_t>(size));
  return p;
}

void PxmlRegEvt::mEmptyArena(xuc8* arena) {
  if (arena == nullptr) return;
  GenSlistPrim h;
  memcpy(&h, arena, sizeof(h));
  if (h.mIsValid == uTrue && h.mCurOffset > h.mSlistOffset) {
    memset(arena + h.mSlistOffset, 0, h.mCurOffset - h.mSlistOffset);
  }
  genSlistClean(reinterpret_cast<char*>(arena));
}

int PxmlRegEvt::mCleanBuf() {
  mEmptyArena(mBuf);
  u.mTnsReginfo = nullptr;
  mChoice = 0;
  return 0;
}

PxmlTnsReginfo* PxmlRegEvt::mGetTnsReginfo() {
  return getRoot(mChoice, u.mTnsReginfo, PXMLREGEVT_TNSREGINFO_CHOOSEN, "PxmlRegEvt::mGetTnsReginfo");
}
PxmlTnsRegistration* PxmlRegEvt::mGetTnsRegistration() {
  return getRoot(mChoice, u.mTnsRegistration, PXMLREGEVT_TNSREGISTRATION_CHOOSEN, "PxmlRegEvt::mGetTnsRegistration");
}
PxmlTnsContact* PxmlRegEvt::mGetTnsContact() {
  return getRoot(mChoice, u.mTnsContact, PXMLREGEVT_TNSCONTACT_CHOOSEN, "PxmlRegEvt::mGetTnsContact");
}
PxmlTnsReginfo* PxmlRegEvt::aTnsReginfo() {
  return createRoot(mChoice, u.mTnsReginfo, PXMLREGEVT_TNSREGINFO_CHOOSEN, "PxmlRegEvt::aTnsReginfo");
}
PxmlTnsRegistration* PxmlRegEvt::aTnsRegistration() {
  return createRoot(mChoice, u.mTnsRegistration, PXMLREGEVT_TNSREGISTRATION_CHOOSEN, "PxmlRegEvt::aTnsRegistration");
}
PxmlTnsContact* PxmlRegEvt::aTnsContact() {
  return createRoot(mChoice, u.mTnsContact, PXMLREGEVT_TNSCONTACT_CHOOSEN, "PxmlRegEvt::aTnsContact");
}
void PxmlRegEvt::mCleanTnsReginfo() {
  cleanRoot(mChoice, u.mTnsReginfo, PXMLREGEVT_TNSREGINFO_CHOOSEN, "PxmlRegEvt::mCleanTnsReginfo");
}
void PxmlRegEvt::mCleanTnsRegistration() {
  cleanRoot(mChoice, u.mTnsRegistration, PXMLREGEVT_TNSREGISTRATION_CHOOSEN, "PxmlRegEvt::mCleanTnsRegistration");
}
void PxmlRegEvt::mCleanTnsContact() {
  cleanRoot(mChoice, u.mTnsContact, PXMLREGEVT_TNSCONTACT_CHOOSEN, "PxmlRegEvt::mCleanTnsContact");
}
