// The record file of a peer stand-in (qmim, isdh, mgfm, cdrm, dbrm): one
// line per record, appended and flushed whole, so a reader always finds
// whole lines. A cap bounds it: a record that would take the file past the
// cap first moves the file to PATH.1 (dropping the one before) and starts
// the file anew, so the file never passes the cap, holds the latest records
// and, with PATH.1, the ones before them: never more than twice the cap on
// disk. Test equipment.
#ifndef STANDINRECORD_H
#define STANDINRECORD_H

#include <cstdio>
#include <string>

class StandinRecord {
 public:
  // The cap a stand-in takes unless told otherwise (-m), and the smallest
  // it accepts.
  static constexpr unsigned long long kDefaultCap = 64ULL << 20;
  static constexpr unsigned long long kMinCap = 64ULL << 10;

  StandinRecord() = default;
  ~StandinRecord();
  StandinRecord(const StandinRecord&) = delete;
  StandinRecord& operator=(const StandinRecord&) = delete;

  // Opens path for appending under cap bytes (0: no cap); what the file
  // holds already counts. false when it cannot be opened.
  bool mOpen(const std::string& path, unsigned long long cap);
  bool mIsOpen() const { return mFile != nullptr; }
  // Appends one record (its text without the line end). A record longer
  // than the cap is cut to it. Nothing without an open file.
  void mWrite(const std::string& text);
  void mClose();
  unsigned long long mSize() const { return mBytes; }

 private:
  // Moves the file to PATH.1 and opens it anew (emptied when it cannot be
  // moved).
  void mRotate();

  FILE* mFile = nullptr;
  std::string mPath;
  unsigned long long mCap = 0;
  unsigned long long mBytes = 0;
};

// The value of a cap option: bytes, with k, M or G for KiB, MiB or GiB; 0
// for none. false for any other text and for a cap below kMinCap.
bool standinParseCap(const char* text, unsigned long long* cap);

#endif  // STANDINRECORD_H
