// The committed code tables are what the generator makes today.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which the
// caller's emptiness check reports.
std::string readFile(const std::string& aPath) {
  std::ifstream f(aPath, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(AciConvTable, GeneratorReproducesTheCommittedTables) {
  // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array.
  char sDir[] = "/tmp/charsetgenXXXXXX";
  ASSERT_NE(mkdtemp(sDir), nullptr);
  std::string sRoot = sDir;
  // The generator writes under these two directories of the temporary root, so they are made
  // first.
  std::string sMk = "mkdir -p " + sRoot + "/src/db/Aci " + sRoot + "/src/db/Mtcl";
  ASSERT_EQ(system(sMk.c_str()), 0);
  std::string sRun = std::string(TORQ_CHARSETGEN) + " " + sRoot;
  // system returns a wait status, not the generator's exit code, so it is unpacked with WIFEXITED
  // and WEXITSTATUS below.
  int sStatus = system(sRun.c_str());
  const char* const kFiles[] = {
      "src/db/Aci/aciConvTableEuckr.cpp", "src/db/Aci/aciConvTableCp949.cpp", "src/db/Aci/aciConvTableEucjp.cpp",
      "src/db/Aci/aciConvTableSjis.cpp",  "src/db/Aci/aciConvTableCp932.cpp", "src/db/Aci/aciConvTableBig5.cpp",
      "src/db/Aci/aciConvTableGb2312.cpp", "src/db/Aci/aciConvTableGbk.cpp",  "src/db/Aci/aciConvTableReplace.cpp",
      "src/db/Mtcl/mtclCaseTable.cpp",
  };
  if (WIFEXITED(sStatus) && WEXITSTATUS(sStatus) == 0) {
    for (const char* f : kFiles) {
      std::string sMade = readFile(sRoot + "/" + f);
      EXPECT_FALSE(sMade.empty()) << f;
      // Byte-for-byte comparison of each generated file with its committed copy under the source
      // root.
      EXPECT_TRUE(sMade == readFile(std::string(TORQ_SOURCE_ROOT) + "/" + f)) << f << " differs from the generator";
    }
  } else {
    ADD_FAILURE() << "charsetgen failed (status " << sStatus << ")";
  }
  // The temporary tree is removed whether or not the generator succeeded.
  std::string sClean = "rm -rf " + sRoot;
  EXPECT_EQ(system(sClean.c_str()), 0);
}

}  // namespace
