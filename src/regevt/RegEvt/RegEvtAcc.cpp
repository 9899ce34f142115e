// Accessors of the reginfo binding classes: single values, lists, foreign
// elements and the enumeration converters. Each family is written once below
// and stamped out per class and member by the macros at the end, so every
// accessor keeps its own class and method name in its log lines.
#include <cstring>

#include "GenSList.h"
#include "RegEvt.h"
#include "RegEvtLog.h"

// Namespace that nsAllowed in the decoder compares each uri, display-name and unknown-param child
// against when namespace checking is on.
const xuc8 PXML_REGINFO_NS[] = "urn:ietf:params:xml:ns:reginfo";

// Writes the start trace and then the error line for a call named fn that had no object; it
// returns nothing, so its caller chooses the result.
void pxmlLogNullObj(const char* fn) {
  PXML_TRC("[Start] %s", fn);
  PXML_ERR("[Error] %s() this is null", fn);
}

namespace {

// -- single values -----------------------------------------------------------

template <class T>
T getValue(const char* fn, T field) {
  // Both trace lines are written even when the field was never set; for a text field the arena
  // pointer itself is handed out.
  PXML_TRC("[Start] %s", fn);
  PXML_TRC("[End] %s", fn);
  return field;
}

int setText(const char* fn, const char* member, xuc8*& field, Boolean* flag, const xuc8* val) {
  PXML_TRC("[Start] %s", fn);
  // A text is set once: a second set without the matching mClean first fails with 401 and keeps
  // the old text.
  if (field != nullptr) {
    PXML_ERR("%s() %s is already setted", fn, member);
    return 401;
  }
  if (val == nullptr) {
    PXML_ERR("[Errror] Input val is null");
    return 403;
  }
  // The copy takes the terminator too: "sip:a" gives n = 6, so six bytes are allocated and copied.
  size_t n = strlen(reinterpret_cast<const char*>(val)) + 1;
  field = static_cast<xuc8*>(PxmlRegEvtMalloc(static_cast<int>(n)));
  // The field was assigned the failed result, so it is NULL again and a later set may retry.
  if (field == nullptr) {
    PXML_ERR("%s PxmlRegEvtMalloc() Fail err(%s)", fn, errorData.string);
    return 402;
  }
  memcpy(field, val, n);
  // Only optional attributes pass a presence flag, and it turns true only after the copy
  // succeeded.
  if (flag != nullptr) *flag = uTrue;
  PXML_TRC("[End] %s", fn);
  return 0;
}

template <class T>
int setValue(const char* fn, T& field, Boolean* flag, T val) {
  PXML_TRC("[Start] %s", fn);
  field = val;
  if (flag != nullptr) *flag = uTrue;
  PXML_TRC("[End] %s", fn);
  return 0;
}

template <class T>
void clean(const char* fn, T& field, Boolean* flag) {
  PXML_TRC("[Start] %s", fn);
  // Value-initialisation gives 0 for numbers and enumerations and NULL for text pointers; the text
  // itself is dropped, not freed here.
  field = T{};
  if (flag != nullptr) *flag = uFalse;
  PXML_TRC("[End] %s", fn);
}

// -- lists -------------------------------------------------------------------

// Slots that a count may claim: never more than the array holds.
template <int N>
int inSlots(xi32 cnt) {
  // Clamps a count into 0..N: with N = 10, a count of 12 gives 10 and -1 gives 0, so loops over it
  // stay inside the array.
  return cnt < 0 ? 0 : (cnt > N ? N : cnt);
}

template <class C, int N>
C** listGet(const char* fn, C* (&slots)[N]) {
  PXML_TRC("[Start] %s", fn);
  PXML_TRC("[End] %s", fn);
  return slots;
}

int listCount(const char* fn, xi32 cnt) {
  PXML_TRC("[Start] %s", fn);
  PXML_TRC("[End] %s", fn);
  return cnt;
}

template <class C, int N>
C* listAlloc(const char* fn, C* (&slots)[N], xi32& cnt, int seq) {
  PXML_TRC("[Start] %s", fn);
  // The unsigned cast folds a negative seq into the same test: seq = -1 becomes a huge value and
  // is refused like seq = N.
  if (static_cast<unsigned>(seq) >= static_cast<unsigned>(N)) {
    PXML_ERR("[Error] %s() seq[%u] out-of-range", fn, static_cast<unsigned>(seq));
    return nullptr;
  }
  // An existing child is returned as it is without raising the count, so asking twice for one seq
  // yields the same object, counted once.
  if (slots[seq] == nullptr) {
    C* child = static_cast<C*>(PxmlRegEvtMalloc(static_cast<int>(sizeof(C))));
    slots[seq] = child;
    if (child == nullptr) {
      PXML_ERR("%s() PxmlRegEvtMalloc() Fail err(%s)", fn, errorData.string);
      return nullptr;
    }
    ++cnt;
  }
  PXML_TRC("[End] %s", fn);
  return slots[seq];
}

template <class C, int N>
void listClean(const char* fn, C* (&slots)[N], xi32& cnt) {
  PXML_TRC("[Start] %s", fn);
  // Only the slots the count may claim are cleared; the children are dropped, not freed.
  for (int i = 0; i < inSlots<N>(cnt); ++i) slots[i] = nullptr;
  cnt = 0;
  PXML_TRC("[End] %s", fn);
}

template <class C, int N>
int listDelete(const char* fn, C* (&slots)[N], xi32& cnt, int idx) {
  PXML_TRC("[Start] %s", fn);
  int used = inSlots<N>(cnt);
  // idx must lie below both the raw and the clamped count; an empty list rejects every index with
  // 601.
  if (idx < 0 || idx >= cnt || idx >= used) {
    PXML_ERR("%s() invalid index(%d), array count(%d)", fn, idx, cnt);
    return 601;
  }
  // Later entries move down one place: with used = 3 and idx = 0, slot 1 moves to 0 and slot 2 to
  // 1, then slot 2 is cleared and cnt becomes 2.
  for (int i = idx; i + 1 < used; ++i) slots[i] = slots[i + 1];
  slots[used - 1] = nullptr;
  cnt = used - 1;
  PXML_TRC("[End] %s", fn);
  return 0;
}

// Copy of `text` in the current arena, NULL when the arena is full.
xuc8* arenaCopy(const xuc8* text) {
  size_t n = strlen(reinterpret_cast<const char*>(text)) + 1;
  xuc8* p = static_cast<xuc8*>(PxmlRegEvtMalloc(static_cast<int>(n)));
  if (p != nullptr) memcpy(p, text, n);
  return p;
}

int setAny(const char* fn, AnyType* (&slots)[PXML_MAX_LIST], xi32& cnt, const xuc8* eleName, const xuc8* text,
           int seq) {
  PXML_TRC("[Start] %s", fn);
  // Foreign entries are only appended: seq must equal the count, so with cnt = 3 only seq 3 is
  // taken, and once cnt reaches PXML_MAX_LIST every call fails with -1.
  if (seq != cnt || static_cast<unsigned>(seq) >= static_cast<unsigned>(PXML_MAX_LIST)) {
    PXML_ERR("[Error] %s() seq[%u] out-of-range", fn, static_cast<unsigned>(seq));
    return -1;
  }
  if (slots[seq] != nullptr) {
    PXML_ERR("%s() mAny[seq] is already setted", fn);
    return 401;
  }
  // An entry without name or text could not be written back: none is kept.
  if (eleName == nullptr || text == nullptr) {
    PXML_ERR("[Errror] Input val is null");
    return -1;
  }
  AnyType* any = static_cast<AnyType*>(PxmlRegEvtMalloc(static_cast<int>(sizeof(AnyType))));
  // The entry is stored before its texts are copied; if a copy fails the slot keeps the partly
  // filled entry while the count stays, so a retry with the same seq meets 401.
  slots[seq] = any;
  if (any == nullptr || (any->mElementName = arenaCopy(eleName)) == nullptr ||
      (any->mText = arenaCopy(text)) == nullptr) {
    PXML_ERR("%s PxmlRegEvtMalloc() Fail err(%s)", fn, errorData.string);
    return 402;
  }
  ++cnt;
  PXML_TRC("[End] %s", fn);
  return 0;
}

// -- enumerations ------------------------------------------------------------

template <int N>
const xuc8* enumText(const char* const (&texts)[N], xi32 val) {
  // Values are 1-based table positions: with kContactEvent, val 3 gives "refreshed"; 0, -1 or
  // anything past N gives pxscNullString.
  if (val >= 1 && val <= N) return reinterpret_cast<const xuc8*>(texts[val - 1]);
  PXML_ERR("[Error] invalid enum type (%d)", val);
  return pxscNullString;
}

template <int N>
xi32 enumValue(const char* const (&texts)[N], const xuc8* val) {
  for (int i = 0; i < N; ++i) {
    // The first equal text wins and its position plus one is returned: "expired" in kContactEvent
    // gives 5; no match gives -1.
    if (pxscStrcmp(val, reinterpret_cast<const xuc8*>(texts[i])) == uTrue) return i + 1;
  }
  PXML_ERR("[Error] invalid input (%s)", val == nullptr ? "NULL" : reinterpret_cast<const char*>(val));
  return -1;
}

// Each table's order fixes its enumeration's numbers, position plus one, so "full" is 1 and
// "partial" 2; reordering entries changes decoded values.
const char* const kReginfoState[] = {"full", "partial"};
const char* const kRegistrationState[] = {"init", "active", "terminated"};
const char* const kContactState[] = {"active", "terminated"};
const char* const kContactEvent[] = {"registered", "created",     "refreshed",    "shortened", "expired",
                                     "deactivated", "probation", "unregistered", "rejected"};

}  // namespace

