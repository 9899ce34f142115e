// Grammar codec runtime.
//
// A compiled grammar is a constant descriptor (ApGlbEntry) that names the
// grammar's top-level types (PDUs, numbered from 0) and how to decode, encode
// and trace each of them. A user creates one codec context (ApGlb) per grammar
// with apGlbInit and keeps it; with it, it can
//   - decode text of one PDU into a structure built inside the caller's arena
//     (a GenSlistPrim buffer),
//   - encode such a structure back into text in the caller's buffer,
//   - trace it: print it in value notation for logs.
//
// Kind 1 grammars are table-driven (the runtime interprets the descriptor's
// tables); kind 2 grammars are generated code (the descriptor holds, per PDU,
// a decode, an encode and a trace function). Every grammar of the system is of
// kind 2. Any other kind makes every operation fail without a log line.
//
// The apZub* entry points are a second name set for the same operations (the
// multipart MIME codec uses them); they differ only in the function name of
// their argument-check log lines. ApZubGlobal is a second name of ApGlb.
//
// ===========================================================================
// Contract between the runtime and generated (kind 2) grammar code
// ===========================================================================
//
// Names. A grammar has a name (MimeMsg, SipMsgParser, ...), a tag (Mime,
// FS_, ...) that also prefixes its types. The generated unit defines
//   - the descriptor <Grammar>_<Tag>Entry (kind 2, only mSrcArr, mCutArr and
//     mPDUNum set), the PDU table <Grammar>_<Tag>SrcArr and the cut-string
//     pool <Grammar>_<Tag>CutArr;
//   - per PDU three ApGlbFn functions with external linkage: _xdp (decode),
//     _xep (encode), _xtp (trace), followed by <Grammar>_<PduType>, e.g.
//     _xdpMimeMsg_MimePartHeader;
//   - per rule, internal functions _xd, _xe, _xt + <Grammar>_<Rule>; groups
//     inside a rule take a suffix: _P_n (parenthesised group, list elements),
//     _O_n (optional group), _B_n_m (alternatives of a set), _n (further
//     variants of a rule);
//   - 256-byte character-class tables _tok<Grammar>_<Class>, indexed by the
//     unsigned input byte, nonzero for members.
//
// Cut-string pool. Literals the encoders write, each stored as one length
// byte followed by the bytes (no terminator); the entry at offset 0 is empty.
// Encoders copy a literal by the offset of its first byte (the byte after its
// length byte), fixed at generation time: apGenEncCut below.
//
// Structure shapes.
//   - A rule with members is a record of its members in grammar order; if
//     some are optional, it starts with `bit_mask` of 1, 2 or 4 bytes (up to
//     8, 16, 32 optional members). Optional member i (from 0, declaration
//     order) is bit 0x80 >> (i % 8) of byte i / 8 of the mask as it lies in
//     memory: in a 16-bit mask the first is 0x0080, the eighth 0x0001, the
//     ninth 0x8000. A set bit means present.
//   - Alternatives of different kinds: `choice` (u16) then union `u`; choice
//     counts from 1 in grammar order.
//   - Alternatives of fixed words: a 32-bit enumeration from 0 in grammar
//     order, enumerators named <EnumType>_<word>.
//   - Token kept as text: char* to a NUL-terminated copy in the arena.
//   - Token kept as octets: u16 `length` and a pointer to exactly that many
//     bytes in the arena (no NUL).
//   - Decimal number: u32 (a number with a fraction: float).
//   - Repetition: a singly linked list; node type = list name + '_', holding
//     `next` then `value`; the parent holds a pointer to the first node.
//   No structure points into the input: every kept token is copied.
//
// What a PDU decoder receives: mDecMsg = mPDUAddr = the PDU structure (mSize
// bytes, not cleared); mInPtr = start of input; mEndPtr = one past its end;
// mSList = the arena; mPDUOffset = the structure's offset in the arena's data
// area; mBraCur = mBraIdx = 0; mErrNo = 1. It returns 0 when the PDU matched,
// leaving mInPtr one past the last byte used (the runtime derives the used
// length from it), or 1 with mErrNo set where a specific code applies. A list
// PDU's decoder first sets the PDU's reference cell to null.
//
// Decoding rules.
//   1. Bounds: a decoder tests the cursor against mEndPtr before it reads a
//      byte; nothing at or after mEndPtr is ever read or written. Inputs can
//      therefore be exact-size buffers (a datagram, the last MIME part).
//   2. A rule function returns 0 on a match with mInPtr after the matched
//      text, or 1 with mInPtr restored to where it started. Alternatives are
//      tried in grammar order, the first match is taken and never revisited.
//   3. Letters of literals match either case unless the grammar says a
//      literal matches exactly.
//   4. Numbers are converted from the digits in place without writing into
//      the input (apGenDecU32): more than 10 digits, or 10 digits comparing
//      above "4294967295" as text, fail with mErrNo 25.
//   5. Optional members: the record's bit_mask is cleared at its start; a
//      member that matches sets its bit, a mismatch leaves it clear.
//   6. A repetition without an upper bound decodes at most 9999 elements
//      (mRptIdx counts them); what follows is left to the rest of the rule.
//   7. Lists: the element function takes a node from the arena (recording the
//      cell that will point to it), decodes the element into the node's
//      value and only on a match sets next to null and links the node at the
//      tail (into the head cell for the first one); the parent sets its bit
//      when at least one element was linked. A recorded cell of an element
//      that did not match stays null.
//   8. Sets (members in any order, each at most once): apGenSetEnter fails
//      with "ERROR:BRACUR_IS_ZERO" and mErrNo 6 unless mBraCur and mBraIdx
//      are 0, then sets mBraCur 1 (until the next decode) and clears mBraMan
//      and mBraOpt. Each member occurrence marks its bit (apGenSetMark): an
//      optional member in mBraOpt[0] (same bit as in bit_mask), a mandatory
//      one in mBraMan. A bit already set fails that member's rule with 32
//      (optional, "ERROR: AP_SET_OPTIONAL_DUP <field>") or 33 (mandatory,
//      "ERROR: AP_SET_MANDATORY_DUP <field>"); the line is left to the other
//      members (a catch-all member, say), else the set ends before it. At the
//      end mBraMan must equal the mask of all mandatory members
//      ("ERROR:AP_SET_MANDATORY_MISSING", 34). These lines are CRIT.
//   9. Arena with pointer records (SIP and MIME grammars): every block whose
//      address goes into a pointer cell of the tree (string, octets, list
//      head, `next`, a list PDU's reference cell) is taken with the recording
//      form of genSlistNextPtr (isCheck uFalse) and the cell's data-area
//      offset (cell - mPDUAddr) + mPDUOffset (apGenNextPtr). Pointer cells
//      lie at multiples of 8 and each uses one of the arena's slots. Arena
//      without records (IMS header grammar): the two-argument form
//      (apGenNextPtrNoRec). A refusal fails the rule with mErrNo 20.
//  10. Decoders never write mErrMsg. Optional decode tracing at DEB3:
//      "<_xdpG_Pdu start>", "<_xdpG_Pdu end suc >", "<_xdpG_Pdu end err >"
//      for the PDU, "<_xdG_Rule start [..]>", " end suc [..]", " end err
//      [..]" for rules, with up to 12 input bytes (apGenDecTrace).
//  11. Whatever a failed decode took from the arena stays there. The
//      pointer records of a failed trial are re-aimed at its own dead blocks
//      (apGenBack, ApGenRule.h), so that a copy of the arena re-based with
//      genSlistModifyOffset moves only cells of the tree that matched.
//
// What a PDU encoder receives: mInMsg = the structure (for a list PDU the
// first node); mEncPtr = mEncStr = start of the caller's buffer; mEncEnd = one
// past its last byte; mCutArr; mErrNo = 1; mErrPtr = start of the emptied
// mErrMsg. It writes at mEncPtr and advances it; returns 0 with a NUL at
// mEncPtr (apGenEncEnd), or 1.
//
// Encoding rules. Members in grammar order; an optional member only when its
// bit is set; literals from the pool; numbers in decimal with the grammar's
// minimum digit count; floats "%g"; list elements with the separator between.
// Before every write of n bytes there must be n bytes left, else mErrNo 5 and
// "[Buffer Space too small] ". A choice or enumerator out of range: 5 and
// "[<Rule> choice] ". A list whose bit is set but head is null, or a list
// PDU whose first node is null: "[<list> NULL] " and mErrNo stays 1. The NUL
// after the text needs one more byte below mEncEnd, else 5 and
// "[Enc Space too small] ".
//
// Error trail: the failing function appends its reason at mErrPtr; every
// enclosing function appends its rule name without the type prefix and a
// blank, innermost first ("[Buffer Space too small] ContDesc PartHeader ")
// (apGenErr, apGenFail). The trail stays within mErrMsg's 1024 bytes.
//
// What a PDU trace printer receives: mInMsg; mTrcPtr = mTrcStr = start of the
// buffer; mTrcEnd = one past its last byte; mIsOctetPrintStr; mErrNo = 1;
// mErrPtr = start of the emptied mErrMsg. Value notation:
//   value PartHeader ::          (record PDU; "pointer X ::" for a list PDU)
//   {
//     mText some text            text member: name, blank, text
//     mPort 5060                 number with the encoder's digit format
//     mRaw 'ab'                  octets when mIsOctetPrintStr, else
//     mRaw '6162'H               two upper-case hex digits per byte
//     BasicMType_text            enumerator without the type prefix
//     mContType {                nested record or choice, 2 spaces deeper
//       ...
//     }
//     mList {                    list: each element as the element member's
//       mElem {                  name and braces, 2 spaces deeper
//       }
//     }
//   }
// then a NUL below mTrcEnd. Any write that does not fit: mErrNo 5 and
// "[Trace Space too small] ", with the same trail as encoding.
//
// Every rule function returns 0 (matched or printed) or 1 (failed). All state
// of a run lives in the context; generated code keeps nothing in statics.
#ifndef APGLB_H
#define APGLB_H

