// The tables this host's replication client announced, and where their
// elements lie, for the pair mode of the replication server stand-in.
//
// A table is announced by key, size and offset (TBL_INFO) before its owner
// formats it, so nothing is resolved at announcement: every lookup reads the
// table header (GenTableInfo) at its offset, and only a header marked
// complete names the table id. A change record and a piece from the mate
// name a table by id, a cluster part and an element index; the element's
// place is the row (id tables) or the entry with its key area (hash tables)
// of that index in that part, as the part's own head lays it out.
//
// Everything read from a segment comes from another process and is not
// trusted: the part count, the part offsets and sizes, the offset arrays
// and the element sizes are checked against the segment before any element
// byte is read or written. A place outside its part or its segment is a
// refusal with its reason, never an access.
//
// Offsets of places count from the start of the System V segment. An owner
// announces either the whole segment or, for a segment that begins with a
// 32-byte creation head (UShmHead), its user area; the table offset then
// counts from the user area, and the head is added here.
//
// One thread (the stand-in's world). Segments are attached read-write once
// and detached when the object goes.
#ifndef GSSBTABLES_H
#define GSSBTABLES_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "GenShm.h"
#include "GssMsg.h"

class GssbTables {
 public:
  // One element's place.
  struct Place {
    xi64 mOffset;      // from the segment start
    xui32 mSize;       // bytes of the row or entry
    char* mAddr;       // in this process
    Boolean* mRebuild; // the part head's "derive counters and chains" mark
  };

  GssbTables() = default;
  ~GssbTables();
  GssbTables(const GssbTables&) = delete;
  GssbTables& operator=(const GssbTables&) = delete;

  // Records an announced table (an announcement repeated by a client that
  // reconnected is recorded once) and attaches its segment when it exists;
  // a segment that was removed and made again is attached anew. Returns ""
  // or why the segment cannot be used yet (the table stays recorded and is
  // attached at its next use).
  std::string mAnnounce(const GssMsgTblInfo& t);

  // The place of element `index` of the cluster part of table `tblId`.
  // "" with *out set, or the reason (unknown table, part or index, a part
  // whose layout does not fit its segment).
  std::string mFind(xui32 tblId, xui32 clustId, xui32 index, Place* out);

  // Number of elements of a part; "" or the reason.
  std::string mCount(xui32 tblId, xui32 clustId, xui32* count);

  // Writes a piece the mate sent, only at exactly the place of its element
  // (offset and size must match this host's layout), and marks the part for
  // a rebuild of its counters and chains. "" or the reason (nothing written).
  std::string mWrite(const GssMsgPieceInfo& p, const char* data);

  // (cluster id, table id) of every part of every announced table whose
  // header is complete.
  std::vector<std::pair<xui32, xui32>> mParts();
  // The same for one announced table id only.
  std::vector<std::pair<xui32, xui32>> mParts(xui32 tblId);

  // Number of tables announced.
  size_t mSize() const { return mTbls.size(); }

 private:
  struct Tbl {
    GssMsgTblInfo mInfo;
    int mShmId = -1;
    char* mSeg = nullptr;  // attach address, null when not attached
    xui64 mSegSize = 0;
    xui64 mSkip = 0;       // 0 or the creation head
  };
  // The head of a part of either family, as far as places need it.
  struct Part {
    char* mStart;       // in this process
    xui64 mOffset;      // from the segment start
    xui64 mSize;
    xui32 mCount;       // elements
    xui32 mEntrySize;
    xi64 mArrayOffset;  // offset array of the rows or entries, from the part start
    Boolean* mRebuild;
  };
  std::string mAttach(Tbl* t);
  // The checked part of a cluster of a table; "" or the reason.
  std::string mPart(xui32 tblId, xui32 clustId, Part* out);
  // The complete header of table tblId, with the table's start and the bytes
  // the table may span; null with *why.
  const GenTableInfo* mHeader(xui32 tblId, Tbl** tbl, xui64* start, xui64* room, std::string* why);

  std::vector<Tbl> mTbls;
};

#endif  // GSSBTABLES_H
