// Reginfo documents (RFC 3680, namespace "urn:ietf:params:xml:ns:reginfo")
// held as a tree of binding classes, one per schema element and one per
// element content sequence, under the document object PxmlRegEvt.
//
// Memory. Every object and every text of a tree is carved zero-filled from
// the current arena (PxmlRegEvt::mBuf, through PxmlRegEvtMalloc); nothing is
// ever freed one by one. The three arenas (encode, decode, parse) belong to
// the class and live from a successful construction to the destruction of
// the object that took them; at most one object exists at a time. A body too
// large for them fails in the decoder instead of growing the process.
//
// Threads. Single-threaded: the arenas, the current arena and the codec
// options are class-wide and unguarded.
//
// Objects. The seven binding classes are trivial types with public fields
// (encoders and traces read them directly) and no constructors: a zero-filled
// block is a valid empty object. Their members assume a valid object; a
// caller holding a pointer that may be NULL goes through PXML_CALL, which
// writes the member's "[Error] <Class>::<method>() this is null" line and
// gives the member's null answer (NULL, 0, -1 or nothing) without calling.
//
// Accessors (every class the same way, named after the member without its
// leading m: mAttrQ gives mGetAttrQ, mSetAttrQ, mCleanAttrQ):
// - text getter: the stored copy, NULL when unset;
// - text setter: copies `val` into the current arena; 0; 401 when the field
//   already holds a text (clean it first), 403 for a NULL val, 402 when the
//   arena is full (field stays NULL); sets the presence flag where there is one;
// - number/enumeration getter and setter: stores as given (0), sets the flag;
// - cleaner: NULL or 0, flag uFalse; the old text stays in the arena;
// - converters (static): enumeration to its text (the empty pxscNullString
//   with "[Error] invalid enum type (%d)" for a value without text) and back
//   (exact, case-sensitive; -1 with "[Error] invalid input (%s)");
// - lists (fixed slots beside a count, slots 0..count-1 filled): reader (the
//   slot array), count reader, allocator a<Name>(seq) (the child in slot seq,
//   created zero-filled and counted when the slot is empty; NULL for seq out
//   of range or a full arena), cleaner (count 0), deleter mDeleteAt<Name>(idx)
//   (closes the gap; 601 for an index not in the list);
// - foreign elements: mSetAny(name, text, seq) appends a copy at seq ==
//   mAnyCnt (-1 for any other seq, for ten entries, or for a NULL name or
//   text; 401 when the slot is taken; 402 when the arena is full).
// Lines: "[Start] <Class>::<method>" and, on success, "[End] ..." at DEB3
// under LIBXML; errors at MIN under APP; source "RegEvt".
#ifndef REGEVT_H
#define REGEVT_H

#include <type_traits>

#include "Pxsc.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Enumerations of the attributes; 0 means "not set", -1 a text that was none
// of the enumeration's (the decoder keeps such a value).
enum PxmlTnsReginfoAttrState : xi32 { PxmlTnsReginfoAttrStateFull = 1, PxmlTnsReginfoAttrStatePartial = 2 };
enum PxmlTnsRegistrationAttrState : xi32 {
  PxmlTnsRegistrationAttrStateInit = 1,
  PxmlTnsRegistrationAttrStateActive = 2,
  PxmlTnsRegistrationAttrStateTerminated = 3
};
enum PxmlTnsContactAttrState : xi32 { PxmlTnsContactAttrStateActive = 1, PxmlTnsContactAttrStateTerminated = 2 };
enum PxmlTnsContactAttrEvent : xi32 {
  PxmlTnsContactAttrEventRegistered = 1,
  PxmlTnsContactAttrEventCreated = 2,
  PxmlTnsContactAttrEventRefreshed = 3,
  PxmlTnsContactAttrEventShortened = 4,
  PxmlTnsContactAttrEventExpired = 5,
  PxmlTnsContactAttrEventDeactivated = 6,
  PxmlTnsContactAttrEventProbation = 7,
  PxmlTnsContactAttrEventUnregistered = 8,
  PxmlTnsContactAttrEventRejected = 9
};

