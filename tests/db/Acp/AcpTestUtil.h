// Shared pieces of the portable layer's tests: a per-test temporary
// directory that is removed with everything in it, also after a failure.
#ifndef ACP_TEST_UTIL_H
#define ACP_TEST_UTIL_H

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A directory made fresh by the constructor, whose path tests join file names onto through file(),
// and which the destructor deletes together with all it contains.
struct AcpTempDir {
  std::string mPath;
  AcpTempDir() {
    char sTemplate[64];
    // The process id keeps the names of concurrently running test programs apart, and mkdtemp
    // replaces the six X characters with a unique suffix.
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/acp_test_%d_XXXXXX", getpid());
    mPath = mkdtemp(sTemplate);
  }
  ~AcpTempDir() { sRemove(mPath); }
  std::string file(const std::string& aName) const { return mPath + "/" + aName; }

  static void sRemove(const std::string& aPath) {
    struct stat sSt;
    // lstat does not follow links, so a symbolic link is unlinked itself instead of having its
    // target's directory emptied.
    if (lstat(aPath.c_str(), &sSt) != 0) return;
    if (S_ISDIR(sSt.st_mode)) {
      DIR* sDir = opendir(aPath.c_str());
      if (sDir != nullptr) {
        while (struct dirent* sEntry = readdir(sDir)) {
          const std::string sName = sEntry->d_name;
          // Skipping "." and ".." keeps the recursion from re-entering the same directory or
          // climbing to its parent.
          if (sName != "." && sName != "..") sRemove(aPath + "/" + sName);
        }
        closedir(sDir);
      }
      // A directory can only be removed once it is empty, hence after the loop.
      rmdir(aPath.c_str());
    } else {
      unlink(aPath.c_str());
    }
  }
};

inline void acpTestWriteFile(const std::string& aPath, const std::string& aText, mode_t aMode = 0644) {
  FILE* sFile = fopen(aPath.c_str(), "w");
  fwrite(aText.data(), 1, aText.size(), sFile);
  fclose(sFile);
  // The mode is set after writing so the file ends up with exactly aMode, whatever the umask did
  // at creation.
  chmod(aPath.c_str(), aMode);
}

inline std::string acpTestReadFile(const std::string& aPath) {
  FILE* sFile = fopen(aPath.c_str(), "r");
  // A marker distinct from "" lets a test tell an absent file from an empty one.
  if (sFile == nullptr) return "<missing>";
  std::string sOut;
  char sBuf[4096];
  size_t n;
  while ((n = fread(sBuf, 1, sizeof(sBuf), sFile)) > 0) sOut.append(sBuf, n);
  fclose(sFile);
  return sOut;
}

#endif  // ACP_TEST_UTIL_H
