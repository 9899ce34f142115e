// INI configuration files: key lookups, section reads and in-place updates
// of line-oriented INI files, plus two small helpers of configuration
// readers (environment lookup with a default, float byte order).
//
// Every call opens, reads and closes the file; nothing is cached.
#ifndef UCFG_H
#define UCFG_H

#include "GenList.h"
#include "UType.h"

// One token of a line, a heap copy made with malloc; freed by the destructor.
class UCfgStr {
 public:
  char* value;

  UCfgStr() : value(nullptr) {}
  explicit UCfgStr(const char* text);
  ~UCfgStr();
  UCfgStr(const UCfgStr&) = delete;
  UCfgStr& operator=(const UCfgStr&) = delete;
};

class UCfgInt {
 public:
  int value;

  UCfgInt() : value(0) {}
  explicit UCfgInt(int v) : value(v) {}
};

// Pointer lists owning their records (released with delete).
using UCfgStrList = GenPList<UCfgStr>;
using UCfgStrCons = GenPCons<UCfgStr>;
using UCfgIntList = GenPList<UCfgInt>;
using UCfgIntCons = GenPCons<UCfgInt>;

// One key line of a section: the key and its values as tokens.
class UCfgEntry {
 public:
  char section[1024];  // section the line came from
  int argc;            // tokens kept: the key and its values
  char** argv;         // argc pointers into vlist's strings, key first, then NULL
  UCfgStrList* vlist;  // the tokens in line order, owned by the entry

  explicit UCfgEntry(const char* section);
  ~UCfgEntry();
  UCfgEntry(const UCfgEntry&) = delete;
  UCfgEntry& operator=(const UCfgEntry&) = delete;
};

using UCfgEntryList = GenPList<UCfgEntry>;
using UCfgEntryCons = GenPCons<UCfgEntry>;

// Lookups: 1 on success, 0 on failure. `section` NULL means any section.
int uCfgGetStrs(const char* fname, const char* section, const char* field, UCfgStrList* vlist,
                const char* deliminator);
int uCfgGetStr(const char* fname, const char* section, const char* field, char* value, int size,
               const char* deliminator);
int uCfgGetInt(const char* fname, const char* section, const char* field, int* value, const char* deliminator);
int uCfgGetInts(const char* fname, const char* section, const char* field, UCfgIntList* vlist,
                const char* deliminator);
// One entry per key line of `section` (all sections when NULL); with `elist`
// NULL only tells whether the section exists.
int uCfgGetSection(const char* fname, const char* section, UCfgEntryList* elist);

// Replace the value of an existing key line; the previous file stays as
// "<fname>.bak". A failure leaves the file as it was.
int uCfgSetStr(const char* fname, const char* section, const char* field, const char* value,
               const char* deliminator);
int uCfgSetInt(const char* fname, const char* section, const char* field, int value, const char* deliminator);

// Value of an environment variable, "." when unset.
char* uCfgGetEnv(const char* pVarName);

// The four bytes of a float in reverse order (host to network and back).
float uHTONF(float ff);
float uNTOHF(float ff);

#endif  // UCFG_H
