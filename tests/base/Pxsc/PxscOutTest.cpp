// Escaping, indentation, node dumps and the console printers.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>

#include "ApTestLog.h"
#include "PxscOut.h"
#include "PxscTestUtil.h"

using pxsctest::s;
using pxsctest::TestArena;
using pxsctest::u;

namespace {

// Only the five markup characters ' " & < > make a string need escaping. The colons, semicolons, @
// and = of a SIP URI need none, and neither does the empty string.
TEST(PxscEscape, NeedTest) {
  EXPECT_EQ(pxscIsNeedTransStr(u("sip:alice@10.0.0.1:5060;transport=tcp")), uFalse);
  EXPECT_EQ(pxscIsNeedTransStr(u("")), uFalse);
  for (const char* t : {"'", "a\"", "&b", "<", "x>y"}) EXPECT_EQ(pxscIsNeedTransStr(u(t)), uTrue) << t;
}

// The capacity counts the closing NUL. For example, "a<&''" becomes a + &lt; + &amp; + &apos; +
// &apos;, which is 1+4+5+6+6 = 22 characters, so it needs 23 bytes. With 22 bytes the output stops
// after the first &apos;, because the second one would need 16+6+1 = 23. A CDATA section adds 9+3
// wrapper characters and is written whole or not at all: "a<b" needs 15+1 bytes, and with 15 the
// buffer stays empty.
TEST(PxscEscape, EntityAndCdataForms) {
  struct Case {
    const char* in;
    Boolean cdata;
    // The byte count passed to pxscTransStr, NUL included; the table's expected results depend on
    // it.
    int cap;
    Boolean ok;
    const char* out;
  } cases[] = {
      {"a<&'b'", uFalse, 64, uTrue, "a&lt;&amp;&apos;b&apos;"},
      {"a<&''", uFalse, 23, uTrue, "a&lt;&amp;&apos;&apos;"},  // 22 characters and the NUL
      {"a<&''", uFalse, 22, uFalse, "a&lt;&amp;&apos;"},
      {"\"", uFalse, 7, uTrue, "&quot;"},
      {"\"", uFalse, 6, uFalse, ""},
      {"x>y", uFalse, 64, uTrue, "x&gt;y"},
      {"ab<cd", uFalse, 6, uFalse, "ab"},  // the prefix produced so far stays
      {"a<b", uTrue, 16, uTrue, "<![CDATA[a<b]]>"},
      {"a<b", uTrue, 15, uFalse, ""},
      {"", uTrue, 13, uTrue, "<![CDATA[]]>"},
      {"", uFalse, 1, uTrue, ""},
      {"\xc3\xa9<\xe2\x82\xac", uFalse, 64, uTrue, "\xc3\xa9&lt;\xe2\x82\xac"},
      {"\xc3\xa9<\xe2\x82\xac", uTrue, 64, uTrue, "<![CDATA[\xc3\xa9<\xe2\x82\xac]]>"},
      // "]]>" inside the text would end the section: it is split over two.
      {"a]]>b", uTrue, 64, uTrue, "<![CDATA[a]]]]><![CDATA[>b]]>"},
      {"]]>]]>", uTrue, 64, uTrue, "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
      {"a]]>b", uTrue, 30, uTrue, "<![CDATA[a]]]]><![CDATA[>b]]>"},
      {"a]]>b", uTrue, 29, uFalse, ""},
      {"a]]>b", uFalse, 64, uTrue, "a]]&gt;b"},
  };
  // A fresh capturing log for each case, so that the overflow check below only sees this case's
  // message.
  for (const Case& c : cases) {
    ApTestLog log(L_MIN);
    // The capacity is followed by 8 guard 'Z' bytes that must come through untouched.
    std::string buf(c.cap + 8, 'Z');
    Boolean ok = pxscTransStr(pxsctest::um(&buf[0]), c.cap, u(c.in), c.cdata);
    EXPECT_EQ(ok, c.ok) << c.in << " cap " << c.cap;
    EXPECT_STREQ(buf.c_str(), c.out) << c.in << " cap " << c.cap;
    EXPECT_EQ(buf.substr(c.cap), std::string(8, 'Z')) << "written past the capacity: " << c.in;
    // The overflow message is logged exactly when the call returns uFalse, and never on success.
    EXPECT_EQ(log.mHas("[ERR] transe buffer overflow"), c.ok != uTrue) << c.in;
  }
}

// The buffer form appends at *len and always adds the full requested count to *len. It stores only
// as many tabs as fit before a final NUL, so a *len larger than the capacity signals a cut. A
// count of zero or less changes nothing.
TEST(PxscTab, BufferFormCountsEveryTabAndStoresOnlyWhatFits) {
  xuc8 buf[8] = {'x', 0, 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'};
  xi32 len = 1;
  pxscPrintTab(buf, 8, 0, &len);
  pxscPrintTab(buf, 8, -3, &len);
  EXPECT_EQ(len, 1);
  EXPECT_EQ(buf[1], '\0');
  // Three tabs fit after the 'x' at index 0, so len becomes 1+3 = 4.
  pxscPrintTab(buf, 8, 3, &len);
  EXPECT_EQ(len, 4);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "x\t\t\t");
  // Indices 4 to 6 take three tabs and index 7 takes the NUL. len still grows by the full 5, to 9.
  pxscPrintTab(buf, 8, 5, &len);  // room for three more and the NUL
  EXPECT_EQ(len, 9);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "x\t\t\t\t\t\t");

  // The console form writes the tabs to stdout; a negative count prints nothing.
  testing::internal::CaptureStdout();
  pxscPrintTab(2);
  pxscPrintTab(-1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\t\t");
}

// Works like snprintf at offset *len. "abc" gives 3. "12345" needs indices 3 to 7, but index 7
// must hold the NUL, so only "1234" is stored while len still grows by 5, to 8. The further "more"
// stores nothing and brings len to 12.
TEST(PxscAppend, PiecesAreCutAtTheCapacityAndCountedWhole) {
  xuc8 buf[8];
  xi32 len = 0;
  pxscAppend(buf, 8, &len, "%s", "abc");
  pxscAppend(buf, 8, &len, "%d", 12345);
  EXPECT_EQ(len, 8);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "abc1234");
  pxscAppend(buf, 8, &len, "more");
  EXPECT_EQ(len, 12);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "abc1234");
}

