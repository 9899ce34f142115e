// Data sources of the configuration file and the environment's properties.
// The client reads environment variables and the file once, at its first
// start: every case runs in a child with VUVUZURE_HOME and HOME inside the
// test's own directory.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "UlnTestUtil.h"
#include "ulnProperties.h"

namespace {

using ulntest::inChild;

// A private directory tree removed again at the end.
struct TempHome {
  std::string mDir;
  std::vector<std::string> mFiles;  // relative, removed first
  std::vector<std::string> mDirs;   // relative, removed after the files
  TempHome() {
    char sTemplate[64];
    // The pid in the name keeps trees of concurrent test processes apart, and mkdtemp replaces the
    // six X's in place, so the buffer must be writable.
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/uln_home_%d_XXXXXX", getpid());
    if (mkdtemp(sTemplate) != nullptr) mDir = sTemplate;
  }
  void write(const std::string& aPath, const std::string& aText) {
    // Creates each parent of aPath in turn: "vh/conf/x.ini" makes "vh", then "vh/conf". Only a
    // mkdir that succeeds is recorded, so a directory that already exists is listed once.
    for (size_t sSlash = aPath.find('/'); sSlash != std::string::npos; sSlash = aPath.find('/', sSlash + 1)) {
      const std::string sSub = aPath.substr(0, sSlash);
      if (mkdir((mDir + "/" + sSub).c_str(), 0700) == 0) mDirs.push_back(sSub);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // child starts the client.
    std::ofstream(mDir + "/" + aPath) << aText;
    mFiles.push_back(aPath);
  }
  std::string path(const std::string& aRelative) const { return mDir + "/" + aRelative; }
  ~TempHome() {
    // Files go first, then directories in reverse order of creation (deepest first), so each rmdir
    // finds its directory empty. The final check fails the test if anything else is left in the
    // tree.
    for (const std::string& f : mFiles) unlink(path(f).c_str());
    for (auto d = mDirs.rbegin(); d != mDirs.rend(); ++d) rmdir(path(*d).c_str());
    EXPECT_EQ(0, rmdir(mDir.c_str()));
  }
};

// In the child: the client started (environment allocated) after the
// variables are in place.
ulnEnv* startClient() {
  ulnEnv* sEnv = nullptr;
  // Returns null unless the allocation succeeds, so callers check it before using the environment.
  return ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&sEnv)) == SQL_SUCCESS ? sEnv : nullptr;
}

std::string attributesOf(ulnDataSource* aSource) {
  std::string sText;
  // Walks the circular list from the head's next node back to the head and renders each entry as
  // "<id>=<value>;". The expectations therefore check the order of the keys as well as their
  // values.
  for (acp_list_node_t* n = aSource->mConnAttrList.mNext; n != &aSource->mConnAttrList; n = n->mNext) {
    ulnDataSourceConnAttr* sAttr = static_cast<ulnDataSourceConnAttr*>(n->mObj);
    sText += std::to_string(sAttr->mConnAttrID) + "=" + sAttr->mValue + ";";
  }
  return sText;
}

