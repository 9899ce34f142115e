// Values of the execution stage: the wire form of each server type (what
// the client sends as parameter data and reads as column data, big-endian)
// to and from the values SQLite stores.
//
// Storage rules: NUMERIC and FLOAT values that fit a signed 64-bit integer
// with scale 0 are INTEGER, every other one canonical decimal text (never
// REAL, so that no digit is lost); DATE values are text
// "YYYY-MM-DD HH:MI:SS.ffffff"; national text is kept as UTF-8; BIT and
// VARBIT as a text of '0' and '1'; NIBBLE as upper-case hexadecimal text;
// BYTE, VARBYTE and BINARY as blobs; INTERVAL as a REAL number of days.
#ifndef DBSRV_VALUE_H
#define DBSRV_VALUE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3_value;
struct sqlite3_stmt;

namespace dbsrv {

// Server type ids.
constexpr int32_t kTypeChar = 1;
constexpr int32_t kTypeVarchar = 12;
constexpr int32_t kTypeNumeric = 2;
constexpr int32_t kTypeFloat = 6;
constexpr int32_t kTypeNumber = 10002;
constexpr int32_t kTypeBit = -7;
constexpr int32_t kTypeVarbit = -100;
constexpr int32_t kTypeSmallint = 5;
constexpr int32_t kTypeInteger = 4;
constexpr int32_t kTypeBigint = -5;
constexpr int32_t kTypeReal = 7;
constexpr int32_t kTypeDouble = 8;
constexpr int32_t kTypeBinary = -2;
constexpr int32_t kTypeNibble = 20002;
constexpr int32_t kTypeByte = 20001;
constexpr int32_t kTypeVarbyte = 20003;
constexpr int32_t kTypeDate = 9;
constexpr int32_t kTypeInterval = 10;
constexpr int32_t kTypeBlob = 30;
constexpr int32_t kTypeBlobLocator = 31;
constexpr int32_t kTypeClob = 40;
constexpr int32_t kTypeClobLocator = 41;
constexpr int32_t kTypeNchar = -8;
constexpr int32_t kTypeNvarchar = -9;

struct SqlValue {
  enum Kind { kNull, kInt, kReal, kText, kBlob };
  Kind mKind = kNull;
  int64_t mInt = 0;
  double mReal = 0;
  std::string mText;  // text or blob bytes

  static SqlValue ofInt(int64_t v) { SqlValue s; s.mKind = kInt; s.mInt = v; return s; }
  static SqlValue ofReal(double v) { SqlValue s; s.mKind = kReal; s.mReal = v; return s; }
  static SqlValue ofText(const std::string& v) { SqlValue s; s.mKind = kText; s.mText = v; return s; }
  static SqlValue ofBlob(const std::string& v) { SqlValue s; s.mKind = kBlob; s.mText = v; return s; }
};

// Decodes the wire value of server type aType that starts at aData[*aAt]
// (aSize bytes in all), moving *aAt past it. false for a value that runs
// past aSize, an unknown type or a malformed value (aError says which).
bool valueDecode(int32_t aType, const uint8_t* aData, size_t aSize, size_t* aAt, SqlValue* aOut,
                 std::string* aError);

// Appends the wire form of aValue as server type aType (DATE text in
// another form than the stored one is read with aDateFormat). false with
// aError for a value the type cannot carry; nothing is appended then.
bool valueEncode(int32_t aType, const SqlValue& aValue, const std::string& aDateFormat, std::vector<uint8_t>* aOut,
                 std::string* aError);

// The value as SQLite holds it.
SqlValue valueOf(sqlite3_value* aValue);
SqlValue valueOfColumn(sqlite3_stmt* aStmt, int aColumn);
// Binds aValue as parameter aIndex (1-based); the SQLite result code.
int valueBind(sqlite3_stmt* aStmt, int aIndex, const SqlValue& aValue);

// The stored form of a value bound to a column of server type aTarget:
// decimal text for a NUMERIC column becomes an exact number by the storage
// rules, date text for a DATE column is read with aDateFormat and kept in
// the stored form; other values are returned as they are.
SqlValue valueForColumn(int32_t aTarget, const SqlValue& aValue, const std::string& aDateFormat);

// Date text (the stored form, or aFormat with the elements YYYY, MM, DD,
// HH, HH24, MI, SS, SSSSSS and literal characters) into its fields; false
// when it does not match or a field is out of range.
struct DateFields {
  int mYear = 1, mMonth = 1, mDay = 1, mHour = 0, mMinute = 0, mSecond = 0, mMicro = 0;
};
bool dateParse(const std::string& aText, const std::string& aFormat, DateFields* aOut);
std::string dateText(const DateFields& aFields);

}  // namespace dbsrv

#endif  // DBSRV_VALUE_H
