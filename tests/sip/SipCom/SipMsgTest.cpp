// PDU 0 (FS_SipMessage): the message split over the hand-written corpus and
// the edge cases of the header rules, the CRIT lines of repeated and missing
// headers, the arena's slot limit, and the encoder and dumper trails.
#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "SipCodecRun.h"
#include "SipTrail.h"

namespace {

// Element texts of a comma or authentication list.
template <typename Node>
std::vector<std::string> sElems(const Node* n) {
  // Walks the next links from the head and copies each value by its length rather than up to a
  // NUL, so values holding CR, LF or blanks come out exactly as split.
  std::vector<std::string> v;
  for (; n != nullptr; n = n->next) {
    v.emplace_back(reinterpret_cast<const char*>(n->value.value), n->value.length);
  }
  return v;
}

std::vector<std::string> sExtNames(const FS_MsgHdrList& h) {
  std::vector<std::string> v;
  // When the present bit is clear, the list counts as empty and its pointer is never read.
  if (!(h.bit_mask & FS_MsgHdrList_mExtHdrList_present)) return v;
  for (const FS_ExtHdrList_* n = h.mExtHdrList; n != nullptr; n = n->next) v.push_back(n->value.mHdrName);
  return v;
}

// errNo is what mErrNo reports after the decode; it is 1 for every success row here. body is the
// start of the text the decoder left unread, and an empty body means the whole file must be
// consumed. Failure rows leave body null because the test stops before reading it.
struct CorpusRow {
  const char* file;
  bool ok;
  xui16 errNo;
  const char* body;                    // text after the used length
  std::vector<const char*> crit;       // CRIT lines logged
  std::vector<const char*> dumpHas;    // pieces of the dump
  std::vector<std::string> extNames;   // extension headers in order
};

// A function-local static, so the rows are built once, on first use.
const std::vector<CorpusRow>& sCorpus() {
  static const std::vector<CorpusRow> rows = {
      {"invite.sip", true, 1, "v=0\r\n", {},
       {"    mContLength '149'\n",
        "    mViaList {\n      mPayload2 'SIP/2.0/UDP pc33.atlanta.example.com;branch=z9hG4bK776asdhds'\n"
        "      mPayload2 'SIP/2.0/TCP 10.0.0.1:5060;branch=z9hG4bK1'\n    }\n",
        "    mRouteList {\n      mPayload2 '<sip:p1.example.com;lr>'\n"
        "      mPayload2 '<sip:p2.example.com;lr>'\n    }\n"},
       {"Max-Forwards"}},
      {"compact.sip", true, 1, "", {},
       {"    mCallId 'a84b4c76e66710'\n", "    mContType 'application/sdp'\n", "    mExpires '60'\n",
        "    mFrom '<sip:alice@atlanta.example.com>;tag=1928301774'\n",
        "      mPayload2 'SIP/2.0/TCP x.example.com'\n"},
       {"s", "CONTENT-length-x"}},
      {"folds.sip", true, 1, "", {},
       {"    mCSeq '1\r\n MESSAGE'\n", "    mFrom '<sip:v@h>\r\n  ;tag=9'\n",
        "      mPayload2 'SIP/2.0/UDP a.example.com\r\n ;branch=z9hG4bK1 '\n",
        "        mHdrValue 'first\r\n second  '\n", "        mHdrValue 'value'\n",
        "        mHdrValue 'a\n b'\n", "        mHdrValue 'a\r b'\n"},
       {"Subject", "X-Empty-Start", "X-Lf", "X-Cr"}},
      {"lonelf.sip", true, 1, "", {}, {"    mExpires '7200'\n", "    mContLength '0'\n"}, {}},
      {"lonecr.sip", true, 1, "xyz", {},
       {"  mStartLine 'SIP/2.0 200 OK'\n", "      mPayload2 '<sip:bob@192.0.2.4>;expires=7200'\n"},
       {}},
      {"lists.sip", true, 1, "", {}, {}, {}},
      {"dup.sip", false, 33, nullptr, {"ERROR: AP_SET_MANDATORY_DUP mCallId"}, {}, {}},
      {"missing.sip", false, 34, nullptr, {"ERROR:AP_SET_MANDATORY_MISSING"}, {}, {}},
      {"multipart.sip", true, 1, "--boundary1\r\nContent-Type: application/sdp\r\n", {},
       {"    mContType 'multipart/mixed;boundary=boundary1'\n"}, {"MIME-Version"}},
      {"auth.sip", true, 1, "", {},
       {"    mAuthorizationList {\n      mPayload 'Digest username=\"user@ims.example.com\", "
        "realm=\"ims.example.com\",\r\n nonce=",
        "    mProxyAuthorizationList {\n      mPayload 'Digest username=\"u\""},
       {}},
      {"challenge.sip", true, 1, "", {},
       {"    mWwwAuthenticateList {\n      mPayload 'Digest realm=\"ims.example.com\"",
        "      mPayload 'Digest realm=\"b\", nonce=\"c\", stale=TRUE'\n    }\n"},
       {}},
      {"exthdrs.sip", true, 1, "", {},
       {"      mExtHdr {\n        mHdrName Subject\n      }\n",
        "        mHdrName Via\n        mHdrValue 'SIP/2.0/UDP g;branch=z9hG4bK8,'\n"},
       {"Via", "Contact-Info", "Routes", "Subject", "Event", "Route", "Reason", "X-Tab"}},
      {"mend.sip", true, 1, "", {},
       {"    mContactList {\n      mPayload2 '\"folded\r\n name, with comma\" <sip:a@h>'\n"
        "      mPayload2 '<sip:b@h>'\n    }\n",
        "        mHdrName Contact\n        mHdrValue '\"evil'\n"},
       {"Contact", "Route"}},
      {"leading.sip", true, 1, "", {}, {"  mStartLine 'ACK sip:u@h SIP/2.0'\n"}, {}},
      {"noempty.sip", false, 1, nullptr, {}, {}, {}},
  };
  return rows;
}

// For every file this checks the decode result, the error number and each listed CRIT line, which
// must appear exactly once. On success it also checks the unread text, the dump pieces and the
// extension names in order. The tree is then encoded and decoded again, which must use the whole
// encoded text and dump the same. A third decode with the extra flag set must also dump the same.
TEST(SipMsgSplit, CorpusDecodesToItsParts) {
  SipCodecRun r;
  for (const CorpusRow& c : sCorpus()) {
    SCOPED_TRACE(c.file);
    std::string text = sipTestData(c.file);
    // A new log for each file, capturing L_CRIT lines, keeps one file's counts separate from the
    // next.
    ApTestLog log(L_CRIT);
    Boolean ok = r.mDecode(FS_SipMessage_PDU, text);
    ASSERT_EQ(ok == uTrue, c.ok);
    EXPECT_EQ(r.mErrNo(), c.errNo);
    for (const char* line : c.crit) EXPECT_EQ(log.mCount(line), 1) << line << "\n" << log.mText();
    if (!c.ok) continue;
    // Only the first strlen(body) bytes after the used length are compared. For invite.sip that is
    // "v=0\r\n", and the body continues past it.
    EXPECT_EQ(text.substr(r.mUsed()).substr(0, strlen(c.body)), c.body);
    if (c.body[0] == '\0') {
      // An empty body means nothing may be left unread.
      EXPECT_EQ(r.mUsed(), text.size());
    }
    std::string dump = r.mTrace(FS_SipMessage_PDU, r.mOut);
    for (const char* piece : c.dumpHas) EXPECT_NE(dump.find(piece), std::string::npos) << piece << dump;
    EXPECT_EQ(sExtNames(static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList), c.extNames);
    // The written message splits into the same tree.
    std::string enc = r.mEncode(FS_SipMessage_PDU, r.mOut);
    // Decoding the encoded text must succeed and use every byte of it.
    ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, enc), uTrue) << enc;
    EXPECT_EQ(r.mUsed(), enc.size());
    EXPECT_EQ(r.mTrace(FS_SipMessage_PDU, r.mOut), dump);
    // A read-only input at the end of a page gives the same tree.
    ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, text, true), uTrue);
    EXPECT_EQ(r.mTrace(FS_SipMessage_PDU, r.mOut), dump);
  }
}

