// Round trip: trees built through the accessors are encoded, checked by
// xmllint in a child process, decoded back and compared member by member.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "RegEvt.h"
#include "RegEvtTestUtil.h"

using namespace regevttest;

namespace {

// Canonical description of a tree; texts compare as written (NULL = empty,
// which is what an absent text encodes to).
std::string any(AnyType* const* slots, xi32 cnt) {
  std::string d = "any" + std::to_string(cnt) + "[";
  // The cap at PXML_MAX_LIST keeps an oversized count from indexing past the slot array; the count
  // itself is still shown at the front.
  for (int i = 0; i < cnt && i < PXML_MAX_LIST; ++i) {
    d += text(slots[i]->mElementName) + "=" + text(slots[i]->mText) + ";";
  }
  return d + "]";
}

// Every field, with each presence flag next to its value, goes into one string, so any change made
// by the round trip shows as a string difference.
std::string describe(PxmlTnsContact* c) {
  std::string d = "contact{uri=" + text(c->mUri) + " state=" + std::to_string(c->mAttrState) +
                  " event=" + std::to_string(c->mAttrEvent) + " id=" + text(c->mAttrId);
  // Both the flag and the value are written, so "absent, 0" and "present, 0" describe differently.
  d += " dr=" + std::to_string(c->mIsHaveAttrDurationRegistered) + ":" + std::to_string(c->mAttrDurationRegistered);
  d += " ex=" + std::to_string(c->mIsHaveAttrExpires) + ":" + std::to_string(c->mAttrExpires);
  d += " ra=" + std::to_string(c->mIsHaveAttrRetryAfter) + ":" + std::to_string(c->mAttrRetryAfter);
  d += " q=" + std::to_string(c->mIsHaveAttrQ) + ":" + text(c->mAttrQ);
  d += " ci=" + std::to_string(c->mIsHaveAttrCallid) + ":" + text(c->mAttrCallid);
  d += " cs=" + std::to_string(c->mIsHaveAttrCseq) + ":" + std::to_string(c->mAttrCseq);
  d += " dn" + std::to_string(c->mDisplayNameCnt) + "[";
  for (int i = 0; i < c->mDisplayNameCnt; ++i) {
    PxmlTnsDisplayName* n = c->mDisplayName[i];
    d += text(n->mContent) + "/" + std::to_string(n->mIsHaveAttrLang) + ":" + text(n->mAttrLang) + ";";
  }
  d += "] up" + std::to_string(c->mUnknownParamCnt) + "[";
  for (int i = 0; i < c->mUnknownParamCnt; ++i) {
    d += text(c->mUnknownParam[i]->mAttrName) + "=" + text(c->mUnknownParam[i]->mContent) + ";";
  }
  return d + "] " + any(c->mAny, c->mAnyCnt) + "}";
}

std::string describe(PxmlTnsRegistration* r) {
  std::string d = "registration{aor=" + text(r->mAttrAor) + " id=" + text(r->mAttrId) +
                  " state=" + std::to_string(r->mAttrState) + " seq" + std::to_string(r->mTnsRegistration1Cnt);
  // Children are described only when exactly one sequence node exists, which is the most TreeMaker
  // ever creates.
  if (r->mTnsRegistration1Cnt == 1) {
    PxmlTnsRegistration1* s = r->mTnsRegistration1[0];
    for (int i = 0; i < s->mContactCnt; ++i) d += " " + describe(s->mContact[i]);
    d += " " + any(s->mAny, s->mAnyCnt);
  }
  return d + "}";
}

// The root pointer is cast according to the choice. Choice 0 and any unknown value describe as
// "none".
std::string describe(PxmlRegEvt& doc, int choice, void* root) {
  switch (choice) {
    case PXMLREGEVT_TNSREGINFO_CHOOSEN: {
      auto* info = static_cast<PxmlTnsReginfo*>(root);
      std::string d = "reginfo{version=" + std::to_string(info->mAttrVersion) +
                      " state=" + std::to_string(info->mAttrState) + " seq" + std::to_string(info->mTnsReginfo1Cnt);
      if (info->mTnsReginfo1Cnt == 1) {
        PxmlTnsReginfo1* s = info->mTnsReginfo1[0];
        for (int i = 0; i < s->mRegistrationCnt; ++i) d += " " + describe(s->mRegistration[i]);
        d += " " + any(s->mAny, s->mAnyCnt);
      }
      return d + "}";
    }
    case PXMLREGEVT_TNSREGISTRATION_CHOOSEN:
      return describe(static_cast<PxmlTnsRegistration*>(root));
    case PXMLREGEVT_TNSCONTACT_CHOOSEN:
      return describe(static_cast<PxmlTnsContact*>(root));
    default:
      (void)doc;
      return "none";
  }
}

class TreeMaker {
 public:
  // All randomness comes from one mt19937 seeded here, so a seed always rebuilds the same trees.
  explicit TreeMaker(unsigned seed) : mRng(seed) {}

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mRng); }
  bool coin() { return pick(0, 1) == 1; }
  // Texts that go into the document as they are: no markup characters and
  // no leading blank (the decoder skips leading blanks of element texts).
  std::string plain(int maxLen) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:@;=-_+ ";
    std::string t;
    int n = pick(0, maxLen);
    // sizeof(kChars) counts the NUL, and the space sits at index sizeof - 2. The first character
    // draws up to sizeof - 3, which excludes the space; later characters draw up to sizeof - 2,
    // which includes it. The NUL is never drawn.
    for (int i = 0; i < n; ++i) t += kChars[pick(0, sizeof(kChars) - (i == 0 ? 3 : 2))];
    return t;
  }
  // The uri is escaped: anything printable, "]]>" included.
  std::string uri() {
    static const char* kPieces[] = {"sip:", "user", "@", "example.com", ";lr", "&", "<", ">", "'", "\"", "]]>", "]",
                                    "9",    "=",    "%20", ":5060"};
    std::string t = "sip:";
    int n = pick(0, 12);
    // pick(0, 15) covers all 16 pieces, the escaping-sensitive ones among them.
    for (int i = 0; i < n; ++i) t += kPieces[pick(0, 15)];
    return t;
  }
  // Values run from 0 to 2^63 - 1.
  xui64 number() { return std::uniform_int_distribution<xui64>(0, 9223372036854775807ull)(mRng); }
  void foreign(std::string* name, std::string* xml) {
    *name = "e" + std::to_string(pick(0, 99));
    *xml = "<x:" + *name + " xmlns:x=\"urn:example:ext\" a=\"" + plain(6) + "\">" + plain(10) + "</x:" + *name + ">";
  }

  void contact(PxmlTnsContact* c) {
    c->mSetUri(u(uri().c_str()));
    // State is drawn from 1..2 and event from 1..9, so every value is nonzero. The encoder logs an
    // invalid-enum error for 0.
    c->mSetAttrState(static_cast<PxmlTnsContactAttrState>(pick(1, 2)));
    c->mSetAttrEvent(static_cast<PxmlTnsContactAttrEvent>(pick(1, 9)));
    c->mSetAttrId(u(plain(8).c_str()));
    // A coin toss sets each optional attribute, so both the present and the absent form take part
    // in the round trip.
    if (coin()) c->mSetAttrDurationRegistered(number());
    if (coin()) c->mSetAttrExpires(number());
    if (coin()) c->mSetAttrRetryAfter(number());
    if (coin()) c->mSetAttrQ(u(plain(4).c_str()));
    if (coin()) c->mSetAttrCallid(u(plain(20).c_str()));
    if (coin()) c->mSetAttrCseq(number());
    if (coin()) {
      PxmlTnsDisplayName* dn = c->aDisplayName(0);
      dn->mSetContent(u(plain(16).c_str()));
      if (coin()) dn->mSetAttrLang(u(plain(5).c_str()));
    }
    for (int i = 0, n = pick(0, 3); i < n; ++i) {
      PxmlTnsUnknownParam* up = c->aUnknownParam(i);
      up->mSetAttrName(u(plain(6).c_str()));
      up->mSetContent(u(plain(10).c_str()));
    }
    addForeign(c);
  }
  template <class Owner>
  void addForeign(Owner* o) {
    for (int i = 0, n = pick(0, 2); i < n; ++i) {
      std::string name, xml;
      foreign(&name, &xml);
      o->mSetAny(u(name.c_str()), u(xml.c_str()), i);
    }
  }
  void registration(PxmlTnsRegistration* r) {
    r->mSetAttrAor(u(("sip:" + plain(12)).c_str()));
    r->mSetAttrId(u(plain(6).c_str()));
    r->mSetAttrState(static_cast<PxmlTnsRegistrationAttrState>(pick(1, 3)));
    if (coin()) {  // contacts first: foreign content alone would not be a sequence
      PxmlTnsRegistration1* s = r->aTnsRegistration1(0);
      for (int i = 0, n = pick(1, 3); i < n; ++i) contact(s->aContact(i));
      addForeign(s);
    }
  }
  void* document(PxmlRegEvt& doc) {
    // A draw of 1..3 picks the root kind: 1 builds reginfo, 2 registration, and 3 (the default
    // case) contact.
    switch (pick(1, 3)) {
      case 1: {
        PxmlTnsReginfo* info = doc.aTnsReginfo();
        // The version takes the full 32-bit output of the generator.
        info->mSetAttrVersion(static_cast<xui32>(mRng()));
        info->mSetAttrState(static_cast<PxmlTnsReginfoAttrState>(pick(1, 2)));
        if (coin()) {
          PxmlTnsReginfo1* s = info->aTnsReginfo1(0);
          for (int i = 0, n = pick(1, 3); i < n; ++i) registration(s->aRegistration(i));
          addForeign(s);
        }
        return info;
      }
      case 2: {
        PxmlTnsRegistration* r = doc.aTnsRegistration();
        registration(r);
        return r;
      }
      default: {
        PxmlTnsContact* c = doc.aTnsContact();
        contact(c);
        return c;
      }
    }
  }

 private:
  std::mt19937 mRng;
};