// Root choice of a document.
constexpr int PXMLREGEVT_TNSREGINFO_CHOOSEN = 1;
constexpr int PXMLREGEVT_TNSREGISTRATION_CHOOSEN = 2;
constexpr int PXMLREGEVT_TNSCONTACT_CHOOSEN = 3;

// Capacities of the lists.
constexpr int PXML_MAX_SEQ = 1;    // content sequence, display-name
constexpr int PXML_MAX_LIST = 10;  // registrations, contacts, unknown-params, foreign elements

// The reginfo namespace, compared byte for byte.
extern const xuc8 PXML_REGINFO_NS[];

// One foreign element kept raw: its name and its XML text.
struct AnyType {
  xuc8* mElementName;
  xuc8* mText;
};

// ---------------------------------------------------------------------------
// Null-safe member call: `obj->fn(args)` when obj is set; otherwise the
// "[Start]" and "this is null" lines of Cls::fn and its null answer.
void pxmlLogNullObj(const char* fn);
template <class R>
R pxmlNullObj(const char* fn) {
  pxmlLogNullObj(fn);
  if constexpr (std::is_void<R>::value) {
    return;
  } else if constexpr (std::is_pointer<R>::value) {
    return nullptr;
  } else if constexpr (std::is_same<R, int>::value) {
    return -1;
  } else {
    return R{};
  }
}
#define PXML_CALL(obj, Cls, fn, ...)                 \
  ((obj) != nullptr ? (obj)->fn(__VA_ARGS__)         \
                    : pxmlNullObj<decltype((obj)->fn(__VA_ARGS__))>(#Cls "::" #fn))

// ---------------------------------------------------------------------------
// Member families, declared once (definitions in RegEvtAcc.cpp).
#define PXML_TEXT_MEMBER(Name) \
  xuc8* mGet##Name();          \
  int mSet##Name(const xuc8* val); \
  void mClean##Name();
#define PXML_VALUE_MEMBER(T, Name) \
  T mGet##Name();                  \
  int mSet##Name(T val);           \
  void mClean##Name();
#define PXML_LIST_MEMBER(Child, Name) \
  Child** mGet##Name();               \
  int mGet##Name##Cnt();              \
  Child* a##Name(int seq);            \
  void mClean##Name();                \
  int mDeleteAt##Name(int idx);
#define PXML_ANY_MEMBER()                                        \
  AnyType** mGetAny();                                           \
  int mSetAny(const xuc8* eleName, const xuc8* text, int seq);   \
  void mCleanAny();
// Element decoder (RegEvtDec.cpp), encoder (RegEvtEnc.cpp), trace
// (RegEvtTrc.cpp); their contracts are stated there.
#define PXML_CODEC_MEMBER()                                                                          \
  xi32 mDecode(pxscNode* _curNode, pxscNode* _parentNode, const xuc8* nameVal, Boolean isAttr, xi32* num); \
  xi32 mEncode(xuc8* outputBuf, xi32 outputBufSize, xi32 tabDepth, xi32* outputBufLen,                \
               const xuc8* elementName, Boolean isAttr, Boolean isRoot);                             \
  xuc8* mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen, xi32 tabDepth);                                 \
  xuc8* mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen);

class PxmlTnsReginfo1;
class PxmlTnsRegistration;
class PxmlTnsRegistration1;
class PxmlTnsContact;
class PxmlTnsDisplayName;
class PxmlTnsUnknownParam;

// Element `reginfo`.
class PxmlTnsReginfo {
 public:
  PxmlTnsReginfo1* mTnsReginfo1[PXML_MAX_SEQ];
  xui32 mAttrVersion;
  PxmlTnsReginfoAttrState mAttrState;
  xi32 mTnsReginfo1Cnt;

