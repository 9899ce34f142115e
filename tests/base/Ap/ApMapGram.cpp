/*
 * Builds five small grammars, plus a one-member grammar made from a spec, into ApMapBuild tables
 * for the codec tests. Each builder first declares character classes, then its rules and members
 * (ApGlbAstEle entries with offsets into the structures the decoder fills), then the generator
 * forms that the encoder and dump walk, one per member in structure order. It then allocates all
 * decoder steps with mStep before linking any, so a step can name one further on. Finally, mPdu
 * registers the top step with the rule. Rule ids follow mRule call order.
 */
#include "ApMapGram.h"

#include <cstddef>
#include <stdexcept>

namespace {

// Passed as the maximum of elements and runs that repeat without bound.
constexpr xui16 kMany = 0xFFFF;  // a maximum above 256: no maximum

// Narrows offsetof and sizeof results to the 16-bit fields the tables hold; only the low 16 bits
// survive.
xui16 sOff(size_t v) { return static_cast<xui16>(v); }

// A member: its name, kind and offset in the structure the decoder fills.
ApGlbAstEle sMem(const char* name, xui16 varType, size_t offset) {
  // Starts zeroed, so every field not set here (choice, position, limits, references) is 0.
  // mEleName and mVarName start equal; apMapGramOne and the enumeration overwrite mEleName.
  ApGlbAstEle e{};
  e.mEleName = name;
  e.mVarName = name;
  e.mVarType = varType;
  e.mOffset = sOff(offset);
  return e;
}
// The same with a presence bit in the byte at `pos` of its structure.
ApGlbAstEle sOpt(const char* name, xui16 varType, size_t offset, uint8_t bit, xui16 pos = 0) {
  ApGlbAstEle e = sMem(name, varType, offset);
  // AP_MAP_MARK_BIT with mPos and mVal ties the member's presence to bit `bit` of byte `pos`. The
  // generator forms pass the same bit, as the Nums patch and ratio forms do.
  e.mEleChoice = AP_MAP_MARK_BIT;
  e.mPos = pos;
  e.mVal = bit;
  return e;
}

// The arguments come in reading order, but the struct takes end before in and out, and the class
// rcc last. In the grammars below, in is the element's first step, out is the step taken when the
// element is absent, and end is its closing ELE step.
ApGlbElr sElr(xui16 rcc, xui16 min, xui16 max, xui16 in, xui16 out, xui16 end,
              uint8_t mask = 0, xui16 ele = 0, xui16 alt = 0) {
  return ApGlbElr{0, min, max, end, in, out, mask, ele, alt, rcc};
}
// max bounds the repetitions. in is where a repeat restarts (the list items go back through
// comma), and out is the step after the last. sng names the SNG step that an ELE with kStoreOnce
// stores through.
ApGlbEle sEle(xui16 max, xui16 in, xui16 out, uint8_t mask = 0, xui16 ele = 0, xui16 sng = 0) {
  return ApGlbEle{0, 0, max, 0, in, out, mask, ele, sng};
}

// Mask for an optional single member: its ELE step stores and marks it once through the SNG step
// given as sng.
constexpr uint8_t kStoreOnce = AP_MAP_ELE_STORE | AP_MAP_ELE_MARK | AP_MAP_ELE_SINGLE;

}  // namespace