TEST(UlnConfigFile, SectionsKeysAndValues) {
  TempHome sHome;
  sHome.write("conf/vuvuzure_cli.ini",
              "dsn=x\n"
              "[DB1]\n"
              "PORT_NO=20300\n"
              "  # a comment\n"
              "FOO=1\n"
              "no equals sign\n"
              "DATE_FORMAT = YYYY MM DD # note\n"
              "[DB1]\n"
              "PORT_NO=1\n"
              "[ my dsn ]\n"
              "PORT_NO=\n"
              "[no close\n"
              "UID=still my\n");
  const std::string sDump = sHome.path("dump.txt");
  // Registered so the destructor also removes the dump.
  sHome.mFiles.push_back("dump.txt");
  EXPECT_EQ(0, inChild([&]() {
    setenv("VUVUZURE_HOME", sHome.mDir.c_str(), 1);
    setenv("HOME", sHome.mDir.c_str(), 1);
    ulnEnv* sEnv = startClient();
    ULN_CHILD_CHECK(sEnv != nullptr);
    // From the first [DB1] section: the indented '#' line and the line without '=' are dropped,
    // FOO does not appear, and the value keeps "YYYYMMDD" with its spaces and trailing "# note"
    // removed. The repeated [DB1] section adds nothing, since PORT_NO=1 never appears.
    ulnDataSource* sDb1 = ulnConfigFileGetDataSource("DB1");
    ULN_CHILD_CHECK(sDb1 != nullptr);
    ULN_CHILD_CHECK(attributesOf(sDb1) == "18=20300;7=YYYYMMDD;");
    ulnDataSource* sMy = ulnConfigFileGetDataSource("my");
    ULN_CHILD_CHECK(sMy != nullptr);
    // "[ my dsn ]" is found as "my" and keeps an empty PORT_NO. "[no close" starts no section, so
    // its UID line joins "my" with the space removed.
    ULN_CHILD_CHECK(attributesOf(sMy) == "18=;1=stillmy;");
    ULN_CHILD_CHECK(ulnConfigFileGetDataSource("my dsn") == nullptr);
    // Names match case-sensitively, and a null name finds nothing.
    ULN_CHILD_CHECK(ulnConfigFileGetDataSource("db1") == nullptr);
    ULN_CHILD_CHECK(ulnConfigFileGetDataSource(nullptr) == nullptr);

    // Applied in file order; an empty port sets 0.
    ulnDbc* sDbc = nullptr;
    ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)) == SQL_SUCCESS);
    // Preset so the check below shows that the empty PORT_NO overwrote the port with 0.
    sDbc->mPortNumber = 5;
    ulnFnContext sFn;
    ulnInitializeFnContext(&sFn, ULN_FID_DRIVERCONNECT, &sDbc->mObj, ULN_OBJ_TYPE_DBC);
    ULN_CHILD_CHECK(ulnDataSourceSetConnAttr(&sFn, sMy) == 0);
    ULN_CHILD_CHECK(sDbc->mPortNumber == 0);
    ULN_CHILD_CHECK(std::string(sDbc->mUserName) == "stillmy");

    // Flushing before the redirect keeps earlier buffered output out of the dump. Flushing after
    // it puts everything on disk before the child exits.
    fflush(stdout);
    ULN_CHILD_CHECK(freopen(sDump.c_str(), "w", stdout) != nullptr);
    ulnDataSourceDumpAttributes(sDb1);
    ulnConfigFileDumpFromName("nothing");
    fflush(stdout);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_DBC, sDbc) == SQL_SUCCESS);
    ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_ENV, sEnv) == SQL_SUCCESS);
    return 0;
  }));
  std::stringstream sText;
  sText << std::ifstream(sDump).rdbuf();
  // Only DB1 is printed, with its attributes named by key instead of by id; the unknown name adds
  // nothing.
  EXPECT_EQ(" DataSource:DB1\nAttribute:PORT_NO,Value:20300\nAttribute:DATE_FORMAT,Value:YYYYMMDD\n", sText.str());
}

TEST(UlnConfigFile, SearchOrder) {
  // VUVUZURE_HOME/conf first, then $HOME, then the current directory.
  TempHome sHome;
  sHome.write("vh/conf/vuvuzure_cli.ini", "[FROM_HOME_CONF]\nUID=a\n");
  sHome.write("h/vuvuzure_cli.ini", "[FROM_HOME]\nUID=b\n");
  sHome.write("cwd/vuvuzure_cli.ini", "[FROM_CWD]\nUID=c\n");
  struct Case {
    const char* mVuvuzureHome;
    const char* mHome;
    const char* mFound;
  } sCases[] = {{"vh", "h", "FROM_HOME_CONF"}, {"h", "h", "FROM_HOME"}, {nullptr, nullptr, "FROM_CWD"}};
  for (const Case& c : sCases) {
    EXPECT_EQ(0, inChild([&]() {
      unsetenv("VUVUZURE_HOME");
      unsetenv("HOME");
      if (c.mVuvuzureHome != nullptr) setenv("VUVUZURE_HOME", sHome.path(c.mVuvuzureHome).c_str(), 1);
      if (c.mHome != nullptr) setenv("HOME", sHome.path(c.mHome).c_str(), 1);
      // Every case runs in cwd, so the first two cases show that its file is shadowed there.
      ULN_CHILD_CHECK(chdir(sHome.path("cwd").c_str()) == 0);
      ulnEnv* sEnv = startClient();
      ULN_CHILD_CHECK(sEnv != nullptr);
      ULN_CHILD_CHECK(ulnConfigFileGetDataSource(c.mFound) != nullptr);
      const char* sAll[] = {"FROM_HOME_CONF", "FROM_HOME", "FROM_CWD"};
      for (const char* sName : sAll) {
        // Exactly one section exists in each case, so only the first file found is read.
        ULN_CHILD_CHECK((ulnConfigFileGetDataSource(sName) != nullptr) == (std::string(sName) == c.mFound));
      }
      ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_ENV, sEnv) == SQL_SUCCESS);
      return 0;
    })) << c.mFound;
  }
}

