// The SIP message model's store: one process-wide factory holding every SIP
// message under a 64-bit id, each message's raw headers under registered
// names, and the header registry.
//
// Ids. A message's id is its slot in the table plus 1 (upper 32 bits zero,
// no generation count). Slots are handed out in rotation after the slot
// handed out last, so a freed id comes back only once the other free slots
// are used. The table starts with 10 slots and grows by its grow step (10,
// or what sipMsgGrow set) when full; it never shrinks. Lookups compare the
// full 64 bits only against the one-entry cache; the table itself is
// indexed by the low 32 bits.
//
// Memory. Every slot owns a 32768-byte arena (128 pointer records), a header
// store and the used-header list, allocated when the slot is made and
// reused by every later message of the slot; nothing is ever freed. Taking
// a slot empties its arena and header entries in one step.
//
// Registry. Header names map, exactly and case-sensitively, to a key
// (SipMsgHeaderKey): the header id (the entry in every message's header
// store) and four flags. Ids 1..22 are the typed kinds (SipMsgPDU), 23..92
// the RFC 3261 and extension tables; run-time registrations continue at 93.
//
// Context: the SIP thread only. No function here is re-entrant.
#ifndef SIPMSGFACTORY_H
#define SIPMSGFACTORY_H

#include <sys/time.h>

#include <cstdint>

#include "GenTrie.h"
#include "GenUId.h"
#include "SipFsTree.h"
#include "SipMsgTypes.h"
#include "SipRtn.h"
#include "UType.h"

struct ApGlb;
class BkWorld;
struct BkTTm;

// ---------------------------------------------------------------------------
// Registry records.

// Value stored in the registry for every name (a full name and its compact
// form are two names with one mIndex).
struct SipMsgHeaderKey {
  xui32 mIndex;         // header id
  Boolean mIsMValue;    // V: a comma-separated list, split on decode
  Boolean mIsMHeader;   // H: may come as several lines (recorded only)
  Boolean mIsMandatory; // M: mandatory (recorded only)
  Boolean mIsOnlyOne;   // O: a second value is refused with sipRtn_Exist
  xui32 mTrieID;        // id of this name's value in the trie
};

// Flags of a run-time registration.
struct SipMsgHeaderOpt {
  Boolean mIsMandatory;
  Boolean mIsMHeader;
  Boolean mIsMValue;
  Boolean mIsOnlyOne;
};

// One row of the kind table g_PDU2Header.
struct SipMsgPDU2HeaderName {
  SipMsgPDU mPDU;
  const char* mFull;     // null for 0 and sipMsgPDU_Max
  const char* mCompact;  // null when the kind has no compact form
};
// Rows 0..23 (0 and 23 carry no names).
extern const SipMsgPDU2HeaderName g_PDU2Header[sipMsgPDU_Max + 1];

// ---------------------------------------------------------------------------
// Per-message header store.

// One value of a header: a NUL-terminated copy of mValue.mLength bytes in
// the message's arena.
struct SipMsgHdrValueCons {
  SipMsgHdrValueCons* mPrev;
  SipMsgHdrValueCons* mNext;
  SipMsgHdrValue mValue;
};

// One header name of a message with its values in order.
struct SipMsgHeader {
  char* mHeader;  // the name as first inserted, NUL-terminated, in the arena
  xui32 mCount;
  SipMsgHdrValueCons* mHead;
  SipMsgHdrValueCons* mTail;
  xui32 mTrieID;  // trie id of the key the entry was made under
  // Changes with every change of this header's values (one inserted,
  // replaced or removed); never repeats, so a parse tree kept for one stamp
  // belongs to exactly the values stored at that time.
  xui64 mStamp;
};

typedef GenUId<SipMsgHeader> SipMsgHeaderUId;
typedef GenUIdEntry<SipMsgHeader> SipMsgHeaderUIdEntry;

// Bits of SipMsg::mGetTypeCache.
constexpr xui32 SIP_MSG_CACHE_MSGTYPE = 0x1;  // mMsgType
constexpr xui32 SIP_MSG_CACHE_METHOD = 0x2;   // mMethod, mRspCls, mRspCode
constexpr xui32 SIP_MSG_CACHE_START = 0x4;    // mStartLine
constexpr xui32 SIP_MSG_CACHE_FROM = 0x8;     // mFrom
constexpr xui32 SIP_MSG_CACHE_TO = 0x10;      // mTo
constexpr xui32 SIP_MSG_CACHE_CSEQ = 0x20;    // mCSeqMethod
constexpr xui32 SIP_MSG_CACHE_VIA = 0x40;     // mVia, the first Via as a clean read gave it
constexpr xui32 SIP_MSG_CACHE_OWNVIA = 0x80;  // mOwnVia, mOwnViaKeep

