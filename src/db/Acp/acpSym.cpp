// Symbol lookup in the ELF symbol table of an object file, and the
// call-stack walk that uses it.
#include "acpSym.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "acpMem.h"

namespace {

// Room for the resolved /proc/self/exe path, with one byte kept for the terminator that readlink
// does not write.
constexpr acp_size_t sLinkTargetMax = 1024;
constexpr acp_uint64_t sSymbolEntrySize = sizeof(Elf64_Sym);  // 24
// 1024 symbols of 24 bytes each make a 24 KiB stack buffer per lookup.
constexpr acp_uint64_t sSymbolsPerRead = 1024;

// The null-string form used for results: size and length -1 and no text; a null mString means "no
// name".
void sSetNull(acp_str_t* aStr) {
  aStr->mExtendSize = 0;
  aStr->mSize = -1;
  aStr->mLength = -1;
  aStr->mString = nullptr;
}

// pread can return fewer bytes than asked, so the loop resumes where it stopped; a zero (end of
// file) or error result makes the whole read fail.
bool sReadAt(int aFd, acp_uint64_t aOffset, void* aBuffer, acp_size_t aSize) {
  acp_size_t sDone = 0;
  while (sDone < aSize) {
    const ssize_t sCount = pread(aFd, static_cast<acp_uint8_t*>(aBuffer) + sDone, aSize - sDone,
                                 static_cast<off_t>(aOffset + sDone));
    if (sCount <= 0) {
      return false;
    }
    sDone += static_cast<acp_size_t>(sCount);
  }
  return true;
}

// Section header number aIndex (entries of aEntrySize <= 64 bytes, the rest
// of the record zero).
bool sReadSection(int aFd, const Elf64_Ehdr& aHeader, acp_uint32_t aIndex, Elf64_Shdr* aSection) {
  memset(aSection, 0, sizeof(*aSection));
  // Only the first min(e_shentsize, 64) bytes are read. The caller rejects entry sizes above 64,
  // and a shorter entry leaves the remaining fields zero from the memset.
  const acp_size_t sSize = aHeader.e_shentsize < sizeof(*aSection) ? aHeader.e_shentsize : sizeof(*aSection);
  return sReadAt(aFd, aHeader.e_shoff + static_cast<acp_uint64_t>(aIndex) * aHeader.e_shentsize, aSection, sSize);
}

// Finds the function of aAddress in the open file; fills the name and the
// start address, or leaves them null.
void sFindInFile(int aFd, acp_uint64_t aLoadAddress, acp_uint64_t aAddress, acp_sym_table_t* aTable,
                 acp_sym_info_t* aInfo) {
  Elf64_Ehdr sHeader;
  // Only 64-bit ELF files with section headers are read; anything else leaves the results null.
  if (!sReadAt(aFd, 0, &sHeader, sizeof(sHeader)) || memcmp(sHeader.e_ident, ELFMAG, SELFMAG) != 0 ||
      sHeader.e_ident[EI_CLASS] != ELFCLASS64 || sHeader.e_shnum == 0 || sHeader.e_shentsize > 64 ||
      sHeader.e_shentsize == 0) {
    return;
  }
  // Symbol values of a fixed-address executable are absolute; in other objects they are offsets
  // from the load address that dladdr reported.
  const acp_uint64_t sBase = sHeader.e_type == ET_EXEC ? 0 : aLoadAddress;

  Elf64_Shdr sSymtab;
  bool sFound = false;
  for (acp_uint32_t i = 0; i < sHeader.e_shnum; i++) {
    Elf64_Shdr sSection;
    if (!sReadSection(aFd, sHeader, i, &sSection)) {
      return;
    }
    if (sSection.sh_type == SHT_SYMTAB) {
      sSymtab = sSection;  // the last one wins
      sFound = true;
    }
  }
  // sh_link names the string table that holds the symbol names. A link of 0 or out of range, or
  // entries shorter than Elf64_Sym, end the lookup.
  if (!sFound || sSymtab.sh_link == 0 || sSymtab.sh_link >= sHeader.e_shnum ||
      sSymtab.sh_entsize < sSymbolEntrySize) {
    return;
  }
  Elf64_Shdr sStrtab;
  if (!sReadSection(aFd, sHeader, sSymtab.sh_link, &sStrtab) || sStrtab.sh_size == 0) {
    return;
  }

  Elf64_Sym sBatch[sSymbolsPerRead];
  const acp_uint64_t sCount = sSymtab.sh_size / sSymtab.sh_entsize;
  for (acp_uint64_t sFirst = 0; sFirst < sCount; sFirst += sSymbolsPerRead) {
    const acp_uint64_t sInBatch = sCount - sFirst < sSymbolsPerRead ? sCount - sFirst : sSymbolsPerRead;
    // With the standard entry size a whole batch comes in one read; otherwise the first 24 bytes
    // of each entry are read at its own stride.
    if (sSymtab.sh_entsize == sSymbolEntrySize) {
      if (!sReadAt(aFd, sSymtab.sh_offset + sFirst * sSymbolEntrySize, sBatch, sInBatch * sSymbolEntrySize)) {
        return;
      }
    } else {
      for (acp_uint64_t k = 0; k < sInBatch; k++) {
        if (!sReadAt(aFd, sSymtab.sh_offset + (sFirst + k) * sSymtab.sh_entsize, &sBatch[k], sSymbolEntrySize)) {
          return;
        }
      }
    }
    for (acp_uint64_t k = 0; k < sInBatch; k++) {
      const Elf64_Sym& sSym = sBatch[k];
      const acp_uint64_t sStart = sBase + sSym.st_value;
      // Only function symbols whose range [start, start + size) holds the address count: start
      // 0x1000 with size 0x40 covers 0x1000 to 0x103F, and a size of 0 never matches.
      if (ELF64_ST_TYPE(sSym.st_info) != STT_FUNC || aAddress < sStart || aAddress - sStart >= sSym.st_size) {
        continue;
      }
      // A name offset outside the string table ends the lookup with no name rather than trying
      // later symbols.
      if (sSym.st_name >= sStrtab.sh_size) {
        return;
      }
      memset(aTable->mSymNameBuffer, 0, sizeof(aTable->mSymNameBuffer));
      // At most 64 bytes are read, and never past the table: a table of 100 bytes with a name at
      // offset 90 reads 10.
      const acp_uint64_t sLeft = sStrtab.sh_size - sSym.st_name;
      const acp_size_t sWant = sLeft < ACP_SYM_NAME_MAX ? static_cast<acp_size_t>(sLeft) : ACP_SYM_NAME_MAX;
      const ssize_t sRead = pread(aFd, aTable->mSymNameBuffer, sWant, static_cast<off_t>(sStrtab.sh_offset + sSym.st_name));
      // Forcing the last byte to NUL caps names at 63 characters; a shorter name ends at its own
      // NUL, and the memset zeroes the rest.
      aTable->mSymNameBuffer[ACP_SYM_NAME_MAX - 1] = '\0';
      if (sRead <= 0 || aTable->mSymNameBuffer[0] == '\0') {
        return;
      }
      // The name points into the table's buffer, so the next lookup with the same table replaces
      // it.
      aInfo->mFuncName.mString = aTable->mSymNameBuffer;
      aInfo->mFuncName.mLength = -1;
      aInfo->mFuncAddr = reinterpret_cast<void*>(sStart);
      return;
    }
  }
}

}  // namespace