// Lines of one list header are joined into one list, in order. A comma inside quotes stays in its
// element ("Doe, John"), but a comma inside angle brackets splits, giving "<sip:d@h" and "e>". A
// blank before a comma is kept ("v1 "). On encode, each list becomes one line joined by bare
// commas, and the lists come in a fixed order of kinds.
TEST(SipMsgSplit, ListsCollectEveryLineOfTheirHeader) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, sipTestData("lists.sip")), uTrue);
  const FS_MsgHdrList& h = static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList;
  EXPECT_EQ(sElems(h.mContactList),
            (std::vector<std::string>{"<sip:a@h>;q=0.5", "\"Doe, John\" <sip:b@h>", "<sip:c@h>",
                                      "<sip:d@h", "e>"}));
  EXPECT_EQ(sElems(h.mViaList),
            (std::vector<std::string>{"SIP/2.0/UDP v1 ", "SIP/2.0/UDP v2", "SIP/2.0/UDP v3"}));
  EXPECT_EQ(sElems(h.mRouteList),
            (std::vector<std::string>{"<sip:r1;lr>", "<sip:r2;lr>", "<sip:r3;lr>"}));
  EXPECT_EQ(sElems(h.mRecRouteList), (std::vector<std::string>{"<sip:rr1;lr>", "<sip:rr2;lr>"}));
  EXPECT_EQ(sElems(h.mReasonList),
            (std::vector<std::string>{"SIP;cause=200;text=\"Call completed, elsewhere\"",
                                      "Q.850;cause=16"}));
  // The mask must match exactly. With no extension list, every header line of the file went to a
  // list or a fixed field.
  EXPECT_EQ(h.bit_mask, FS_MsgHdrList_mContactList_present | FS_MsgHdrList_mViaList_present |
                            FS_MsgHdrList_mRouteList_present | FS_MsgHdrList_mRecRouteList_present |
                            FS_MsgHdrList_mReasonList_present);
  EXPECT_EQ(r.mEncode(FS_SipMessage_PDU, r.mOut),
            "INVITE sip:u@h SIP/2.0\r\nCall-ID: l1\r\nCSeq: 2 INVITE\r\n"
            "Contact: <sip:a@h>;q=0.5,\"Doe, John\" <sip:b@h>,<sip:c@h>,<sip:d@h,e>\r\n"
            "From: <sip:f@h>;tag=1\r\nTo: <sip:u@h>\r\n"
            "Via: SIP/2.0/UDP v1 ,SIP/2.0/UDP v2,SIP/2.0/UDP v3\r\n"
            "Route: <sip:r1;lr>,<sip:r2;lr>,<sip:r3;lr>\r\nRecord-Route: <sip:rr1;lr>,<sip:rr2;lr>\r\n"
            "Reason: SIP;cause=200;text=\"Call completed, elsewhere\",Q.850;cause=16\r\n\r\n");
}

