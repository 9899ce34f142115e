// The SIP torture messages of RFC 4475 section 3.1, written out with the
// notation of its section 2 expanded (data/rfc4475). A valid message splits
// and its URIs decode; an invalid one fails, or splits while its faulty
// value fails the rule that reads that value. Values whose rules come with
// the typed header codecs (From/To, Via, Contact, start line, CSeq, Date)
// are listed with their PDU and checked once that PDU has a decoder; the
// start line, CSeq, Content-Type and Date of every message are read from
// the split message and checked through their own PDUs as well.
#include <string>
#include <vector>

#include "SipCodecRun.h"

namespace {

// One value checked on its own: pdu is used as an index into SipMsgParser_FS_SrcArr (bounded by
// SIP_MSG_PARSER_PDU_NUM), text is fed to that PDU's decoder as is, and ok is the expected decode
// result.
struct Value {
  xui16 pdu;
  std::string text;
  bool ok;
};

// Expected outcome for one torture file; every row below sets splits to true, so each message must
// decode as a whole, and an empty bodyStart means the decoder must have consumed the entire text.
struct TortureRow {
  const char* file;
  bool splits;
  const char* note;          // the rule that decides where it is not the RFC's verdict
  const char* bodyStart;     // the body begins with this text
  std::vector<std::string> extNames;
  std::vector<Value> values; // raw values through their own PDUs
};

// Lists the extension header names in list order; when the present bit is clear the list pointer
// is not read and an empty vector is returned, which matches a row whose extNames is {}.
std::vector<std::string> sExtNames(const FS_MsgHdrList& h) {
  std::vector<std::string> v;
  if (!(h.bit_mask & FS_MsgHdrList_mExtHdrList_present)) return v;
  for (const FS_ExtHdrList_* n = h.mExtHdrList; n != nullptr; n = n->next) v.push_back(n->value.mHdrName);
  return v;
}

// Counts the nodes of any singly linked list by following next; a null head gives 0.
template <typename Node>
size_t sCount(const Node* n) {
  size_t k = 0;
  for (; n != nullptr; n = n->next) ++k;
  return k;
}

// Builds the long header name of longreq.sip: "Unknown-", twenty copies of "LongLong", then
// "Name", 8 + 160 + 4 = 172 characters.
std::string sLongName() {
  std::string s = "Unknown-";
  for (int i = 0; i < 20; ++i) s += "LongLong";
  return s + "Name";
}

// Function-local static built on first call; both EveryMessageGivesItsOutcome and
// TypedValuesOfEveryMessage iterate these rows, so a row added here must also decode in the second
// test, which asserts that every listed file splits.
const std::vector<TortureRow>& sRows() {
  // The intmeth display name is built with std::string("\0", 1) because a NUL inside a plain
  // literal would end the string at that byte.
  static const std::vector<TortureRow> rows = {
      // 3.1.1 valid messages.
      {"wsinv.sip", true, nullptr, "v=0\r\n",
       {"MaX-fOrWaRdS", "s", "NewFangledHeader", "UnknownHeaderWithUnusualValue"},
       {{1, "sip:vivekg@chair-dnrc.example.com;unknownparam", true},
        {1, "<sip:services.example.com;lr;unknownwith=value;unknown-no-value>", true},
        {1, "\"J Rosenberg \\\\\\\"\"       <sip:jdrosen@example.com>", true},
        {1, "\"Quoted string \\\"\\\"\" <sip:jdrosen@example.com> ", true},
        {2, "sip:vivekg@chair-dnrc.example.com ;   tag    = 1918181833n", true},
        {10, "0009\r\n  INVITE", true}}},
      {"intmeth.sip", true, nullptr, "", {"Max-Forwards", "extensionHeader-!.%*+_`'~"},
       {{1,
         "sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*:&it+has=1,weird!*pas$wo~d_too."
         "(doesn't-it)@example.com",
         true},
        {1, std::string("\"BEL:\\\x07 NUL:\\") + std::string("\0", 1) +
                " DEL:\\\x7F\" <sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*@example.com>",
         true},
        {1, "token1~` token2'+_ token3*%!.- <sip:mundane@example.com>", true},
        {10, "139122385 !interesting-Method0123456789_*+`.%indeed'~", true}}},
      {"esc01.sip", true, nullptr, "v=0\r\n", {"Max-Forwards"},
       {{1, "sip:sips%3Auser%40example.com@example.net", true},
        {1, "sip:%75se%72@example.com", true},
        {1, "<sip:I%20have%20spaces@example.net>", true},
        {1, "<sip:cal%6Cer@host5.example.net;%6C%72;n%61me=v%61lue%25%34%31>", true}}},
      {"escnull.sip", true, nullptr, "", {"Max-Forwards"},
       {{1, "sip:null-%00-null@example.com", true}, {1, "<sip:%00%00@host5.example.com>", true}}},
      {"esc02.sip", true, nullptr, "", {"Max-Forwards", "C%6Fntact"},
       {{1, "\"%Z%45\" <sip:resource@example.com>", true},
        {9, "RE%47IST%45R sip:registrar.example.com SIP/2.0", true}}},
      {"lwsdisp.sip", true, nullptr, "", {"Max-Forwards"},
       {{1, "caller<sip:caller@example.com>", true}}},
      {"longreq.sip", true, nullptr, "v=0\r\n", {sLongName(), "Max-Forwards"}, {}},
      {"dblreq.sip", true, nullptr, "INVITE sip:joe@example.com SIP/2.0\r\n", {"Max-Forwards"}, {}},
      {"semiuri.sip", true, nullptr, "", {"Max-Forwards", "Accept"},
       {{1, "sip:user;par=u%40example.net@example.com", true}}},
      {"transports.sip", true, nullptr, "", {"Max-Forwards", "Accept"}, {}},
      {"mpart01.sip", true, nullptr, "--7a9cbec02ceef655\r\n",
       {"Max-Forwards", "Identity", "Content-Transfer-Encoding", "Date", "User-Agent"},
       {{1, "<sip:127.0.0.1:5080>", true}}},
      {"unreason.sip", true, nullptr, "v=0\r\n", {}, {}},
      {"noreason.sip", true, nullptr, "", {}, {{9, "SIP/2.0 100 ", true}}},
      // 3.1.2 invalid messages.
      {"badinv01.sip", true, "a Via line with empty elements is kept as an extension header",
       "v=0\r\n", {"Max-Forwards", "Via"}, {{4, "\"Joe\" <sip:joe@example.org>;;;;", false}}},
      {"clerr.sip", true, "Content-Length is raw text; the message model compares it with the body",
       "v=0\r\n", {"Max-Forwards"}, {}},
      {"scalar02.sip", true, "Content-Length is raw text; the message model reads it", "v=0\r\n",
       {"Max-Forwards"}, {}},
      {"scalarlg.sip", true, nullptr, "", {"Max-Forwards"},
       {{10, "36893488147419103232 REGISTER", false},
        // An expires beyond 32 bits is kept as a generic parameter; the
        // value itself decodes.
        {4, "<sip:user@host129.example.com>\r\n  ;expires=280297596632815", true}}},
      {"scalar1s.sip", true, nullptr, "", {"Retry-After", "Warning"},
       {{10, "9292394834772304023312 OPTIONS", false}}},
      {"quotbal.sip", true, nullptr, "v=0\r\n", {"Max-Forwards"},
       {{1, "\"Mr. J. User <sip:j.user@example.com>", false},
        {2, "\"Mr. J. User <sip:j.user@example.com>", false}}},
      {"ltgtruri.sip", true, "the bracketed form is a name-addr, not a Request-URI", "",
       {"Max-Forwards"},
       {{1, "<sip:user@example.com>", true}, {9, "INVITE <sip:user@example.com> SIP/2.0", false}}},
      {"lwsruri.sip", true, nullptr, "", {"Max-Forwards"},
       {{1, "sip:user@example.com; lr", false}, {9, "INVITE sip:user@example.com; lr SIP/2.0", false}}},
      {"lwsstart.sip", true, nullptr, "", {"Max-Forwards"},
       {{9, "INVITE  sip:user@example.com  SIP/2.0", false}}},
      {"trws.sip", true, nullptr, "", {"Max-Forwards"},
       {{9, "OPTIONS sip:remote-target@example.com SIP/2.0  ", false}}},
      {"escruri.sip", true, "URI headers are part of a SIP URI; the stack's validation refuses them "
                            "in a Request-URI",
       "", {"Max-Forwards"}, {{1, "sip:user@example.com?Route=%3Csip:example.com%3E", true}}},
      {"baddate.sip", true, nullptr, "", {"Max-Forwards", "Date"},
       {{15, "Fri, 01 Jan 2010 16:00:00 EST", false}}},
      {"regbadct.sip", true, "URI headers are part of a SIP URI also without angle brackets", "",
       {"Max-Forwards"}, {{1, "sip:user@example.com?Route=%3Csip:sip.example.com%3E", true}}},
      {"badaspec.sip", true, nullptr, "", {"Max-Forwards", "Accept"},
       {{1, "\"Watson, Thomas\" < sip:t.watson@example.org >", false},
        {2, "\"Watson, Thomas\" < sip:t.watson@example.org >", false}}},
      {"baddn.sip", true, nullptr, "", {"Max-Forwards", "Accept"},
       {{1, "Bell, Alexander <sip:a.g.bell@example.com>", false},
        {1, "Watson, Thomas <sip:t.watson@example.org>", false}}},
      {"badvers.sip", true, "the version belongs to the start line's value", "", {"Max-Forwards"},
       {}},
      {"mismatch01.sip", true, "the method agreement is checked by the stack's validation", "",
       {"Max-Forwards"}, {}},
      {"mismatch02.sip", true, "the method agreement is checked by the stack's validation", "",
       {"Max-Forwards"}, {}},
      {"bigcode.sip", true, nullptr, "", {}, {{9, "SIP/2.0 4294967301 better not break the receiver", false}}},
  };
  return rows;
}

// Each file is decoded with r, its split is checked, then it is encoded and decoded again; the raw
// values go through a second runner v, one value at a time.
TEST(SipTorture, EveryMessageGivesItsOutcome) {
  SipCodecRun r;
  SipCodecRun v;
  for (const TortureRow& row : sRows()) {
    SCOPED_TRACE(row.file);
    // Puts the deciding rule into the failure output, so a mismatch shows whether the row departs
    // from the RFC's verdict.
    SCOPED_TRACE(row.note != nullptr ? row.note : "the split follows the RFC");
    std::string text = sipTestData(std::string("rfc4475/") + row.file);
    // Compares a bool rather than the raw return, so any code other than uTrue counts as a failed
    // split; mErrNo is printed on mismatch.
    ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, text) == uTrue, row.splits) << r.mErrNo();
    if (!row.splits) continue;
    // mUsed is the offset where the decoder stopped, the first byte of the body; e.g. for
    // "v=0\r\n" the next five bytes there must match.
    EXPECT_EQ(text.compare(r.mUsed(), std::string(row.bodyStart).size(), row.bodyStart), 0);
    // A zero-length compare always succeeds, so an empty bodyStart is checked here instead by
    // requiring the whole text to be consumed.
    if (row.bodyStart[0] == '\0') {
      EXPECT_EQ(r.mUsed(), text.size());
    }
    EXPECT_EQ(sExtNames(static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList), row.extNames);
    // Encode and trace are taken before the second decode, because that decode replaces the tree
    // in r.mOut.
    std::string enc = r.mEncode(FS_SipMessage_PDU, r.mOut);
    std::string dump = r.mTrace(FS_SipMessage_PDU, r.mOut);
    ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, enc), uTrue);
    // The re-decoded encoding must trace identically, so encoding loses nothing the decoder
    // stored.
    EXPECT_EQ(r.mTrace(FS_SipMessage_PDU, r.mOut), dump);
    for (const Value& val : row.values) {
      SCOPED_TRACE(val.text);
      // ASSERT rather than EXPECT stops the test before an out-of-range pdu indexes the source
      // table.
      ASSERT_LT(val.pdu, SIP_MSG_PARSER_PDU_NUM);
      // A value whose PDU has no decoder is skipped, so its ok flag is not tested until that
      // decoder is added.
      if (SipMsgParser_FS_SrcArr[val.pdu].mDecFn == nullptr) continue;
      EXPECT_EQ(v.mDecode(val.pdu, val.text) == uTrue, val.ok) << "pdu " << val.pdu;
    }
  }
}