acp_rc_t acpSymTableInit(acp_sym_table_t* aTable) {
  aTable->mSymNameBuffer[0] = '\0';
  return ACP_RC_SUCCESS;
}

acp_rc_t acpSymTableFinal(acp_sym_table_t* aTable) {
  (void)aTable;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpSymFind(acp_sym_table_t* aTable, acp_sym_info_t* aInfo, void* aAddress) {
  // The outputs are cleared first, so every early return leaves null results.
  sSetNull(&aInfo->mFileName);
  sSetNull(&aInfo->mFuncName);
  aInfo->mFileAddr = nullptr;
  aInfo->mFuncAddr = nullptr;
  Dl_info sDl;
  if (dladdr(aAddress, &sDl) == 0) {
    return ACP_RC_ENOENT;
  }
  // The file name is the loader's own text and is not copied.
  aInfo->mFileName.mString = const_cast<acp_char_t*>(sDl.dli_fname);
  aInfo->mFileAddr = sDl.dli_fbase;

  // When the loader's file name cannot be opened, the running executable's path from
  // /proc/self/exe is tried instead.
  int sFd = sDl.dli_fname != nullptr ? open(sDl.dli_fname, O_RDONLY | O_CLOEXEC) : -1;
  if (sFd == -1) {
    char sTarget[sLinkTargetMax];
    const ssize_t sLength = readlink("/proc/self/exe", sTarget, sizeof(sTarget) - 1);
    if (sLength > 0) {
      sTarget[sLength] = '\0';
      sFd = open(sTarget, O_RDONLY | O_CLOEXEC);
    }
  }
  if (sFd == -1) {
    // A file that cannot be opened still returns success, with the object known and the function
    // left null.
    return ACP_RC_SUCCESS;
  }
  sFindInFile(sFd, reinterpret_cast<acp_uint64_t>(sDl.dli_fbase), reinterpret_cast<acp_uint64_t>(aAddress),
              aTable, aInfo);
  (void)close(sFd);
  return ACP_RC_SUCCESS;
}

acp_rc_t acpCallstackTraceInternal(acp_callstack_t* aCallstack, acp_callstack_callback_t aCallback,
                                   void* aUserData) {
  acp_callstack_t sLocal;
  if (aCallstack == nullptr) {
    (void)acpCallstackInitFromSC(&sLocal, nullptr);
    // A null call stack is replaced by one captured here; the result of acpCallstackInitFromSC is
    // ignored.
    aCallstack = &sLocal;
  }
  acp_callstack_frame_t sFrame;
  sFrame.mIndex = 0;
  sFrame.mAddress = nullptr;
  sSetNull(&sFrame.mSymInfo.mFileName);
  sSetNull(&sFrame.mSymInfo.mFuncName);
  sFrame.mSymInfo.mFileAddr = nullptr;
  sFrame.mSymInfo.mFuncAddr = nullptr;
  // One table serves the whole walk, so each frame's name is valid only until the next frame is
  // looked up, which means during its callback.
  acp_sym_table_t sTable;
  (void)acpSymTableInit(&sTable);

  acp_rc_t sRC = ACP_RC_SUCCESS;
  while (aCallstack->mCursor < aCallstack->mNoFrames) {
    aCallstack->mPC = aCallstack->mFrames[aCallstack->mCursor];
    // The cursor moves before the callback, so after a stop mCursor already points past the frame
    // just reported.
    aCallstack->mCursor++;
    sFrame.mAddress = aCallstack->mPC;
    (void)acpSymFind(&sTable, &sFrame.mSymInfo, sFrame.mAddress);
    if (aCallback(&sFrame, aUserData) != 0) {
      sRC = 125;  // ECANCELED
      break;
    }
    sFrame.mIndex++;
  }
  (void)acpSymTableFinal(&sTable);
  if (sFrame.mSymInfo.mFileName.mSize > 0) {
    acpMemFree(sFrame.mSymInfo.mFileName.mString);
  }
  if (sFrame.mSymInfo.mFuncName.mSize > 0) {
    acpMemFree(sFrame.mSymInfo.mFuncName.mString);
  }
  return sRC;
}
