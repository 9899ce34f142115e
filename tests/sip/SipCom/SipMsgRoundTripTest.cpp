// Answers of the message model over the codec corpus, compared with the
// answers recorded in data/roundtrip.txt: for every message the decode
// result, its type, the stored raw values byte for byte (the buffer form),
// the encoded text, and every typed record of every kind it holds (rc, a
// digest of its printed form and a digest over all record bytes, read into a
// patterned buffer so that bytes a reader leaves alone count too). Any change
// of an answer by a faster path shows here as the first differing line.
//
// The start line's record is copied from the message's cache, whose bytes
// beyond the fields written (the rest of a text after its NUL, the other
// member of the union) are whatever the message's memory held: it is
// compared by its printed form only.
//
// After a deliberate change of an answer, write a new table with
//   SIP_ROUNDTRIP_WRITE=<file> ./SipMsg_test --gtest_filter='SipMsgRoundTrip*'
// and review its diff before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SipCodecRun.h"
#include "SipMsgApi.h"
#include "SipMsgPrint.h"

namespace {

xui64 sDigest(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  xui64 h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

std::string sHex(xui64 v) {
  char buf[24];
  snprintf(buf, sizeof(buf), "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Printable one-line form of a text: controls and bytes above 0x7E escaped.
std::string sQuote(const char* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      snprintf(buf, sizeof(buf), "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// Every answer of one message, one fact per line.
std::string sAnswers(const std::string& name, const std::string& original) {
  std::ostringstream out;
  out << "== " << name << "\n";
  std::string text = original;
  SipMsgId id = 0;
  SipRtn rc = sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size()));
  out << "decode " << rc << "\n";
  if (rc != sipRtn_OK) return out.str();

  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  rc = sipMsgGetType(id, &method, &cls, &code);
  out << "type " << rc << " " << method << " " << cls << " " << code << "\n";

  std::vector<char> buf(1 << 17);
  xui32 used = 0;
  rc = sipMsgCopy2Buff(id, buf.data(), static_cast<xui32>(buf.size()), &used);
  out << "store " << rc << " " << (rc == sipRtn_OK ? used : 0) << " "
      << (rc == sipRtn_OK ? sHex(sDigest(buf.data(), used)) : "-") << "\n";

  used = 0;
  rc = sipMsgEncode(id, buf.data(), static_cast<xui32>(buf.size()), &used);
  out << "encode " << rc << " " << (rc == sipRtn_OK ? sQuote(buf.data(), used) : "-") << "\n";

  for (int k = sipMsgPDU_StartLine; k < static_cast<int>(sipMsgPDU_Max); ++k) {
    SipMsgPDU pdu = static_cast<SipMsgPDU>(k);
    xui32 n = 0;
    rc = sipMsgGetValueCount(id, pdu, &n);
    if (rc == sipRtn_OK && n == 0) continue;
    out << STR_SipMsgPDU(pdu) << " count " << rc << " " << n << "\n";
    xui32 size = sipMsgUtilValueSize(pdu);
    std::vector<unsigned char> rec(size);
    // One read past the count shows the refusal of an index out of range.
    for (xui32 i = 0; i <= n && i < 64; ++i) {
      std::fill(rec.begin(), rec.end(), 0xA5);
      rc = sipMsgGetValue(id, pdu, rec.data(), size, i);
      out << "  [" << i << "] " << rc;
      if (rc == sipRtn_OK && pdu != sipMsgPDU_RAck) {
        char text[8192];
        const char* t = STR_SipMsgPDUValue(pdu, rec.data(), size, text, sizeof(text));
        out << " text " << sHex(sDigest(t, strlen(t)));
      }
      if (pdu != sipMsgPDU_StartLine) out << " bytes " << sHex(sDigest(rec.data(), rec.size()));
      out << "\n";
    }
  }
  sipMsgDelete(id);
  return out.str();
}

std::vector<std::string> sLines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

TEST(SipMsgRoundTrip, CorpusAnswersMatchTheRecordedTable) {
  std::vector<std::string> names = sipTestCorpus();
  ASSERT_FALSE(names.empty());
  std::string now;
  for (const std::string& n : names) now += sAnswers(n, sipTestData(n));

  if (const char* w = getenv("SIP_ROUNDTRIP_WRITE")) {
    std::ofstream(w, std::ios::binary) << now;
    GTEST_SKIP() << "table written to " << w;
  }
  std::vector<std::string> want = sLines(sipTestData("roundtrip.txt"));
  std::vector<std::string> got = sLines(now);
  ASSERT_FALSE(want.empty()) << "no recorded table";
  std::string where;
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    if (i < want.size() && want[i].rfind("== ", 0) == 0) where = want[i];
    std::string w = i < want.size() ? want[i] : "<end>";
    std::string g = i < got.size() ? got[i] : "<end>";
    ASSERT_EQ(w, g) << "first difference at line " << i + 1 << " (" << where << ")";
  }
}

// The same answers twice in one process: nothing a read leaves behind in
// the factory (caches, scratch arena, reused slots) changes a later answer.
TEST(SipMsgRoundTrip, AnswersDoNotDependOnEarlierMessages) {
  std::vector<std::string> names = sipTestCorpus();
  ASSERT_FALSE(names.empty());
  std::string first, second;
  for (const std::string& n : names) first += sAnswers(n, sipTestData(n));
  std::reverse(names.begin(), names.end());
  std::vector<std::string> back;
  for (const std::string& n : names) back.push_back(sAnswers(n, sipTestData(n)));
  for (auto it = back.rbegin(); it != back.rend(); ++it) second += *it;
  EXPECT_EQ(first, second);
}

}  // namespace