// Size of every message arena and scratch arena, and its pointer records.
constexpr xui32 SIP_MSG_SLIST_LEN = 32768;
constexpr xui32 SIP_MSG_SLIST_PTRS = 128;
constexpr xui32 SIP_MSG_USED_HDR_INIT = 30;
constexpr xui32 SIP_MSG_USED_HDR_STEP = 10;
constexpr xui32 SIP_MSG_ENC_BUFF_LEN = 18432;

// A message. Held inside its table entry; never moves, never freed.
class SipMsg {
 public:
  SipMsgId mId = 0;
  char* mSList = nullptr;  // the message arena (SIP_MSG_SLIST_LEN bytes)
  FS_SipMessage* mSipMessage = nullptr;
  SipMsgHeaderUId* mHeaderUId = nullptr;
  FS_ExtHdrList_* mExtHdrList = nullptr;  // unregistered headers, arrival order
  SipMsgBody mBody = {nullptr, 0};
  xui32* mUsedHeader = nullptr;  // header ids in order of their first value
  xui32 mMaxUsedHeaderNum = 0;
  xui32 mUsedHeaderNum = 0;
  SipStartLineValue mStartLine = {};
  SipToValue mTo = {};
  SipFromValue mFrom = {};
  // The transport and transaction layers read the top Via several times
  // between two writes of it: the record of a read whose decode wrote no
  // line is kept for the next reads (never a written record, whose text
  // may read back otherwise).
  SipViaValue mVia = {};
  // The record of the stack's last own-Via write and the keep id of the
  // tree it was laid onto (kept for the next reads): a next own write that
  // changes rport alone updates that tree instead of laying the record again.
  SipViaValue mOwnVia = {};
  xui64 mOwnViaKeep = 0;
  xui32 mGetTypeCache = 0;
  // The base method of the last typed CSeq write: it reads back as itself,
  // so a response's type needs no decode of that text.
  SipMethod mCSeqMethod = {};
  SipRspCls mRspCls = {};
  xui32 mRspCode = 0;
  SipMethod mMethod = {};
  SipMsgType mMsgType = sipMsgType_Request;
  timeval mStartTime = {0, 0};  // monotonic time of creation (ages for GC)
  // Changes with every new message in the record (each header carries its
  // own stamp for changes of its values); never repeats.
  xui64 mStamp = 0;
  // Kinds (bit 1 << kind) for which the factory kept a parse tree of this
  // message since mStamp last changed: a typed read of any other kind has
  // no kept tree to look for. Bookkeeping of the factory's trees, not of
  // the message's values, so it changes on reads of a const message.
  mutable xui32 mTreeKinds = 0;

  // Gives the record its storage: an arena of slistLen bytes, a header
  // store of headerNum entries (23 when 0) and a used-header list of 30.
  // sipRtn_NotAlloc / sipRtn_InternalErr on failure (the record then stays
  // without the missing part and mInit refuses it).
  SipRtn mNew(xui32 slistLen, xui32 headerNum);
  // Prepares the record for a new message id: empties the arena and the
  // header entries it used, clears body, unregistered headers and caches,
  // reads the clock. sipRtn_InvalParam without storage, sipRtn_InternalErr
  // when the clock fails.
  SipRtn mInit(SipMsgId id);

