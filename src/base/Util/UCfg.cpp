// INI configuration files.
#include "UCfg.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

const char* const kSrc = "UCfg";
// A longer line is read as several pieces, each handled as a separate line: 3,000 characters plus
// a newline become pieces of 2,047 and 954 bytes.
const size_t kLineMax = 2047;      // characters of one line piece
const size_t kSectionMax = 1023;   // characters of a section name
const char* const kDefaultDelim = " \t";

// One line piece: up to 2,047 characters or through the newline, exactly as
// in the file. `raw` keeps the bytes (newline included), `text` the piece
// without its newline for examination. false at the end of the file.
struct Line {
  char raw[kLineMax + 2];
  size_t rawLen;
  char text[kLineMax + 1];
};

bool sReadLine(FILE* fp, Line* ln) {
  size_t n = 0;
  int c = EOF;
  while (n < kLineMax && (c = getc(fp)) != EOF) {
    ln->raw[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  // No byte read means end of file; a last line with no newline is still returned.
  if (n == 0) return false;
  ln->rawLen = n;
  ln->raw[n] = '\0';
  size_t tlen = n;
  if (ln->raw[tlen - 1] == '\n') --tlen;
  memcpy(ln->text, ln->raw, tlen);
  ln->text[tlen] = '\0';
  return true;
}

// Section name of a header line ("[name]..."), cut at 1,023 characters.
void sSectionName(const char* text, char* out) {
  const char* p = text;
  while (*p == '[' || *p == ']') ++p;
  size_t len = strcspn(p, "[]");
  if (len > kSectionMax) len = kSectionMax;
  memcpy(out, p, len);
  out[len] = '\0';
}

bool sSameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Position and length of the first token of `text` split at `delim`.
bool sFirstToken(const char* text, const char* delim, size_t* start, size_t* len) {
  // Returns false when the text holds only delimiters, so such lines never match a key.
  size_t s = strspn(text, delim);
  if (text[s] == '\0') return false;
  *start = s;
  *len = strcspn(text + s, delim);
  return true;
}

bool sTokenIs(const char* text, size_t start, size_t len, const char* field) {
  // Matches a whole token without regard to case: "Port" matches field "port", but "ports" does
  // not.
  return strlen(field) == len && strncasecmp(text + start, field, len) == 0;
}

// Section bookkeeping shared by the key lookup and the update: returns
// false when a header ends the search (another header after the wanted
// section was entered).
bool sOnHeader(const char* text, const char* section, bool* entered) {
  // Without a section, headers are ignored and the whole file is one scope; with one, the first
  // header after entry ends the search.
  if (section == nullptr) return true;
  if (*entered) return false;
  char name[kSectionMax + 1];
  sSectionName(text, name);
  if (sSameName(name, section)) *entered = true;
  return true;
}

// Copies `from` to `to` byte for byte; false on any error.
bool sCopyFile(const char* from, const char* to) {
  FILE* in = fopen(from, "r");
  if (in == nullptr) return false;
  FILE* out = fopen(to, "w");
  if (out == nullptr) {
    fclose(in);
    return false;
  }
  char buf[8192];
  size_t n;
  bool ok = true;
  while ((n = fread(buf, 1, sizeof(buf), in)) > 0)
    if (fwrite(buf, 1, n, out) != n) ok = false;
  if (ferror(in)) ok = false;
  fclose(in);
  if (fclose(out) != 0) ok = false;
  return ok;
}

void sFreeStrList(UCfgStrList* list) {
  list->freePtr();
}

}  // namespace

// ---------------------------------------------------------------------------
UCfgStr::UCfgStr(const char* text) : value(nullptr) {
  // The text is duplicated with strdup; a null text leaves value null.
  if (text != nullptr) value = strdup(text);
}

UCfgStr::~UCfgStr() {
  free(value);
  value = nullptr;
}

UCfgEntry::UCfgEntry(const char* sec) : argc(0), argv(nullptr), vlist(new UCfgStrList()) {
  section[0] = '\0';
  // A name that does not fit the section array is dropped, leaving section empty rather than cut.
  if (sec != nullptr && strlen(sec) < sizeof(section)) strcpy(section, sec);
}

UCfgEntry::~UCfgEntry() {
  delete vlist;  // releases every token
  vlist = nullptr;
  // argv entries borrow the token strings held by vlist, so only the pointer array itself is freed
  // here.
  free(argv);
  argv = nullptr;
  argc = 0;
}

// ---------------------------------------------------------------------------
int uCfgGetStrs(const char* fname, const char* section, const char* field, UCfgStrList* vlist,
                const char* deliminator) {
  if (fname == nullptr || field == nullptr || vlist == nullptr) return 0;
  const char* delim = deliminator ? deliminator : kDefaultDelim;
  FILE* fp = fopen(fname, "r");
  if (fp == nullptr) {
    ULOG(L_MIN, LIBCFG, kSrc, "file open error: name(%s) e(%s)", fname, strerror(errno));
    return 0;
  }
  bool entered = false;
  Line ln;
  while (sReadLine(fp, &ln)) {
    // Only a '#' in the first column makes a comment line; an indented '#' line is tokenised like
    // any other.
    if (ln.text[0] == '\0' || ln.text[0] == '#') continue;
    if (ln.text[0] == '[') {
      if (!sOnHeader(ln.text, section, &entered)) {
        fclose(fp);
        ULOG(L_MIN, LIBCFG, kSrc, "field find fail: file(%s) field(%s)", fname, field);
        return 0;
      }
      continue;
    }
    if (section != nullptr && !entered) continue;
    char* save = nullptr;
    char* tok = strtok_r(ln.text, delim, &save);
    // The first token is the key, compared without regard to case; only the first matching line in
    // scope is used.
    if (tok == nullptr || !sSameName(tok, field)) continue;
    // Values are the following tokens, up to one that starts with '#'; a key with no values still
    // returns 1 with nothing pushed.
    while ((tok = strtok_r(nullptr, delim, &save)) != nullptr && tok[0] != '#') {
      UCfgStr* s = new UCfgStr(tok);
      // A token that the list does not accept is deleted here so it is not lost.
      if (!vlist->endPush(&s)) delete s;
    }
    fclose(fp);
    return 1;
  }
  fclose(fp);
  if (section != nullptr)
    ULOG(L_MIN, LIBCFG, kSrc, "section find fail: file(%s) section(%s)", fname, section);
  else
    ULOG(L_MIN, LIBCFG, kSrc, "field find fail: file(%s) field(%s)", fname, field);
  return 0;
}

int uCfgGetStr(const char* fname, const char* section, const char* field, char* value, int size,
               const char* deliminator) {
  if (value == nullptr || size <= 0) return 0;
  UCfgStrList list;
  if (uCfgGetStrs(fname, section, field, &list, deliminator) == 0) return 0;
  int rc = 0;
  if (list.length == 0 || list.head == nullptr) {
    ULOG(L_MIN, LIBCFG, kSrc, "length too short: file(%s) field(%s) length(%d)", fname, field, list.length);
  } else {
    // Only the first value is copied, and only in full: value "eth0" needs size 5 including the
    // NUL, so size 4 fails.
    const char* v = list.head->car->value ? list.head->car->value : "";
    const int need = static_cast<int>(strlen(v)) + 1;
    if (need > size) {
      ULOG(L_MIN, LIBCFG, kSrc, "buf size too short: bufSize(%d) strSize(%d)", size, need);
    } else {
      memcpy(value, v, static_cast<size_t>(need));
      rc = 1;
    }
  }
  sFreeStrList(&list);
  return rc;
}

int uCfgGetInt(const char* fname, const char* section, const char* field, int* value, const char* deliminator) {
  if (value == nullptr) return 0;
  char buf[1024];
  if (uCfgGetStr(fname, section, field, buf, sizeof(buf), deliminator) == 0) return 0;
  *value = static_cast<int>(atol(buf));
  return 1;
}

int uCfgGetInts(const char* fname, const char* section, const char* field, UCfgIntList* vlist,
                const char* deliminator) {
  if (vlist == nullptr) return 0;
  UCfgStrList list;
  if (uCfgGetStrs(fname, section, field, &list, deliminator) == 0) return 0;
  for (UCfgStrCons* c = list.head; c != nullptr; c = c->cdr) {
    // One integer per token, converted as in uCfgGetInt; success is returned even when the key has
    // no values.
    UCfgInt* iv = new UCfgInt(static_cast<int>(atol(c->car->value ? c->car->value : "")));
    if (!vlist->endPush(&iv)) delete iv;
  }
  sFreeStrList(&list);
  return 1;
}

int uCfgGetSection(const char* fname, const char* section, UCfgEntryList* elist) {
  if (fname == nullptr) return 0;
  FILE* fp = fopen(fname, "r");
  if (fp == nullptr) {
    // The log may not be open yet: the terminal is the only sure place.
    printf("file open error: name(%s) e(%s)\n", fname, strerror(errno));
    return 0;
  }
  // Name of the header most recently entered, stored in every entry; with section null, key lines
  // before any header get an empty name.
  char current[kSectionMax + 1] = "";
  bool entered = false;
  bool anyHeader = false;
  Line ln;
  while (sReadLine(fp, &ln)) {
    if (ln.text[0] == '\0' || ln.text[0] == '#') continue;
    if (ln.text[0] == '[') {
      char name[kSectionMax + 1];
      sSectionName(ln.text, name);
      anyHeader = true;
      // With section null, every header switches the current name and key lines from all sections
      // are collected; with a section, the first header after it ends the read.
      if (section == nullptr) {
        strcpy(current, name);
        entered = true;
      } else if (entered) {
        fclose(fp);
        return 1;
      } else if (sSameName(name, section)) {
        strcpy(current, name);
        entered = true;
      }
      continue;
    }
    if (section != nullptr && !entered) continue;
    // A null elist turns the call into an existence test: it returns 1 at the first key line in
    // scope.
    if (elist == nullptr) {
      fclose(fp);
      return 1;
    }
    char* save = nullptr;
    // The first split also breaks at '=', later ones only at space, comma and tab: "port=80,90"
    // gives "port", "80" and "90", while "a b=c" keeps "b=c".
    char* tok = strtok_r(ln.text, " ,=\t", &save);
    if (tok == nullptr || tok[0] == '#') continue;
    UCfgEntry* ent = new UCfgEntry(current);
    do {
      UCfgStr* s = new UCfgStr(tok);
      if (!ent->vlist->endPush(&s)) delete s;
    } while ((tok = strtok_r(nullptr, " ,\t", &save)) != nullptr && tok[0] != '#');
    ent->argc = ent->vlist->length;
    // argc + 1 zeroed slots leave argv null-terminated, like a main() argument vector.
    ent->argv = static_cast<char**>(calloc(static_cast<size_t>(ent->argc) + 1, sizeof(char*)));
    if (ent->argv == nullptr) {
      delete ent;
      continue;
    }
    int i = 0;
    for (UCfgStrCons* c = ent->vlist->head; c != nullptr; c = c->cdr) ent->argv[i++] = c->car->value;
    if (!elist->endPush(&ent)) delete ent;
  }
  fclose(fp);
  // Success means the section was found or, with no section given, that the file has at least one
  // header.
  if (entered || (section == nullptr && anyHeader)) return 1;
  ULOG(L_MIN, LIBCFG, kSrc, "section find fail: file(%s) section(%s)", fname, section ? section : "(null)");
  return 0;
}

// ---------------------------------------------------------------------------
int uCfgSetStr(const char* fname, const char* section, const char* field, const char* value,
               const char* deliminator) {
  if (fname == nullptr || field == nullptr || value == nullptr) return 0;
  const char* delim = deliminator ? deliminator : kDefaultDelim;
  char bak[4096];
  snprintf(bak, sizeof(bak), "%s.bak", fname);

  // The old file is moved to name.bak first and the new one is written under the original name, so
  // the backup holds the contents from before the update.
  if (rename(fname, bak) != 0) {
    ULOG(L_MIN, LIBCFG, kSrc, "rename() error: fname(%s->%s) e(%s)", fname, bak, strerror(errno));
    return 0;
  }

  FILE* in = fopen(bak, "r");
  FILE* out = nullptr;
  if (in == nullptr) {
    ULOG(L_MIN, LIBCFG, kSrc, "file open error: name(%s) e(%s)", bak, strerror(errno));
  } else {
    out = fopen(fname, "w");
    if (out == nullptr) ULOG(L_MIN, LIBCFG, kSrc, "file open error: name(%s) e(%s)", fname, strerror(errno));
  }

  bool replaced = false;
  bool failed = (in == nullptr || out == nullptr);
  bool ended = false;  // another section began before the key was found
  if (!failed) {
    bool entered = false;
    Line ln;
    while (sReadLine(in, &ln)) {
      // After the replacement, every remaining piece is copied byte for byte, newlines included.
      if (!replaced && !ended) {
        const char* t = ln.text;
        if (t[0] == '[') {
          // Reaching another header before the key stops the copy; since nothing was replaced, the
          // file is restored below.
          if (!sOnHeader(t, section, &entered)) ended = true;
        } else if (t[0] != '\0' && t[0] != '#' && (section == nullptr || entered)) {
          size_t s, n;
          if (sFirstToken(t, delim, &s, &n) && sTokenIs(t, s, n, field)) {
            // A trailing comment from '#' on is kept, and the key is written as the caller spelled
            // it: "port 80 # web" set to "8080" becomes "port \t8080 \t# web".
            const char* comment = strchr(t + s + n, '#');
            if (comment != nullptr)
              fprintf(out, "%s \t%s \t%s\n", field, value, comment);
            else
              fprintf(out, "%s \t%s\n", field, value);
            replaced = true;
            continue;
          }
        }
        if (ended) break;
      }
      fwrite(ln.raw, 1, ln.rawLen, out);
    }
    if (ferror(in) || ferror(out)) failed = true;
  }

  if (in != nullptr) fclose(in);
  if (out != nullptr && fclose(out) != 0) failed = true;

  // Any open, read or write failure, or a missing replacement, restores the backup over the partly
  // written file.
  if (!failed && replaced) return 1;
  if (!failed) {
    if (section != nullptr && !ended)
      ULOG(L_MIN, LIBCFG, kSrc, "section find fail: file(%s) section(%s)", fname, section);
    else
      ULOG(L_MIN, LIBCFG, kSrc, "field find fail: file(%s) field(%s)", fname, field);
  }
  // Put the previous file back under its own name, and leave a backup of
  // it beside it as a successful update would.
  if (rename(bak, fname) != 0)
    ULOG(L_MIN, LIBCFG, kSrc, "rename() error: fname(%s->%s) e(%s)", fname, bak, strerror(errno));
  else
    sCopyFile(fname, bak);
  return 0;
}

int uCfgSetInt(const char* fname, const char* section, const char* field, int value, const char* deliminator) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%d", value);
  return uCfgSetStr(fname, section, field, buf, deliminator);
}

char* uCfgGetEnv(const char* pVarName) {
  // Returns a pointer into the environment, or to a shared static "." when the variable is unset
  // or the name is null; callers must not free it.
  static char s_dot[] = ".";
  char* v = pVarName ? getenv(pVarName) : nullptr;
  return v ? v : s_dot;
}

float uHTONF(float ff) {
  unsigned char b[sizeof(float)];
  memcpy(b, &ff, sizeof(b));
  // Reverses the bytes whatever the host order, so b0 b1 b2 b3 becomes b3 b2 b1 b0; a second
  // reversal restores the value, which is why uNTOHF reuses this function.
  for (size_t i = 0; i < sizeof(b) / 2; ++i) {
    unsigned char t = b[i];
    b[i] = b[sizeof(b) - 1 - i];
    b[sizeof(b) - 1 - i] = t;
  }
  float out;
  memcpy(&out, b, sizeof(out));
  return out;
}

float uNTOHF(float ff) { return uHTONF(ff); }