  PXML_LIST_MEMBER(PxmlTnsReginfo1, TnsReginfo1)
  PXML_VALUE_MEMBER(xui32, AttrVersion)
  PXML_VALUE_MEMBER(PxmlTnsReginfoAttrState, AttrState)
  static const xuc8* mAttrState2Str(PxmlTnsReginfoAttrState val);
  static PxmlTnsReginfoAttrState mStr2AttrState(const xuc8* val);
  PXML_CODEC_MEMBER()
};

// Content of `reginfo`: the registrations, then foreign elements.
class PxmlTnsReginfo1 {
 public:
  PxmlTnsRegistration* mRegistration[PXML_MAX_LIST];
  AnyType* mAny[PXML_MAX_LIST];
  xi32 mRegistrationCnt;
  xi32 mAnyCnt;

  PXML_LIST_MEMBER(PxmlTnsRegistration, Registration)
  PXML_ANY_MEMBER()
  PXML_CODEC_MEMBER()
};

// Element `registration`.
class PxmlTnsRegistration {
 public:
  PxmlTnsRegistration1* mTnsRegistration1[PXML_MAX_SEQ];
  xuc8* mAttrAor;
  xuc8* mAttrId;
  PxmlTnsRegistrationAttrState mAttrState;
  xi32 mTnsRegistration1Cnt;

  PXML_LIST_MEMBER(PxmlTnsRegistration1, TnsRegistration1)
  PXML_TEXT_MEMBER(AttrAor)
  PXML_TEXT_MEMBER(AttrId)
  PXML_VALUE_MEMBER(PxmlTnsRegistrationAttrState, AttrState)
  static const xuc8* mAttrState2Str(PxmlTnsRegistrationAttrState val);
  static PxmlTnsRegistrationAttrState mStr2AttrState(const xuc8* val);
  PXML_CODEC_MEMBER()
};

// Content of `registration`: the contacts, then foreign elements.
class PxmlTnsRegistration1 {
 public:
  PxmlTnsContact* mContact[PXML_MAX_LIST];
  AnyType* mAny[PXML_MAX_LIST];
  xi32 mContactCnt;
  xi32 mAnyCnt;

  PXML_LIST_MEMBER(PxmlTnsContact, Contact)
  PXML_ANY_MEMBER()
  PXML_CODEC_MEMBER()
};

// Element `contact` (its content sequence is held in the class itself).
class PxmlTnsContact {
 public:
  xuc8* mUri;
  PxmlTnsDisplayName* mDisplayName[PXML_MAX_SEQ];
  PxmlTnsUnknownParam* mUnknownParam[PXML_MAX_LIST];
  AnyType* mAny[PXML_MAX_LIST];
  PxmlTnsContactAttrState mAttrState;
  PxmlTnsContactAttrEvent mAttrEvent;
  xui64 mAttrDurationRegistered;
  Boolean mIsHaveAttrDurationRegistered;
  xui64 mAttrExpires;
  Boolean mIsHaveAttrExpires;
  xui64 mAttrRetryAfter;
  Boolean mIsHaveAttrRetryAfter;
  xuc8* mAttrId;
  xuc8* mAttrQ;
  Boolean mIsHaveAttrQ;
  xuc8* mAttrCallid;
  Boolean mIsHaveAttrCallid;
  xui64 mAttrCseq;
  Boolean mIsHaveAttrCseq;
  xi32 mDisplayNameCnt;
  xi32 mUnknownParamCnt;
  xi32 mAnyCnt;