  // Stores one value (length bytes at value, copied with a NUL) under a
  // registered name, after (toLast) or before the values there. Results:
  // sipRtn_BadArg unregistered name, sipRtn_Exist second value of an
  // only-one header, sipRtn_NotAlloc arena or list exhausted, sipRtn_NotInit
  // header store refused the id. Nothing is stored on failure.
  // *keyIdx (when given) receives the key index the value went under.
  SipRtn mInsertValue(const char* header, const uint8_t* value, xui32 length, Boolean toLast,
                      xui32* keyIdx = nullptr);
  // mInsertValue under the full name of a typed kind, whose key is looked
  // up once per registry table.
  SipRtn mInsertKind(GenTrie* table, SipMsgPDU pdu, const uint8_t* value, xui32 length, Boolean toLast);
  // mInsertValue under a key already looked up (header is its name,
  // nameLen bytes).
  SipRtn mInsertKeyed(const SipMsgHeaderKey* key, const char* header, xui32 nameLen, const uint8_t* value,
                      xui32 length, Boolean toLast);
  // The stored header of a key index, or null; a missing header writes no
  // error text.
  SipMsgHeader* mStoredHeader(xui32 keyIdx) const {
    const SipMsgHeaderUId* t = mHeaderUId;
    xui32 pos = keyIdx - static_cast<xui32>(t->mMinBucketIndex);
    if (t->mEntry == nullptr || static_cast<xi64>(keyIdx) < t->mMinBucketIndex || pos >= t->mMaxBucketNum)
      return nullptr;
    SipMsgHeaderUIdEntry* e = t->mEntry[pos];
    return e->mIsUsed == uTrue ? &e->mBase : nullptr;
  }
  // Appends a copy of one unregistered header to mExtHdrList;
  // sipRtn_NotAlloc (nothing linked) when the arena is exhausted.
  SipRtn mInsertExtHdr(const FS_ExtHdrList_* ext);

  // Forgets the typed values cached from the header of key index keyIdx
  // (start line, To, From; CSeq for a response's method).
  void mDropCache(xui32 keyIdx);

  // Writes the message's store into the log at DEB3 (SipMsgPrint.cpp).
  void mDebug();

  // Decoding (SipMsgDecode.cpp): the grammar run into the arena, the body
  // and the storing of every header; sipRtn_DecodeErr when the grammar
  // refuses the text. isDatagram: the text is one whole datagram, whose
  // body Content-Length bounds (see sipMsgDecodeDatagram).
  SipRtn mDecode(ApGlb* ap, char* msg, xui32 msgLen, GenTrie* table, Boolean isDatagram = uFalse);
  SipRtn mUpdateHeaderUId(GenTrie* table, ApGlb* ap);
  // Splits a comma list into the message arena; the first element or null.
  FS_MValue_* mDecodeMValue(ApGlb* ap, const char* msg, xui32 msgLen);

  // Writes the message as SIP text (SipMsgEncode.cpp); see sipMsgEncode.
  SipRtn mEncode(ApGlb* ap, char* encBuff, xui32 encBuffLen, xui32* encMsgLen);

  static void mHeaderUIdGrowNotifyFn(void* table, int oldSize);
};

// A stamp no message has had before.
xui64 sipMsgNextStamp();

// A parse tree a typed read left in one of the scratch arenas, handed again
// to the next decode of the same stored value of the same message while the
// arena holds nothing else.
struct SipMsgTreeMemo {
  char* mArena = nullptr;  // one of the scratch arenas
  bool mValid = false;
  const SipMsg* mMsg = nullptr;
  xui64 mStamp = 0;     // the message's mStamp at the decode
  xui64 mHdrStamp = 0;  // the stamp of the decoded value's header at the decode
  SipMsgPDU mPdu = {};
  xui32 mIdx = 0;
  const char* mRaw = nullptr;  // the stored text decoded
  xui32 mRawLen = 0;
  void* mTree = nullptr;
  xui32 mCurOffset = 0;  // the arena's next block and pointer records right after the decode
  xui32 mUsedPtr = 0;
  xui16 mErrNo = 0;  // the codec's error number the decode left
  xui64 mLastUse = 0;
  xui64 mKeepId = 0;  // never repeats: which keep left the tree
};
// Scratch arenas of typed access (mSList is always one of them).
constexpr xui32 SIP_MSG_TREE_MEMO_NUM = 4;

typedef GenUId<SipMsg> SipMsgUId;
typedef GenUIdEntry<SipMsg> SipMsgUIdEntry;

// Clock of message ages: fills *tv, returns 0, or -1 when the clock fails.
// The default reads CLOCK_MONOTONIC, so a wall-clock step ages nothing.
typedef int (*SipMsgClockFn)(timeval* tv);