#include <cstdint>

#include "UType.h"

// Descriptor kinds.
constexpr xui32 AP_GLB_KIND_MAP = 1;  // table-driven
constexpr xui32 AP_GLB_KIND_GEN = 2;  // generated code

// Variable types of a PDU row (and of table-driven members).
constexpr xui16 AP_STRUCT = 3;   // record: the PDU is a structure
constexpr xui16 AP_STRUCTL = 4;  // list: the PDU is a reference to the first node

// Error numbers left in ApGlb::mErrNo.
enum ApErrNo {
  apErrNo_None = 0,
  apErrNo_NoMatch = 1,         // no rule matched / empty required list
  apErrNo_Space = 5,           // output too small, or choice/enum out of range
  apErrNo_BraCur = 6,          // a set began while another was open
  apErrNo_NoMem = 20,          // arena refused a structure, node or string
  apErrNo_Range = 25,          // number above its type's range
  apErrNo_OptDup = 32,         // optional set member twice
  apErrNo_ManDup = 33,         // mandatory set member twice
  apErrNo_ManMissing = 34,     // mandatory set member missing
  apErrNo_NotWhole = 36,       // matched a prefix under the whole-input rule
  apErrNo_PduNoMem = 60        // arena refused the PDU structure itself
};
// Name of an error number; "unknown[%u]" for others (static buffer).
const char* STR_ApErrNo(xui32 errNo);