  PXML_TEXT_MEMBER(Uri)
  PXML_LIST_MEMBER(PxmlTnsDisplayName, DisplayName)
  PXML_LIST_MEMBER(PxmlTnsUnknownParam, UnknownParam)
  PXML_ANY_MEMBER()
  PXML_VALUE_MEMBER(PxmlTnsContactAttrState, AttrState)
  PXML_VALUE_MEMBER(PxmlTnsContactAttrEvent, AttrEvent)
  PXML_VALUE_MEMBER(xui64, AttrDurationRegistered)
  PXML_VALUE_MEMBER(xui64, AttrExpires)
  PXML_VALUE_MEMBER(xui64, AttrRetryAfter)
  PXML_TEXT_MEMBER(AttrId)
  PXML_TEXT_MEMBER(AttrQ)
  PXML_TEXT_MEMBER(AttrCallid)
  PXML_VALUE_MEMBER(xui64, AttrCseq)
  static const xuc8* mAttrState2Str(PxmlTnsContactAttrState val);
  static PxmlTnsContactAttrState mStr2AttrState(const xuc8* val);
  static const xuc8* mAttrEvent2Str(PxmlTnsContactAttrEvent val);
  static PxmlTnsContactAttrEvent mStr2AttrEvent(const xuc8* val);
  PXML_CODEC_MEMBER()
};

// Element `display-name`.
class PxmlTnsDisplayName {
 public:
  xuc8* mContent;
  xuc8* mAttrLang;
  Boolean mIsHaveAttrLang;

  PXML_TEXT_MEMBER(Content)
  PXML_TEXT_MEMBER(AttrLang)
  PXML_CODEC_MEMBER()
};

// Element `unknown-param`.
class PxmlTnsUnknownParam {
 public:
  xuc8* mContent;
  xuc8* mAttrName;

  PXML_TEXT_MEMBER(Content)
  PXML_TEXT_MEMBER(AttrName)
  PXML_CODEC_MEMBER()
};

#undef PXML_TEXT_MEMBER
#undef PXML_VALUE_MEMBER
#undef PXML_LIST_MEMBER
#undef PXML_ANY_MEMBER
#undef PXML_CODEC_MEMBER

// Taken zero-filled from arenas: they must stay trivial.
static_assert(std::is_trivial<AnyType>::value && std::is_standard_layout<AnyType>::value, "AnyType");
static_assert(std::is_trivial<PxmlTnsReginfo>::value && std::is_standard_layout<PxmlTnsReginfo>::value, "reginfo");
static_assert(std::is_trivial<PxmlTnsReginfo1>::value && std::is_standard_layout<PxmlTnsReginfo1>::value, "reginfo1");
static_assert(std::is_trivial<PxmlTnsRegistration>::value && std::is_standard_layout<PxmlTnsRegistration>::value,
              "registration");
static_assert(std::is_trivial<PxmlTnsRegistration1>::value && std::is_standard_layout<PxmlTnsRegistration1>::value,
              "registration1");
static_assert(std::is_trivial<PxmlTnsContact>::value && std::is_standard_layout<PxmlTnsContact>::value, "contact");
static_assert(std::is_trivial<PxmlTnsDisplayName>::value && std::is_standard_layout<PxmlTnsDisplayName>::value,
              "display-name");
static_assert(std::is_trivial<PxmlTnsUnknownParam>::value && std::is_standard_layout<PxmlTnsUnknownParam>::value,
              "unknown-param");

// ---------------------------------------------------------------------------
// The document object: which root it holds and the class-wide arenas.
//
// Calling order for a received body: construct, mDecode, read the root by
// mChoice with its getter, destroy. For sending: construct, build the tree
// with the creators and the binding classes (the encode arena is current),
// mEncode; mCleanBuf empties the encode arena and drops the root.
class PxmlRegEvt {
 public:
  // Take the three arenas: bufLen bytes each for encode and decode, twice as
  // many for parse (default 99999: 99,952, 99,952 and 199,952 data bytes).
  // A failed construction logs "PxmlRegEvt init fail" (MIN) and leaves the
  // object unusable: mGetInitRtn() then names the failure (101 to 105).
  PxmlRegEvt();
  explicit PxmlRegEvt(int bufLen);
  // Releases the arenas this object's construction took (none after a 105),
  // and takes them away from allocation (mBuf, and libxml2's gParseBuf) when
  // they are current. A released arena is zeroed and kept for the next
  // object of the same size instead of going back to the system allocator.
  ~PxmlRegEvt();
  PxmlRegEvt(const PxmlRegEvt&) = delete;
  PxmlRegEvt& operator=(const PxmlRegEvt&) = delete;

