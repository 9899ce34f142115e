// Event profile table: loading (27 fields, texts and their limits), the
// written line and its round trip through a reload, the seven selects, and
// the refusals of texts the file could not carry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OamShmEvtPf.h"
#include "OamShmTestUtil.h"

using oamtest::LogCapture;
using oamtest::TableSeg;

namespace {

// The file the EventRows fixture reads back after each write.
const char kEvtFile[] = "FLT_EVENT_PROFILE.data";

// One data line: the 27 fields joined by '#', ended by ';' and a newline.
std::string line(const std::vector<std::string>& f) {
  std::string s;
  // Puts "#" between fields and ";\n" after the last one. {"a","b"} gives "a#b;\n", and an empty
  // vector gives "".
  for (size_t i = 0; i < f.size(); ++i) s += f[i] + (i + 1 < f.size() ? "#" : ";\n");
  return s;
}

// Fields 1..27 of a profile with the given event id, print reference, cause
// and solution; the numbers make every field distinct.
std::vector<std::string> fields(const std::string& eventId, const std::string& ref = "A403",
                                const std::string& cause = "disk full", const std::string& sol = "add a disk") {
  // Index 8 is the event name, 23 the print reference, 24 the event id, 25 the cause and 26 the
  // solution; the tests below patch these positions.
  return {"3",  "1280", "7",  "4",  "700", "2",  "1",  "5",  "DISK_FULL", "1",  "1",  "0",  "0",    "1",
          "0",  "1",    "0",  "0",  "1",   "0",  "0",  "0",  "2",         ref,  eventId, cause, sol};
}

// mFind is looked up by row index; a failed find yields null, so callers can check it before
// dereferencing.
EventPfTYPE* rowOf(EventPfShmUID* tbl, xi32 id) {
  EventPfTYPE* r = nullptr;
  return tbl->mFind(id, &r) ? r : nullptr;
}

TEST(EventLoad, FieldsLandInTheirColumns) {
  TableSeg seg;
  // The second argument is loaded as the event profile file; the single line becomes row 0.
  ASSERT_TRUE(seg.build("", line(fields("0x0A000001"))));
  EventPfTYPE* r = rowOf(seg.evt(), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sysType, 3u);
  EXPECT_EQ(r->probableCause, 1280u);
  EXPECT_EQ(r->specialProblem, 7u);
  EXPECT_EQ(r->category, 4);
  EXPECT_EQ(r->sysCompType, 700);
  EXPECT_EQ(r->eventType, 2);
  EXPECT_EQ(r->thresholdType, 1);
  EXPECT_EQ(r->procType, 5);
  EXPECT_STREQ(r->eventName, "DISK_FULL");
  EXPECT_EQ(r->alarmLevel, 1);
  EXPECT_EQ(r->procKeyFlag, 1);
  // File order sysDownFlag (field 14), eventRptDstFlag (15); row order the
  // other way round.
  EXPECT_EQ(r->sysDownFlag, 1);
  EXPECT_EQ(r->eventRptDstFlag, 0);
  EXPECT_EQ(r->infoUpdateFlag, 1);
  EXPECT_EQ(r->msgInhibit, 1);
  EXPECT_EQ(r->mAlarmOccurType, 2);
  EXPECT_STREQ(r->printRefNum, "A403");
  // The id text "0x0A000001" is read as its hexadecimal value.
  EXPECT_EQ(r->eventId, 0x0A000001u);
  EXPECT_STREQ(r->cause, "disk full");
  EXPECT_STREQ(r->solution, "add a disk");
}

TEST(EventLoad, TextsAndSplitRecords) {
  std::vector<std::string> f = fields("11");
  // Three lines, each break just before a field separator.
  std::string split = line(f);
  split.insert(split.find("#DISK_FULL"), "\n");
  split.insert(split.find("#A403"), "\n");
  // The oversized texts are cut to their columns: a 2000-character solution to 1023, a
  // 300-character name to 256, and "ABCDEFGHIJ" to "ABCDEF".
  std::vector<std::string> longSol = fields("12", "B1", "c", std::string(2000, 's'));
  std::vector<std::string> longName = fields("13");
  longName[8] = std::string(300, 'n');
  longName[23] = "ABCDEFGHIJ";
  const std::vector<std::string> f14 = fields("14");
  std::vector<std::string> short24(f14.begin(), f14.begin() + 24);
  // Surrounding blanks and tabs are trimmed: " R1 " becomes "R1".
  std::vector<std::string> blanks = fields("15", " R1 ", "\tcause with blanks \t");
  TableSeg seg;
  LogCapture log;
  ASSERT_TRUE(seg.build("", split + line(longSol) + line(longName) + line(short24) + line(blanks)));
  ASSERT_EQ(seg.evt()->mHoldNum, 5u);
  EXPECT_EQ(rowOf(seg.evt(), 0)->eventId, 11u);
  EXPECT_STREQ(rowOf(seg.evt(), 0)->eventName, "DISK_FULL");
  EXPECT_STREQ(rowOf(seg.evt(), 0)->solution, "add a disk");
  EXPECT_EQ(std::string(rowOf(seg.evt(), 1)->solution), std::string(1023, 's'));
  EXPECT_EQ(std::string(rowOf(seg.evt(), 2)->eventName), std::string(256, 'n'));
  EXPECT_STREQ(rowOf(seg.evt(), 2)->printRefNum, "ABCDEF");
  EXPECT_STREQ(rowOf(seg.evt(), 3)->printRefNum, "A403");
  EXPECT_EQ(rowOf(seg.evt(), 3)->eventId, 0u);
  EXPECT_STREQ(rowOf(seg.evt(), 3)->cause, "");
  EXPECT_STREQ(rowOf(seg.evt(), 3)->solution, "");
  EXPECT_STREQ(rowOf(seg.evt(), 4)->printRefNum, "R1");
  EXPECT_STREQ(rowOf(seg.evt(), 4)->cause, "cause with blanks");
  // The load log prints the id in decimal and hexadecimal: 11 and 0x0000000b.
  EXPECT_TRUE(log.has("printRefNum[A403], eventId[11,0x0000000b], cause[disk full], solution[add a disk]"));
}

TEST(EventLoad, FiveHundredRowsFillTheTable) {
  std::string file;
  for (int i = 0; i < 500; ++i) file += line(fields(std::to_string(i)));
  {
    TableSeg seg;
    ASSERT_TRUE(seg.build("", file));
    EXPECT_EQ(seg.evt()->mHoldNum, 500u);
  }
  TableSeg seg;
  LogCapture log;
  // A 501st line makes the whole build fail, and the log names mSet of row 500.
  EXPECT_FALSE(seg.build("", file + line(fields("500"))));
  EXPECT_TRUE(log.has("shmUID->mSet(500) Fail. err(Max Hold Num Over (500)/(500))")) << log.text();
}

// ---------------------------------------------------------------------------
// Row class

class EventRows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(seg.build()); }
  // The semaphore must be back at 1, so no operation leaves it taken.
  void TearDown() override { EXPECT_EQ(seg.sem().value(), 1); }
  // An object with distinct values in every field.
  static void fill(SHM_FLT_EVENT_PROFILE& o, unsigned eventId, const char* ref) {
    o.mSetZero();
    o.sysType = 3;
    o.probableCause = 1280;
    o.specialProblem = 7;
    o.category = 4;
    o.sysCompType = 700;
    o.eventType = 2;
    o.thresholdType = 1;
    o.procType = 5;
    snprintf(o.eventName, sizeof(o.eventName), "%s", "EVT");
    o.alarmLevel = 1;
    o.procKeyFlag = 1;
    // Distinct values 9 and 8 make the swapped order in the written file visible.
    o.sysDownFlag = 9;
    o.eventRptDstFlag = 8;
    o.useOnlyPcFlag = 1;
    o.alarmInhibit = 1;
    o.mAlarmOccurType = 2;
    snprintf(o.printRefNum, sizeof(o.printRefNum), "%s", ref);
    o.eventId = eventId;
    snprintf(o.cause, sizeof(o.cause), "%s", "cause");
    snprintf(o.solution, sizeof(o.solution), "%s", "solution");
  }
  // eventType can be overridden so that the type select has rows to tell apart.
  ShmRtn insert(unsigned eventId, const char* ref = "A403", uint8_t eventType = 2) {
    SHM_FLT_EVENT_PROFILE o;
    fill(o, eventId, ref);
    o.eventType = eventType;
    return o.mInsert(seg.evt());
  }
  std::string file() const { return seg.home().readData(kEvtFile); }

  TableSeg seg;
};

