// The process's context store as the tests-only viewer (torq_site_view,
// TorqSiteView.cpp) prints it, read back by the site tests: the one-host
// tests run the viewer beside the process, the two-host tests run it
// inside a host's namespaces. One reader of the viewer's lines serves both.
#ifndef TORQSITEVIEW_H
#define TORQSITEVIEW_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BcmType.h"

namespace torqsipp {

// mOk false when the viewer could not attach (mLines then holds what it
// said); the counts are -1 until its closing count line is read.
struct StoreView {
  bool mOk = false;
  int mBinds = -1, mCalls = -1, mSubs = -1;
  int mRegistered = 0;   // bindings with the registered flag
  int mStableCalls = 0;  // calls in O_Active or T_Active
  int mStableSubs = 0;   // subscriptions in O_Active
  // The ids ("0x...") of every binding, of the stable calls and of the
  // stable subscriptions: what a take-over must keep, compared by id.
  std::set<std::string> mBindIds, mStableCallIds, mStableSubsIds;
  std::vector<std::string> mLines;
  std::string mText() const {
    std::string t;
    for (const auto& l : mLines) t += l + "\n";
    return t;
  }
};

// The value of " key=" in a viewer line as a number, -1 when absent.
inline long viewField(const std::string& line, const char* key) {
  const size_t at = line.find(std::string(" ") + key + "=");
  if (at == std::string::npos) return -1;
  return strtol(line.c_str() + at + strlen(key) + 2, nullptr, 0);
}

// The id of a viewer line ("<kind> id=0x... "), "" when it has none.
inline std::string viewId(const std::string& line) {
  const size_t at = line.find(" id=");
  if (at == std::string::npos) return "";
  return line.substr(at + 4, line.find(' ', at + 4) - at - 4);
}

// The viewer's output as a StoreView; exitedOk: the viewer ended with 0.
inline StoreView parseStoreView(const std::string& out, bool exitedOk) {
  StoreView v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (sscanf(l.c_str(), "end bind=%d call=%d subs=%d", &v.mBinds, &v.mCalls, &v.mSubs) == 3) {
      v.mOk = true;
      continue;
    }
    if (l.rfind("bind ", 0) == 0) {
      if (viewField(l, "registered") == 1) ++v.mRegistered;
      v.mBindIds.insert(viewId(l));
    } else if (l.rfind("call ", 0) == 0) {
      const long pic = viewField(l, "pic");
      if (pic == BCSM_PIC_O_Active || pic == BCSM_PIC_T_Active) {
        ++v.mStableCalls;
        v.mStableCallIds.insert(viewId(l));
      }
    } else if (l.rfind("subs ", 0) == 0) {
      if (viewField(l, "pic") == BCSM_PIC_O_Active) {
        ++v.mStableSubs;
        v.mStableSubsIds.insert(viewId(l));
      }
    } else if (v.mOk) {
      continue;  // nothing is expected after the count line
    }
    v.mLines.push_back(l);
  }
  v.mOk = v.mOk && exitedOk;
  return v;
}

// Runs the viewer here (the process's configuration store named by this
// process's QZ_HOME).
inline StoreView viewStore(const std::string& viewer) {
  FILE* p = popen(("'" + viewer + "' 2>&1").c_str(), "r");
  if (p == nullptr) return StoreView();
  std::string out;
  char buf[4096];
  for (size_t k; (k = fread(buf, 1, sizeof(buf), p)) > 0;) out.append(buf, k);
  const int st = pclose(p);
  return parseStoreView(out, st == 0);
}

}  // namespace torqsipp

#endif