// Checks exact tree shapes; the expected trace strings include the printer's indentation and the
// raw CRLF of folded lines, so a change to the trace layout breaks them.
TEST(SipTorture, SplitDetails) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, sipTestData("rfc4475/wsinv.sip")), uTrue);
  const FS_MsgHdrList* h = &static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList;
  EXPECT_EQ(sCount(h->mViaList), 3u);
  std::string dump = r.mTrace(FS_SipMessage_PDU, r.mOut);
  // The CSeq value keeps its folded line break and blanks exactly as received; folding is not
  // undone in the stored text.
  EXPECT_NE(dump.find("    mCSeq '0009\r\n  INVITE'\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("      mPayload2 'SIP  /   2.0\r\n /UDP\r\n    192.0.2.2;branch=390skdjuw'\n"),
            std::string::npos);
  EXPECT_NE(dump.find("      mPayload2 'SIP  /    2.0   / UDP  192.168.255.111   ; branch=\r\n"
                      " z9hG4bK30239'\n"),
            std::string::npos);
  // The extension header named "s" is the last field of its node, hence the closing brace that
  // follows it.
  EXPECT_NE(dump.find("        mHdrName s\n      }\n"), std::string::npos);
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, sipTestData("rfc4475/longreq.sip")), uTrue);
  EXPECT_EQ(sCount(static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList.mViaList), 33u);
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, sipTestData("rfc4475/escnull.sip")), uTrue);
  EXPECT_EQ(sCount(static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList.mContactList), 2u);
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, sipTestData("rfc4475/esc02.sip")), uTrue);
  EXPECT_EQ(sCount(static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList.mContactList), 2u);
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, sipTestData("rfc4475/transports.sip")), uTrue);
  EXPECT_EQ(sCount(static_cast<FS_SipMessage*>(r.mOut)->mMsgHdrList.mViaList), 5u);
  // The second request of the datagram is the body, and splits on its own.
  std::string dbl = sipTestData("rfc4475/dblreq.sip");
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, dbl), uTrue);
  // The text after mUsed is the second request; decoding it alone must leave its own body,
  // starting "v=0\r", after its mUsed.
  std::string rest = dbl.substr(r.mUsed());
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, rest), uTrue);
  EXPECT_EQ(rest.substr(r.mUsed(), 4), "v=0\r");
  // The request line of the empty reason phrase keeps its blank.
  ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, sipTestData("rfc4475/noreason.sip")), uTrue);
  EXPECT_NE(r.mTrace(FS_SipMessage_PDU, r.mOut).find("  mStartLine 'SIP/2.0 100 '\n"),
            std::string::npos);
  // A URI user part may hold ";" and escapes up to the "@".
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, "sip:user;par=u%40example.net@example.com"), uTrue);
  // The user info keeps ";" and the "%40" escape undecoded, since everything up to the last "@"
  // belongs to it.
  EXPECT_NE(r.mTrace(FS_Uri_PDU, r.mOut).find("      mUserInfo user;par=u%40example.net\n"),
            std::string::npos);
}