TEST(UlnProperties, PathsFromHomeFileAndEnvironment) {
  TempHome sHome;
  struct Case {
    const char* mName;
    const char* mPropertiesFile;  // nullptr: none
    const char* mUnixVariable;    // VUVUZURE_UNIXDOMAIN_FILEPATH, nullptr: unset
    std::string mUnix;            // relative to the home
    std::string mIpc;
  } sCases[] = {
      {"defaults", nullptr, nullptr, "/trc/cm-unix", "/trc/cm-ipc"},
      {"variable", nullptr, "?/tmp/sock", "/tmp/sock", "/trc/cm-ipc"},
      {"file", "UNIXDOMAIN_FILEPATH = \"?/f/unix\"\nIPC_FILEPATH = \"?/f/ipc\"\n", nullptr, "/f/unix", "/f/ipc"},
      {"file and variable", "UNIXDOMAIN_FILEPATH = \"?/f/unix\"\n", "?/v/unix", "/v/unix", "/trc/cm-ipc"},
  };
  for (const Case& c : sCases) {
    // Written before the fork so that the child's client reads it.
    if (c.mPropertiesFile != nullptr) sHome.write("conf/vuvuzure.properties", c.mPropertiesFile);
    EXPECT_EQ(0, inChild([&]() {
      setenv("VUVUZURE_HOME", sHome.mDir.c_str(), 1);
      setenv("HOME", sHome.mDir.c_str(), 1);
      // Left unset so the IPC path comes only from the file or the default.
      unsetenv("VUVUZURE_IPC_FILEPATH");
      if (c.mUnixVariable != nullptr) {
        setenv("VUVUZURE_UNIXDOMAIN_FILEPATH", c.mUnixVariable, 1);
      } else {
        unsetenv("VUVUZURE_UNIXDOMAIN_FILEPATH");
      }
      ulnEnv* sEnv = startClient();
      ULN_CHILD_CHECK(sEnv != nullptr);
      ULN_CHILD_CHECK(std::string(ulnPropertiesGetHome(&sEnv->mProperties)) == sHome.mDir);
      // '?' expands to the home: "?/tmp/sock" becomes <home>/tmp/sock. In "file and variable" the
      // variable wins for the Unix path, and the IPC path falls back to its default because the
      // file does not set it.
      ULN_CHILD_CHECK(std::string(ulnPropertiesGetUnixdomainFilepath(&sEnv->mProperties)) == sHome.mDir + c.mUnix);
      ULN_CHILD_CHECK(std::string(ulnPropertiesGetIpcFilepath(&sEnv->mProperties)) == sHome.mDir + c.mIpc);
      ulnDbc* sDbc = nullptr;
      ULN_CHILD_CHECK(ulnAllocHandle(SQL_HANDLE_DBC, sEnv, reinterpret_cast<void**>(&sDbc)) == SQL_SUCCESS);
      // The connection takes its Unix path from the environment's properties.
      ULN_CHILD_CHECK(std::string(sDbc->mUnixdomainFilepath) == sHome.mDir + c.mUnix);
      ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_DBC, sDbc) == SQL_SUCCESS);
      ULN_CHILD_CHECK(ulnFreeHandle(SQL_HANDLE_ENV, sEnv) == SQL_SUCCESS);
      return 0;
    })) << c.mName;
    if (c.mPropertiesFile != nullptr) {
      unlink(sHome.path("conf/vuvuzure.properties").c_str());
      // Clearing the list keeps the destructor from unlinking the file again. "conf" stays in
      // mDirs and is removed at the end.
      sHome.mFiles.clear();
    }
  }
}

TEST(UlnProperties, ExpansionIntoAFixedBuffer) {
  char sBuffer[1024];
  const std::string sLong(1500, 'p');
  // Input longer than the buffer is cut to size minus one: 1500 bytes into 1024 leave 1023 'p' and
  // the terminator, and the call still returns 0.
  EXPECT_EQ(0, ulnPropertiesExpandValues("/opt/db", sBuffer, sizeof(sBuffer), sLong.c_str(), 1500));
  EXPECT_EQ(std::string(1023, 'p'), sBuffer);
  // Every '?' is replaced, wherever it appears: "?/a?b" becomes "/opt/db" + "/a" + "/opt/db" +
  // "b".
  EXPECT_EQ(0, ulnPropertiesExpandValues("/opt/db", sBuffer, sizeof(sBuffer), "?/a?b", 5));
  EXPECT_STREQ("/opt/db/a/opt/dbb", sBuffer);
  // An empty home leaves "/abcdefgh". The 8-byte buffer holds its first 7 characters, "/abcdef".
  EXPECT_EQ(0, ulnPropertiesExpandValues("", sBuffer, 8, "?/abcdefgh", 10));
  EXPECT_STREQ("/abcdef", sBuffer);
  // A null home or a zero-sized buffer returns -1.
  EXPECT_EQ(-1, ulnPropertiesExpandValues(nullptr, sBuffer, 8, "x", 1));
  EXPECT_EQ(-1, ulnPropertiesExpandValues("/h", sBuffer, 0, "x", 1));
}

}  // namespace