struct ApGlb;
typedef ApGlb ApZubGlobal;

// A generated PDU function: 0 done, nonzero failed.
typedef xui16 (*ApGlbFn)(ApGlb* glb);

// PDU row of a table-driven grammar.
struct ApGlbPDU {
  xui16 mByteId;  // first step of the PDU's program
  xui16 mRuleId;  // the PDU's rule
  xui16 mIsLCmp;  // whole-input rule
};
// Further tables of the table-driven kind; their layouts belong to the
// interpreter.
struct ApGlbAstRule;
struct ApGlbAstEle;
struct ApGlbRcc;
struct ApGlbLcc;
struct ApGlbByte;
struct ApGlbAlt;
struct ApGlbPtr;
struct ApGlbPte;
struct ApGlbBtr;
struct ApGlbBte;
struct ApGlbElr;
struct ApGlbEle;
struct ApGlbSng;
struct ApGlbCar;
struct ApGlbRca;
struct ApGlbLst;
struct ApGlbSkp;
struct ApGlbGenEle;
struct ApGlbGenSEle;
struct ApGlbGenMEle;
// Opaque, never used.
struct ApDecGlb;
struct ApEncGlb;
struct ApDumpGlb;

// One frame of the table-driven decoder's backtracking stack.
struct ApDecStk {
  xui16 mCId;
  uint8_t mIdx;
  uint8_t mChoice;
  uint8_t mIsAlt;
  xui16 mInLen;
  xui16 mSelLen;
  xui16 mOffset;
  ApGlbBtr* mGlbBtr;
};