// major "." minor ["-" patch] [";q=" ratio]
ApMapGram apMapGramNums() {
  ApMapGram g{"Nums", std::make_unique<ApMapBuild>(), {}, "0123456789.-;q=e+"};
  ApMapBuild& b = *g.mBuild;
  xui16 digit = b.mClass("", false, true);
  // The digit class with . e + - added, so a ratio run takes texts like 1e+08 from the samples.
  xui16 number = b.mClass(".e+-", false, true);
  xui16 rule = b.mRule("MapNums", sizeof(MapNums), AP_STRUCT, 1);
  ApGlbAstEle minor = sMem("mMinor", AP_USHORT, offsetof(MapNums, mMinor));
  // The "." cut is written before minor when encoding; the decoder matches the dot with its own
  // LIT step instead.
  minor.mPreId = b.mCut(".");
  ApGlbAstEle patch = sOpt("mPatch", AP_UINT, offsetof(MapNums, mPatch), MapNums_mPatch_present);
  // Equal limits fix the patch at three digits: the encoder pads 7 to 007, and the decoder run
  // accepts exactly three, as in 1.2-999.
  patch.mMin = patch.mMax = 3;
  xui16 eMajor = b.mMember(sMem("mMajor", AP_UINT, offsetof(MapNums, mMajor)));
  xui16 eMinor = b.mMember(minor);
  xui16 ePatch = b.mMember(patch);
  xui16 eRatio = b.mMember(
      sOpt("mRatio", AP_FLOAT, offsetof(MapNums, mRatio), MapNums_mRatio_present));
  // Forms follow the members in structure order. The patch and ratio forms carry their prefix cut
  // and presence bit, so -007 and ;q=0.5 are tied to their bits.
  b.mRuleMembers(rule, {b.mGenSingle(eMajor, sOff(offsetof(MapNums, mMajor))),
                        b.mGenSingle(eMinor, sOff(offsetof(MapNums, mMinor))),
                        b.mGenSingle(ePatch, sOff(offsetof(MapNums, mPatch)), b.mCut("-"), 0,
                                     MapNums_mPatch_present),
                        b.mGenSingle(eRatio, sOff(offsetof(MapNums, mRatio)), b.mCut(";q="), 0,
                                     MapNums_mRatio_present)});

  // All steps are allocated before any link so that each step can name one further on; the ids
  // follow this order.
  xui16 top = b.mStep(), major = b.mStep(), majorSet = b.mStep(), dot = b.mStep(),
        minorRun = b.mStep(), minorSet = b.mStep(), patchElr = b.mStep(), dash = b.mStep(),
        patchRun = b.mStep(), patchEle = b.mStep(), patchSng = b.mStep(),
        ratioElr = b.mStep(), ratioLit = b.mStep(), ratioRun = b.mStep(),
        ratioSet = b.mStep(), ratioEle = b.mStep(), end = b.mStep();
  b.mPtr(top, major);
  // major reads one to twenty digits, then majorSet stores them into mMajor.
  b.mRca(major, digit, 1, 20, majorSet);
  b.mSng(majorSet, eMajor, dot);
  b.mLit(dot, ".", minorRun);
  b.mRca(minorRun, digit, 1, 20, minorSet);
  b.mSng(minorSet, eMinor, patchElr);
  // An optional element tested on the - class. When present it runs from dash to patchEle; when
  // absent the walk goes on at ratioElr.
  b.mElr(patchElr, sElr(b.mClass("-"), 0, 1, dash, ratioElr, patchEle, 0, ePatch));
  b.mLit(dash, "-", patchRun);
  b.mRca(patchRun, digit, 3, 3, patchEle);
  b.mEle(patchEle, sEle(1, 0, ratioElr, kStoreOnce, 0, patchSng));
  b.mSng(patchSng, ePatch, 0);  // names the member that patchEle stores into
  // The ratio element works the same way on ; and ends at end.
  b.mElr(ratioElr, sElr(b.mClass(";"), 0, 1, ratioLit, end, ratioEle, 0, eRatio));
  b.mLit(ratioLit, ";q=", ratioRun);
  b.mRca(ratioRun, number, 1, 32, ratioSet);
  b.mSng(ratioSet, eRatio, ratioEle);
  b.mEle(ratioEle, sEle(1, 0, end, AP_MAP_ELE_SINGLE));
  // end closes the PDU back at top, and mPdu registers top with the structure rule.
  b.mPte(end, top);
  b.mPdu(top, rule, true);
  // 4294967295 is the largest 32-bit major and 65535 the largest 16-bit minor.
  g.mSamples = {"10.65535-007;q=0.5", "0.0", "4294967295.7", "1.2-999", "3.4;q=1e+08"};
  return g;
}

