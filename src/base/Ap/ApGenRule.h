// Rule shapes shared by every generated grammar (SIP, IMS headers, MIME).
//
// A grammar rule states only its own content (which literal, which class,
// which member); the shapes below carry what every rule of one shape does the
// same way: ordered choices, optional parts, counted repetitions, lists
// appended at their tail, fixed words with an "other text" alternative, and
// the encoders and trace printers of lists, choices and words.
//
// Failed trials. A rule that fails is tried again from the same start by an
// alternative, or dropped; the arena only grows (what a failed trial took
// stays taken, so the slot and byte counts of a decode are those of the
// grammar's allocation points). But a failed trial may have recorded pointer
// cells that are not part of the tree that wins:
//   - the `next` cell of a list's last node, recorded for a node whose
//     element then failed: it holds NULL, and genSlistModifyOffset would turn
//     that NULL into a wild pointer;
//   - a cell inside a union member of an alternative that failed, which the
//     alternative that matched uses for other data (a length, a choice).
// apGenBack therefore re-aims every record taken since the mark at an 8-byte
// cell inside the blocks that the failed trial allocated (each recorded block
// is at least 8 bytes in the arena, and nothing of the tree points into them
// any more). The slot stays used, the block stays allocated, and a copy of
// the arena re-based with genSlistModifyOffset moves only cells of the tree.
// Every shape below that abandons a trial goes through apGenBack.
//
// All functions run in the decoding, encoding or tracing thread of their
// context; they keep no state outside the context and the arena.
#ifndef APGENRULE_H
#define APGENRULE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ApGen.h"
#include "ApGlb.h"
#include "GenSList.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Trials.

// Where a trial started: the cursor and the arena's record and byte counts.
struct ApGenMark {
  uint8_t* mInPtr;
  xui32 mUsedPtr;    // pointer records taken before the trial
  xui32 mCurOffset;  // arena buffer offset of the next block before the trial
};

// The state at the cursor now. With no arena (mSList null) the counts are 0.
// Inline, as apGenBack's common case: a mark is taken at every trial.
inline ApGenMark apGenMark(const ApGlb* g) {
  ApGenMark m{g->mInPtr, 0, 0};
  // Only the two counts are read.
  if (g->mSList != nullptr) {
    memcpy(&m.mUsedPtr, g->mSList + offsetof(GenSlistPrim, mNumOfUsedPtr), sizeof(m.mUsedPtr));
    memcpy(&m.mCurOffset, g->mSList + offsetof(GenSlistPrim, mCurOffset), sizeof(m.mCurOffset));
  }
  return m;
}
// The record work of apGenBack, for a trial that took pointer records.
void apGenBackRecords(ApGlb* g, const ApGenMark& m);
// Abandons the trial begun at m: the cursor goes back to m.mInPtr and the
// pointer records taken since m are re-aimed at cells of the blocks taken
// since m (see above). Allocations are not given back.
inline void apGenBack(ApGlb* g, const ApGenMark& m) {
  g->mInPtr = m.mInPtr;
  if (g->mSList == nullptr) return;
  xui32 used = 0;
  memcpy(&used, g->mSList + offsetof(GenSlistPrim, mNumOfUsedPtr), sizeof(used));
  if (used > m.mUsedPtr) apGenBackRecords(g, m);
}
// The oldest pointer record of `cell` (a cell of the tree being decoded) is
// re-aimed at `dead`, an 8-byte aligned cell of a block that no cell of the
// tree reaches any more. For a cell that a later match records again (a
// member overwritten with a newer value): the record of the older value must
// go, or a re-base would move the cell twice. uFalse when no record of
// `cell` exists or an offset cannot be formed.
Boolean apGenRecordMove(ApGlb* g, const void* cell, const void* dead);

// Runs fn() (0 = match); on a failure goes back to m. True on a match.
template <typename Fn>
inline bool apGenTry(ApGlb* g, const ApGenMark& m, Fn&& fn) {
  if (fn() == 0) return true;
  apGenBack(g, m);
  return false;
}

// A rule body that either matches or leaves nothing behind: 0, or 1 with the
// cursor and records as before it.
template <typename Fn>
inline xui16 apGenRule(ApGlb* g, Fn&& fn) {
  ApGenMark m = apGenMark(g);
  return apGenTry(g, m, fn) ? 0 : 1;
}

// An optional part: true when it matched; otherwise nothing is left behind.
template <typename Fn>
inline bool apGenOpt(ApGlb* g, Fn&& fn) {
  ApGenMark m = apGenMark(g);
  return apGenTry(g, m, fn);
}