// ---------------------------------------------------------------------------
// The families, stamped out per class and member.

#define PXML_DEF_TEXT(Cls, Name, Flag)                                                                      \
  xuc8* Cls::mGet##Name() { return getValue(#Cls "::mGet" #Name, m##Name); }                               \
  int Cls::mSet##Name(const xuc8* val) { return setText(#Cls "::mSet" #Name, "m" #Name, m##Name, Flag, val); } \
  void Cls::mClean##Name() { clean(#Cls "::mClean" #Name, m##Name, Flag); }

// Flag is the address of the member's presence flag, or nullptr when it has none; the name strings
// join at compile time, so PxmlTnsContact and AttrCseq log as "PxmlTnsContact::mSetAttrCseq".
#define PXML_DEF_VALUE(Cls, T, Name, Flag)                                                    \
  T Cls::mGet##Name() { return getValue(#Cls "::mGet" #Name, m##Name); }                     \
  int Cls::mSet##Name(T val) { return setValue(#Cls "::mSet" #Name, m##Name, Flag, val); }   \
  void Cls::mClean##Name() { clean(#Cls "::mClean" #Name, m##Name, Flag); }

// Each list is the slot array m##Name paired with the count m##Name##Cnt; all five methods work
// over that pair.
#define PXML_DEF_LIST(Cls, Child, Name)                                                                 \
  Child** Cls::mGet##Name() { return listGet(#Cls "::mGet" #Name, m##Name); }                          \
  int Cls::mGet##Name##Cnt() { return listCount(#Cls "::mGet" #Name "Cnt", m##Name##Cnt); }            \
  Child* Cls::a##Name(int seq) { return listAlloc(#Cls "::a" #Name, m##Name, m##Name##Cnt, seq); }     \
  void Cls::mClean##Name() { listClean(#Cls "::mClean" #Name, m##Name, m##Name##Cnt); }                \
  int Cls::mDeleteAt##Name(int idx) { return listDelete(#Cls "::mDeleteAt" #Name, m##Name, m##Name##Cnt, idx); }