// item *("," item), item = name ["=" weight]
ApMapGram apMapGramList() {
  ApMapGram g{"List", std::make_unique<ApMapBuild>(), {}, "abXY09_-,=,"};
  ApMapBuild& b = *g.mBuild;
  xui16 token = b.mClass("_-", true, true);
  xui16 digit = b.mClass("", false, true);
  xui16 itemRule = b.mRule("MapItem", sizeof(MapItem), AP_STRUCT, 1);
  // itemRule describes the MapItem each node holds, and listRule the MapItem_ node chain that the
  // PDU pointer starts.
  xui16 listRule = b.mRule("MapItemList", sizeof(MapItem_), AP_STRUCTL);
  ApGlbAstEle value = sMem("value", AP_STRUCT, offsetof(MapItem_, value));
  // The node's value member is a whole MapItem, described by itemRule.
  value.mRefId = itemRule;
  xui16 eValue = b.mMember(value);
  xui16 eName = b.mMember(sMem("mName", AP_STRING, offsetof(MapItem, mName)));
  xui16 eWeight = b.mMember(
      sOpt("mWeight", AP_UINT, offsetof(MapItem, mWeight), MapItem_mWeight_present));
  b.mRuleMembers(itemRule, {b.mGenSingle(eName, sOff(offsetof(MapItem, mName))),
                            b.mGenSingle(eWeight, sOff(offsetof(MapItem, mWeight)), b.mCut("="),
                                         0, MapItem_mWeight_present)});
  // Two forms: the first node, and the nodes after it behind a separator.
  b.mRuleMembers(listRule, {b.mGenSingle(eValue, sOff(offsetof(MapItem_, value))),
                            b.mGenSingle(eValue, sOff(offsetof(MapItem_, value)), b.mCut(","))});

  xui16 top = b.mStep(), items = b.mStep(), node = b.mStep(), valueElr = b.mStep(),
        name = b.mStep(), nameSet = b.mStep(), weightElr = b.mStep(), eq = b.mStep(),
        weightRun = b.mStep(), weightEle = b.mStep(), valueEle = b.mStep(),
        itemsEle = b.mStep(), comma = b.mStep(), end = b.mStep(), weightSng = b.mStep();
  // The PDU step names listRule, so the PDU is a pointer to the first node, which the encoder test
  // shows as null for an empty list.
  b.mPtr(top, items, 0, 0, listRule);
  // At least one item; when the element is absent, the walk goes to end.
  b.mElr(items, sElr(token, 1, kMany, node, end, itemsEle));
  b.mLst(node, valueElr, token);
  // Each node holds exactly one value; AP_MAP_ELR_STRUCT marks it as a nested structure built from
  // name and weight.
  b.mElr(valueElr, sElr(token, 1, 1, name, itemsEle, valueEle, AP_MAP_ELR_STRUCT, eValue));
  b.mRca(name, token, 1, 255, nameSet);
  b.mSng(nameSet, eName, weightElr);
  b.mElr(weightElr, sElr(b.mClass("="), 0, 1, eq, valueEle, weightEle, 0, eWeight));
  b.mLit(eq, "=", weightRun);
  b.mRca(weightRun, digit, 1, 20, weightEle);
  b.mEle(weightEle, sEle(1, 0, valueEle, kStoreOnce, 0, weightSng));
  b.mSng(weightSng, eWeight, 0);
  b.mEle(valueEle, sEle(1, 0, itemsEle, AP_MAP_ELE_SINGLE));
  // After each item, a repeat goes through the comma literal back to node. ab=1,cd gives two
  // nodes, the second without a weight.
  b.mEle(itemsEle, sEle(kMany, comma, end));
  b.mLit(comma, ",", node);
  b.mPte(end, top);
  b.mPdu(top, listRule, true);
  g.mSamples = {"ab=1,cd", "x", "a-b,c_d=4294967295,e=0,f"};
  return g;
}