// Encodes the document held in `doc`, checks it with xmllint, decodes it
// back with the same object and compares.
void roundTrip(PxmlRegEvt& doc, void* root, const std::string& what) {
  // The description is taken before decoding, because decoding with the same object replaces the
  // tree that root points into.
  int choice = doc.mChoice;
  std::string before = describe(doc, choice, root);
  std::string out(65536, '\0');
  xi32 len = 0;
  ASSERT_EQ(doc.mEncode(pxsctest::um(&out[0]), static_cast<xi32>(out.size()), &len), 0) << what;
  // Only the len bytes the encoder reported are kept for xmllint and the decoder.
  out.resize(static_cast<size_t>(len));
  std::string diag;
  ASSERT_EQ(pxsctest::xmllintCheck(out, &diag), 0) << what << "\n" << out << "\n" << diag;
  ASSERT_EQ(doc.mDecode(u(out.c_str()), len), 0) << what << "\n" << out;
  ASSERT_EQ(doc.mChoice, choice) << what;
  // After the decode, the tree is read through doc.u.mTnsReginfo whatever the choice, and describe
  // casts it by kind.
  EXPECT_EQ(describe(doc, choice, doc.u.mTnsReginfo), before) << what << "\n" << out;
}

TEST(RegEvtRoundTrip, RandomTreesWithTheDefaultSettings) {
  // With a fixed seed, a failing tree number reproduces from run to run.
  TreeMaker make(20240611u);
  for (int i = 0; i < 80; ++i) {
    PxmlRegEvt doc;
    void* root = make.document(doc);
    roundTrip(doc, root, "tree " + std::to_string(i));
    // The fatal failures happen in roundTrip, whose ASSERTs return only from that helper, so the
    // loop must stop here to avoid piling further trees on a failed one.
    if (HasFatalFailure()) return;
  }
}

