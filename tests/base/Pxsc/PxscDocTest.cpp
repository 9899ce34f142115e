// Walking a parsed document: element steps, text content, attribute values,
// namespaces and the NULL-tolerant equality.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>

#include "ApTestLog.h"
#include "Pxsc.h"
#include "PxscTestUtil.h"

using pxsctest::s;
using pxsctest::TestArena;
using pxsctest::u;

namespace {

class PxscDoc : public ::testing::Test {
 protected:
  // Returns the root element of xml parsed in the fixture's arena, or nullptr if the parse fails.
  pxscNode* root(const std::string& xml) {
    pxscDocPtr d = mArena.mParse(xml);
    return d == nullptr ? nullptr : pxscGetDocRootEle(d);
  }
  TestArena mArena;
};

TEST_F(PxscDoc, ElementStepsSkipEveryOtherKindOfNode) {
  // Text, comment, processing-instruction and CDATA nodes sit between the elements, so a and b are
  // adjacent only when counting elements.
  pxscNode* r = root("<r>t<!--c--><a/><?pi x?>u<![CDATA[z]]><b/>v</r>");
  ASSERT_NE(r, nullptr);
  pxscNode* a = pxscGetChildEle(r);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(s(pxscGetEleName(a)), "a");
  pxscNode* b = pxscGetNextSiblingEle(a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(s(pxscGetEleName(b)), "b");
  EXPECT_EQ(pxscGetNextSiblingEle(b), nullptr);
  EXPECT_EQ(pxscGetPrevSiblingEle(b), a);
  EXPECT_EQ(pxscGetPrevSiblingEle(a), nullptr);
  EXPECT_EQ(pxscGetChildEle(a), nullptr);
  EXPECT_EQ(pxscGetParentEle(b), r);
  EXPECT_EQ(s(pxscGetParentEleName(b)), "r");
  // An element with no attributes gives nullptr.
  EXPECT_EQ(pxscGetXmlAttr(a), nullptr);
  EXPECT_EQ(pxscGetDocRootEle(nullptr), nullptr);
}

TEST_F(PxscDoc, ContentOfAnElement) {
  struct Case {
    const char* xml;
    Boolean isDummy;
    // A nullptr expectation is checked by pointer identity with pxscNullString, not by comparing
    // text.
    const char* want;  // nullptr: the very pxscNullString pointer
  } cases[] = {
      {"<r>  a </r>", uFalse, "a "},           // leading blanks go, trailing stay
      {"<r>\n\t a&#13;\n</r>", uFalse, "a\r\n"},  // tab and line feed skipped, CR kept
      {"<r>&#13; a</r>", uFalse, "\r a"},         // CR is not a blank here
      {"<r><![CDATA[ <x> ]]></r>", uFalse, "<x> "},
      {"<r> \t\n </r>", uFalse, nullptr},
      {"<r></r>", uFalse, nullptr},
      {"<r>text<!--c--></r>", uFalse, nullptr},  // the text is not the only child
      {"<r><a x=\"1\">A<c>C</c></a><b>B</b></r>", uFalse, "<a x=\"1\"><c>C</c></a>"},
      {"<r><a x=\"1\">A</a><b>B</b></r>", uTrue, nullptr},
      {"<r>only text</r>", uTrue, "only text"},
  };
  for (const Case& c : cases) {
    pxscNode* r = root(c.xml);
    ASSERT_NE(r, nullptr) << c.xml;
    xuc8* got = pxscGetContent(r, c.isDummy);
    if (c.want == nullptr) {
      EXPECT_EQ(got, pxscNullString) << c.xml;
    } else {
      // In the serialised case only the first child element is written, so b's element is left
      // out.
      EXPECT_EQ(s(got), c.want) << c.xml;
    }
  }
}

TEST_F(PxscDoc, SerialisedContentIsCutAtTheContentBuffer) {
  std::string xml = "<r><a>";
  // 600 copies of the 17-byte "<b>0123456789</b>" give about 10200 bytes, more than the content
  // buffer holds, so the result is cut to PXSC_CONTENTS_BUF_SIZE - 1 characters plus the
  // terminator.
  for (int i = 0; i < 600; ++i) xml += "<b>0123456789</b>";
  xml += "</a></r>";
  pxscNode* r = root(xml);
  ASSERT_NE(r, nullptr);
  xuc8* got = pxscGetContent(r, uFalse);
  EXPECT_EQ(got, pxscContentsBuf);
  EXPECT_EQ(s(got).size(), static_cast<size_t>(PXSC_CONTENTS_BUF_SIZE - 1));
  EXPECT_EQ(s(got).compare(0, 20, "<a><b>0123456789</b>"), 0);
  EXPECT_GE(pxscContentsBufSize, PXSC_CONTENTS_BUF_SIZE);

  // The next serialisation starts from a cleared buffer.
  pxscNode* small = root("<r><a>x</a></r>");
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(s(pxscGetContent(small, uFalse)), "<a>x</a>");
  EXPECT_EQ(pxscContentsBufSize, 8);
  // "<a>x</a>" is 8 bytes, with its terminator at index 8. Index 9 held '3' from the long text, so
  // a NUL there shows the buffer was cleared before the new text was written.
  EXPECT_EQ(pxscContentsBuf[9], '\0');
}

TEST_F(PxscDoc, FreeContentReleasesNothingAndNamesTheTwoSpecialPointers) {
  // Debug-level capture is needed because both special pointers are reported at that level.
  ApTestLog log(L_DEB0);
  pxscFreeContent(nullptr);
  EXPECT_TRUE(log.mHas("pxscFreeContent >> content is already NULL"));
  pxscFreeContent(pxscNullString);
  EXPECT_TRUE(log.mHas("pxscFreeContent >> content is pxscNullString"));
  log.mClear();
  char text[] = "kept";
  pxscFreeContent(pxsctest::um(text));
  EXPECT_STREQ(text, "kept");
  // An ordinary pointer is left unchanged and produces no log line.
  EXPECT_EQ(log.mText(), "");
}

TEST_F(PxscDoc, AttributeValuesByExactNameWithoutNamespace) {
  pxscNode* r = root("<r xmlns:p=\"urn:p\" Id=\"upper\" id=\"lower\" p:q=\"pq\" xml:lang=\"en\" e=\"\" a=\"&amp;&lt;\"/>");
  ASSERT_NE(r, nullptr);
  // Lookup matches the local name exactly and case-sensitively, ignoring any prefix: "q" finds p:q
  // and "lang" finds xml:lang. Entities come back decoded, an empty value gives "" rather than
  // nullptr, and an absent name gives nullptr.
  EXPECT_EQ(s(pxscGetAttrVal(r, "id")), "lower");
  EXPECT_EQ(s(pxscGetAttrVal(r, "Id")), "upper");
  EXPECT_EQ(pxscGetAttrVal(r, "ID"), nullptr);
  EXPECT_EQ(s(pxscGetAttrVal(r, "q")), "pq");
  EXPECT_EQ(s(pxscGetAttrVal(r, "lang")), "en");
  EXPECT_EQ(s(pxscGetAttrVal(r, "e")), "");
  EXPECT_EQ(s(pxscGetAttrVal(r, "a")), "&<");
  EXPECT_EQ(pxscGetAttrVal(r, "missing"), nullptr);
}

TEST_F(PxscDoc, Namespaces) {
  pxscNode* r = root(
      "<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\" xmlns:q=\"urn:q\"><a/><q:b/><c xmlns=\"\"/></p:r>");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(s(pxscGetNodeNs(r)), "urn:p");
  EXPECT_EQ(s(pxscGetNamespacePrefix(r)), "p");
  // Lookup by URI searches only the declarations on the given element: urn:q is found on r but not
  // from its child a. The default namespace has no prefix, so it gives nullptr.
  EXPECT_EQ(s(pxscGetNamespacePrefix(r, u("urn:q"))), "q");
  EXPECT_EQ(pxscGetNamespacePrefix(r, u("urn:d")), nullptr);  // the default one has no prefix
  EXPECT_EQ(pxscGetNamespacePrefix(r, u("urn:x")), nullptr);

  pxscNode* a = pxscGetChildEle(r);
  EXPECT_EQ(s(pxscGetNodeNs(a)), "urn:d");
  EXPECT_EQ(pxscGetNamespacePrefix(a), nullptr);
  EXPECT_EQ(pxscGetNamespacePrefix(a, u("urn:q")), nullptr);  // declared on the parent only
  pxscNode* b = pxscGetNextSiblingEle(a);
  EXPECT_EQ(s(pxscGetElePrefix(pxscGetXmlNs(b))), "q");
  EXPECT_EQ(s(pxscGetElePrefixUrl(pxscGetXmlNs(b))), "urn:q");
  EXPECT_EQ(pxscGetElePrefix(nullptr), nullptr);
  EXPECT_EQ(pxscGetElePrefixUrl(nullptr), nullptr);
  pxscNode* c = pxscGetNextSiblingEle(b);
  // The empty default declaration leaves c without a namespace, which is reported as
  // pxscNullString.
  EXPECT_EQ(pxscGetNodeNs(c), pxscNullString);

  // The parent's declaration list holds p, d and q.
  EXPECT_EQ(pxscIsContainNs(r->nsDef, pxscGetXmlNs(b)), uTrue);
  EXPECT_EQ(pxscIsContainNs(r->nsDef, pxscGetXmlNs(a)), uTrue);
  // Searching from the second declaration onward skips p, so r's own namespace is not found.
  EXPECT_EQ(pxscIsContainNs(r->nsDef->next, pxscGetXmlNs(r)), uFalse);  // the list from d on
  EXPECT_EQ(pxscIsContainNs(nullptr, pxscGetXmlNs(r)), uFalse);
}

TEST(PxscStrcmp, EqualityNotOrdering) {
  struct Case {
    const char* a;
    const char* b;
    Boolean want;
  } cases[] = {
      {nullptr, nullptr, uTrue}, {nullptr, "", uFalse}, {"", nullptr, uFalse}, {"", "", uTrue},
      {"abc", "abc", uTrue},     {"abc", "abd", uFalse}, {"abc", "ab", uFalse}, {"Abc", "abc", uFalse},
  };
  for (const Case& c : cases) {
    // pxscStrcmp returns uTrue for equal texts rather than an ordering. Two NULLs are equal; NULL
    // and "" are not. Case matters, and a prefix does not match the longer text.
    EXPECT_EQ(pxscStrcmp(u(c.a), u(c.b)), c.want) << (c.a ? c.a : "NULL") << " / " << (c.b ? c.b : "NULL");
  }
}

}  // namespace
