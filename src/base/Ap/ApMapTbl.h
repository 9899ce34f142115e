// Tables of a table-driven (kind 1) grammar.
//
// A kind-1 descriptor carries a decode program and the tables its steps
// refer to, plus the member tables the encoder and the trace printer walk.
// The runtime interprets them (ApMap.h) and builds and reads the same arena
// structures that generated code does. No grammar of the system is of kind
// 1; the tables come from a grammar generator and are trusted as constant
// data: the runtime never checks an index against a table's length (it has
// none), only the values that would otherwise write outside its own working
// storage.
//
// Layout of decoded structures (the generator and the interpreter agree):
//   - references (list links, text and octet pointers, the cell of a list
//     PDU) are full pointers; 32-bit numbers take 4 bytes;
//   - a list node is its link followed by the element's value;
//   - an octet string is a u16 length with its reference at the next
//     pointer-aligned offset (AP_OCTETS), or a u16 length followed in place
//     by up to mTypeNum bytes (AP_OCTETNUM);
//   - a fixed text (AP_CHARNUM) is a char array of mTypeNum bytes holding
//     the text and its NUL.
// The runtime reads and writes these fields byte-wise, so a structure need
// not be aligned in memory.
//
// The program (mByteArray) is an array of steps {kind, index into the table
// of that kind}; a step is named by its index, its byte id. Byte id 0 is
// never a real step: a step whose next step is 0 ends the decode as an
// invalid step. Step kinds: ApMapStep below. A set element's step is
// followed by an entry whose operand names its ApGlbBtr row, and the set's
// end step is preceded by one (that entry's kind is not read).
#ifndef APMAPTBL_H
#define APMAPTBL_H

#include <cstdint>

#include "ApGlb.h"

// Value kinds of a member (ApGlbAstEle::mVarType). AP_STRUCT (3) and
// AP_STRUCTL (4) are in ApGlb.h.
constexpr xui16 AP_UINT = 5;       // u32, decimal
constexpr xui16 AP_USHORT = 6;     // u16, decimal
constexpr xui16 AP_STRING = 7;     // reference to a NUL-terminated copy in the arena
constexpr xui16 AP_CHARNUM = 8;    // text and NUL in a char array of mTypeNum bytes
constexpr xui16 AP_CHAR = 9;       // one byte
constexpr xui16 AP_UCHAR = 10;     // one byte
constexpr xui16 AP_ENUM = 11;      // u32 enumerator, set by a pair of store steps
constexpr xui16 AP_OCTETNUM = 12;  // u16 length, then up to mTypeNum bytes in place
constexpr xui16 AP_OCTETS = 13;    // u16 length, reference to a copy in the arena (no NUL)
constexpr xui16 AP_FLOAT = 14;     // 32-bit float, decimal
constexpr xui16 AP_WORDCHAR = 15;  // a word: only its presence or choice mark
constexpr xui16 AP_WORD = 16;      // a word: only its presence or choice mark
constexpr xui16 AP_COUNT = 17;     // u32 that is also the count of the next counted skip
constexpr xui16 AP_ESCSTRING = 18; // AP_STRING after "%" escapes are rewritten
constexpr xui16 AP_NOTHING = 19;   // printed as nothing

// Step kinds of the decode program (ApGlbByte::mChoice).
enum ApMapStep {
  apMapStep_Alt = 1,   // look ahead through a literal alternative (ApGlbAlt)
  apMapStep_Ptr = 2,   // enter a sequence (ApGlbPtr)
  apMapStep_Pte = 3,   // end of a sequence (ApGlbPte)
  apMapStep_Elr = 4,   // begin an element (ApGlbElr)
  apMapStep_Ele = 5,   // end of an element (ApGlbEle)
  apMapStep_Sng = 6,   // store a value (ApGlbSng)
  apMapStep_Car = 7,   // consume a literal character (ApGlbCar)
  apMapStep_Rca = 8,   // consume a character run (ApGlbRca)
  apMapStep_Lst = 9,   // start a list node (ApGlbLst)
  apMapStep_Skp = 10,  // consume a counted number of bytes (ApGlbSkp)
  apMapStep_Bte = 12   // mark a set member (ApGlbBte)
};
// Name of a step kind; "unknown[%u]" for others (static buffer).
const char* STR_ApMapStep(xui32 step);