TEST_F(EventRows, WrittenLineAndRoundTrip) {
  SHM_FLT_EVENT_PROFILE o;
  fill(o, 0x90000000u, "A403");
  ASSERT_EQ(o.mInsert(seg.evt()), shmRtn_Success);
  // sysDownFlag (9) before eventRptDstFlag (8); the event id as a signed
  // decimal of its 32 bits.
  EXPECT_EQ(file(), "3#1280#7#4#700#2#1#5#EVT#1#1#0#0#9#8#0#1#0#0#0#0#1#2#A403#-1879048192#cause#solution;\n");
  TableSeg reload;
  ASSERT_TRUE(reload.build("", file()));
  EventPfTYPE* a = rowOf(seg.evt(), 0);
  EventPfTYPE* b = rowOf(reload.evt(), 0);
  ASSERT_NE(b, nullptr);
  // The reloaded row equals the inserted one byte for byte, so the written line loses nothing.
  EXPECT_EQ(memcmp(a, b, sizeof(*a)), 0);
  SHM_FLT_EVENT_PROFILE found;
  ASSERT_EQ(found.mSelect(reload.evt(), 0x90000000u), shmRtn_Success);
  EXPECT_EQ(found.sysDownFlag, 9);
  EXPECT_EQ(found.eventRptDstFlag, 8);
}