// The typed values of every message that splits, taken from the split
// tree: the start line, CSeq, Content-Type, From, To, the elements of Via,
// Contact, Route and Record-Route, and the Date extension header.
// Each decodes and writes back a text that decodes again, except those of
// the messages listed here, whose fault lies in that value.
TEST(SipTorture, TypedValuesOfEveryMessage) {
  // Files whose value for that PDU is expected to fail; a file missing from a list must decode and
  // round-trip.
  const std::vector<std::string> badStart = {"ltgtruri.sip", "lwsruri.sip", "lwsstart.sip",
                                             "trws.sip", "bigcode.sip"};
  const std::vector<std::string> badCSeq = {"scalarlg.sip", "scalar1s.sip"};
  const std::vector<std::string> badDate = {"baddate.sip"};
  const std::vector<std::string> badFrom = {"baddn.sip"};
  const std::vector<std::string> badTo = {"baddn.sip", "badaspec.sip", "quotbal.sip"};
  // The comma split keeps the blanks before the comma, and a Via value must
  // not end in white space (only that element of the message fails).
  const std::vector<std::string> badVia = {"wsinv.sip"};
  const std::vector<std::string> badContact = {"badinv01.sip"};
  // Linear search; these lists hold at most five names.
  auto has = [](const std::vector<std::string>& v, const std::string& f) {
    for (const std::string& x : v) {
      if (x == f) return true;
    }
    return false;
  };
  SipCodecRun r;
  SipCodecRun v;
  int dates = 0;
  for (const TortureRow& row : sRows()) {
    SCOPED_TRACE(row.file);
    ASSERT_EQ(r.mDecode(FS_SipMessage_PDU, sipTestData(std::string("rfc4475/") + row.file)), uTrue);
    const FS_SipMessage* m = static_cast<FS_SipMessage*>(r.mOut);
    const FS_MsgHdrList& h = m->mMsgHdrList;
    // Builds the string from the pointer and length, so embedded NULs such as the one in intmeth's
    // display name are kept.
    auto text = [](const FS_Payload& p) { return std::string(reinterpret_cast<char*>(p.value), p.length); };
    // The start line and CSeq are read without a present-bit check, so every row's message must
    // carry both.
    std::vector<Value> values = {{FS_StartLineValue_PDU, text(m->mStartLine), !has(badStart, row.file)},
                                 {FS_CSeqValue_PDU, text(h.mCSeq), !has(badCSeq, row.file)}};
    if (h.bit_mask & FS_MsgHdrList_mContType_present) {
      values.push_back({FS_ContTypeValue_PDU, text(h.mContType), true});
    }
    values.push_back({FS_FromTo_PDU, text(h.mFrom), !has(badFrom, row.file)});
    values.push_back({FS_FromTo_PDU, text(h.mTo), !has(badTo, row.file)});
    // One Value per list element; for Via in a listed file only elements ending in a blank are
    // expected to fail, so in wsinv.sip a Via element ending in ' ' must fail while its others
    // must decode; for Contact in badinv01.sip every element must fail.
    auto elems = [&](const auto* first, xui16 pdu, const std::vector<std::string>& bad) {
      for (const auto* n = first; n != nullptr; n = n->next) {
        std::string t(reinterpret_cast<char*>(n->value.value), n->value.length);
        // An empty element counts as not ending in a blank.
        bool endsInBlank = !t.empty() && t.back() == ' ';
        values.push_back({pdu, t, !has(bad, row.file) || (pdu == FS_ViaValue_PDU && !endsInBlank)});
      }
    };
    if (h.bit_mask & FS_MsgHdrList_mViaList_present) elems(h.mViaList, FS_ViaValue_PDU, badVia);
    if (h.bit_mask & FS_MsgHdrList_mContactList_present) {
      elems(h.mContactList, FS_ContactValue_PDU, badContact);
    }
    // Route and Record-Route have empty bad lists, so every element of them must decode.
    if (h.bit_mask & FS_MsgHdrList_mRouteList_present) elems(h.mRouteList, FS_RouteValue_PDU, {});
    if (h.bit_mask & FS_MsgHdrList_mRecRouteList_present) {
      elems(h.mRecRouteList, FS_RecRouteValue_PDU, {});
    }
    if (h.bit_mask & FS_MsgHdrList_mExtHdrList_present) {
      for (const FS_ExtHdrList_* n = h.mExtHdrList; n != nullptr; n = n->next) {
        // Only extension headers named exactly "Date" are checked; the count feeds the final
        // check.
        if (std::string(n->value.mHdrName) == "Date") {
          values.push_back({FS_DateValue_PDU, text(n->value.mHdrValue), !has(badDate, row.file)});
          ++dates;
        }
      }
    }
    for (const Value& val : values) {
      SCOPED_TRACE(val.text);
      if (SipMsgParser_FS_SrcArr[val.pdu].mDecFn == nullptr) continue;
      // ASSERT here because a failed decode leaves v.mOut unfit for the encode that follows.
      ASSERT_EQ(v.mDecode(val.pdu, val.text) == uTrue, val.ok) << "pdu " << val.pdu;
      // Values expected to fail have no tree to round-trip.
      if (!val.ok) continue;
      std::string enc = v.mEncode(val.pdu, v.mOut);
      std::string dump = v.mTrace(val.pdu, v.mOut);
      ASSERT_EQ(v.mDecode(val.pdu, enc), uTrue) << enc;
      EXPECT_EQ(v.mTrace(val.pdu, v.mOut), dump);
    }
  }
  // Two rows carry a Date extension header, mpart01.sip and baddate.sip; only the latter is
  // expected to fail.
  EXPECT_EQ(dates, 2);
}

}  // namespace