TEST(RegEvtRoundTrip, SpecialUriInBothForms) {
  for (Boolean cdata : {uTrue, uFalse}) {
    PxmlRegEvt doc;
    // mConf is static. It is set per iteration and restored to uTrue after roundTrip, which an
    // ASSERT inside the helper still reaches.
    PxmlRegEvt::mConf.mEncodeUsingCdata = cdata;
    PxmlTnsRegistration* r = doc.aTnsRegistration();
    r->mSetAttrAor(u("sip:a@h"));
    r->mSetAttrId(u("1"));
    r->mSetAttrState(PxmlTnsRegistrationAttrStateActive);
    PxmlTnsContact* c = r->aTnsRegistration1(0)->aContact(0);
    // The uri contains "]]>" twice along with all the characters that need escaping, so both the
    // CDATA split and the entity form are decoded back.
    c->mSetUri(u("sip:a@h;p='1'&q=<2>\"]]>x]]>"));
    c->mSetAttrState(PxmlTnsContactAttrStateActive);
    c->mSetAttrEvent(PxmlTnsContactAttrEventShortened);
    c->mSetAttrId(u("c"));
    roundTrip(doc, r, cdata == uTrue ? "cdata" : "entities");
    PxmlRegEvt::mConf.mEncodeUsingCdata = uTrue;
  }
}

}  // namespace