// 1*member ".", members "a=" u32 ";", "b=" text ";", "c=" char[8] ";"
ApMapGram apMapGramSet() {
  ApMapGram g{"Set", std::make_unique<ApMapBuild>(), {}, "abcxy19=;.=;"};
  ApMapBuild& b = *g.mBuild;
  xui16 digit = b.mClass("", false, true);
  xui16 word = b.mClass("", true, true);
  // The . cut follows the whole set when encoding.
  xui16 rule = b.mRule("MapSet", sizeof(MapSet), AP_STRUCT, 1, 0, b.mCut("."));
  xui16 eA = b.mMember(sMem("mA", AP_UINT, offsetof(MapSet, mA)));
  xui16 eB = b.mMember(sOpt("mB", AP_STRING, offsetof(MapSet, mB), MapSet_mB_present));
  ApGlbAstEle c = sOpt("mC", AP_CHARNUM, offsetof(MapSet, mC), MapSet_mC_present);
  // mC is a fixed text of the array's size; 1234567 in the samples fills the char[8] together with
  // its NUL.
  c.mTypeNum = sizeof(MapSet::mC);
  xui16 eC = b.mMember(c);
  xui16 semi = b.mCut(";");
  // Each form has a prefix cut and a ; suffix. b and c add presence bits, tying their text to
  // those bits.
  b.mRuleMembers(rule, {b.mGenSingle(eA, sOff(offsetof(MapSet, mA)), b.mCut("a="), semi),
                        b.mGenSingle(eB, sOff(offsetof(MapSet, mB)), b.mCut("b="), semi,
                                     MapSet_mB_present),
                        b.mGenSingle(eC, sOff(offsetof(MapSet, mC)), b.mCut("c="), semi,
                                     MapSet_mC_present)});

  // The set element repeats a chain of three member sequences; each member
  // marks itself in the set's bookkeeping after its ";".
  xui16 top = b.mStep(), set = b.mStep(), setOp = b.mStep();
  xui16 pA = b.mStep(), pB = b.mStep(), pC = b.mStep();
  xui16 setEndOp = b.mStep(), setEnd = b.mStep(), dot = b.mStep(), end = b.mStep();
  // One member: `at` enters its sequence (alternative: the next member),
  // then name "=", a run of `cls` stored in `ele`, ";" and the mark.
  auto member = [&b](xui16 at, xui16 alt, const char* lit, xui16 cls, xui16 ele,
                     xui16 bChoice, xui32 bit) {
    xui16 litAt = b.mStep(), run = b.mStep(), store = b.mStep(), semi = b.mStep(),
          mark = b.mStep(), seqEnd = b.mStep();
    // Every member step marks itself as a set member. All but the last add AP_MAP_PTR_ALT with the
    // next member as the alternative, so pA tries a=, then b=, then c=.
    uint8_t mask = alt != 0 ? AP_MAP_PTR_ALT | AP_MAP_PTR_SETMEM : AP_MAP_PTR_SETMEM;
    b.mPtr(at, litAt, alt, mask);
    b.mLit(litAt, lit, run);
    b.mRca(run, cls, 1, 255, store);
    b.mSng(store, ele, semi);
    b.mLit(semi, ";", mark);
    // After the ;, the mark step records the member in the set's bits: a as mandatory with bit
    // 0x1, and b and c as optional with their presence bits.
    b.mBte(mark, ele, bChoice, 0, bit, seqEnd);
    b.mPte(seqEnd, at);
  };
  b.mPtr(top, set);
  // The set repeats one or more times, tested on a, b or c, and goes to dot when absent.
  b.mElr(set, sElr(b.mClass("abc"), 1, kMany, pA, dot, setEnd, AP_MAP_ELR_SET));
  b.mBtr(setOp, 0x1, b.mClass("."));
  member(pA, pB, "a=", digit, eA, AP_MAP_BTE_MANDATORY, 0x1);
  member(pB, pC, "b=", word, eB, AP_MAP_BTE_OPTIONAL, MapSet_mB_present);
  member(pC, 0, "c=", word, eC, AP_MAP_BTE_OPTIONAL, MapSet_mC_present);
  b.mBtr(setEndOp, 0x1, b.mClass("."));
  // AP_MAP_ELE_SETEND restarts the set at pA and exits to the closing dot.
  b.mEle(setEnd, sEle(kMany, pA, dot, AP_MAP_ELE_SETEND));
  b.mLit(dot, ".", end);
  b.mPte(end, top);
  b.mPdu(top, rule, true);
  g.mSamples = {"a=12;b=xy;c=abc;.", "a=0;.", "a=7;c=1234567;."};
  return g;
}