// Foreign content lives in mAny and mAnyCnt; entries are added only through setAny and, unlike the
// other lists, have no remove-by-index method.
#define PXML_DEF_ANY(Cls)                                                                  \
  AnyType** Cls::mGetAny() { return listGet(#Cls "::mGetAny", mAny); }                    \
  int Cls::mSetAny(const xuc8* eleName, const xuc8* text, int seq) {                       \
    return setAny(#Cls "::mSetAny", mAny, mAnyCnt, eleName, text, seq);                    \
  }                                                                                        \
  void Cls::mCleanAny() { listClean(#Cls "::mCleanAny", mAny, mAnyCnt); }

// A text outside the table comes back from mStr2 as -1 cast to the enumeration.
#define PXML_DEF_ENUM(Cls, E, Name, texts)                                                                  \
  const xuc8* Cls::m##Name##2Str(E val) { return enumText(texts, val); }                                   \
  E Cls::mStr2##Name(const xuc8* val) { return static_cast<E>(enumValue(texts, val)); }

// The members given a presence flag are exactly those the decoder treats as optional; required
// attributes and element content pass nullptr.
PXML_DEF_LIST(PxmlTnsReginfo, PxmlTnsReginfo1, TnsReginfo1)
PXML_DEF_VALUE(PxmlTnsReginfo, xui32, AttrVersion, nullptr)
PXML_DEF_VALUE(PxmlTnsReginfo, PxmlTnsReginfoAttrState, AttrState, nullptr)
PXML_DEF_ENUM(PxmlTnsReginfo, PxmlTnsReginfoAttrState, AttrState, kReginfoState)

PXML_DEF_LIST(PxmlTnsReginfo1, PxmlTnsRegistration, Registration)
PXML_DEF_ANY(PxmlTnsReginfo1)

PXML_DEF_LIST(PxmlTnsRegistration, PxmlTnsRegistration1, TnsRegistration1)
PXML_DEF_TEXT(PxmlTnsRegistration, AttrAor, nullptr)
PXML_DEF_TEXT(PxmlTnsRegistration, AttrId, nullptr)
PXML_DEF_VALUE(PxmlTnsRegistration, PxmlTnsRegistrationAttrState, AttrState, nullptr)
PXML_DEF_ENUM(PxmlTnsRegistration, PxmlTnsRegistrationAttrState, AttrState, kRegistrationState)

PXML_DEF_LIST(PxmlTnsRegistration1, PxmlTnsContact, Contact)
PXML_DEF_ANY(PxmlTnsRegistration1)

PXML_DEF_TEXT(PxmlTnsContact, Uri, nullptr)
PXML_DEF_LIST(PxmlTnsContact, PxmlTnsDisplayName, DisplayName)
PXML_DEF_LIST(PxmlTnsContact, PxmlTnsUnknownParam, UnknownParam)
PXML_DEF_ANY(PxmlTnsContact)
PXML_DEF_VALUE(PxmlTnsContact, PxmlTnsContactAttrState, AttrState, nullptr)
PXML_DEF_VALUE(PxmlTnsContact, PxmlTnsContactAttrEvent, AttrEvent, nullptr)
PXML_DEF_VALUE(PxmlTnsContact, xui64, AttrDurationRegistered, &mIsHaveAttrDurationRegistered)
PXML_DEF_VALUE(PxmlTnsContact, xui64, AttrExpires, &mIsHaveAttrExpires)
PXML_DEF_VALUE(PxmlTnsContact, xui64, AttrRetryAfter, &mIsHaveAttrRetryAfter)
PXML_DEF_TEXT(PxmlTnsContact, AttrId, nullptr)
PXML_DEF_TEXT(PxmlTnsContact, AttrQ, &mIsHaveAttrQ)
PXML_DEF_TEXT(PxmlTnsContact, AttrCallid, &mIsHaveAttrCallid)
PXML_DEF_VALUE(PxmlTnsContact, xui64, AttrCseq, &mIsHaveAttrCseq)
PXML_DEF_ENUM(PxmlTnsContact, PxmlTnsContactAttrState, AttrState, kContactState)
PXML_DEF_ENUM(PxmlTnsContact, PxmlTnsContactAttrEvent, AttrEvent, kContactEvent)

PXML_DEF_TEXT(PxmlTnsDisplayName, Content, nullptr)
PXML_DEF_TEXT(PxmlTnsDisplayName, AttrLang, &mIsHaveAttrLang)

PXML_DEF_TEXT(PxmlTnsUnknownParam, Content, nullptr)
PXML_DEF_TEXT(PxmlTnsUnknownParam, AttrName, nullptr)
