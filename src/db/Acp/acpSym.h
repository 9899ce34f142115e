// Symbols of the program's own code and the walk over a captured call stack
// (acpCallstack.h), for crash reports. The lookup reads the ELF symbol table
// of the object that holds an address directly from its file (the loader's
// file name, else /proc/self/exe); it allocates nothing and prints nothing:
// printing a frame is the walk callback's business.
//
// Every field read from the file is checked before it is used (header and
// entry sizes, the string table's link and size, each name's offset), so a
// damaged or foreign file yields "no name", never a crash. A table and its
// results are used by one thread at a time.
#ifndef ACP_SYM_H
#define ACP_SYM_H

#include "acpCallstack.h"
#include "acpStr.h"
#include "acpTypes.h"

constexpr acp_size_t ACP_SYM_NAME_MAX = 64;

struct acp_sym_info_t {
  acp_str_t mFileName;  // object file (constant string of the loader's text)
  acp_str_t mFuncName;  // function name in the table's buffer, or a null string
  void* mFileAddr;      // load address of the object
  void* mFuncAddr;      // start of the enclosing function, or null
};

// The buffer a found name is read into: valid until the next lookup with the
// same table. Names are cut to 63 characters.
struct acp_sym_table_t {
  acp_char_t mSymNameBuffer[ACP_SYM_NAME_MAX];
};

struct acp_callstack_frame_t {
  acp_sint32_t mIndex;  // 0 for the first frame reported, then +1
  void* mAddress;
  acp_sym_info_t mSymInfo;
};

// Frame callback: 0 to go on, anything else stops the walk.
typedef acp_sint32_t (*acp_callstack_callback_t)(acp_callstack_frame_t* aFrame, void* aUserData);

// Nothing to prepare or release; 0.
acp_rc_t acpSymTableInit(acp_sym_table_t* aTable);
acp_rc_t acpSymTableFinal(acp_sym_table_t* aTable);

// Resolves aAddress. 2 (ENOENT) when no loaded object holds it (strings null,
// addresses null). Otherwise 0: mFileName and mFileAddr name the object;
// mFuncName (pointing into aTable) and mFuncAddr name the function symbol
// whose range holds the address, or are null when the file cannot be read,
// has no usable symbol table (stripped) or no function covers the address.
acp_rc_t acpSymFind(acp_sym_table_t* aTable, acp_sym_info_t* aInfo, void* aAddress);

// Reports the frames of aCallstack (null: the calling thread's frames,
// captured now) to aCallback, innermost first, with their symbols. Only
// captured return addresses are reported: before each report mPC takes the
// next entry of mFrames, so the walk never reads an unset mPC. Consumes the
// call stack (mCursor = mNoFrames afterwards, mPC the last address reported).
// 0 at the end; 125 when the callback stopped the walk.
acp_rc_t acpCallstackTraceInternal(acp_callstack_t* aCallstack, acp_callstack_callback_t aCallback,
                                   void* aUserData);

#endif  // ACP_SYM_H