// mark ":" color ["/" number | "@" name]
ApMapGram apMapGramEnum() {
  ApMapGram g{"Enum", std::make_unique<ApMapBuild>(), {}, "x:redgnyblusih/7@"};
  ApMapBuild& b = *g.mBuild;
  xui16 digit = b.mClass("", false, true);
  xui16 word = b.mClass("", true, true);
  xui16 rule = b.mRule("MapEnum", sizeof(MapEnum), AP_STRUCT);
  // The enumeration's own rule. Its values are xui32, and its single form is one choice among the
  // five words.
  xui16 colorRule = b.mRule("MapColor", sizeof(xui32), AP_STRUCT);
  const char* const words[] = {"red", "green", "grey", "blue", "blueish"};
  const char* const names[] = {"Color_red", "Color_green", "Color_grey", "Color_blue",
                               "Color_blueish"};
  std::vector<xui16> colors;
  std::vector<std::pair<xui16, xui16>> colorAlts;
  // Each alternative's element name is its word and its mVal is its index, so red is 0 and blueish
  // is 4.
  for (xui16 i = 0; i < 5; ++i) {
    ApGlbAstEle e = sMem(names[i], AP_WORD, 0);
    e.mEleName = words[i];
    e.mVal = i;
    colors.push_back(b.mMember(e));
    colorAlts.emplace_back(colors.back(), i);
  }
  b.mRuleMembers(colorRule, {b.mGenChoice(0, 0, colorAlts)});
  ApGlbAstEle color = sMem("mColor", AP_ENUM, offsetof(MapEnum, mColor));
  color.mRefId = colorRule;
  color.mPreId = b.mCut(":");
  // mNum and mName share the tail: mPos points at its choice field, and mVal picks 1 for the
  // number and 2 for the name. The choice form below uses the same offsets.
  const size_t tail = offsetof(MapEnum, mTail);
  ApGlbAstEle num = sMem("mNum", AP_UINT, tail + offsetof(MapTail, u));
  num.mEleChoice = AP_MAP_MARK_CHOICE;
  num.mPos = sOff(tail + offsetof(MapTail, choice));
  num.mVal = 1;
  num.mPreId = b.mCut("/");
  // mName copies mNum's placement and choice position, changing only its name, type, selector
  // value and prefix.
  ApGlbAstEle name = num;
  name.mEleName = name.mVarName = "mName";
  name.mVarType = AP_STRING;
  name.mVal = 2;
  name.mPreId = b.mCut("@");
  xui16 eMark = b.mMember(sMem("mMark", AP_CHAR, offsetof(MapEnum, mMark)));
  xui16 eColor = b.mMember(color);
  xui16 eNum = b.mMember(num);
  xui16 eName = b.mMember(name);
  b.mRuleMembers(rule, {b.mGenSingle(eMark, sOff(offsetof(MapEnum, mMark))),
                        b.mGenSingle(eColor, sOff(offsetof(MapEnum, mColor))),
                        b.mGenChoice(sOff(tail + offsetof(MapTail, u)),
                                     sOff(tail + offsetof(MapTail, choice)),
                                     {{eNum, 1}, {eName, 2}})});

  xui16 top = b.mStep(), mark = b.mStep(), markSet = b.mStep(), colon = b.mStep(),
        color0 = b.mStep();
  std::vector<std::pair<std::string, xui16>> lits;
  std::vector<xui16> firsts;
  for (xui16 i = 0; i < 5; ++i) {
    firsts.push_back(b.mStep());
    lits.emplace_back(words[i], firsts.back());
  }
  xui16 store = b.mStep(), numElr = b.mStep(), slash = b.mStep(), numRun = b.mStep(),
        numEle = b.mStep(), nameElr = b.mStep(), at = b.mStep(), nameRun = b.mStep(),
        nameEle = b.mStep(), end = b.mStep(), numSng = b.mStep(), nameSng = b.mStep();
  b.mPtr(top, mark);
  // The mark is one or two characters other than :.
  b.mRca(mark, b.mClassBut(":"), 1, 2, markSet);
  b.mSng(markSet, eMark, colon);
  b.mLit(colon, ":", color0);
  // color0 branches to the first step of each word's literal; each word's own step is linked
  // below.
  b.mLits(color0, lits);
  // Each word: its enumerator, then the enumeration member (a pair of store
  // steps writes the enumerator's value into the member).
  for (xui16 i = 0; i < 5; ++i) b.mSng(firsts[i], colors[i], store);
  b.mSng(store, eColor, numElr);
  // The number and the name are separate optional elements, tried in that order after the color.
  b.mElr(numElr, sElr(b.mClass("/"), 0, 1, slash, nameElr, numEle, 0, eNum));
  b.mLit(slash, "/", numRun);
  b.mRca(numRun, digit, 1, 20, numEle);
  b.mEle(numEle, sEle(1, 0, nameElr, kStoreOnce, 0, numSng));
  b.mSng(numSng, eNum, 0);
  b.mElr(nameElr, sElr(b.mClass("@"), 0, 1, at, end, nameEle, 0, eName));
  b.mLit(at, "@", nameRun);
  b.mRca(nameRun, word, 1, 64, nameEle);
  b.mEle(nameEle, sEle(1, 0, end, kStoreOnce, 0, nameSng));
  b.mSng(nameSng, eName, 0);
  b.mPte(end, top);
  b.mPdu(top, rule, true);
  g.mSamples = {"x:blueish/42", "x:blue", "y:blue@sky", "z:grey", "q:green/0", "r:red@r"};
  return g;
}