// Known headers, compact or not, are written with their full names in the encoder's fixed order
// (Call-ID, Content-Length, CSeq, Contact, and so on), whatever their order in the file. "s" and
// "CONTENT-length-x" are not known names, so they stay extension headers, keep their spelling and
// follow the known ones.
TEST(SipMsgSplit, CompactAndMixedCaseNamesWriteBackInFullAndInOrder) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, sipTestData("compact.sip")), uTrue);
  EXPECT_EQ(r.mEncode(FS_SipMessage_PDU, r.mOut),
            "OPTIONS sip:carol@chicago.example.com SIP/2.0\r\nCall-ID: a84b4c76e66710\r\n"
            "Content-Length: 0\r\nCSeq: 63104 OPTIONS\r\n"
            "Contact: <sip:alice@pc33.atlanta.example.com>\r\nContent-Type: application/sdp\r\n"
            "Expires: 60\r\nFrom: <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
            "To: <sip:carol@chicago.example.com>\r\n"
            "Via: SIP/2.0/UDP pc33.atlanta.example.com;branch=z9hG4bKhjhs8ass877,"
            "SIP/2.0/TCP x.example.com\r\ns: hello\r\nCONTENT-length-x: 1\r\n\r\n");
}

struct EdgeRow {
  const char* what;
  std::string text;
  bool ok;
  xui16 errNo;
  const char* dumpHas;
};

// One line each of the four headers a message needs; rows add further lines after it.
const std::string kMand = "Call-ID: c\r\nCSeq: 1 X\r\nFrom: f\r\nTo: t\r\n";