// Ordered choice: the alternatives are tried in order from the same start,
// the first that matches is kept (never re-entered) and *choice gets its
// number from 1. 1 when none matched; *choice is then untouched.
template <typename... Alt>
inline xui16 apGenChoice(ApGlb* g, xui16* choice, Alt&&... alt) {
  ApGenMark m = apGenMark(g);
  xui16 n = 0;
  bool ok = ((++n, apGenTry(g, m, alt)) || ...);
  if (!ok) return 1;
  *choice = n;
  return 0;
}

// Counted repetition: one() is tried until it fails (the failed try leaves
// nothing behind) or `max` have matched. While it runs, mRptIdx holds the
// number of the repetition being tried, from 1; the enclosing repetition's
// count is restored afterwards, so nested repetitions keep their own counts.
// A repetition that matches without consuming input ends the run. Returns the
// number of matches.
template <typename One>
inline xui16 apGenRepeat(ApGlb* g, One&& one, xui16 max = AP_GEN_MAX_RPT) {
  xui16 outer = g->mRptIdx;
  xui16 n = 0;
  while (n < max) {
    g->mRptIdx = static_cast<xui16>(n + 1);
    uint8_t* at = g->mInPtr;
    if (!apGenOpt(g, one)) break;
    ++n;
    if (g->mInPtr == at) break;
  }
  g->mRptIdx = outer;
  return n;
}