  // 0, or the failure of the construction: 105 arenas already held by
  // another object (CRIT), 101/103 an arena not obtained, 102/104 an arena
  // too small to format.
  int mGetInitRtn() const { return mInitRtn; }

  // Empties the current arena and drops the root (mChoice 0); always 0.
  int mCleanBuf();

  // Root getters: the root when mChoice names its kind (may be NULL), else
  // NULL with "invalid choice(%u)". Creators: the root of that kind, created
  // zero-filled in the current arena when absent; NULL with "alreay setted"
  // while another kind is chosen, or when the arena is full. Cleaners: root
  // pointer NULL; mChoice 0 when it held this kind. Nothing is freed.
  PxmlTnsReginfo* mGetTnsReginfo();
  PxmlTnsRegistration* mGetTnsRegistration();
  PxmlTnsContact* mGetTnsContact();
  PxmlTnsReginfo* aTnsReginfo();
  PxmlTnsRegistration* aTnsRegistration();
  PxmlTnsContact* aTnsContact();
  void mCleanTnsReginfo();
  void mCleanTnsRegistration();
  void mCleanTnsContact();

  // Decodes `inputBufSize` bytes into a fresh tree in the decode arena
  // (libxml2's tree goes to the parse arena). 0; 201 not parsed (arena too
  // small, not well-formed); 202 no root; 203 a root other than reginfo,
  // registration, contact; or the element decoders' result (-1, 204, 205,
  // 207, 211, 213, 401 to 403). After a failure the tree must not be read.
  xi32 mDecode(const xuc8* inputBuf, xi32 inputBufSize);
  // The same from an element a caller parsed itself (nothing released).
  xi32 mDecode(pxscNode* _curNode);
  // Writes the document into outputBuf (outputBufSize bytes, running length
  // from 0): 0; 203 no root; 304 a negative count; 305 a contact without
  // uri; 306 an escaped uri too long; 402 no escape buffer in the arena;
  // 501 the text does not fit (the buffer holds its first bytes).
  xi32 mEncode(xuc8* outputBuf, xi32 outputBufSize, xi32* outputBufLen);
  // Appends the root's listing at tabDepth; the root's result (NULL when it
  // did not fit), `buf` when there is no root.
  xuc8* mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen, xi32 tabDepth);
  // Clears `buf` (bufSize bytes) and *bufLen, lists the root; always `buf`.
  xuc8* mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen);
  // The same into mTraceBuf (its first 1023 characters); returns mTraceBuf.
  xuc8* mTrace();

  xuc8 mTraceBuf[1024];
  int mTraceBufSize;
  int mTraceBufLen;
  int mChoice;
  union {
    PxmlTnsReginfo* mTnsReginfo;
    PxmlTnsRegistration* mTnsRegistration;
    PxmlTnsContact* mTnsContact;
  } u;

  static xuc8* mEncodeBuf;
  static xuc8* mDecodeBuf;
  static xuc8* mParseBuf;
  static xuc8* mBuf;  // current arena of PxmlRegEvtMalloc
  static pxscConf mConf;

 private:
  int mInit(int bufLen);
  xi32 mDecodeRoot(pxscNode* root);
  // Zeroes the used part of an arena, then empties it: bytes past an arena's
  // used part are always zero, so a released arena is cheap to hand out again.
  static void mEmptyArena(xuc8* arena);

  int mInitRtn;
  unsigned mOwnArenas;  // which arenas this object's construction took
  size_t mArenaLen;     // bufLen of this object's arenas
};

// `size` zero-filled bytes (rounded up to 8) from the current arena; NULL
// with MIN "PxmlRegEvtMalloc (%u) Fail, err(%s)" when it cannot supply them.
void* PxmlRegEvtMalloc(int size);

#endif  // REGEVT_H