// One row of a generated grammar's PDU table, indexed by PDU number.
struct ApGlbSrc {
  xui16 mId;              // the PDU number (= row index)
  xui16 mIsLCmp;          // nonzero: a decode must use the whole input
  const char* mRuleName;  // the PDU's type name
  xui16 mVarType;         // AP_STRUCT or AP_STRUCTL
  xui16 mSize;            // bytes the decoder allocates for the PDU
  ApGlbFn mDecFn;
  ApGlbFn mEncFn;
  ApGlbFn mTrcFn;
};

// Compiled grammar descriptor (constant data of the grammar).
struct ApGlbEntry {
  xui32 mGlbKind;
  ApGlbPDU* mPDUArray;
  ApGlbAstRule* mAstRuleArray;
  ApGlbAstEle* mAstEleArray;
  ApGlbRcc* mRccArray;
  ApGlbLcc* mLccArray;
  ApGlbByte* mByteArray;
  ApGlbAlt* mAltArray;
  ApGlbPtr* mPtrArray;
  ApGlbPte* mPteArray;
  ApGlbBtr* mBtrArray;
  ApGlbBte* mBteArray;
  ApGlbElr* mElrArray;
  ApGlbEle* mEleArray;
  ApGlbSng* mSngArray;
  ApGlbCar* mCarArray;
  ApGlbRca* mRcaArray;
  ApGlbLst* mLstArray;
  ApGlbSkp* mSkpArray;
  xui16* mGenAllEleArray;
  uint8_t* mGenAllCutStrArray;
  ApGlbGenEle* mGenEleArray;
  ApGlbGenSEle* mGenSEleArray;
  ApGlbGenMEle* mGenMEleArray;
  ApGlbSrc* mSrcArr;
  const uint8_t* mCutArr;
  // Number of PDUs of the grammar; a PDU number at or above it is refused.
  // 0 leaves the number unchecked.
  xui32 mPDUNum;
};

