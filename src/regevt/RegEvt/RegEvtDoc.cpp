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
#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// One zero-filled arena of `size` bytes into `arena`; 0, `callocRtn` or
// `initRtn` with the failure line naming `name`.
int takeArena(xuc8*& arena, size_t size, const char* name, int callocRtn, int initRtn) {
  arena = static_cast<xuc8*>(calloc(1, size));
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

void releaseArena(xuc8*& arena) {
  if (PxmlRegEvt::mBuf == arena) PxmlRegEvt::mBuf = nullptr;
  free(arena);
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

PxmlRegEvt::PxmlRegEvt(int bufLen) : mInitRtn(0), mOwnArenas(0) {
  mInitRtn = mInit(bufLen);
  if (mInitRtn != 0) PXML_ERR("PxmlRegEvt init fail");
}

PxmlRegEvt::~PxmlRegEvt() {
  // Only what this object took: a second object, refused with 105, must not
  // pull the arenas from under the first.
  if ((mOwnArenas & kOwnDecode) != 0) releaseArena(mDecodeBuf);
  if ((mOwnArenas & kOwnEncode) != 0) releaseArena(mEncodeBuf);
  if ((mOwnArenas & kOwnParse) != 0) {
    // libxml2 must not allocate into the freed parse arena between documents.
    if (gParseBuf == mParseBuf) gParseBuf = nullptr;
    releaseArena(mParseBuf);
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
  int rc;
  mOwnArenas |= kOwnEncode;
  if ((rc = takeArena(mEncodeBuf, len, "mEncodeBuf", 101, 102)) != 0) return rc;
  mOwnArenas |= kOwnDecode;
  if ((rc = takeArena(mDecodeBuf, len, "mDecodeBuf", 103, 104)) != 0) return rc;
  mOwnArenas |= kOwnParse;
  if ((rc = takeArena(mParseBuf, 2 * len, "mParseBuf", 103, 104)) != 0) return rc;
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

int PxmlRegEvt::mCleanBuf() {
  genSlistClean(reinterpret_cast<char*>(mBuf));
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