// Known names match in any case and in compact form, with blanks on either side of the colon. A
// known header with no value, or only blanks, is kept as an extension header and does not count as
// a duplicate. A list line with a trailing comma, an empty element, a leading comma or an open
// quote is kept whole as an extension header. A lone LF or a lone CR ends a line, and empty lines
// before the start line are skipped.
TEST(SipMsgSplit, HeaderRuleEdgeCases) {
  // Without To, the message fails with 34 when another line follows, but with only those three
  // header lines it fails with 1. A leading blank, a missing final empty line and a line without a
  // colon also fail with 1.
  const EdgeRow rows[] = {
      {"compact i, colon, blank", "X a\r\ni: abc\r\nCSeq: 1\r\nf: a\r\nt: b\r\n\r\n", true, 1,
       "    mCallId 'abc'\n"},
      {"compact I, blank, colon", "X a\r\nI :abc\r\nCSeq: 1\r\nf: a\r\nt: b\r\n\r\n", true, 1,
       "    mCallId 'abc'\n"},
      {"mandatory only, any order", "X a\r\nTO: t\r\ncseq: 1\r\nfrom: f\r\ncall-id: c\r\n\r\n", true,
       1, "    mTo 't'\n"},
      {"no To", "X a\r\nCall-ID: c\r\nCSeq: 1\r\nFrom: f\r\nY: y\r\n\r\n", false, 34, nullptr},
      {"three header lines", "X a\r\nCall-ID: c\r\nCSeq: 1\r\nFrom: f\r\n\r\n", false, 1, nullptr},
      {"name, colon, line end", "X a\r\n" + kMand + "Subject:\r\n\r\n", true, 1,
       "        mHdrName Subject\n      }\n"},
      {"known name with only blanks", "X a\r\n" + kMand + "Expires:   \r\n\r\n", true, 1,
       "        mHdrName Expires\n      }\n"},
      {"Contact-Info and Routes", "X a\r\n" + kMand + "Contact-Info: x\r\nRoutes: y\r\n\r\n", true,
       1, "        mHdrName Routes\n"},
      {"two Expires", "X a\r\n" + kMand + "Expires: 1\r\nExpires: 2\r\n\r\n", false, 32, nullptr},
      {"Expires with only blanks, then one", "X a\r\n" + kMand + "Expires:  \r\nExpires: 2\r\n\r\n", true, 1,
       "    mExpires '2'\n"},
      {"fold kept in the value", "X a\r\n" + kMand + "Subject: a\r\n b\r\n\r\n", true, 1,
       "        mHdrValue 'a\r\n b'\n"},
      {"lone LF ends the header section", "X a\n" + std::string("i: c\nCSeq: 1\nf: f\nt: t\n\n"),
       true, 1, "    mTo 't'\n"},
      {"lone CR ends the header section", "X a\ri: c\rCSeq: 1\rf: f\rt: t\r\r", true, 1,
       "    mTo 't'\n"},
      {"two empty lines first", "\r\n\r\nX a\r\n" + kMand + "\r\n", true, 1, "  mStartLine 'X a'\n"},
      {"CR LF and a blank first", "\r\n X a\r\n" + kMand + "\r\n", false, 1, nullptr},
      {"no empty line", "X a\r\n" + kMand, false, 1, nullptr},
      {"last line without line end", "X a\r\n" + kMand + "Y: z", false, 1, nullptr},
      {"Route with a trailing comma", "X a\r\n" + kMand + "Route: a,\r\n\r\n", true, 1,
       "        mHdrName Route\n        mHdrValue 'a,'\n"},
      {"empty element", "X a\r\n" + kMand + "Via: a,,b\r\n\r\n", true, 1,
       "        mHdrName Via\n        mHdrValue 'a,,b'\n"},
      {"Contact starting with a comma", "X a\r\n" + kMand + "m: ,a\r\n\r\n", true, 1,
       "        mHdrName m\n"},
      {"unterminated quoted string", "X a\r\n" + kMand + "Reason: \"a, b\r\n\r\n", true, 1,
       "        mHdrName Reason\n        mHdrValue '\"a, b'\n"},
      {"name without colon", "X a\r\n" + kMand + "Bad line\r\n\r\n", false, 1, nullptr},
      {"start line starting with a blank", " X a\r\n" + kMand + "\r\n", false, 1, nullptr},
  };
  SipCodecRun r;
  for (const EdgeRow& e : rows) {
    SCOPED_TRACE(e.what);
    // mErrNo is streamed so that a mismatch shows which error came back.
    ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, e.text) == uTrue, e.ok) << r.mErrNo();
    EXPECT_EQ(r.mErrNo(), e.errNo);
    // Failure rows have a null dumpHas and stop here.
    if (!e.ok) continue;
    std::string dump = r.mTrace(FS_SipMessage_PDU, r.mOut);
    EXPECT_NE(dump.find(e.dumpHas), std::string::npos) << dump;
  }
}