TEST_F(EventRows, EmptyTextsSurviveAReload) {
  SHM_FLT_EVENT_PROFILE o;
  fill(o, 5, "");
  o.eventName[0] = '\0';
  ASSERT_EQ(o.mInsert(seg.evt()), shmRtn_Success);
  EXPECT_EQ(file(), "3#1280#7#4#700#2#1#5# #1#1#0#0#9#8#0#1#0#0#0#0#1#2# #5#cause#solution;\n");
  TableSeg reload;
  ASSERT_TRUE(reload.build("", file()));
  EXPECT_EQ(memcmp(rowOf(seg.evt(), 0), rowOf(reload.evt(), 0), sizeof(EventPfTYPE)), 0);
}

TEST_F(EventRows, TextsThatWouldBreakTheRecordAreRefused) {
  LogCapture log;
  // '#', ';' and newline are the file's field separator, record end and line end.
  const char* bad[] = {"a#b", "a;b", "a\nb"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    SHM_FLT_EVENT_PROFILE o;
    fill(o, 1, "A1");
    snprintf(o.cause, sizeof(o.cause), "%s", text);
    EXPECT_EQ(o.mInsert(seg.evt()), shmRtn_Fail);
    fill(o, 1, "A1");
    snprintf(o.eventName, sizeof(o.eventName), "%s", text);
    EXPECT_EQ(o.mInsert(seg.evt()), shmRtn_Fail);
  }
  EXPECT_TRUE(log.has("violate constraint: cause holds a separator or a newline"));
  // None of the six attempts stored a row.
  EXPECT_EQ(seg.evt()->mHoldNum, 0u);
  ASSERT_EQ(insert(1), shmRtn_Success);
  SHM_FLT_EVENT_PROFILE o;
  fill(o, 1, "A;");
  EXPECT_EQ(o.mUpdate(seg.evt(), 0), shmRtn_Fail);
  EXPECT_EQ(o.mUpdate(seg.evt(), 1280, 7), shmRtn_Fail);
  // Both update forms refused "A;", so the file still holds the row exactly as inserted.
  EXPECT_EQ(file(), line({"3", "1280", "7", "4", "700", "2", "1", "5", "EVT", "1", "1", "0", "0", "9", "8", "0",
                          "1", "0", "0", "0", "0", "1", "2", "A403", "1", "cause", "solution"}));
}