// Uncounted repetition: one() until it fails or stops consuming input.
// Returns the number of matches (saturated at 0xFFFFFFFF).
template <typename One>
inline xui32 apGenRepeatAll(ApGlb* g, One&& one) {
  xui32 n = 0;
  for (;;) {
    uint8_t* at = g->mInPtr;
    if (!apGenOpt(g, one)) break;
    if (n != 0xFFFFFFFFu) ++n;
    if (g->mInPtr == at) break;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Lists (nodes {next, value}).

// The cell that receives the next node of a list: the head cell when the
// list is empty, else the `next` of its last node. *head must be a list
// (null or nodes): callers clear the head of a list that is not present.
template <typename Node>
inline Node** apGenListTail(Node** head) {
  while (*head != nullptr) head = &(*head)->next;
  return head;
}

// Appends one element at `tail`: a node is taken from the arena with *tail as
// its recorded cell, elem(&node->value) fills it (0 = match), and only then
// is the node linked (next = null) and `tail` advanced to its `next`. On a
// failure (mErrNo 20 when the arena refused the node) nothing is linked and
// nothing of the trial is left behind. With isRecord uFalse the node is
// taken without a pointer record (arenas without slots, as the IMS header
// grammar's).
template <typename Node, typename Elem>
inline xui16 apGenListAdd(ApGlb* g, Node**& tail, Elem&& elem, Boolean isRecord = uTrue) {
  ApGenMark m = apGenMark(g);
  Node* node = static_cast<Node*>(isRecord ? apGenNextPtr(g, tail, sizeof(Node))
                                           : apGenNextPtrNoRec(g, sizeof(Node)));
  if (node == nullptr) return 1;
  if (elem(&node->value) != 0) {
    apGenBack(g, m);
    return 1;
  }
  node->next = nullptr;
  *tail = node;
  tail = &node->next;
  return 0;
}

// The same after a separator: sep() first (nothing allocated when it fails),
// then the node and its element; a failure of either leaves nothing behind.
template <typename Node, typename Sep, typename Elem>
inline xui16 apGenListAddAfter(ApGlb* g, Node**& tail, Sep&& sep, Elem&& elem,
                               Boolean isRecord = uTrue) {
  ApGenMark m = apGenMark(g);
  if (sep() == 0 && apGenListAdd(g, tail, elem, isRecord) == 0) return 0;
  apGenBack(g, m);
  return 1;
}

// ---------------------------------------------------------------------------
// Writing (encode and trace): choices and lists.

// Runs the alternative numbered `choice` (from 1) and returns its result. A
// number that names none: mErrNo 5, "[<rule> choice] " and 1. Appends no
// rule name (for a choice written inside a block that names the rule).
template <typename... Alt>
inline xui16 apGenChoicePick(ApGlb* g, xui16 choice, const char* rule, Alt&&... alt) {
  xui16 n = 0;
  xui16 rc = 1;
  bool found = ((++n == choice ? (rc = alt(), true) : false) || ...);
  if (!found) return apGenChoiceErr(g, rule);
  return rc;
}

// The same, and any failure appends "<rule> ".
template <typename... Alt>
inline xui16 apGenChoiceOut(ApGlb* g, xui16 choice, const char* rule, Alt&&... alt) {
  if (apGenChoicePick(g, choice, rule, alt...) != 0) return apGenFail(g, rule);
  return 0;
}

// Encodes a present list: each(node, index from 0) writes one element with
// its separator. A null head: "[<nullName> NULL] " (mErrNo unchanged). Any
// failure appends "<rule> ".
template <typename Node, typename Each>
inline xui16 apGenEncList(ApGlb* g, const Node* head, const char* nullName, const char* rule,
                          Each&& each) {
  if (head == nullptr) {
    apGenNullErr(g, nullName);
    return apGenFail(g, rule);
  }
  xui32 i = 0;
  for (const Node* n = head; n != nullptr; n = n->next, ++i) {
    if (each(n, i) != 0) return apGenFail(g, rule);
  }
  return 0;
}

// Traces a present list as "<indent><label> {", each(node, indent + 2) per
// element, "<indent>}". A null head: "[<nullName> NULL] " before anything is
// written. Any failure appends "<rule> ".
template <typename Node, typename Each>
inline xui16 apGenTrcList(ApGlb* g, xui16 indent, const char* label, const Node* head,
                          const char* nullName, const char* rule, Each&& each) {
  if (head == nullptr) {
    apGenNullErr(g, nullName);
    return apGenFail(g, rule);
  }
  xui16 in = static_cast<xui16>(indent + 2);
  if (apGenTrcOpen(g, indent, label) != 0) return apGenFail(g, rule);
  for (const Node* n = head; n != nullptr; n = n->next) {
    if (each(n, in) != 0) return apGenFail(g, rule);
  }
  if (apGenTrcClose(g, indent) != 0) return apGenFail(g, rule);
  return 0;
}

// ---------------------------------------------------------------------------
// Fixed words: an enumeration whose members are literals, alone or as the
// first alternative of a choice whose second is any other text.

struct ApGenWords {
  const char* const* mWords;  // the literal of each enumerator, in enumeration order
  const char* const* mNames;  // the enumerators' names ("FS_BasicTrsp_udp")
  xui32 mCount;
  xui32 mNameSkip;            // leading characters of a name not dumped ("FS_")
  Boolean mIsNoCase;          // letters of the literals match either case
};

// Decode trace names of a word rule, for grammars that trace their rules:
// the source name, the rule, and its word and text alternatives.
struct ApGenWordTrc {
  const char* mSrc;
  const char* mRule;
  const char* mWord;
  const char* mText;
};

// Index of the first literal that begins the input (a prefix: the byte after
// it is not examined), consumed; -1 when none does.
int apGenDecWord(ApGlb* g, const ApGenWords& w);
// Non-template body of apGenDecWordOrText: *word gets the index.
xui16 apGenDecWordOrTextIdx(ApGlb* g, const ApGenWords& w, const uint8_t* textCls, xui16* choice,
                            xui32* word, char** text, const ApGenWordTrc* trc);
// Word or text: choice 1 with *word on a literal; else choice 2 with a copy of
// the longest run (at least one byte) of textCls (a 256-byte class) in *text
// (recorded cell). 1 when neither matched; with trc, the three rules log
// their decode trace lines.
template <typename E>
inline xui16 apGenDecWordOrText(ApGlb* g, const ApGenWords& w, const uint8_t* textCls,
                                xui16* choice, E* word, char** text,
                                const ApGenWordTrc* trc = nullptr) {
  xui32 k = 0;
  if (apGenDecWordOrTextIdx(g, w, textCls, choice, &k, text, trc) != 0) return 1;
  if (*choice == 1) *word = static_cast<E>(k);
  return 0;
}

// Writes the literal of word v; v outside the enumeration: "[<rule> choice] ".
// A failure appends "<rule> ".
xui16 apGenEncWord(ApGlb* g, const ApGenWords& w, xui32 v, const char* rule);
// Writes choice 1 as the literal of `word`, choice 2 as `text`; any other
// choice (or word) "[<rule> choice] ". A failure appends "<rule> ".
xui16 apGenEncWordOrText(ApGlb* g, const ApGenWords& w, const char* rule, xui16 choice,
                         xui32 word, const char* text);
// Traces word v as a line holding its enumerator name (without mNameSkip
// characters); out of range: "[<rule> choice] ". A failure appends "<rule> ".
xui16 apGenTrcEnum(ApGlb* g, const ApGenWords& w, xui16 indent, xui32 v, const char* rule);
// Traces choice 1 as the enumerator line, choice 2 as "<textLabel> <text>",
// inside a block "<blockLabel> {" ... "}" when blockLabel is not null (the
// lines then go 2 blanks deeper). A failure appends "<rule> ".
xui16 apGenTrcWordOrText(ApGlb* g, const ApGenWords& w, const char* rule, xui16 indent,
                         const char* blockLabel, xui16 choice, xui32 word,
                         const char* textLabel, const char* text);
// Name of enumerator v, or "unknown[%u]" in the caller's buffer.
const char* apGenWordName(const ApGenWords& w, xui32 v, char* buf, size_t size);

#endif  // APGENRULE_H