// Each test parses into its own arena, which libxml2 allocates from until the fixture ends. root
// yields NULL when parsing fails.
class PxscDump : public ::testing::Test {
 protected:
  pxscNode* root(const std::string& xml) {
    pxscDocPtr d = mArena.mParse(xml);
    return d == nullptr ? nullptr : pxscGetDocRootEle(d);
  }
  // The dump form without prefixes or namespace declarations. The zero-filled buffer lets c_str
  // stop at the written text.
  std::string plain(pxscNode* n, xi32 cap = 2048) {
    std::string buf(cap, '\0');
    xi32 len = 0;
    pxscNodeDumpMemory2(n, pxsctest::um(&buf[0]), cap, &len);
    return buf.c_str();
  }
  // The dump form with prefixes and the declarations missing from parentNs. Four 'Z' guard bytes
  // past cap must survive, and outLen returns the reported length.
  std::string withNs(pxscNode* n, pxscNs* parentNs = nullptr, xi32 cap = 2048, xi32* outLen = nullptr) {
    std::string buf(cap + 4, 'Z');
    xi32 len = 0;
    pxscNodeDumpMemory(n, pxsctest::um(&buf[0]), cap, &len, parentNs);
    if (outLen != nullptr) *outLen = len;
    EXPECT_EQ(buf.substr(cap), "ZZZZ");
    return buf.c_str();
  }
  TestArena mArena;
};

// Leading blanks of the text are dropped and trailing ones kept: "  t " becomes "t ".
TEST_F(PxscDump, PrefixDeclarationAttributeAndText) {
  pxscNode* r = root("<p:e xmlns:p=\"urn:x\" a=\"1\">  t </p:e>");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(plain(r), "<e a=\"1\">t </e>");
  EXPECT_EQ(withNs(r), "<p:e xmlns:p=\"urn:x\" a=\"1\">t </p:e>");
}

