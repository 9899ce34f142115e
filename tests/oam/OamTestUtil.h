// Helpers of the OAM tests: a private QZ_HOME with its COMMON/config and
// COMMON/data folders (set for the life of the object and removed with every
// file in it, also after a failure), and whole-file reads and writes.
// The process log capture is the configuration store tests' LogCapture.
#ifndef OAMTESTUTIL_H
#define OAMTESTUTIL_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ScfgTestUtil.h"

namespace oamtest {

using scfgtest::LogCapture;

using scfgtest::removeTree;

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A temporary QZ_HOME. The previous value of the variable comes back when
// the object goes; only the process that made the object removes the tree.
class QzHome {
 public:
  QzHome() : mOwner(getpid()) {
    char dir[] = "/tmp/oamtestXXXXXX";
    if (mkdtemp(dir) != nullptr) mDir = dir;
    mkdir((mDir + "/COMMON").c_str(), 0755);
    mkdir((mDir + "/COMMON/config").c_str(), 0755);
    mkdir((mDir + "/COMMON/data").c_str(), 0755);
    const char* old = getenv("QZ_HOME");
    mHadOld = old != nullptr;
    if (mHadOld) mOld = old;
    setenv("QZ_HOME", mDir.c_str(), 1);
  }
  ~QzHome() {
    if (getpid() != mOwner) return;
    if (mHadOld)
      setenv("QZ_HOME", mOld.c_str(), 1);
    else
      unsetenv("QZ_HOME");
    removeTree(mDir);
  }
  QzHome(const QzHome&) = delete;
  QzHome& operator=(const QzHome&) = delete;

  const std::string& dir() const { return mDir; }
  std::string cfg(const std::string& name) const { return mDir + "/COMMON/config/" + name; }
  std::string data(const std::string& name) const { return mDir + "/COMMON/data/" + name; }
  // "OAM_CFG.ini" with the given text.
  void writeCfg(const std::string& text) const { writeFile(cfg("OAM_CFG.ini"), text); }
  void writeData(const std::string& name, const std::string& text) const { writeFile(data(name), text); }
  std::string readData(const std::string& name) const { return readFile(data(name)); }
  bool hasData(const std::string& name) const { return exists(data(name)); }

 private:
  pid_t mOwner;
  std::string mDir;
  bool mHadOld = false;
  std::string mOld;
};

}  // namespace oamtest

#endif  // OAMTESTUTIL_H