// A failed list line adds nothing to its list, also when earlier lines of
// the header were taken: the line is kept as an extension header instead.
TEST(SipMsgSplit, FailedListLineLeavesTheListAsItWas) {
  // "Via: v2," ends in a comma and "m: \"c2" opens a quote, so both lines fail and are kept as
  // extension headers. v1 and v3 still form the Via list. The extension names follow the input
  // order, with the unknown c3 last.
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU,
                      "X a\r\n" + kMand + "Via: v1\r\nVia: v2,\r\nVia: v3\r\nm: c1\r\nm: \"c2\r\nc3: x\r\n\r\n"),
            uTrue);
  const FS_MsgHdrList& h = static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList;
  EXPECT_EQ(sElems(h.mViaList), (std::vector<std::string>{"v1", "v3"}));
  EXPECT_EQ(sElems(h.mContactList), (std::vector<std::string>{"c1"}));
  EXPECT_EQ(sExtNames(h), (std::vector<std::string>{"Via", "m", "c3"}));
}

// kMand already holds one of each needed header, so any extra CSeq, To or From line is a second
// one and gives 33. A second Expires or Content-Length gives 32. "t", "F " and "l" show that
// compact names and a blank before the colon count as the same header, and "expires" shows the
// same for lower case.
TEST(SipMsgSplit, MandatoryHeaderLogLines) {
  SipCodecRun r;
  ApTestLog log(L_CRIT);
  // A single header given twice refuses the message at its second line.
  const struct {
    std::string mLines;
    int mErrNo;
    const char* mLine;
  } dups[] = {
      {"CSeq: 2 X\r\nTo: u\r\n", 33, "ERROR: AP_SET_MANDATORY_DUP mCSeq"},
      {"t: u\r\n", 33, "ERROR: AP_SET_MANDATORY_DUP mTo"},
      {"F : v\r\n", 33, "ERROR: AP_SET_MANDATORY_DUP mFrom"},
      {"Expires: 1\r\nexpires: 1\r\n", 32, "ERROR: AP_SET_OPTIONAL_DUP mExpires"},
      {"l: 0\r\nContent-Length: 0\r\n", 32, "ERROR: AP_SET_OPTIONAL_DUP mContLength"},
  };
  for (const auto& d : dups) {
    SCOPED_TRACE(d.mLine);
    log.mClear();
    EXPECT_EQ(r.mDecode(FS_SipMessage_PDU, "X a\r\n" + kMand + d.mLines + "\r\n"), uFalse);
    EXPECT_EQ(r.mErrNo(), d.mErrNo);
    // Exactly one _DUP line appears, although "CSeq: 2 X\r\nTo: u" holds two duplicates, because
    // the decode stops at the first.
    EXPECT_EQ(log.mCount("_DUP m"), 1) << log.mText();
    EXPECT_TRUE(log.mHas(d.mLine));
    // Every logged line also carries "(SipMsgParser".
    EXPECT_TRUE(log.mHas("(SipMsgParser"));
  }
  // The runtime logs the failed decode with the input.
  log.mClear();
  // A missing To logs two lines: the parser's missing line and the runtime's line with kind 0 and
  // errno 34.
  EXPECT_EQ(r.mDecode(FS_SipMessage_PDU, "X a\r\nCall-ID: c\r\nCSeq: 1\r\nFrom: f\r\nY: y\r\n\r\n"),
            uFalse);
  EXPECT_TRUE(log.mHas("ERROR:AP_SET_MANDATORY_MISSING"));
  EXPECT_TRUE(log.mHas("ERROR:DecodePDU(0)Errno(34)"));
}