TEST_F(EventRows, InsertChecksAndCuts) {
  LogCapture log;
  SHM_FLT_EVENT_PROFILE o;
  fill(o, 1, "A1");
  o.cause[0] = '\0';
  // An empty cause or solution is refused on insert.
  EXPECT_EQ(o.mInsert(seg.evt()), shmRtn_Fail);
  EXPECT_TRUE(log.has("violate constraint: length(cause) is zero"));
  fill(o, 1, "A1");
  o.solution[0] = '\0';
  EXPECT_EQ(o.mInsert(seg.evt()), shmRtn_Fail);
  EXPECT_TRUE(log.has("violate constraint: length(solution) is zero"));
  // Nothing was written: the file is absent or empty.
  EXPECT_FALSE(seg.home().hasData(kEvtFile) && !file().empty());
  // A name filling all 257 bytes without an end keeps its first 256.
  fill(o, 1, "A1");
  memset(o.eventName, 'x', sizeof(o.eventName));
  ASSERT_EQ(o.mInsert(seg.evt()), shmRtn_Success);
  EXPECT_EQ(std::string(rowOf(seg.evt(), 0)->eventName), std::string(256, 'x'));
  // A row loaded without cause and solution can be updated, not inserted.
  SHM_FLT_EVENT_PROFILE sel;
  ASSERT_EQ(sel.mSelect(seg.evt(), 0), shmRtn_Success);
  sel.cause[0] = '\0';
  sel.solution[0] = '\0';
  EXPECT_EQ(sel.mUpdate(seg.evt(), 0), shmRtn_Success);
  EXPECT_EQ(sel.mInsert(seg.evt()), shmRtn_Fail);
}

TEST_F(EventRows, SevenSelects) {
  // Four rows: ids 100, 200, 100, 300; types 0, 2, 2, 1; references "A403", "B1", "C22", "a40".
  ASSERT_EQ(insert(100, "A403", 0), shmRtn_Success);
  ASSERT_EQ(insert(200, "B1", 2), shmRtn_Success);
  ASSERT_EQ(insert(100, "C22", 2), shmRtn_Success);
  ASSERT_EQ(insert(300, "a40", 1), shmRtn_Success);
  SHM_FLT_EVENT_PROFILE o;
  // Two rows of one event id: the lower first, then the other, then no data.
  ASSERT_EQ(o.mSelect(seg.evt(), 100u), shmRtn_Success);
  EXPECT_STREQ(o.printRefNum, "A403");
  EXPECT_EQ(o.mGetRID(), 0);
  ASSERT_EQ(o.mSelectNext(seg.evt()), shmRtn_Success);
  EXPECT_STREQ(o.printRefNum, "C22");
  EXPECT_EQ(o.mSelectNext(seg.evt()), shmRtn_NoData);

  // The unsigned char overload selects by event type and lists rows 1 and 2, the two inserted with
  // eventType 2.
  ASSERT_EQ(o.mSelect(seg.evt(), static_cast<unsigned char>(fltEventTypeStatus)), shmRtn_Success);
  EXPECT_EQ(o.mSelectedCount, 2u);
  EXPECT_EQ(o.mSelectList[0], 1u);
  EXPECT_EQ(o.mSelectList[1], 2u);

  // Print reference: the row's text, ignoring case, begins the argument.
  struct RefCase {
    const char* arg;
    ShmRtn want;
    xui32 count;
  };
  // "a40300" begins with both "A403" and "a40", ignoring case, giving 2; "A40" begins only with
  // "a40", giving 1; "Z" begins with none, so the call fails with a count of 0.
  const RefCase refs[] = {{"a40300", shmRtn_Success, 2}, {"A403", shmRtn_Success, 2}, {"A40", shmRtn_Success, 1},
                          {"B1x", shmRtn_Success, 1},    {"Z", shmRtn_Fail, 0}};
  for (const RefCase& c : refs) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(o.mSelect(seg.evt(), c.arg), c.want);
    EXPECT_EQ(o.mSelectedCount, c.count);
  }
  ASSERT_EQ(o.mSelect(seg.evt(), "A40"), shmRtn_Success);
  EXPECT_STREQ(o.printRefNum, "a40");  // "A403" is not the beginning of "A40"
  LogCapture log;
  // The cast picks the const char* overload; a plain nullptr would be ambiguous among the
  // overloads.
  EXPECT_EQ(o.mSelect(seg.evt(), static_cast<const char*>(nullptr)), shmRtn_Fail);
  EXPECT_TRUE(log.has("invalid parameter(printRefNum=null)"));

  // All four rows share 3, 1280 and 7 from fill; no row has sysType 4.
  ASSERT_EQ(o.mSelect(seg.evt(), 3u, 1280u, 7u), shmRtn_Success);
  EXPECT_EQ(o.mSelectedCount, 4u);
  EXPECT_EQ(o.mSelect(seg.evt(), 4u, 1280u, 7u), shmRtn_Fail);
  ASSERT_EQ(o.mSelect(seg.evt(), 1280u, 7u), shmRtn_Success);
  // A plain int selects by row index: row 3 is the one with id 300.
  ASSERT_EQ(o.mSelect(seg.evt(), 3), shmRtn_Success);
  EXPECT_EQ(o.eventId, 300u);
  // Without keys every row is selected.
  ASSERT_EQ(o.mSelect(seg.evt()), shmRtn_Success);
  EXPECT_EQ(o.mSelectedCount, 4u);
  EXPECT_EQ(o.mTest(seg.evt()), shmRtn_Success);
}