// ---------------------------------------------------------------------------
// The factory.
class SipMsgFactory {
 public:
  SipMsgUId* mMsgUId = nullptr;
  ApGlb* mApGlb = nullptr;
  GenTrie* mHeaderTable = nullptr;
  xui32 mRegHeaderNum = 0;  // next header id to hand out (93 after start-up)
  xui32 mSListLen = 0;
  char* mSList = nullptr;  // scratch arena of typed access, cleaned per call
  // The scratch arenas and the trees they hold; mSList is the one in use.
  SipMsgTreeMemo mTreeMemo[SIP_MSG_TREE_MEMO_NUM];
  xui32 mTreeMemoNum = 0;
  xui64 mTreeMemoClock = 0;
  xui64 mTreeKeepSerial = 0;  // the last keep id handed out
  xui32 mSListLen4Dec = 0;
  char* mSList4Dec = nullptr;  // scratch arena of sipMsgDecodeMValue, never cleaned
  // Scratch arena of typed adds (same size as the others): a record built
  // into it to be encoded is dropped at once, so an add never pushes out a
  // tree kept for later reads. Null: adds use a kept-tree arena.
  char* mBuildSList = nullptr;
  char mEncBuff[SIP_MSG_ENC_BUFF_LEN] = {};
  SipMsg* mCachedMsg = nullptr;
  xui32 mGCTmrId = 0;
  xui32 mTTL4GC = 0;
  Boolean mDoGC = uFalse;
  xui32 mCheckTmr = 0;
  xui32 mSearchCnt = 0;
  xui32 mRestCnt = 0;
  Boolean mIsValid = uFalse;
  SipMsgClockFn mClock = nullptr;
  BkWorld* mGCWorld = nullptr;  // world of the collection timer mGCTmrId

  static SipMsgFactory* sFactory;
  // The singleton, built on first use (a failed start-up step leaves it
  // incomplete for good; later calls fail on the member they miss).
  static SipMsgFactory* sGetInstance();

