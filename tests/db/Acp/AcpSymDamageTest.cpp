// Symbol lookup in a loaded object whose file lies about its symbol table:
// copies of a small fixture library are damaged in their section headers
// (which the loader does not need), loaded, and looked up. Each damage gives
// "no name" with the object still named, never a crash or a read outside
// the file.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "acpSym.h"

namespace {

std::vector<char> sRead(const std::string& aPath) {
  std::ifstream sIn(aPath, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(sIn), std::istreambuf_iterator<char>());
}

// The section header of the symbol table (.symtab) inside a file image.
Elf64_Shdr* sSymtab(std::vector<char>& aImage) {
  Elf64_Ehdr sHeader;
  memcpy(&sHeader, aImage.data(), sizeof(sHeader));
  for (unsigned i = 0; i < sHeader.e_shnum; ++i) {
    Elf64_Shdr* sSection = reinterpret_cast<Elf64_Shdr*>(aImage.data() + sHeader.e_shoff + i * sHeader.e_shentsize);
    if (sSection->sh_type == SHT_SYMTAB) return sSection;
  }
  return nullptr;
}

struct Damage {
  const char* mName;
  std::function<void(std::vector<char>&)> mApply;
  bool mNameFound;
};

TEST(AcpSymDamage, ALyingSymbolTableGivesNoName) {
  const std::vector<char> sOriginal = sRead(ACP_SYM_FIXTURE);
  ASSERT_GT(sOriginal.size(), sizeof(Elf64_Ehdr));
  char sDir[] = "/tmp/acpsymXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(sDir));
  const std::vector<Damage> sCases = {
      {"intact", [](std::vector<char>&) {}, true},
      {"entry size below a symbol", [](std::vector<char>& aImg) { sSymtab(aImg)->sh_entsize = 8; }, false},
      {"string table link beyond the headers",
       [](std::vector<char>& aImg) {
         Elf64_Ehdr sHeader;
         memcpy(&sHeader, aImg.data(), sizeof(sHeader));
         sSymtab(aImg)->sh_link = sHeader.e_shnum;
       },
       false},
      {"string table link 0", [](std::vector<char>& aImg) { sSymtab(aImg)->sh_link = 0; }, false},
      {"symbols past the end of the file",
       [](std::vector<char>& aImg) { sSymtab(aImg)->sh_offset = aImg.size() + 4096; }, false},
      {"section header entry size 0",
       [](std::vector<char>& aImg) { reinterpret_cast<Elf64_Ehdr*>(aImg.data())->e_shentsize = 0; }, false},
  };
  int sNo = 0;
  for (const Damage& sCase : sCases) {
    SCOPED_TRACE(sCase.mName);
    std::vector<char> sImage = sOriginal;
    ASSERT_NE(nullptr, sSymtab(sImage)) << "the fixture keeps its symbol table";
    sCase.mApply(sImage);
    const std::string sPath = std::string(sDir) + "/fixture" + std::to_string(sNo++) + ".so";
    {
      std::ofstream sOut(sPath, std::ios::binary);
      sOut.write(sImage.data(), static_cast<std::streamsize>(sImage.size()));
    }
    void* sLib = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, sLib) << dlerror();
    auto sFn = reinterpret_cast<int (*)(int)>(dlsym(sLib, "acpSymFixtureFn"));
    ASSERT_NE(nullptr, sFn);
    acp_sym_table_t sTable;
    ASSERT_EQ(0, acpSymTableInit(&sTable));
    acp_sym_info_t sInfo;
    ASSERT_EQ(0, acpSymFind(&sTable, &sInfo, reinterpret_cast<char*>(sFn) + 1));
    ASSERT_NE(nullptr, sInfo.mFileName.mString);
    EXPECT_NE(nullptr, strstr(sInfo.mFileName.mString, "fixture"));
    if (sCase.mNameFound) {
      ASSERT_NE(nullptr, sInfo.mFuncName.mString);
      EXPECT_STREQ("acpSymFixtureFn", sInfo.mFuncName.mString);
    } else {
      EXPECT_EQ(nullptr, sInfo.mFuncName.mString);
      EXPECT_EQ(nullptr, sInfo.mFuncAddr);
    }
    EXPECT_EQ(10, sFn(1));
    dlclose(sLib);
    unlink(sPath.c_str());
  }
  rmdir(sDir);
}

}  // namespace
