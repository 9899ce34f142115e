// Apply mode of dbrm (DbrmApply.h).
#include "DbrmApply.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Offsets of the body and of the descriptions (dbrm.cpp has the same).
constexpr size_t kHeadLen = 156, kCmd = 0, kTbl = 4, kNameLen = 128, kVcId = 136, kRowId = 140, kDataLen = 152;
// A table description holds rowSize at 132 and the column count at 136; a column description holds
// type, size, offset and key at 128, 132, 136 and 140, after its name.
constexpr size_t kTblMetaLen = 140, kColMetaLen = 144;

// One column as a CREATE described it; mType chooses the binding in bindCol, and key bit 0x10
// marks a shadow-key column.
struct Col {
  std::string mName;
  int32_t mType;
  int32_t mSize;
  int32_t mOffset;
  int32_t mKey;
};
struct Tbl {
  int32_t mRowSize;
  std::vector<Col> mCols;
};

sqlite3* g_db = nullptr;
// Keyed by table name; a later CREATE of the same name replaces the earlier description, and
// dbrmApplyClose empties the map.
std::map<std::string, Tbl> g_tbls;

int32_t geti32(const uint8_t* b, size_t off) {
  int32_t v;
  memcpy(&v, b + off, 4);
  return v;
}
std::string text(const uint8_t* p, size_t width) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), width));
}
// Names go into the statement text: letters, digits and '_' only.
bool plainName(const std::string& n) {
  if (n.empty()) return false;
  for (char c : n)
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// Binds the column's value at index i (1-based) from the row image.
void bindCol(sqlite3_stmt* st, int i, const Col& c, const uint8_t* row) {
  const uint8_t* p = row + c.mOffset;
  switch (c.mType) {
    case 1:   // XC8
    case 15: {  // USERDEF
      const std::string t = text(p, static_cast<size_t>(c.mSize));
      sqlite3_bind_text(st, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      return;
    }
    // Types 2 and 4 read one unsigned byte and type 3 reads one signed byte, so 0xFF binds 255 or
    // -1.
    case 2: case 4: sqlite3_bind_int64(st, i, *p); return;
    case 3: sqlite3_bind_int64(st, i, static_cast<int8_t>(*p)); return;
    case 5: { int16_t v; memcpy(&v, p, 2); sqlite3_bind_int64(st, i, v); return; }
    case 6: { uint16_t v; memcpy(&v, p, 2); sqlite3_bind_int64(st, i, v); return; }
    case 7: case 13: case 14: { int32_t v; memcpy(&v, p, 4); sqlite3_bind_int64(st, i, v); return; }
    case 8: { uint32_t v; memcpy(&v, p, 4); sqlite3_bind_int64(st, i, v); return; }
    case 9: { int64_t v; memcpy(&v, p, 8); sqlite3_bind_int64(st, i, v); return; }
    case 10: {
      uint64_t v;
      memcpy(&v, p, 8);
      // An 8-byte value with all bits set is above INT64_MAX and is bound as the 20-digit text
      // 18446744073709551615; d holds those 20 digits and the NUL.
      if (v <= static_cast<uint64_t>(INT64_MAX)) {
        sqlite3_bind_int64(st, i, static_cast<int64_t>(v));
      } else {
        char d[24];
        snprintf(d, sizeof(d), "%llu", static_cast<unsigned long long>(v));
        sqlite3_bind_text(st, i, d, -1, SQLITE_TRANSIENT);
      }
      return;
    }
    case 11: { float v; memcpy(&v, p, 4); sqlite3_bind_double(st, i, v); return; }
    case 12: { double v; memcpy(&v, p, 8); sqlite3_bind_double(st, i, v); return; }
    default: sqlite3_bind_null(st, i); return;
  }
}

// Placeholders are numbered with the values first and then the keys, which matches the SQL that
// dbrmApply builds, where WHERE comes last.
std::string run(const std::string& sql, const std::vector<const Col*>& vals, const uint8_t* row,
                const std::vector<int64_t>& keys) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(g_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    return std::string("err prepare ") + sqlite3_errmsg(g_db);
  int i = 1;
  for (const Col* c : vals) bindCol(st, i++, *c, row);
  for (int64_t k : keys) sqlite3_bind_int64(st, i++, k);
  const int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return std::string("err step ") + sqlite3_errmsg(g_db);
  // sqlite3_changes gives the rows this statement changed, so an UPDATE or DELETE whose keys match
  // nothing answers "ok rows=0".
  return "ok rows=" + std::to_string(sqlite3_changes(g_db));
}

}  // namespace

bool dbrmApplyOpen(const std::string& path, std::string* err) {
  // Without SQLITE_OPEN_CREATE a missing file fails; a handle left after a failure is closed
  // through dbrmApplyClose, and a NULL handle means SQLite could not allocate one.
  if (sqlite3_open_v2(path.c_str(), &g_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    *err = g_db != nullptr ? sqlite3_errmsg(g_db) : "no memory";
    dbrmApplyClose();
    return false;
  }
  // Waits up to 2,000 ms for a lock held by another connection to the file before a step gives
  // SQLITE_BUSY.
  sqlite3_busy_timeout(g_db, 2000);
  return true;
}

void dbrmApplyClose() {
  if (g_db != nullptr) sqlite3_close(g_db);
  g_db = nullptr;
  g_tbls.clear();
}

std::string dbrmApply(const uint8_t* b, size_t len) {
  if (g_db == nullptr) return "err no database";
  const int32_t cmd = geti32(b, kCmd);
  const int32_t dataLen = geti32(b, kDataLen);
  // The data must fill the body exactly: a dataLen of 40 needs a len of 196.
  if (len < kHeadLen || dataLen < 0 || kHeadLen + static_cast<size_t>(dataLen) != len) return "err length";
  const std::string name = text(b + kTbl, kNameLen);
  if (!plainName(name)) return "err table name";
  const uint8_t* data = b + kHeadLen;
  if (cmd == 0) {
    if (static_cast<size_t>(dataLen) < kTblMetaLen) return "err short description";
    const int32_t rowSize = geti32(data, 132), cnt = geti32(data, 136);
    // With 3 columns the data must hold at least 140 + 3 × 144 = 572 bytes.
    if (rowSize < 0 || cnt < 0 || kTblMetaLen + static_cast<size_t>(cnt) * kColMetaLen > static_cast<size_t>(dataLen))
      return "err description";
    Tbl t;
    t.mRowSize = rowSize;
    for (int32_t i = 0; i < cnt; ++i) {
      const uint8_t* c = data + kTblMetaLen + static_cast<size_t>(i) * kColMetaLen;
      Col col{text(c, kNameLen), geti32(c, 128), geti32(c, 132), geti32(c, 136), geti32(c, 140)};
      // Each column must lie inside the row: offset 8 with size 4 fits a rowSize of 12. The sum is
      // taken in 64 bits, so two large 32-bit values cannot wrap.
      if (!plainName(col.mName) || col.mSize < 0 || col.mOffset < 0 ||
          static_cast<int64_t>(col.mOffset) + col.mSize > rowSize)
        return "err column " + std::to_string(i);
      t.mCols.push_back(col);
    }
    g_tbls[name] = t;
    return "ok";
  }
  auto it = g_tbls.find(name);
  if (it == g_tbls.end()) return "err unknown table";
  const Tbl& t = it->second;
  std::vector<const Col*> keyCols, all;
  for (const Col& c : t.mCols) {
    all.push_back(&c);
    if (c.mKey & 0x10) keyCols.push_back(&c);
  }
  // Exactly two shadow-key columns are required, because the WHERE clause binds VCID to the first
  // and ROWID to the second.
  if (keyCols.size() != 2) return "err shadow key";
  uint32_t rowId;
  memcpy(&rowId, b + kRowId, 4);
  const std::vector<int64_t> keys = {b[kVcId], rowId};
  const std::string where = " WHERE " + keyCols[0]->mName + " = ? AND " + keyCols[1]->mName + " = ?";
  if (cmd == 1 || cmd == 2) {
    if (dataLen != t.mRowSize) return "err row size";
    std::string sql;
    if (cmd == 1) {
      std::string cols, marks;
      for (const Col* c : all) {
        cols += (cols.empty() ? "" : ",") + c->mName;
        marks += marks.empty() ? "?" : ",?";
      }
      // Every column, shadow keys included, takes its value from the row image; for columns A and
      // B this builds INSERT INTO name (A,B) VALUES (?,?).
      sql = "INSERT INTO " + name + " (" + cols + ") VALUES (" + marks + ")";
      return run(sql, all, data, {});
    }
    std::string sets;
    for (const Col* c : all) sets += (sets.empty() ? "" : ", ") + c->mName + " = ?";
    // UPDATE sets every column, the key columns too, then binds the message's VCID and ROWID for
    // the WHERE clause.
    return run("UPDATE " + name + " SET " + sets + where, all, data, keys);
  }
  if (cmd == 3) return run("DELETE FROM " + name + where, {}, data, keys);
  return "err command";
}