  // Takes a free slot and prepares an empty message. *id (and *ppMsg when
  // given) on success. sipRtn_InvalParam null id / no table / slot without
  // storage (the slot then stays in use), sipRtn_ResourceLimit when the
  // table cannot grow, sipRtn_InternalErr when the clock fails.
  SipRtn mCreate(SipMsgId* id, SipMsg** ppMsg);
  // The message of an id in use (through the cache); sipRtn_BadArg with the
  // reason in errorData.string and no log line otherwise.
  SipRtn mFindMsg(SipMsgId id, SipMsg** ppMsg);
  // Frees the slot; an id not in use is sipRtn_OK too (DEB0 line).
  SipRtn mDelete(SipMsgId id);
  // Adds growNum slots and makes growNum the grow step (0: never grows
  // again). sipRtn_NotAlloc when the target slot cannot be reached or is in
  // use; sipRtn_NotInit without a table.
  SipRtn mGrow(xui32 growNum);
  // Messages in use into *hold, slots into *max when given.
  SipRtn mGetHoldNum(xui32* hold, xui32* max);
  // Grows every message's header store to cover mRegHeaderNum.
  SipRtn mAdjustMem();
  GenTrie* mGetHeaderTable();
  // Decodes into a new message (SipMsgDecode.cpp); *id is written before
  // the grammar runs, and the message is deleted again on failure.
  SipRtn mDecode(char* msg, xui32 msgLen, SipMsgId* id, xui32* usedLen, Boolean isDatagram = uFalse);
  // Raw access (SipMsgRaw.cpp). hdrIdx 0 looks the key up by header;
  // another value is the key index itself (header then only names it in
  // log lines). Results as the plain functions of SipMsgApi.h.
  SipRtn mGetHdrValue(SipMsgId id, const char* header, SipMsgHdrValue* pValue, xui32 idx, xui32 hdrIdx = 0);
  // *stored (when given): the value as now stored, as mGetHdrValue gives it.
  SipRtn mChgHdrValue(SipMsgId id, const char* header, SipMsgHdrValue value, xui32 idx, xui32 hdrIdx = 0,
                      SipMsgHdrValue* stored = nullptr);
  SipRtn mAddHdrValue(SipMsgId id, const char* header, SipMsgHdrValue value, Boolean toLast, xui32 hdrIdx = 0);
  SipRtn mDelHdrValue(SipMsgId id, const char* header, xui32 idx, xui32 hdrIdx = 0);
  SipRtn mGetHdrValueCount(SipMsgId id, const char* header, xui32* count, xui32 hdrIdx = 0);
  SipRtn mGetBody(SipMsgId id, SipMsgBody* body);
  SipRtn mSetBody(SipMsgId id, SipMsgBody body);
  // Typed access (SipMsgTyped.cpp); results as the plain functions.
  SipRtn mGetValue(SipMsgId id, SipMsgPDU pdu, void* value, xui32 valLen, xui32 idx);
  // keepTree: the tree the new text was encoded from stands for its decode
  // (Via only; see sipMsgChgOwnVia).
  SipRtn mChgValue(SipMsgId id, SipMsgPDU pdu, const void* value, xui32 valLen, xui32 idx, bool keepTree = false);
  SipRtn mAddValue(SipMsgId id, SipMsgPDU pdu, const void* value, xui32 valLen, Boolean toLast);
  SipRtn mDelValue(SipMsgId id, SipMsgPDU pdu, xui32 idx);
  SipRtn mGetValueCount(SipMsgId id, SipMsgPDU pdu, xui32* count);
  SipRtn mGetExtParm(SipMsgId id, SipMsgPDU pdu, const char* pname, const char** pvalue, xui32* pvalLen,
                     xui32 idx);
  SipRtn mSetExtParm(SipMsgId id, SipMsgPDU pdu, const char* pname, const char* pvalue, xui32 pvalLen, xui32 idx,
                     Boolean quoted);
  SipRtn mDecodePDU(SipMsgHdrValue str, SipMsgPDU pdu, void* value, xui32 valLen);
  SipRtn mDecode2SipUri(const char* uri, xui32 uriLen, SipUri* decodedUri);
  // Empties mSList and decodes raw with the kind's grammar into it (*tree);
  // kinds without grammar get *tree = rawCopy (a copy of raw). Texts over
  // 65535 bytes are sipRtn_DecodeErr, never cut.
  // With msg, raw is msg's idx-th stored value: a tree that an earlier read
  // of the same value left untouched is handed out again instead of a new
  // decode (never while DEB3 lines are written, so every line a decode
  // writes still appears). Without msg, raw may get a kept tree decoded
  // from the same bytes while the value it came from is still stored
  // unchanged. forChange marks a tree the caller will modify:
  // it is never handed out again. *keepId (when given): the keep id of a
  // kept tree handed out, 0 after a decode.
  SipRtn mDecodeText(const char* fn, SipMsgPDU pdu, const SipMsgHdrValue& raw, SipMsgHdrValue* rawCopy,
                     void** tree, const SipMsg* msg = nullptr, xui32 idx = 0, bool forChange = false,
                     xui64* keepId = nullptr);
  // Makes an empty scratch arena mSList: the one whose tree was used least
  // lately, its tree forgotten.
  char* mCleanScratch();
  // Makes mSList an empty arena for a tree that is built, encoded and
  // dropped (mBuildSList when there is one, else as mCleanScratch) and
  // returns the arena mSList was before, for mEndBuild.
  char* mBeginBuild();
  void mEndBuild(char* before);
  // The raw text of a record: Call-ID measured within its field, Expires
  // and Content-Length printed, the others built onto tree (null: a new
  // tree) and encoded into mEncBuff; *built (when given) the tree encoded.
  SipRtn mRecordText(const char* fn, SipMsgPDU pdu, const void* value, xui32 valLen, void* tree,
                     SipMsgHdrValue* text, void** built = nullptr);
  // Encodes a tree of a grammar kind into mEncBuff (*text), with the lines
  // of mRecordText.
  SipRtn mTreeText(const char* fn, SipMsgPDU pdu, void* tree, SipMsgHdrValue* text);
  // Encoding (SipMsgEncode.cpp); results as the plain functions. fn names
  // the caller in the log lines; reqUri picks the Request-URI form.
  SipRtn mEncode(SipMsgId id, char* encBuff, xui32 encBuffLen, xui32* encMsgLen);
  SipRtn mEncodeUri(const char* fn, const SipUri* pUri, bool reqUri, char* encBuff, xui32 encBuffLen,
                    xui32* encMsgLen);
  SipRtn mEncodeSipUri2Canonical(const SipUri* pUri, char* encBuff, xui32 encBuffLen, xui32* encMsgLen,
                                 Boolean isPort);
  // Request or response from a fresh decode of the start line, no cache
  // (SipMsgStartLine.cpp). sipRtn_InvalParam id 0, sipRtn_BadArg null pType.
  SipRtn mGetMsgType(SipMsgId id, SipMsgType* pType);
  // Garbage collection (SipMsgGc.cpp): the switch, and one tick (uFalse
  // when the clock fails, which ends the timer).
  SipRtn mSetGarbageCollect(BkWorld* world, Boolean on, xui32 ttlMsec, xui32 checkMsec);
  Boolean mDoGarbageCollect();
  // Copy, buffer form and recovery (SipMsgCopy.cpp).
  SipRtn mCopy(SipMsgId id, SipMsgId* copyID);
  SipRtn mCopy2Buff(SipMsgId id, char* buff, xui32 buffLen, xui32* usedLen);
  SipRtn mRecover2Msg(SipMsgId* id, const char* buff, xui32 buffLen);
  // Splits a caller's comma list into mSList4Dec; sipRtn_InternalErr when
  // the grammar refuses it or the arena is spent.
  SipRtn mDecodeMValue(const char* msg, xui32 msgLen, void** pValue);