// Codec context, zero-filled at creation.
struct ApGlb {
  xui32 mGlbKind;
  ApGlbPDU* mPDUArray;
  ApGlbAstRule* mAstRuleArray;
  ApGlbAstEle* mAstEleArray;
  ApGlbRcc* mRccArray;
  ApGlbLcc* mLccArray;
  ApGlbByte* mByteArray;
  ApGlbAlt* mAltArray;
  ApGlbPtr* mPtrArray;
  ApGlbPte* mPteArray;
  ApGlbBtr* mBtrArray;
  ApGlbBte* mBteArray;
  ApGlbElr* mElrArray;
  ApGlbEle* mEleArray;
  ApGlbSng* mSngArray;
  ApGlbCar* mCarArray;
  ApGlbRca* mRcaArray;
  ApGlbLst* mLstArray;
  ApGlbSkp* mSkpArray;
  xui16* mGenAllEleArray;
  uint8_t* mGenAllCutStrArray;
  ApGlbGenEle* mGenEleArray;
  ApGlbGenSEle* mGenSEleArray;
  ApGlbGenMEle* mGenMEleArray;
  ApGlbSrc* mSrcArr;
  const uint8_t* mCutArr;
  ApDecGlb* mDecGlb;
  ApEncGlb* mEncGlb;
  ApDumpGlb* mDumpGlb;
  uint8_t* mInMsg;        // encode/trace: the structure (first node of a list PDU)
  xui16 mRptIdx;          // elements of the repetition being decoded
  char* mSList;           // decode: the caller's arena
  uint8_t* mInPtr;        // decode cursor
  uint8_t* mEndPtr;       // one past the last input byte
  uint8_t* mRcaEPtr;      // end bound of a bounded character run
  xui16 mOffset;          // offset of the pointer cell being filled, from the PDU
  xui16 mPDUOffset;       // data-area offset of the PDU structure
  xui16 mInStrUsedLen;    // decode result: input bytes used
  xui16 mSelLen;          // length of the current token
  uint8_t* mSelPtr;       // start of the current token
  uint8_t* mAltPtr;       // start of the alternative being tried
  uint8_t* mDecMsg;       // the PDU structure
  uint8_t* mPDUAddr;      // its address
  uint8_t mSaveChar;
  uint8_t mSaveEnd;
  xui16 mInStrLen;
  xui16 mPDURuleId;
  xui16 mPDUByteId;
  xui16 mInLen;
  xui16 mAltLen;
  xui16 mStkCur;
  xui16 mBraCur;          // set nesting level
  xui16 mLstNth;
  xui16 mStructlIdx;
  xui16 mIsStructl;
  xui16 mStructlOffset;
  Boolean mIsPresentSkipNum;
  xui32 mSkipNum;
  xui16 mBraIdx;
  xui32 mBraMan;          // mandatory set members seen
  uint8_t mBraOpt[8];     // optional set members seen, per set
  ApDecStk mStkVal[256];
  xui16 mLstVal[128];
  uint8_t mSelStr[65000];
  char mLogStr[512];
  char* mEncStr;
  char* mEncPtr;
  char* mEncEnd;
  xui16 mEncStrUsedLen;
  xui16 mEncStrAllocLen;
  uint8_t* mRdMsg;
  char* mTrcStr;
  char* mTrcPtr;
  char* mTrcEnd;
  Boolean mIsOctetPrintStr;
  xui16 mTrcIdx;
  xui16 mTrcStrAllocLen;
  xui16 mErrNo;           // error number of the last operation
  char* mErrPtr;          // where the next error text goes in mErrMsg
  xi32 mErrIdx;
  char mErrMsg[1024];     // error trail of the last encode or trace
  // Copied from the descriptor: PDU count (0 = unchecked).
  xui32 mPDUNum;
  // Full-width data-area offset of the PDU structure (mPDUOffset is 16 bits).
  xui32 mPDUDataOffset;
};

// Creates a context for the descriptor (an ApGlbEntry); null on failure.
ApGlb* apGlbInit(const void* descriptor);
void apGlbClose(ApGlb* glb);
// Decodes inStrLen bytes at inStr as PDU pduNum into the arena sList. On
// return *decMsg is the structure (also after a rule failure or a partial
// match, but not when the arena refused the PDU structure).
Boolean apGlbDecode(ApGlb* glb, xui16 pduNum, char* inStr, xui16 inStrLen, char* sList,
                    void** decMsg);
Boolean apGlbDecodeByLenCmp(ApGlb* glb, xui16 pduNum, char* inStr, xui16 inStrLen, char* sList,
                            void** decMsg, Boolean isLCmp);
// Prints inMsg as text into *encStr (encStrAllocLen bytes, NUL included).
Boolean apGlbEncode(ApGlb* glb, xui16 pduNum, void* inMsg, char** encStr, xui16* encStrUsedLen,
                    xui16 encStrAllocLen);
// Prints inMsg in value notation into trcStr (trcStrAllocLen bytes, NUL included).
Boolean apGlbTrace(ApGlb* glb, xui16 pduNum, void* inMsg, char* trcStr, xui16 trcStrAllocLen,
                   Boolean isOctetPrintStr);
// Release label, version label (28 bytes each) and build time (20 bytes).
void libApVer(char* rel, char* ver, char* tim);

ApZubGlobal* apZubInit(const void* descriptor);
void apZubClose(ApZubGlobal* glb);
Boolean apZubDecode(ApZubGlobal* glb, xui16 pduNum, char* inStr, xui16 inStrLen, char* sList,
                    void** decMsg);
Boolean apZubDecodeByLenCmp(ApZubGlobal* glb, xui16 pduNum, char* inStr, xui16 inStrLen,
                            char* sList, void** decMsg, Boolean isLCmp);
Boolean apZubEncode(ApZubGlobal* glb, xui16 pduNum, void* inMsg, char** encStr,
                    xui16* encStrUsedLen, xui16 encStrAllocLen);
Boolean apZubTrace(ApZubGlobal* glb, xui16 pduNum, void* inMsg, char* trcStr,
                   xui16 trcStrAllocLen, Boolean isOctetPrintStr);

#endif  // APGLB_H