// The message arena records 128 pointers: the start line and the four
// mandatory values take 5, each extension header with a value 3 (node,
// name, value), so 41 extension headers fit and the 42nd fails with 20.
TEST(SipMsgSplit, SlotBoundaryOfA128SlotArena) {
  // Builds X-0, X-1, and so on, each with value v, then Contact lines c0, c1, and so on, each one
  // element long.
  auto msg = [](int ext, int contacts) {
    std::string s = "X a\r\n" + kMand;
    for (int i = 0; i < ext; ++i) s += "X-" + std::to_string(i) + ": v\r\n";
    for (int i = 0; i < contacts; ++i) s += "m: c" + std::to_string(i) + "\r\n";
    return s + "\r\n";
  };
  SipCodecRun r;
  // 5 + 41 × 3 = 128 pointers, the whole arena; 42 headers would need 131.
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, msg(41, 0)), uTrue);
  EXPECT_EQ(r.mPrim().mNumOfUsedPtr, 128u);
  EXPECT_EQ(sExtNames(static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList).size(), 41u);
  EXPECT_EQ(r.mDecode(FS_SipMessage_PDU, msg(42, 0)), uFalse);
  EXPECT_EQ(r.mErrNo(), 20);
  // Each Contact element takes two (node, value).
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, msg(1, 60)), uTrue);
  EXPECT_EQ(r.mPrim().mNumOfUsedPtr, 128u);
  EXPECT_EQ(r.mDecode(FS_SipMessage_PDU, msg(1, 61)), uFalse);
  EXPECT_EQ(r.mErrNo(), 20);
}

// One line of every known kind, plus X with a value and Z with none. Call-ID, Content-Length,
// Contact, Content-Type, From, To and Via use compact names, so the encoder must write the full
// names.
const char kAll[] =
    "S L\r\ni: c\r\nl: 0\r\nCSeq: 1 X\r\nm: a,b\r\nc: t/s\r\nExpires: 5\r\nf: f\r\nt: t\r\n"
    "v: v\r\nRoute: r\r\nRecord-Route: rr\r\nWWW-Authenticate: w\r\nProxy-Authenticate: pa\r\n"
    "Authorization: au\r\nProxy-Authorization: pz\r\nReason: re\r\nX: y\r\nZ:\r\n\r\n";

// The expected encoding is given as pieces in output order, each paired with the trail of rules
// that writes it, innermost rule first. Z, which has no value, is written as "Z: " with a blank.
TEST(SipMsgSplit, EncodeAtEverySize) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, kAll), uTrue);
  const std::string hl = "MsgHdrList SipMessage ";
  sipCheckEveryEncodeSize(r, FS_SipMessage_PDU, r.mOut,
                          {{"S L\r\n", "SipMessage "},
                           {"Call-ID: c\r\nContent-Length: 0\r\nCSeq: 1 X\r\n", hl},
                           {"Contact: a,b\r\n", "ContactList " + hl},
                           {"Content-Type: t/s\r\nExpires: 5\r\nFrom: f\r\nTo: t\r\n", hl},
                           {"Via: v\r\n", "ViaList " + hl},
                           {"Route: r\r\n", "RouteList " + hl},
                           {"Record-Route: rr\r\n", "RecRouteList " + hl},
                           {"WWW-Authenticate: w\r\n", "WwwAuthenticateList " + hl},
                           {"Proxy-Authenticate: pa\r\n", "ProxyAuthenticateList " + hl},
                           {"Authorization: au\r\n", "AuthorizationList " + hl},
                           {"Proxy-Authorization: pz\r\n", "ProxyAuthorizationList " + hl},
                           {"Reason: re\r\n", "ReasonList " + hl},
                           {"X: y\r\nZ: \r\n", "ExtHdr ExtHdrList " + hl},
                           {"\r\n", hl}});
}