TEST_F(EventRows, AnEmptyPrintReferenceBeginsEveryText) {
  SHM_FLT_EVENT_PROFILE o;
  fill(o, 1, "");
  ASSERT_EQ(o.mInsert(seg.evt()), shmRtn_Success);
  // An empty stored reference begins any argument, so it is found.
  EXPECT_EQ(o.mSelect(seg.evt(), "anything"), shmRtn_Success);
}

TEST_F(EventRows, UpdatesAndDeletes) {
  ASSERT_EQ(insert(1), shmRtn_Success);
  ASSERT_EQ(insert(2), shmRtn_Success);
  LogCapture log;
  SHM_FLT_EVENT_PROFILE o;
  fill(o, 42, "UPD");
  // The update hits only the first row with keys 1280 and 7, which is row 0.
  ASSERT_EQ(o.mUpdate(seg.evt(), 1280, 7), shmRtn_Success);
  EXPECT_EQ(o.mGetRID(), 0);  // the first of the two rows with those keys
  EXPECT_EQ(rowOf(seg.evt(), 0)->eventId, 42u);
  EXPECT_EQ(rowOf(seg.evt(), 1)->eventId, 2u);
  EXPECT_EQ(o.mUpdate(seg.evt(), 99, 7), shmRtn_Fail);
  EXPECT_TRUE(log.has("There is No Data to Update"));
  // Row 9 has never been used, so the update fails.
  EXPECT_EQ(o.mUpdate(seg.evt(), 9), shmRtn_Fail);
  EXPECT_TRUE(log.has("shmUID->mFind(9) Fail. err(ele(9) is Not Used)"));
  EXPECT_EQ(o.mDelete(seg.evt(), 99, 7), shmRtn_Fail);
  EXPECT_TRUE(log.has("There is No Data to Delete"));
  // Only row 0 goes; row 2 keeps index 1 because rows are not moved.
  ASSERT_EQ(o.mDelete(seg.evt(), 1280, 7), shmRtn_Success);  // only the first match
  EXPECT_EQ(seg.evt()->mHoldNum, 1u);
  EXPECT_EQ(rowOf(seg.evt(), 1)->eventId, 2u);
  EXPECT_EQ(o.mDelete(seg.evt(), 0), shmRtn_Fail);
  EXPECT_TRUE(log.has("Delete Data Fail [0]"));
  ASSERT_EQ(o.mDelete(seg.evt(), 1), shmRtn_Success);
  // With both rows deleted the file is left empty.
  EXPECT_EQ(file(), "");
}

TEST_F(EventRows, FullTableRefuses) {
  for (unsigned i = 0; i < 500; ++i) ASSERT_EQ(insert(i), shmRtn_Success);
  LogCapture log;
  EXPECT_EQ(insert(500), shmRtn_Fail);
  EXPECT_TRUE(log.has("mPreSet Fail"));
  // The failure text is left in the global errorData.
  EXPECT_STREQ(errorData.string, "Max Hold Num Over (500)/(500)");
}

}  // namespace