// Error numbers of the table-driven path, beside those of ApErrNo.
enum ApMapErrNo {
  apMapErrNo_BadStep = 4,         // invalid step kind (or a step that names no table)
  apMapErrNo_NotClean = 6,        // program complete with frames left; set begun in a set
  apMapErrNo_StackFull = 7,       // a 256th frame
  apMapErrNo_StackEmpty = 8,      // pop from an empty stack
  apMapErrNo_NoStack = 10,        // a failure that no frame takes
  apMapErrNo_BadFrame = 11,       // a frame of unknown kind
  apMapErrNo_NoList = 14,         // list node outside any list, or no cell left to record it
  apMapErrNo_NoSetter = 19,       // value kind without a setter
  apMapErrNo_NoMem = 20,          // arena refusal; counted skip without count or with text
  apMapErrNo_CharNum = 24,        // fixed text too long for its array
  apMapErrNo_Value = 25,          // number out of range, character not one byte, structure kind
  apMapErrNo_OctetNum = 27,       // fixed octets too long for their array
  apMapErrNo_OptDup = 32,         // optional set member twice
  apMapErrNo_ManDup = 33,         // mandatory set member twice
  apMapErrNo_ManMissing = 34,     // mandatory set member missing
  apMapErrNo_SelFull = 35,        // collected text above 65,000 bytes
  apMapErrNo_EnumNotChoice = 50,  // an enumeration's member is not a choice
  apMapErrNo_EnumValue = 51,      // an enumeration value without its alternative
  apMapErrNo_Forms = 52,          // list rule without 1 or 2 forms; enumeration rule shape
  apMapErrNo_TooLong = 54,        // fixed text or octets longer than their array
  apMapErrNo_Write = 55,          // a write that does not fit; unknown value kind
  apMapErrNo_RuleKind = 56        // PDU rule neither structure nor list
};
// Name of a kind-1 error number; other numbers as STR_ApErrNo names them.
const char* STR_ApMapErrNo(xui32 errNo);

// Limits of the interpreter's working storage in ApGlb.
constexpr xui16 AP_MAP_STK_MAX = 255;     // frames 1..255 of mStkVal (entry 0 unused)
constexpr xui16 AP_MAP_LST_MAX = 128;     // list cells of mLstVal
constexpr xui32 AP_MAP_SEL_MAX = 65000;   // bytes of mSelStr

// Bits of ApGlbPtr::mBitMask.
constexpr uint8_t AP_MAP_PTR_ALT = 0x40;      // an alternative sequence exists
constexpr uint8_t AP_MAP_PTR_SETMEM = 0x04;   // the sequence is a member of a set
// Bits of ApGlbElr::mBitMask.
constexpr uint8_t AP_MAP_ELR_STRUCT = 0x80;   // structure element: members at its offset
constexpr uint8_t AP_MAP_ELR_ALT = 0x40;      // an alternative body exists
constexpr uint8_t AP_MAP_ELR_SET = 0x20;      // the element is a set
// Bits of ApGlbEle::mBitMask.
constexpr uint8_t AP_MAP_ELE_MARK = 0x80;     // mark presence or choice on completion
constexpr uint8_t AP_MAP_ELE_SETEND = 0x20;   // end of a set
constexpr uint8_t AP_MAP_ELE_STORE = 0x10;    // store the collected value
constexpr uint8_t AP_MAP_ELE_SINGLE = 0x04;   // single occurrence
// Bits of ApGlbLst::mBitMask.
constexpr uint8_t AP_MAP_LST_CLASS = 0x08;    // the next byte must be in the class
// ApGlbAstEle::mEleChoice.
constexpr char AP_MAP_MARK_BIT = 1;           // OR mVal into the byte at mPos
constexpr char AP_MAP_MARK_CHOICE = 2;        // store mVal as u16 at mPos
// ApGlbBte::mBChoice.
constexpr xui16 AP_MAP_BTE_MANDATORY = 2;
constexpr xui16 AP_MAP_BTE_OPTIONAL = 3;

// PDU row: ApGlbPDU (ApGlb.h).

// A rule: the structure type of a PDU, a structure member, a list or an
// enumeration.
struct ApGlbAstRule {
  const char* mRuleName;
  xui16 mSize;             // bytes of the structure (of one node for a list)
  xui16 mVarType;          // AP_STRUCT or AP_STRUCTL
  xui16 mBitMaskTypeLen;   // bytes of the presence mask at its start (0 none)
  xui16 mEleId;            // encoder: index of its member list in mGenAllEleArray
  xui16 mPreStrId;         // encoder: literal before the structure (0 none)
  xui16 mPostStrId;        // encoder: literal after it
};

// A member (element) of a rule.
struct ApGlbAstEle {
  const char* mEleName;    // encoder: the word of word kinds and enumerators
  const char* mVarName;    // member name (logs, trace)
  xui16 mRefId;            // rule of a structure, list or enumeration member
  xui16 mPreId;            // encoder: literal before the value
  xui16 mPostId;           // encoder: literal after the value
  xui16 mChoice;
  xui16 mVarType;          // value kind
  xui16 mTypeNum;          // capacity of a fixed array
  xui16 mMin;              // encoder: digit counts
  xui16 mMax;
  xui16 mSize;
  xui16 mOffset;           // offset of the member within its structure
  char mIdx;
  char mEleChoice;         // AP_MAP_MARK_BIT or AP_MAP_MARK_CHOICE (0 none)
  xui16 mPos;              // offset of the mark's byte or choice field
  xui16 mVal;              // the bit, the choice number or an enumerator's value
};