// c1 inherits urn:a from r and writes nothing. c2 binds a different default and declares it.
TEST_F(PxscDump, ChildrenDeclareOnlyWhatTheirParentDoesNotHold) {
  pxscNode* r = root("<r xmlns=\"urn:a\"><c1/><c2 xmlns=\"urn:b\"/></r>");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(withNs(r), "<r xmlns=\"urn:a\"><c1></c1><c2 xmlns=\"urn:b\"></c2></r>");
  // Dumped against a parent list that already holds urn:a, the root declares nothing.
  EXPECT_EQ(withNs(r, r->nsDef), "<r><c1></c1><c2 xmlns=\"urn:b\"></c2></r>");
  // The declarations of the declaring element from the element's record on.
  pxscNode* m = root("<q:m xmlns:q=\"urn:q\" xmlns:z=\"urn:z\" xmlns=\"urn:d\"><z:k/></q:m>");
  // Each declaration is kept in the order of the source.
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(withNs(m), "<q:m xmlns:q=\"urn:q\" xmlns:z=\"urn:z\" xmlns=\"urn:d\"><z:k></z:k></q:m>");
  // Dumped without a parent list, k writes the declarations from urn:z onward, which are z and the
  // default but not q.
  EXPECT_EQ(withNs(pxscGetChildEle(m)), "<z:k xmlns:z=\"urn:z\" xmlns=\"urn:d\"></z:k>");
}

// Attribute values come out unescaped too, so the written text need not be well-formed XML.
TEST_F(PxscDump, OnlyElementsAndLoneTextsAreWritten) {
  pxscNode* r = root("<r>before<c x=\"&amp;\">in &amp; out</c>after<!--note--></r>");
  ASSERT_NE(r, nullptr);
  // Text between children goes; texts are written as parsed, unescaped.
  EXPECT_EQ(plain(r), "<r><c x=\"&\">in & out</c></r>");
  // A text beside a comment is not alone, so it is dropped as well.
  pxscNode* mixed = root("<r>text<!--c--></r>");
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(plain(mixed), "<r></r>");
}

// A dump longer than cap is cut inside the buffer. len reports the full length it would have
// needed.
TEST_F(PxscDump, TooLongADumpIsCutShortInsideTheBuffer) {
  std::string xml = "<r xmlns=\"urn:x\">";
  for (int i = 0; i < 100; ++i) xml += "<item n=\"" + std::to_string(i) + "\">value</item>";
  xml += "</r>";
  pxscNode* r = root(xml);
  ASSERT_NE(r, nullptr);
  xi32 len = 0;
  std::string cut = withNs(r, nullptr, 64, &len);
  // 64 bytes hold 63 characters and the NUL.
  EXPECT_EQ(cut.size(), 63u);
  EXPECT_EQ(cut.compare(0, 31, "<r xmlns=\"urn:x\"><item n=\"0\">va"), 0);
  std::string whole = withNs(r, nullptr, 8192);
  // The cut dump's length equals the size of the uncut dump written into 8192 bytes.
  EXPECT_EQ(len, static_cast<xi32>(whole.size()));
}

// Each element prints its name, then "Content : " with the trimmed text, then "- targetNamespace :
// " with its namespace. The declarations ("- prefix : href") follow on the same line, then one "#
// name : value" line per attribute.
TEST_F(PxscDump, ConsolePrinter) {
  pxscNode* r = root("<r xmlns=\"urn:r\" a=\"1\" b=\"2\">  hi  </r>");
  ASSERT_NE(r, nullptr);
  testing::internal::CaptureStdout();
  pxscPrintCurEle(r);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "<r>\nContent : hi  \n- targetNamespace : urn:r-  : urn:r\n# a : 1\n# b : 2\n");

  // Children are printed after a blank line and indented by one tab per level. For an element with
  // children, Content is their plain dump.
  pxscNode* tree = root("<r><p:c xmlns:p=\"urn:p\" k=\"v\"><d>x</d></p:c></r>");
  ASSERT_NE(tree, nullptr);
  testing::internal::CaptureStdout();
  pxscPrintCurEle(tree);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "<r>\nContent : <c k=\"v\"><d>x</d></c>\n- targetNamespace : -  : \n"
            "\n\t<c>\n\tContent : <d>x</d>\n\t- targetNamespace : urn:p- p : urn:p\n\t# k : v\n"
            "\n\t\t<d>\n\t\tContent : x\n\t\t- targetNamespace : -  : \n");
}

}  // namespace
