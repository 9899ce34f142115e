// The tiny test grammar, written in the generated-code form.
#include "TinyGram.h"

#include "ApGen.h"

namespace {

// Source name passed to the decode traces and to the set member marks.
const char* const kSrc = "TinyGram.c";

// kDigit is the class that sNumber reads; kAlpha is used for record names, list items and
// extension names.
const ApGenCls kAlpha = apGenClsMake("", true, false);
const ApGenCls kDigit = apGenClsMake("", false, true);
// Printable octets except ";" (tag values).
constexpr ApGenCls sOctCls() {
  ApGenCls c{};
  // Bytes 0x21 to 0x7E are printable and exclude space. ';' is left out so a tag run stops before
  // a following ';'.
  for (int i = 0x21; i <= 0x7E; ++i) c.m[i] = (i == ';') ? 0 : 1;
  return c;
}
const ApGenCls kOct = sOctCls();
// Value bytes of set lines: printable.
const ApGenCls kVal = apGenClsMake("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", true, true);

// Literals the encoder writes, packed into one pool. apGenPoolOff(kCutLits, i) gives the offset of
// item i, so each index below must match that item's position in this array. For example kCutTag
// is item 1, ";tag=". Each "\n" has its own offset.
constexpr std::string_view kCutLits[] = {":", ";tag=", ",", "A=", "\n", "B=", "\n",
                                         "C=", "\n", "=", "\n", "\n"};
constexpr size_t kCutSize = apGenPoolSize(kCutLits);
constexpr ApGenPool<kCutSize> kCutPool = apGenPoolMake<kCutSize>(kCutLits);
constexpr xui16 kCutColon = apGenPoolOff(kCutLits, 0);
constexpr xui16 kCutTag = apGenPoolOff(kCutLits, 1);
constexpr xui16 kCutComma = apGenPoolOff(kCutLits, 2);
constexpr xui16 kCutA = apGenPoolOff(kCutLits, 3);
constexpr xui16 kCutAEnd = apGenPoolOff(kCutLits, 4);
constexpr xui16 kCutB = apGenPoolOff(kCutLits, 5);
constexpr xui16 kCutBEnd = apGenPoolOff(kCutLits, 6);
constexpr xui16 kCutC = apGenPoolOff(kCutLits, 7);
constexpr xui16 kCutCEnd = apGenPoolOff(kCutLits, 8);
constexpr xui16 kCutExtEq = apGenPoolOff(kCutLits, 9);
constexpr xui16 kCutExtEnd = apGenPoolOff(kCutLits, 10);
constexpr xui16 kCutSetEnd = apGenPoolOff(kCutLits, 11);

// Takes the longest run of bytes in cls and copies it into the text cell. An empty run fails. A
// failed copy rewinds the input to the run's start. As everywhere in this file, 0 means success
// and 1 failure.
xui16 sTextRun(ApGlb* g, const ApGenCls& cls, char** cell) {
  uint8_t* s = g->mInPtr;
  xui32 n = apGenRun(g, cls.m);
  if (n == 0) return 1;
  if (apGenCopyText(g, cell, s, n) != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

// Same pattern as sTextRun for a digit run. The run is converted with apGenDecU32, and a failed
// conversion rewinds to the first digit.
xui16 sNumber(ApGlb* g, xui32* out) {
  uint8_t* s = g->mInPtr;
  xui32 n = apGenRun(g, kDigit.m);
  if (n == 0) return 1;
  if (apGenDecU32(g, s, n, out) != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// TinyRec

xui16 _xdTinyGram_TinyRec_O_1(ApGlb* g, TinyRec* v) {
  // Optional ";tag=" followed by a run of tag octets. On any failure the input goes back to before
  // the literal, so the record ends at its number. The presence bit is set only after a full
  // match.
  uint8_t* s = g->mInPtr;
  if (apGenLit(g, ";tag=", 5, uTrue) != 0) return 1;
  uint8_t* o = g->mInPtr;
  xui32 n = apGenRun(g, kOct.m);
  // An empty octet run after ";tag=" also rewinds the literal.
  if (n == 0 || apGenCopyOctets(g, &v->mTag.length, &v->mTag.value, o, n) != 0) {
    g->mInPtr = s;
    return 1;
  }
  v->bit_mask |= TinyRec_mTag_present;
  return 0;
}

xui16 _xdTinyGram_TinyRec(ApGlb* g, TinyRec* v) {
  apGenDecTrace(g, kSrc, "_xdTinyGram_TinyRec", "start");
  uint8_t* s = g->mInPtr;
  // Cleared first, because the optional part only ORs its bit in.
  v->bit_mask = 0;
  // Name, ':' and number are mandatory and read in that order. Any failure rewinds the whole
  // record.
  if (sTextRun(g, kAlpha, &v->mName) != 0 || apGenChar(g, ':') != 0 ||
      sNumber(g, &v->mNumber) != 0) {
    g->mInPtr = s;
    apGenDecTrace(g, kSrc, "_xdTinyGram_TinyRec", "end err");
    return 1;
  }
  (void)_xdTinyGram_TinyRec_O_1(g, v);
  apGenDecTrace(g, kSrc, "_xdTinyGram_TinyRec", "end suc");
  return 0;
}

xui16 _xeTinyGram_TinyRec(ApGlb* g, const TinyRec* v) {
  // Writes name ":" number, then ";tag=" and the octets only when the bit is set. A tag failure
  // reports "Tag" and then "Rec", innermost first.
  if (apGenEncStr(g, v->mName) != 0 || apGenEncCut(g, kCutColon) != 0 ||
      apGenEncUInt(g, v->mNumber) != 0) {
    return apGenFail(g, "Rec");
  }
  if (v->bit_mask & TinyRec_mTag_present) {
    if (apGenEncCut(g, kCutTag) != 0 || apGenEncBytes(g, v->mTag.value, v->mTag.length) != 0) {
      apGenFail(g, "Tag");
      return apGenFail(g, "Rec");
    }
  }
  return 0;
}

xui16 _xtTinyGram_TinyRec(ApGlb* g, const TinyRec* v) {
  // Dumps a header, the members at indent 2 (the tag only when present), then the end.
  if (apGenTrcHead(g, uFalse, "Rec") != 0 || apGenTrcText(g, 2, "mName", v->mName) != 0 ||
      apGenTrcUInt(g, 2, "mNumber", v->mNumber) != 0) {
    return apGenFail(g, "Rec");
  }
  if ((v->bit_mask & TinyRec_mTag_present) &&
      apGenTrcOctets(g, 2, "mTag", v->mTag.value, v->mTag.length) != 0) {
    return apGenFail(g, "Rec");
  }
  if (apGenTrcEnd(g) != 0) return apGenFail(g, "Rec");
  return 0;
}

// ---------------------------------------------------------------------------
// TinyList

// ["," ] item, linked at the tail only when it matched.
xui16 _xdTinyGram_TinyList_P_1(ApGlb* g, TinyList_** head, TinyList_** last, bool first) {
  uint8_t* s = g->mInPtr;
  // The first node hangs from head, each later one from the previous node's next. The node is
  // linked and last advanced only after the separator and item matched, so a failed attempt leaves
  // the list unchanged.
  TinyList_** cell = *last != nullptr ? &(*last)->next : head;
  TinyList_* node = static_cast<TinyList_*>(apGenNextPtr(g, cell, sizeof(TinyList_)));
  if (node == nullptr) return 1;
  // Every node after the first needs "," first. A comma with no item behind it rewinds to before
  // the comma, so the comma stays unused.
  if ((!first && apGenChar(g, ',') != 0) || sTextRun(g, kAlpha, &node->value) != 0) {
    g->mInPtr = s;
    return 1;
  }
  node->next = nullptr;
  *cell = node;
  *last = node;
  return 0;
}

xui16 _xdpTinyGram_TinyList(ApGlb* g) {
  // The message storage is the list head pointer itself (kSrcArr gives its size as one pointer),
  // and it starts empty.
  TinyList_** head = reinterpret_cast<TinyList_**>(g->mDecMsg);
  *head = nullptr;
  TinyList_* last = nullptr;
  // The first item is mandatory. Later items are read until one fails or mRptIdx reaches
  // AP_GEN_MAX_RPT. Input that remains is left to the caller.
  if (_xdTinyGram_TinyList_P_1(g, head, &last, true) != 0) return 1;
  g->mRptIdx = 1;
  while (g->mRptIdx < AP_GEN_MAX_RPT && _xdTinyGram_TinyList_P_1(g, head, &last, false) == 0) {
    ++g->mRptIdx;
  }
  return 0;
}

xui16 _xepTinyGram_TinyList(ApGlb* g) {
  const TinyList_* n = reinterpret_cast<const TinyList_*>(g->mInMsg);
  // An empty list is refused, since the grammar needs at least one item.
  if (n == nullptr) {
    apGenNullErr(g, "value");
    return apGenFail(g, "List");
  }
  for (; n != nullptr; n = n->next) {
    // "," is written before every node except the first.
    if ((n != reinterpret_cast<const TinyList_*>(g->mInMsg) && apGenEncCut(g, kCutComma) != 0) ||
        apGenEncStr(g, n->value) != 0) {
      return apGenFail(g, "List");
    }
  }
  return apGenEncEnd(g);
}

xui16 _xtpTinyGram_TinyList(ApGlb* g) {
  const TinyList_* n = reinterpret_cast<const TinyList_*>(g->mInMsg);
  if (n == nullptr) {
    apGenNullErr(g, "value");
    return apGenFail(g, "List");
  }
  if (apGenTrcHead(g, uTrue, "List") != 0) return apGenFail(g, "List");
  for (; n != nullptr; n = n->next) {
    if (apGenTrcText(g, 2, "mItem", n->value) != 0) return apGenFail(g, "List");
  }
  if (apGenTrcEnd(g) != 0) return apGenFail(g, "List");
  return 0;
}

// ---------------------------------------------------------------------------
// TinySet

// "K=" number LF
xui16 sNumLine(ApGlb* g, const char* key, xui32* out) {
  // A two-byte key such as "A=", a number and LF. All three must match, or the input rewinds to
  // the key.
  uint8_t* s = g->mInPtr;
  if (apGenLit(g, key, 2, uFalse) != 0 || sNumber(g, out) != 0 || apGenChar(g, '\n') != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

xui16 _xdTinyGram_TinySet_B_1_1(ApGlb* g, TinySet* v) {
  uint8_t* s = g->mInPtr;
  // The first byte picks the branch: 'A', 'B' or 'C'. Any other byte fails without consuming,
  // which lets the caller try an extension line.
  int c = apGenPeek(g);
  if (c == 'A') {
    xui32 save = v->mA;
    if (sNumLine(g, "A=", &v->mA) != 0) return 1;
    // When apGenSetMark refuses a member, the earlier value and input position are restored. mA is
    // passed as mandatory with its mandatory value; mB and mC are passed as optional with their
    // presence bits.
    if (apGenSetMark(g, kSrc, uTrue, TinySet_mA_mandatory, "mA") != 0) {
      v->mA = save;
      g->mInPtr = s;
      return 1;
    }
    return 0;
  }
  if (c == 'B') {
    char* save = v->mB;
    if (apGenLit(g, "B=", 2, uFalse) != 0 || sTextRun(g, kVal, &v->mB) != 0 ||
        apGenChar(g, '\n') != 0) {
      v->mB = save;
      g->mInPtr = s;
      return 1;
    }
    if (apGenSetMark(g, kSrc, uFalse, TinySet_mB_present, "mB") != 0) {
      v->mB = save;
      g->mInPtr = s;
      return 1;
    }
    // The presence bit is set only after the mark accepted the member.
    v->bit_mask |= TinySet_mB_present;
    return 0;
  }
  if (c == 'C') {
    xui32 save = v->mC;
    if (sNumLine(g, "C=", &v->mC) != 0) return 1;
    if (apGenSetMark(g, kSrc, uFalse, TinySet_mC_present, "mC") != 0) {
      v->mC = save;
      g->mInPtr = s;
      return 1;
    }
    v->bit_mask |= TinySet_mC_present;
    return 0;
  }
  return 1;
}

xui16 _xdTinyGram_TinySet_B_1_2(ApGlb* g, TinySet* v, TinyExtList_** last) {
  uint8_t* s = g->mInPtr;
  // Extension lines are name "=" value LF. They are appended to mExtList the same way list nodes
  // are linked, and each success sets the list's presence bit.
  TinyExtList_** cell = *last != nullptr ? &(*last)->next : &v->mExtList;
  TinyExtList_* node = static_cast<TinyExtList_*>(apGenNextPtr(g, cell, sizeof(TinyExtList_)));
  if (node == nullptr) return 1;
  if (sTextRun(g, kAlpha, &node->value.mName) != 0 || apGenChar(g, '=') != 0 ||
      sTextRun(g, kVal, &node->value.mValue) != 0 || apGenChar(g, '\n') != 0) {
    g->mInPtr = s;
    return 1;
  }
  node->next = nullptr;
  *cell = node;
  *last = node;
  v->bit_mask |= TinySet_mExtList_present;
  return 0;
}

xui16 _xdpTinyGram_TinySet(ApGlb* g) {
  TinySet* v = reinterpret_cast<TinySet*>(g->mDecMsg);
  uint8_t* s = g->mInPtr;
  v->bit_mask = 0;
  v->mExtList = nullptr;
  // apGenSetEnter is called before the member loop and apGenSetLeave after it. The loop tries a
  // known member, then an extension line, rewinding to the line start l between attempts. It stops
  // at the first line that neither matches.
  if (apGenSetEnter(g, kSrc) != 0) return 1;
  TinyExtList_* last = nullptr;
  xui16 n = 0;
  for (;;) {
    uint8_t* l = g->mInPtr;
    if (_xdTinyGram_TinySet_B_1_1(g, v) == 0) {
      ++n;
      continue;
    }
    g->mInPtr = l;
    if (_xdTinyGram_TinySet_B_1_2(g, v, &last) == 0) {
      ++n;
      continue;
    }
    g->mInPtr = l;
    break;
  }
  // At least one line is required. apGenSetLeave is given the mandatory mask, and a final LF (a
  // blank line) ends the set. Any failure rewinds the whole set.
  if (n == 0 || apGenSetLeave(g, kSrc, TinySet_mA_mandatory) != 0 || apGenChar(g, '\n') != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

xui16 _xepTinyGram_TinySet(ApGlb* g) {
  const TinySet* v = reinterpret_cast<const TinySet*>(g->mInMsg);
  // Writes a fixed order whatever the input order was: A always, then B and C when present, then
  // the extension lines, then the closing LF.
  if (apGenEncCut(g, kCutA) != 0 || apGenEncUInt(g, v->mA) != 0 ||
      apGenEncCut(g, kCutAEnd) != 0) {
    return apGenFail(g, "Set");
  }
  if ((v->bit_mask & TinySet_mB_present) &&
      (apGenEncCut(g, kCutB) != 0 || apGenEncStr(g, v->mB) != 0 ||
       apGenEncCut(g, kCutBEnd) != 0)) {
    return apGenFail(g, "Set");
  }
  if ((v->bit_mask & TinySet_mC_present) &&
      (apGenEncCut(g, kCutC) != 0 || apGenEncUInt(g, v->mC) != 0 ||
       apGenEncCut(g, kCutCEnd) != 0)) {
    return apGenFail(g, "Set");
  }
  if (v->bit_mask & TinySet_mExtList_present) {
    // A set presence bit with an empty list is reported as an error.
    if (v->mExtList == nullptr) {
      apGenNullErr(g, "extList");
      apGenFail(g, "ExtList");
      return apGenFail(g, "Set");
    }
    for (const TinyExtList_* n = v->mExtList; n != nullptr; n = n->next) {
      if (apGenEncStr(g, n->value.mName) != 0 || apGenEncCut(g, kCutExtEq) != 0 ||
          apGenEncStr(g, n->value.mValue) != 0 || apGenEncCut(g, kCutExtEnd) != 0) {
        apGenFail(g, "Ext");
        apGenFail(g, "ExtList");
        return apGenFail(g, "Set");
      }
    }
  }
  if (apGenEncCut(g, kCutSetEnd) != 0) return apGenFail(g, "Set");
  return apGenEncEnd(g);
}

xui16 _xtpTinyGram_TinySet(ApGlb* g) {
  const TinySet* v = reinterpret_cast<const TinySet*>(g->mInMsg);
  // Dumps like the encoder's order. Extension entries are nested at indents 2, 4 and 6, each open
  // matched by a close.
  if (apGenTrcHead(g, uFalse, "Set") != 0 || apGenTrcUInt(g, 2, "mA", v->mA) != 0) {
    return apGenFail(g, "Set");
  }
  if ((v->bit_mask & TinySet_mB_present) && apGenTrcText(g, 2, "mB", v->mB) != 0) {
    return apGenFail(g, "Set");
  }
  if ((v->bit_mask & TinySet_mC_present) && apGenTrcUInt(g, 2, "mC", v->mC) != 0) {
    return apGenFail(g, "Set");
  }
  if (v->bit_mask & TinySet_mExtList_present) {
    if (apGenTrcOpen(g, 2, "mExtList") != 0) return apGenFail(g, "Set");
    for (const TinyExtList_* n = v->mExtList; n != nullptr; n = n->next) {
      if (apGenTrcOpen(g, 4, "mExt") != 0 || apGenTrcText(g, 6, "mName", n->value.mName) != 0 ||
          apGenTrcText(g, 6, "mValue", n->value.mValue) != 0 || apGenTrcClose(g, 4) != 0) {
        apGenFail(g, "Ext");
        return apGenFail(g, "Set");
      }
    }
    if (apGenTrcClose(g, 2) != 0) return apGenFail(g, "Set");
  }
  if (apGenTrcEnd(g) != 0) return apGenFail(g, "Set");
  return 0;
}

}  // namespace

// Public PDU entry points: they take the message from g->mDecMsg or g->mInMsg and call the typed
// functions.
xui16 _xdpTinyGram_TinyRec(ApGlb* g) {
  return _xdTinyGram_TinyRec(g, reinterpret_cast<TinyRec*>(g->mDecMsg));
}

xui16 _xepTinyGram_TinyRec(ApGlb* g) {
  // apGenEncEnd is called only after the record encoded without failure.
  if (_xeTinyGram_TinyRec(g, reinterpret_cast<const TinyRec*>(g->mInMsg)) != 0) return 1;
  return apGenEncEnd(g);
}

xui16 _xtpTinyGram_TinyRec(ApGlb* g) {
  return _xtTinyGram_TinyRec(g, reinterpret_cast<const TinyRec*>(g->mInMsg));
}

namespace {
// One row per PDU: its number, a flag, its name, its kind and its storage size. Records use the
// whole struct; the list uses one head pointer. Then come its decode, encode and dump functions.
ApGlbSrc kSrcArr[] = {
    {TinyRec_PDU, 1, "TinyRec", AP_STRUCT, static_cast<xui16>(sizeof(TinyRec)),
     _xdpTinyGram_TinyRec, _xepTinyGram_TinyRec, _xtpTinyGram_TinyRec},
    {TinyList_PDU, 0, "TinyList", AP_STRUCTL, static_cast<xui16>(sizeof(TinyList_*)),
     _xdpTinyGram_TinyList, _xepTinyGram_TinyList, _xtpTinyGram_TinyList},
    {TinySet_PDU, 0, "TinySet", AP_STRUCT, static_cast<xui16>(sizeof(TinySet)),
     _xdpTinyGram_TinySet, _xepTinyGram_TinySet, _xtpTinyGram_TinySet},
};
}  // namespace

// Builds an entry from a kind, null slots, the PDU table, the literal pool and 3, which equals the
// number of rows in kSrcArr.
#define TINY_ENTRY(kind)                                                                   \
  {kind,    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,        \
   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,        \
   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kSrcArr, kCutPool.m, 3}

// The three entries differ only in their kind value.
ApGlbEntry TinyGram_TinyEntry = TINY_ENTRY(AP_GLB_KIND_GEN);
ApGlbEntry TinyGram_Kind0Entry = TINY_ENTRY(0);
ApGlbEntry TinyGram_Kind3Entry = TINY_ENTRY(3);