// count ":" octets ["#" tag]
ApMapGram apMapGramOct() {
  ApMapGram g{"Oct", std::make_unique<ApMapBuild>(), {}, "0123456789:#ab:#\x01\xff"};
  ApMapBuild& b = *g.mBuild;
  xui16 digit = b.mClass("", false, true);
  xui16 rule = b.mRule("MapOct", sizeof(MapOct), AP_STRUCT, 1);
  ApGlbAstEle len = sMem("mLen", AP_COUNT, offsetof(MapOct, mLen));
  // The : cut follows the count when encoding.
  len.mPostId = b.mCut(":");
  ApGlbAstEle tag = sOpt("mTag", AP_OCTETNUM, offsetof(MapOct, mTag), MapOct_mTag_present);
  // The tag is fixed octets sized by MapTag::value.
  tag.mTypeNum = sizeof(MapTag::value);
  xui16 eLen = b.mMember(len);
  xui16 eData = b.mMember(sMem("mData", AP_OCTETS, offsetof(MapOct, mData)));
  xui16 eTag = b.mMember(tag);
  b.mRuleMembers(rule, {b.mGenSingle(eLen, sOff(offsetof(MapOct, mLen))),
                        b.mGenSingle(eData, sOff(offsetof(MapOct, mData))),
                        b.mGenSingle(eTag, sOff(offsetof(MapOct, mTag)), b.mCut("#"), 0,
                                     MapOct_mTag_present)});

  // Count, ":" and octets form one element: an input that ends before the
  // ":" is no shorter PDU but a mismatch.
  xui16 top = b.mStep(), dataElr = b.mStep(), count = b.mStep(), countSet = b.mStep(),
        colon = b.mStep(), skip = b.mStep(), dataSet = b.mStep(), dataEle = b.mStep(),
        tagElr = b.mStep(), hash = b.mStep(), tagRun = b.mStep(), tagEle = b.mStep(),
        end = b.mStep(), tagSng = b.mStep();
  b.mPtr(top, dataElr);
  // Exactly one data element, tested on a digit; its count, colon and octets run from count to
  // dataEle.
  b.mElr(dataElr, sElr(digit, 1, 1, count, tagElr, dataEle));
  b.mRca(count, digit, 1, 20, countSet);
  b.mSng(countSet, eLen, colon);
  b.mLit(colon, ":", skip);
  // After the colon, skip leads to dataSet, which stores into mData. The sample 3:\x01:# shows
  // that the octets are taken by count, since the : and # inside them are data.
  b.mSkp(skip, dataSet);
  b.mSng(dataSet, eData, dataEle);
  b.mEle(dataEle, sEle(1, 0, tagElr, AP_MAP_ELE_SINGLE));
  b.mElr(tagElr, sElr(b.mClass("#"), 0, 1, hash, end, tagEle, 0, eTag));
  b.mLit(hash, "#", tagRun);
  // The tag run uses the same class flags as the word class of the other grammars.
  b.mRca(tagRun, b.mClass("", true, true), 1, 64, tagEle);
  b.mEle(tagEle, sEle(1, 0, end, kStoreOnce, 0, tagSng));
  b.mSng(tagSng, eTag, 0);
  b.mPte(end, top);
  b.mPdu(top, rule, true);
  // In 2:###x the count takes ## as data and leaves #x as the tag; 0: is empty data with no tag.
  g.mSamples = {"5:hello#ab12", "0:", "3:\x01:#", "2:###x"};
  return g;
}