// Character class: nonzero for member bytes.
struct ApGlbRcc {
  uint8_t mByte[256];
};

// Transition table of literal matching: per input byte the next step
// (before adding the step's mDiff), 0 for no transition.
struct ApGlbLcc {
  xui16 mCdr[256];
};

// One step of the program.
struct ApGlbByte {
  uint8_t mChoice;         // ApMapStep
  xui16 mChoiceId;         // index into the table of that kind
};

struct ApGlbAlt {
  xui16 mLccId;
  xui16 mDiff;
};

struct ApGlbCar {
  xui16 mIsCut;            // nonzero: consume without collecting
  xui16 mEndId;            // step when the input ends after this byte
  xui16 mLccId;
  xui16 mDiff;
};

struct ApGlbPtr {
  xui16 mAstRuleId;        // node rule of a list PDU
  xui16 mInId;             // first step of the sequence
  uint8_t mBitMask;        // AP_MAP_PTR_*
  xui16 mAltId;            // first step of the alternative
};

struct ApGlbPte {
  xui16 mAstRuleId;
  xui16 mPtrId;            // the PDU's mByteId for the PDU's outermost sequence
};

struct ApGlbElr {
  xui16 mAstRuleId;
  xui16 mMin;              // nonzero: mandatory
  xui16 mMax;
  xui16 mEleId;            // the element's end step
  xui16 mInId;             // first step of its body
  xui16 mOutId;            // step after the element
  uint8_t mBitMask;        // AP_MAP_ELR_*
  xui16 mAstEleId;         // its member
  xui16 mAltId;            // first step of the alternative body
  xui16 mRccId;            // class of the bytes that may start it
};

struct ApGlbEle {
  xui16 mAstRuleId;
  xui16 mMin;
  xui16 mMax;              // most occurrences (above 256: no maximum)
  xui16 mElrId;
  xui16 mInId;             // body start for the next occurrence
  xui16 mOutId;            // step after the element
  uint8_t mBitMask;        // AP_MAP_ELE_*
  xui16 mAstEleId;
  xui16 mSngId;            // byte id of the store step whose member gets the value
};

struct ApGlbSng {
  xui16 mAstRuleId;
  uint8_t mBitMask;
  xui16 mAstEleId;         // the member
  xui16 mOutId;
};

struct ApGlbRca {
  uint8_t mIsCut;          // consume without collecting
  uint8_t mBitMask;
  xui16 mMin;              // run length bounds
  xui16 mMax;
  xui16 mOutId;
  xui16 mRccId;
};

struct ApGlbLst {
  xui16 mOutId;
  uint8_t mBitMask;        // AP_MAP_LST_CLASS
  xui16 mRccId;
};

struct ApGlbSkp {
  xui16 mAstRuleId;
  xui16 mAstEleId;
  xui16 mOutId;
};

// A set (members in any order, each at most once).
struct ApGlbBtr {
  xui16 mAstRuleId;
  xui16 mManSize;
  xui16 mManPos;
  xui32 mManVal;           // mask of all mandatory members
  xui16 mOptSize;
  xui16 mRccId;            // class of the byte that ends the set
};

struct ApGlbBte {
  xui16 mAstRuleId;
  xui16 mAstEleId;         // the member (its mVarName is logged)
  xui16 mPteId;            // next step
  xui16 mBChoice;          // AP_MAP_BTE_MANDATORY, AP_MAP_BTE_OPTIONAL, else no mark
  xui16 mPos;              // byte of mBraOpt (0 to 7)
  xui32 mVal;              // the member's bit
};

// Encoder and trace tables. mGenAllEleArray holds counted lists (the count
// at index i, then that many ids); mGenAllCutStrArray the literal pool (a
// length byte at index i, then that many bytes; index 0 means none).

// A member of a rule as printed.
struct ApGlbGenEle {
  xui16 mAstRuleId;
  xui16 mSize;
  xui16 mOffset;           // offset within its structure
  xui16 mPreStrId;         // literal before the member
  xui16 mPostStrId;        // literal after it
  xui16 mChoice;           // 1 single member, otherwise a choice
  xui16 mChoiceId;         // single: ApGlbGenSEle index; choice: list of ApGlbGenMEle ids
};

// A single member and its presence test.
struct ApGlbGenSEle {
  xui16 mAstRuleId;
  xui16 mAstEleId;         // the member's element
  uint8_t mIsOptional;     // nonzero: optional
  uint8_t mOptionalVal;    // its presence bit
  xui16 mOptionalPos;      // offset of the byte holding the bit (below 256)
};

// One alternative of a choice member.
struct ApGlbGenMEle {
  xui16 mAstRuleId;
  xui16 mAstEleId;         // the alternative's element
  xui16 mChoicePos;        // offset of the u16 choice field within the structure
  xui16 mChoiceVal;        // the choice number of this alternative
};

#endif  // APMAPTBL_H