TEST(SipMsgSplit, DumpAtEverySize) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, kAll), uTrue);
  const std::string hl = "MsgHdrList SipMessage ";
  // Builds a four-line list block and pairs it with its rule trail. The authentication lists name
  // their elements mPayload; the others use mPayload2.
  auto list = [&](const char* label, const char* elem, const char* value, const char* rule) {
    return SipPiece{std::string("    ") + label + " {\n      " + elem + " '" + value + "'\n    }\n",
                    std::string(rule) + " " + hl};
  };
  sipCheckEveryTraceSize(
      r, FS_SipMessage_PDU, r.mOut,
      {{"value SipMessage ::\n{\n", ""},
       {"  mStartLine 'S L'\n", "SipMessage "},
       {"  mMsgHdrList {\n    mCallId 'c'\n    mContLength '0'\n    mCSeq '1 X'\n", hl},
       {"    mContactList {\n      mPayload2 'a'\n      mPayload2 'b'\n    }\n", "ContactList " + hl},
       {"    mContType 't/s'\n    mExpires '5'\n    mFrom 'f'\n    mTo 't'\n", hl},
       list("mViaList", "mPayload2", "v", "ViaList"),
       list("mRouteList", "mPayload2", "r", "RouteList"),
       list("mRecRouteList", "mPayload2", "rr", "RecRouteList"),
       list("mWwwAuthenticateList", "mPayload", "w", "WwwAuthenticateList"),
       list("mProxyAuthenticateList", "mPayload", "pa", "ProxyAuthenticateList"),
       list("mAuthorizationList", "mPayload", "au", "AuthorizationList"),
       list("mProxyAuthorizationList", "mPayload", "pz", "ProxyAuthorizationList"),
       list("mReasonList", "mPayload2", "re", "ReasonList"),
       {"    mExtHdrList {\n", "ExtHdrList " + hl},
       {"      mExtHdr {\n        mHdrName X\n        mHdrValue 'y'\n      }\n"
        "      mExtHdr {\n        mHdrName Z\n      }\n",
        "ExtHdr ExtHdrList " + hl},
       {"    }\n", "ExtHdrList " + hl},
       {"  }\n", hl},
       {"}\n", "SipMessage "}},
      "SipMessage");
}

// Setting a list pointer to null while its present bit stays set makes both encode and trace
// return "<fail>". The error trail is the bracketed list name followed by the rule path outward.
// Contact is cleared through a pointer to member of its own type; the other lists are cleared by
// lambdas.
TEST(SipMsgSplit, PresentListWithoutNodesFailsWithItsName) {
  const struct {
    FS_ContactList_* FS_MsgHdrList::*member;
    xui16 bit;
    const char* trail;
  } rows[] = {
      {&FS_MsgHdrList::mContactList, FS_MsgHdrList_mContactList_present,
       "[contactList NULL] ContactList MsgHdrList SipMessage "},
  };
  SipCodecRun r;
  for (const auto& row : rows) {
    // The message is decoded again for each row, because the previous row left a null list in the
    // tree.
    ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, kAll), uTrue);
    FS_MsgHdrList& h = static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList;
    h.*row.member = nullptr;
    EXPECT_EQ(r.mEncode(FS_SipMessage_PDU, r.mOut), "<fail>");
    EXPECT_EQ(r.mErrMsg(), row.trail);
    EXPECT_EQ(r.mErrNo(), 1);
    // The trace leaves the same trail as the encode.
    EXPECT_EQ(r.mTrace(FS_SipMessage_PDU, r.mOut), "<fail>");
    EXPECT_EQ(r.mErrMsg(), row.trail);
  }
  const struct {
    void (*clear)(FS_MsgHdrList*);
    const char* trail;
  } others[] = {
      {[](FS_MsgHdrList* h) { h->mViaList = nullptr; }, "[viaList NULL] ViaList "},
      {[](FS_MsgHdrList* h) { h->mRouteList = nullptr; }, "[routeList NULL] RouteList "},
      {[](FS_MsgHdrList* h) { h->mRecRouteList = nullptr; }, "[recRouteList NULL] RecRouteList "},
      {[](FS_MsgHdrList* h) { h->mWwwAuthenticateList = nullptr; },
       "[wwwAuthenticateList NULL] WwwAuthenticateList "},
      {[](FS_MsgHdrList* h) { h->mProxyAuthenticateList = nullptr; },
       "[proxyAuthenticateList NULL] ProxyAuthenticateList "},
      {[](FS_MsgHdrList* h) { h->mAuthorizationList = nullptr; },
       "[authorizationList NULL] AuthorizationList "},
      {[](FS_MsgHdrList* h) { h->mProxyAuthorizationList = nullptr; },
       "[proxyAuthorizationList NULL] ProxyAuthorizationList "},
      {[](FS_MsgHdrList* h) { h->mReasonList = nullptr; }, "[reasonList NULL] ReasonList "},
      {[](FS_MsgHdrList* h) { h->mExtHdrList = nullptr; }, "[extHdrList NULL] ExtHdrList "},
  };
  for (const auto& o : others) {
    SCOPED_TRACE(o.trail);
    // A fresh decode for each row, as above.
    ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, kAll), uTrue);
    o.clear(&static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList);
    std::string want = std::string(o.trail) + "MsgHdrList SipMessage ";
    EXPECT_EQ(r.mEncode(FS_SipMessage_PDU, r.mOut), "<fail>");
    EXPECT_EQ(r.mErrMsg(), want);
    EXPECT_EQ(r.mTrace(FS_SipMessage_PDU, r.mOut), "<fail>");
    EXPECT_EQ(r.mErrMsg(), want);
  }
}

