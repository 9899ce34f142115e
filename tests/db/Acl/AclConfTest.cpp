// Configuration loader: a table of file texts with the callbacks and
// errors they must produce, then the limits (key depth, parenthesis
// nesting), callbacks that stop the load, defaults, and the file stage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "aclConf.h"
#include "acpStrBuffer.h"

namespace {

// The row id carries the row's type, so the recorder knows how to print
// the value.
acl_conf_def_t sRow(const char* aKey, acl_conf_type_t aType, acp_sint32_t aMultiplicity = 0,
                    acl_conf_def_t* aSub = nullptr) {
  // Value-initialising zeroes mDefault, mMin and mMax; the u32r row keeps mMax at 0, which the
  // table shows makes even 50 fail.
  acl_conf_def_t d = {};
  d.mKey = aKey;
  d.mSubDef = aSub;
  d.mID = aType;
  d.mMultiplicity = aMultiplicity;
  d.mType = aType;
  return d;
}

struct Recorder {
  // Each entry is either "path[index]@line=value" or "E:" followed by the error message, in call
  // order.
  std::vector<std::string> mEvents;
  bool mDeepDefaults = true;  // record defaults below the top level
  bool mTopDefaults = false;  // record defaults of top-level keys
  int mStopAt = -1;           // value callbacks answer 7 at this event
  int mStopErrors = 0;        // the error callback answers this
};

std::string sText(const acp_str_t* aStr) {
  acp_str_t s = *aStr;
  // A null string prints as "(null)"; otherwise the text is copied with its explicit length.
  return s.mString == nullptr ? "(null)" : std::string(s.mString, acpStrGetLength(&s));
}

acp_sint32_t sOnValue(acp_sint32_t aDepth, acl_conf_key_t* aKey, acp_sint32_t aLine, void* aValue, void* aUser) {
  Recorder* r = static_cast<Recorder*>(aUser);
  // Line -1 marks a default; depth 1 is a top-level key and deeper ones are inside containers, so
  // the two flags filter the two kinds separately.
  if (aLine == -1 && !(aDepth > 1 ? r->mDeepDefaults : r->mTopDefaults)) return 0;
  std::string e;
  // aKey holds one entry per level, outermost first, so the keys join into a dotted path such as
  // "c.x".
  for (acp_sint32_t i = 0; i < aDepth; i++) e += (i ? "." : "") + sText(&aKey[i].mKey);
  e += "[" + std::to_string(aKey[aDepth - 1].mIndex) + "]@" + std::to_string(aLine) + "=";
  switch (aKey[aDepth - 1].mID) {
    case ACL_CONF_TYPE_BOOLEAN: e += *static_cast<acp_bool_t*>(aValue) == ACP_TRUE ? "true" : "false"; break;
    case ACL_CONF_TYPE_SINT32: e += std::to_string(*static_cast<acp_sint32_t*>(aValue)); break;
    case ACL_CONF_TYPE_UINT32: e += std::to_string(*static_cast<acp_uint32_t*>(aValue)); break;
    case ACL_CONF_TYPE_SINT64: e += std::to_string(*static_cast<acp_sint64_t*>(aValue)); break;
    case ACL_CONF_TYPE_UINT64: e += std::to_string(*static_cast<acp_uint64_t*>(aValue)); break;
    // A string value may arrive as a null pointer.
    case ACL_CONF_TYPE_STRING: e += aValue ? sText(static_cast<acp_str_t*>(aValue)) : "(null)"; break;
    default: e += "?"; break;
  }
  r->mEvents.push_back(e);
  // Returning nonzero stops the load: with mStopAt 1 the second event answers 7, which the load
  // passes back through its result argument.
  return static_cast<int>(r->mEvents.size()) - 1 == r->mStopAt ? 7 : 0;
}

acp_sint32_t sOnError(acp_str_t* aPath, acp_sint32_t aLine, acp_str_t* aMessage, void* aUser) {
  (void)aPath;
  (void)aLine;
  Recorder* r = static_cast<Recorder*>(aUser);
  r->mEvents.push_back("E:" + sText(aMessage));
  // A nonzero answer stops the load in the same way as a nonzero value callback.
  return r->mStopErrors;
}

// A file in a per-process temporary directory, removed by the destructor.
struct TempFile {
  std::string mPath;
  explicit TempFile(const std::string& aText, const char* aName = "f") {
    char sDir[] = "/tmp/aclconf.XXXXXX";
    // Each file gets its own directory from mkdtemp, so error messages carry a unique path that
    // the table test rewrites to "f".
    mPath = std::string(mkdtemp(sDir)) + "/" + aName;
    FILE* f = fopen(mPath.c_str(), "wb");
    fwrite(aText.data(), 1, aText.size(), f);
    fclose(f);
  }
  ~TempFile() {
    unlink(mPath.c_str());
    // The directory is the path up to its last '/', removed after the file inside it.
    rmdir(mPath.substr(0, mPath.rfind('/')).c_str());
  }
};

// The definition tables of the table test.
struct Defs {
  acl_conf_def_t mC[3], mCl[3], mTop[16];
  // mC is a container of x (default 1) and y (default "d"); mCl copies it but defaults x to 5;
  // every table ends with a row whose key is null.
  Defs() {
    mC[0] = sRow("x", ACL_CONF_TYPE_SINT32);
    mC[0].mDefault.mSInt32 = 1;
    mC[1] = sRow("y", ACL_CONF_TYPE_STRING);
    mC[1].mDefault.mString = "d";
    mC[2] = sRow(nullptr, ACL_CONF_TYPE_NONE);
    for (int i = 0; i < 3; i++) mCl[i] = mC[i];
    mCl[0].mDefault.mSInt32 = 5;
    // n moves on only at the last assignment to a row, so rows needing extra fields are first set
    // through mTop[n].
    int n = 0;
    mTop[n++] = sRow("str", ACL_CONF_TYPE_STRING);
    mTop[n] = sRow("s32", ACL_CONF_TYPE_SINT32, 1);
    mTop[n++].mDefault.mSInt32 = 7;
    mTop[n++] = sRow("u32", ACL_CONF_TYPE_UINT32, 1);
    mTop[n] = sRow("u32r", ACL_CONF_TYPE_UINT32, 1);
    mTop[n++].mMin.mUInt32 = 10;
    // s32r accepts -5 to 5, so the table's 6 fails and -5 passes.
    mTop[n] = sRow("s32r", ACL_CONF_TYPE_SINT32, 1);
    mTop[n].mMin.mSInt32 = -5;
    mTop[n++].mMax.mSInt32 = 5;
    mTop[n++] = sRow("s64", ACL_CONF_TYPE_SINT64);
    mTop[n++] = sRow("u64", ACL_CONF_TYPE_UINT64);
    mTop[n++] = sRow("b", ACL_CONF_TYPE_BOOLEAN);
    // Rows with multiplicity 2 take up to two values; the table reports a third as "too many
    // value".
    mTop[n++] = sRow("bm", ACL_CONF_TYPE_BOOLEAN, 2);
    mTop[n++] = sRow("list", ACL_CONF_TYPE_UINT32, 2);
    mTop[n++] = sRow("c", ACL_CONF_TYPE_CONTAINER, 0, mC);
    mTop[n++] = sRow("cl", ACL_CONF_TYPE_CONTAINER, 2, mCl);
    mTop[n++] = sRow(nullptr, ACL_CONF_TYPE_NONE);
  }
};

struct Case {
  const char* mName;
  const char* mText;
  acp_rc_t mRC;
  std::vector<std::string> mEvents;
};

// Value errors are reported and the load goes on to return 0, while token and syntax errors end it
// with 22. Units scale by powers of 1024: "4K" is 4096 and "3g" is 3221225472, above the signed
// 32-bit maximum 2147483647 but within the unsigned range. In the container-list case each element
// reports defaults, at line -1, for the keys it leaves out; the third element is refused with one
// error and the fourth adds none.
const Case sCases[] = {
    {"string", "str = hello\n", 0, {"str[0]@1=hello"}},
    {"no final line end", "s32 = 4K", 0, {"s32[0]@1=4096"}},
    {"zero with unit", "s32 = 0K\n", 0, {"s32[0]@1=0"}},
    {"signed 3g overflows", "s32 = 3g\n", 0, {"E:f:1: S32 value overflow"}},
    {"unsigned 3g fits", "u32 = 3g\n", 0, {"u32[0]@1=3221225472"}},
    {"signed 2^31 overflows", "s32 = 2147483648\n", 0, {"E:f:1: S32 value overflow"}},
    {"signed -2^31 fits", "s32 = -2147483648\n", 0, {"s32[0]@1=-2147483648"}},
    {"signed range", "s32r = 6\n", 0, {"E:f:1: S32R value overflow"}},
    {"signed range edge", "s32r = -5\n", 0, {"s32r[0]@1=-5"}},
    {"unsigned minus", "u32 = -1\n", 0, {"E:f:1: U32 value overflow"}},
    {"unsigned min 10 max 0 rejects", "u32r = 50\n", 0, {"E:f:1: U32R value overflow"}},
    {"hex and octal", "u32 = 0x10\ns64 = 010\n", 0, {"u32[0]@1=16", "s64[0]@2=8"}},
    {"64-bit edges", "s64 = -9223372036854775808\nu64 = 18446744073709551615\n", 0,
     {"s64[0]@1=-9223372036854775808", "u64[0]@2=18446744073709551615"}},
    {"unit overflow", "u64 = 18446744073709551615k\n", 0, {"E:f:1: U64 value overflow"}},
    {"two bytes after the number", "u32 = 12kb\n", 0, {"E:f:1: U32 type mismatch (UNSIGNED INTEGER)"}},
    {"no digits", "u32 = x\n", 0, {"E:f:1: U32 type mismatch (UNSIGNED INTEGER)"}},
    {"booleans", "b = (yes, Y, true, 1, no, false, 0, maybe)\n", 0,
     {"b[0]@1=true", "b[1]@1=true", "b[2]@1=true", "b[3]@1=true", "b[4]@1=false", "b[5]@1=false", "b[6]@1=false",
      "E:f:1: B type mismatch (BOOLEAN)"}},
    {"a bad boolean still counts", "bm = (maybe, 1, 0)\n", 0,
     {"E:f:1: BM type mismatch (BOOLEAN)", "bm[1]@1=true", "E:f:1: BM too many value"}},
    {"quoted integer refused, not counted", "list = (\"1\", 1, 2)\n", 0,
     {"E:f:1: LIST type mismatch (UNSIGNED INTEGER)", "list[0]@1=1", "list[1]@1=2"}},
    {"quoted string keeps inner backslashes", "str = \"a \\\"b\\\" c\"\n", 0, {"str[0]@1=a \\\"b\\\" c"}},
    {"quoted over two lines", "str = \"a\nb\"\ns64 = 1\n", 0, {"str[0]@2=a\nb", "s64[0]@3=1"}},
    {"duplicated key, case ignored", "s32 = 1\nS32 = 2\n", 0, {"s32[0]@1=1", "E:f:2: S32 duplicated (line 1)"}},
    {"container path and unknown inner key", "c = (\n  x = 3\n  zz = 4\n)\n", 0,
     {"c.x[0]@2=3", "E:f:3: C.ZZ unknown"}},
    {"unknown top key skips its subtree", "zz = (a = 1\n b = (c = 2))\ns64 = 1\n", 0,
     {"E:f:1: ZZ unknown", "s64[0]@3=1"}},
    {"list beyond multiplicity", "list = (1, 2, 3)\n", 0, {"list[0]@1=1", "list[1]@1=2", "E:f:1: LIST too many value"}},
    {"container list: defaults per element, error once", "cl = ((x = 1), (y = a),\n (x = 2), (x = 3))\ns32 = 9\n", 0,
     {"cl.x[0]@1=1", "cl.y[0]@-1=d", "cl.y[0]@1=a", "cl.x[0]@-1=5", "E:f:2: CL too many value", "s32[0]@3=9"}},
    {"key inside a non-container", "s32 = (x = 1)\n", 0, {"E:f:1: S32 type mismatch (SIGNED INTEGER)"}},
    {"value for a container", "c = 5\n", 0, {"E:f:1: C type mismatch (CONTAINER)"}},
    {"empty value gets the default with the key's line", "s32 =\n", 0, {"s32[0]@1=7"}},
    {"empty value up to the end of the file", "str = x\ns32 =   \n\n", 0, {"str[0]@1=x", "s32[0]@2=7"}},
    {"empty parentheses assign nothing", "list = ()\nlist = 1\n", 0, {"E:f:2: LIST duplicated (line 1)"}},
    {"'#' run before '(' opens", "c = ##\n(x = 1)\n", 0, {"c.x[0]@2=1"}},
    {"comment text before '(' makes an empty value", "c = # note\n(x = 1)\n", 22, {"E:f:2: unexpected token"}},
    {"comment after a value", "s64 = 3 # three\nu64 = 4#four\n", 0, {"s64[0]@1=3", "u64[0]@2=4"}},
    {"CR LF line ends", "s64 = 1\r\n\r\n# c\r\nstr = x\r\nS64 = 2\r\n", 0,
     {"s64[0]@1=1", "str[0]@4=x", "E:f:5: S64 duplicated (line 1)"}},
    {"lone carriage return", "s64 = 1\rstr = x\n", 22, {"E:f:1: invalid token"}},
    {"two values on a line", "str = a b\n", 22, {"E:f:1: invalid token"}},
    {"value with a tab", "str = a\tb\n", 22, {"E:f:1: invalid token"}},
    {"value before an invalid token is not assigned", "s64 = 5\n{\n", 22, {"E:f:2: invalid token"}},
    {"braces", "c = {x = 1}\n", 22, {"E:f:1: invalid token"}},
    {"comma between inner statements", "c = (, x = 1)\n", 22, {"E:f:1: syntax error"}},
    {"list mixing values and elements", "cl = ((x = 1), 2)\n", 22, {"cl.x[0]@1=1", "cl.y[0]@-1=d", "E:f:1: syntax error"}},
    {"top-level token other than a key", "s64 = 1\n)\n", 22, {"s64[0]@1=1", "E:f:2: unexpected token"}},
    {"unclosed quote ends the input", "str = \"abc\n", 22, {"E:f:1: syntax error"}},
};

TEST(AclConf, TableOfFiles) {
  for (const Case& c : sCases) {
    SCOPED_TRACE(c.mName);
    // A fresh file, definition table and recorder for each case keep one case's events and
    // duplicates out of the next.
    TempFile f(c.mText);
    Defs d;
    Recorder r;
    // Messages begin with the path given to the load; the table writes it "f".
    acp_str_t sReal;
    acpStrSetConstCString(&sReal, f.mPath.c_str());
    // Starting at -1 shows the load writes 0 into the result whenever no callback stopped it.
    acp_sint32_t sResult = -1;
    const acp_rc_t sRC = aclConfLoad(&sReal, d.mTop, sOnValue, sOnError, &sResult, &r);
    EXPECT_EQ(c.mRC, sRC);
    std::vector<std::string> sEvents;
    const std::string sPrefix = "E:" + f.mPath + ":";
    // Each event is copied so its real path prefix can be replaced by "f", making the table
    // independent of the temporary directory.
    for (std::string e : r.mEvents) {
      if (e.compare(0, sPrefix.size(), sPrefix) == 0) e = "E:f:" + e.substr(sPrefix.size());
      sEvents.push_back(e);
    }
    EXPECT_EQ(c.mEvents, sEvents);
    EXPECT_EQ(0, sResult);
  }
}

// Keys ten levels deep are accepted, an eleventh level ends the load.
TEST(AclConf, KeyDepthLimit) {
  acl_conf_def_t sLevels[11][3];
  // Each of the 11 levels holds a container n over the next level, a value v and the closing row;
  // the deepest n has no sub-table.
  for (int i = 10; i >= 0; i--) {
    sLevels[i][0] = sRow("n", ACL_CONF_TYPE_CONTAINER, 0, i < 10 ? sLevels[i + 1] : nullptr);
    sLevels[i][1] = sRow("v", ACL_CONF_TYPE_SINT32);
    sLevels[i][2] = sRow(nullptr, ACL_CONF_TYPE_NONE);
  }
  for (int sLevels_ : {10, 11}) {
    std::string sText;
    // For 10, nine "n = (" open before v, so v is the tenth key of its path; for 11 it is the
    // eleventh.
    for (int i = 1; i < sLevels_; i++) sText += "n = (";
    sText += "v = 1";
    for (int i = 1; i < sLevels_; i++) sText += ")";
    sText += "\n";
    TempFile f(sText);
    Recorder r;
    acp_str_t sPath;
    acpStrSetConstCString(&sPath, f.mPath.c_str());
    // A null result pointer is accepted.
    const acp_rc_t sRC = aclConfLoad(&sPath, sLevels[0], sOnValue, sOnError, nullptr, &r);
    ASSERT_EQ(1U, r.mEvents.size());
    if (sLevels_ == 10) {
      EXPECT_EQ(0, sRC);
      EXPECT_EQ("n.n.n.n.n.n.n.n.n.v[0]@1=1", r.mEvents[0]);
    } else {
      EXPECT_EQ(22, sRC);
      EXPECT_EQ("E:" + f.mPath + ":1: depth overflow", r.mEvents[0]);
    }
  }
}

// Parentheses nested deeper than the parser's stack allows (possible only
// in a skipped subtree) end the load with an error instead of overrunning.
TEST(AclConf, DeepNestingInASkippedSubtreeEndsTheLoad) {
  std::string sText = "zz = ";
  for (int i = 0; i < 200; i++) sText += "(a = ";
  sText += "1";
  for (int i = 0; i < 200; i++) sText += ")";
  sText += "\n";
  TempFile f(sText);
  Defs d;
  Recorder r;
  acp_str_t sPath;
  acpStrSetConstCString(&sPath, f.mPath.c_str());
  EXPECT_EQ(22, aclConfLoad(&sPath, d.mTop, sOnValue, sOnError, nullptr, &r));
  // The key is reported unknown first, then the skipped nesting fails with "parse failure" and the
  // load returns 22.
  ASSERT_EQ(2U, r.mEvents.size());
  EXPECT_EQ("E:" + f.mPath + ":1: ZZ unknown", r.mEvents[0]);
  EXPECT_EQ("E:" + f.mPath + ":1: parse failure", r.mEvents[1]);
}

TEST(AclConf, TopLevelDefaultsInTableOrderAndUnnamedContainers) {
  // A row with a null key and container type takes any key not matched by name; its sub-table
  // applies to both "whatever" and "other".
  acl_conf_def_t sAny[] = {sRow("k", ACL_CONF_TYPE_STRING), sRow(nullptr, ACL_CONF_TYPE_NONE)};
  acl_conf_def_t sTop[] = {sRow("a", ACL_CONF_TYPE_SINT32), sRow("b", ACL_CONF_TYPE_STRING),
                           sRow("c", ACL_CONF_TYPE_BOOLEAN), sRow(nullptr, ACL_CONF_TYPE_CONTAINER, 0, sAny),
                           sRow(nullptr, ACL_CONF_TYPE_NONE)};
  sTop[0].mDefault.mSInt32 = -3;
  sTop[2].mDefault.mBoolean = ACP_TRUE;
  TempFile f("b = x\nwhatever = (k = v)\nother = (k = w)\n");
  Recorder r;
  // With top-level defaults recorded, a and c appear at line -1 after all file values, in table
  // order; b was set in the file and the unnamed container gets no default event.
  r.mTopDefaults = true;
  acp_str_t sPath;
  acpStrSetConstCString(&sPath, f.mPath.c_str());
  EXPECT_EQ(0, aclConfLoad(&sPath, sTop, sOnValue, sOnError, nullptr, &r));
  // The load rewrites the type of the unnamed row in the caller's table.
  EXPECT_EQ(ACL_CONF_TYPE_UNNAMED_CONTAINER, sTop[3].mType);
  const std::vector<std::string> sWant = {"b[0]@1=x", "whatever.k[0]@2=v", "other.k[0]@3=w", "a[0]@-1=-3",
                                          "c[0]@-1=true"};
  EXPECT_EQ(sWant, r.mEvents);
}

TEST(AclConf, CallbacksThatStopTheLoad) {
  Defs d;
  // Two known keys, then the unknown zz, then str, so each stop shows how far the load got.
  TempFile f("s64 = 1\nu64 = 2\nzz = 3\nstr = x\n");
  acp_str_t sPath;
  acpStrSetConstCString(&sPath, f.mPath.c_str());
  {
    Recorder r;
    r.mStopAt = 1;
    acp_sint32_t sResult = 0;
    // The value callback stops at u64, so str is never reached; the load returns 125 and sets the
    // result to 7.
    EXPECT_EQ(125, aclConfLoad(&sPath, d.mTop, sOnValue, sOnError, &sResult, &r));
    EXPECT_EQ(7, sResult);
    EXPECT_EQ(2U, r.mEvents.size());
  }
  {
    Recorder r;
    r.mStopErrors = 9;
    acp_sint32_t sResult = 0;
    // The error callback answers 9 at zz, after s64 and u64 were recorded.
    EXPECT_EQ(125, aclConfLoad(&sPath, d.mTop, sOnValue, sOnError, &sResult, &r));
    EXPECT_EQ(9, sResult);
    EXPECT_EQ(3U, r.mEvents.size());  // two values, then the unknown key
  }
  {
    // Without an error callback the unknown key is not reported and the
    // load succeeds.
    Recorder r;
    // The three events are s64, u64 and str.
    EXPECT_EQ(0, aclConfLoad(&sPath, d.mTop, sOnValue, nullptr, nullptr, &r));
    EXPECT_EQ(3U, r.mEvents.size());
  }
}

// The error message keeps at most 256 characters, the key path 64.
TEST(AclConf, LongKeyPathIsCut) {
  const std::string sKey(100, 'k');
  Defs d;
  TempFile f(sKey + " = 1\n");
  Recorder r;
  acp_str_t sPath;
  acpStrSetConstCString(&sPath, f.mPath.c_str());
  EXPECT_EQ(0, aclConfLoad(&sPath, d.mTop, sOnValue, sOnError, nullptr, &r));
  ASSERT_EQ(1U, r.mEvents.size());
  // The 100-character key appears upper-cased and cut to its first 64 characters.
  EXPECT_EQ("E:" + f.mPath + ":1: " + std::string(64, 'K') + " unknown", r.mEvents[0]);
}

TEST(AclConf, FileStage) {
  Defs d;
  Recorder r;
  acp_str_t sPath;
  // Each of these loads fails before any callback: a null path or table gives 22, an empty path
  // 14, a missing file 2 and an empty file 40033.
  EXPECT_EQ(22, aclConfLoad(nullptr, d.mTop, sOnValue, sOnError, nullptr, &r));
  acpStrSetConstCString(&sPath, "");
  EXPECT_EQ(14, aclConfLoad(&sPath, d.mTop, sOnValue, sOnError, nullptr, &r));
  EXPECT_EQ(22, aclConfLoad(&sPath, nullptr, sOnValue, sOnError, nullptr, &r));
  acpStrSetConstCString(&sPath, "/nonexistent/aclconf/file");
  EXPECT_EQ(2, aclConfLoad(&sPath, d.mTop, sOnValue, sOnError, nullptr, &r));
  TempFile sEmpty("");
  acpStrSetConstCString(&sPath, sEmpty.mPath.c_str());
  EXPECT_EQ(40033, aclConfLoad(&sPath, d.mTop, sOnValue, sOnError, nullptr, &r));
  // A directory cannot be read.
  acpStrSetConstCString(&sPath, "/tmp");
  EXPECT_NE(0, aclConfLoad(&sPath, d.mTop, sOnValue, sOnError, nullptr, &r));
  // The recorder was shared by every failed load, and none of them produced an event.
  EXPECT_TRUE(r.mEvents.empty());
}

}  // namespace