// Builds each grammar anew on every call, and the returned vector owns them.
std::vector<ApMapGram> apMapGramAll() {
  std::vector<ApMapGram> v;
  v.push_back(apMapGramNums());
  v.push_back(apMapGramList());
  v.push_back(apMapGramSet());
  v.push_back(apMapGramEnum());
  v.push_back(apMapGramOct());
  return v;
}

ApMapGram apMapGramByName(const std::string& name) {
  for (ApMapGram& g : apMapGramAll()) {
    // Moves the match out of the temporary vector, and the others are discarded with it; every
    // call rebuilds all five.
    if (name == g.mName) return std::move(g);
  }
  // An unknown name throws invalid_argument instead of returning an empty grammar.
  throw std::invalid_argument("no test grammar " + name);
}

std::unique_ptr<ApMapBuild> apMapGramOne(const ApMapOneSpec& spec) {
  auto b = std::make_unique<ApMapBuild>();
  // MapOne is rule 1, so a rule that a test adds next becomes rule 2.
  xui16 rule = b->mRule("MapOne", AP_MAP_ONE_SIZE, AP_STRUCT, 1);
  // An optional member at AP_MAP_ONE_OFFSET, marked by bit 0x80 of byte 0. Its element name WORD
  // is what the word kinds encode.
  ApGlbAstEle v = sOpt("mV", spec.mVarType, AP_MAP_ONE_OFFSET, 0x80);
  v.mEleName = "WORD";
  v.mTypeNum = spec.mTypeNum;
  v.mMin = spec.mMin;
  v.mMax = spec.mMax;
  v.mRefId = spec.mRefId;
  // Every kind is encoded between < and >, as the encoder test's expected texts show.
  v.mPreId = b->mCut("<");
  v.mPostId = b->mCut(">");
  xui16 e = b->mMember(v);
  b->mRuleMembers(rule, {b->mGenSingle(e, AP_MAP_ONE_OFFSET)});
  xui16 top = b->mStep(), run = b->mStep(), set = b->mStep(), end = b->mStep();
  b->mPtr(top, run);
  // The decoder takes a run of any length, empty included, and stores it into the member.
  b->mRca(run, b->mClassBut(""), 0, kMany, set);
  b->mSng(set, e, end);
  b->mPte(end, top);
  b->mPdu(top, rule, true);
  return b;
}