  // Registry (SipMsgRegistry.cpp).
  SipRtn mInitTable();
  SipRtn mReg3261Header();
  SipRtn mRegExtHeader();
  SipRtn mRegHeader(const char* header, Boolean isNew, const SipMsgHeaderOpt* pOpt);
  SipRtn mGetHeaderKey(const char* header, SipMsgHeaderKey* pKey);

  static void mMsgUIdUserPtrNewFn(void* entry, void* table);
  static void mMsgUIdGrowNotifyFn(void* table, int oldSize);

 private:
  SipMsgFactory() = default;
  SipRtn mInitMem();
};

// Replaces the clock of message ages (null restores the monotonic clock).
// For tests of ages and collection.
void sipMsgSetClock(SipMsgClockFn fn);

// ---------------------------------------------------------------------------
// Plain functions (sipRtn_NotInit when there is no factory).

SipRtn sipMsgCreate(SipMsgId* id);
SipRtn sipMsgDelete(SipMsgId id);
SipRtn sipMsgGrow(xui32 msgNumber);
// *holdNum messages in use; *maxNum slots when maxNum is given.
SipRtn sipMsgGetHoldNum(xui32* holdNum, xui32* maxNum);

// Registers a name with all flags clear / with pOpt's flags, then grows
// every message's store to cover it. A registered name is sipRtn_OK and
// keeps its id and flags. A new name with null pOpt, or over 64 bytes:
// sipRtn_InternalErr.
SipRtn sipMsgRegHeader(const char* header);
SipRtn sipMsgRegHeader(const char* header, const SipMsgHeaderOpt* pOpt);

// *pKey points at the key stored in the registry (not a copy). sipRtn_BadArg
// for an unregistered name (exact bytes), sipRtn_InvalParam for nulls.
SipRtn sipMsgUtilHeaderToKey(GenTrie* table, const char* header, SipMsgHeaderKey** pKey);
// Id and flags of a typed kind into *pKey (other fields untouched).
// sipRtn_BadArg null pKey, sipRtn_InternalErr kind outside 1..22.
SipRtn sipMsgUtilCheckHeader(SipMsgPDU pdu, SipMsgHeaderKey* pKey);
// Grammar PDU of a kind. sipRtn_NotSupport for Call-ID, Expires and
// Content-Length (no grammar PDU), sipRtn_InvalParam for other values.
SipRtn sipMsgUtilSipPDU2FS_PDU(SipMsgPDU pdu, xui16* fsPDU);
// sipRtn_OK when extension parameters may be used on the kind,
// sipRtn_NotSupport for CSeq, Call-ID, Expires, Content-Length, RAck, Date,
// sipRtn_BadArg otherwise.
SipRtn sipMsgUtilCheckExtParm(SipMsgPDU pdu);
// Full name of a kind: null for 0 and sipMsgPDU_Max, "" above 23.
const char* sipMsgPDU2HeaderName(SipMsgPDU pdu);
// Full and compact names (each when the pointer is given); both null above 23.
void getSipMsgPDU2Name(SipMsgPDU pdu, const char** full, const char** compact);

#endif  // SIPMSGFACTORY_H