// ---------------------------------------------------------------------------
// PDU 17.

TEST(SipMValue, CommaListsSplitIntoElements) {
  // A blank after a comma is dropped and one before it is kept ("a ,b" gives "a "). Commas inside
  // quotes stay; commas inside angle brackets split. A fold right after an element stays with it,
  // and one after the comma is dropped. Escaped quotes and folds inside quotes are kept, but CR LF
  // inside quotes without a following blank fails with 1. A trailing comma, an empty element or a
  // bare CR LF gives 36; a leading blank or comma gives 1.
  const struct {
    std::string text;
    bool ok;
    xui16 errNo;
    std::vector<std::string> elems;
    const char* encoded;
  } rows[] = {
      {"a, b,c", true, 0, {"a", "b", "c"}, "a,b,c"},
      {"a ,b", true, 0, {"a ", "b"}, "a ,b"},
      {"\"x, y\" <sip:a>, <sip:b,c>", true, 0, {"\"x, y\" <sip:a>", "<sip:b", "c>"},
       "\"x, y\" <sip:a>,<sip:b,c>"},
      {"a\r\n ,\r\n\tb", true, 0, {"a\r\n ", "b"}, "a\r\n ,b"},
      {"\"a\\\"b\",c", true, 0, {"\"a\\\"b\"", "c"}, "\"a\\\"b\",c"},
      {"\"a\r\n b\",c", true, 0, {"\"a\r\n b\"", "c"}, "\"a\r\n b\",c"},
      {"\"a\r\nb\",c", false, 1, {}, nullptr},
      {"\"a\\\x80\"", false, 1, {}, nullptr},
      {"a,", false, 36, {}, nullptr},
      {"a,,b", false, 36, {}, nullptr},
      {" a", false, 1, {}, nullptr},
      {",a", false, 1, {}, nullptr},
      {"a\r\nb", false, 36, {}, nullptr},
  };
  SipCodecRun r;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    ASSERT_EQ(r.mDecode(FS_MValue_PDU, row.text) == uTrue, row.ok) << r.mErrNo();
    if (!row.ok) {
      EXPECT_EQ(r.mErrNo(), row.errNo);
      continue;
    }
    // FS_MValue is itself a pointer (see the null one below), so dereferencing the output gives
    // the head node.
    EXPECT_EQ(sElems(*static_cast<FS_MValue*>(r.mOut)), row.elems);
    EXPECT_EQ(r.mEncode(FS_MValue_PDU, r.mOut), row.encoded);
  }
}

TEST(SipMValue, EncodeAndDumpAtEverySize) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_MValue_PDU, "ab,c"), uTrue);
  sipCheckEveryEncodeSize(r, FS_MValue_PDU, r.mOut, {{"ab,c", "MValue "}});
  // The dump shows each element in hex with an H suffix: "ab" is 6162 and "c" is 63.
  sipCheckEveryTraceSize(r, FS_MValue_PDU, r.mOut,
                         {{"pointer MValue ::\n{\n", ""},
                          {"  mPayload2 '6162'H\n  mPayload2 '63'H\n}\n", "MValue "}},
                         "MValue", uFalse);
  // A null list gives "<fail>" for both encode and trace, and each leaves the same error trail.
  FS_MValue empty = nullptr;
  EXPECT_EQ(r.mEncode(FS_MValue_PDU, &empty), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[mValue NULL] MValue ");
  EXPECT_EQ(r.mTrace(FS_MValue_PDU, &empty), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[mValue NULL] MValue ");
}

}  // namespace
