// Small table-driven test grammars, assembled with ApMapBuild. Each has one
// PDU (0) under the whole-input rule.
//
//   Nums  (record)  major "." minor ["-" patch] [";q=" ratio]
//         u32 major, u16 minor, patch in exactly 3 digits ("%03u"), float
//         ratio; e.g. "10.65535-007;q=0.5"
//   List  (list PDU) item *("," item), item = name ["=" weight]
//         node {next, value {bit_mask, name, weight}}; e.g. "ab=1,cd"
//   Set   (record)  1*member ".", members in any order, each at most once:
//         "a=" u32 ";" (mandatory), "b=" text ";", "c=" text of at most 7
//         bytes in a char[8] ";"; e.g. "b=xy;a=12;."
//   Enum  (record)  mark ":" color ["/" number | "@" name]
//         one character, an enumeration of red, green, grey, blue, blueish
//         (blue and blueish told apart by look-ahead), and a choice;
//         e.g. "x:blueish/42"
//   Oct   (record)  count ":" octets ["#" tag]
//         the count's digits give the length of the octets that follow
//         (a counted skip); tag: up to 8 octets in place; e.g. "5:hello#ab12"
#ifndef APMAPGRAM_H
#define APMAPGRAM_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ApMapBuild.h"

struct MapNums {
  uint8_t bit_mask;  // MapNums_mPatch_present, MapNums_mRatio_present
  xui32 mMajor;
  xui16 mMinor;
  xui32 mPatch;
  float mRatio;
};
constexpr uint8_t MapNums_mPatch_present = 0x80;
constexpr uint8_t MapNums_mRatio_present = 0x40;

struct MapItem {
  uint8_t bit_mask;  // MapItem_mWeight_present
  char* mName;
  xui32 mWeight;
};
constexpr uint8_t MapItem_mWeight_present = 0x80;
struct MapItem_ {
  MapItem_* next;
  MapItem value;
};

struct MapSet {
  uint8_t bit_mask;  // MapSet_mB_present, MapSet_mC_present
  xui32 mA;
  char* mB;
  char mC[8];
};
constexpr uint8_t MapSet_mB_present = 0x80;
constexpr uint8_t MapSet_mC_present = 0x40;

enum MapColor { MapColor_red, MapColor_green, MapColor_grey, MapColor_blue, MapColor_blueish };
struct MapTail {
  xui16 choice;  // 1 mNum, 2 mName
  union {
    xui32 mNum;
    char* mName;
  } u;
};
struct MapEnum {
  char mMark;
  xui32 mColor;  // MapColor
  MapTail mTail;
};

struct MapOctets {
  xui16 length;
  uint8_t* value;
};
struct MapTag {
  xui16 length;
  uint8_t value[8];
};
struct MapOct {
  uint8_t bit_mask;  // MapOct_mTag_present
  xui32 mLen;
  MapOctets mData;
  MapTag mTag;
};
constexpr uint8_t MapOct_mTag_present = 0x80;

// A test grammar: its tables, and texts it accepts in the form its encoder
// writes them, with the alphabet that random texts are drawn from.
struct ApMapGram {
  const char* mName;
  std::unique_ptr<ApMapBuild> mBuild;
  std::vector<std::string> mSamples;
  std::string mAlphabet;
};

ApMapGram apMapGramNums();
ApMapGram apMapGramList();
ApMapGram apMapGramSet();
ApMapGram apMapGramEnum();
ApMapGram apMapGramOct();
std::vector<ApMapGram> apMapGramAll();
// The grammar of that name ("Nums", "List", ...); throws for another name.
ApMapGram apMapGramByName(const std::string& name);

// Shape of a one-member test grammar (apMapGramOne).
struct ApMapOneSpec {
  xui16 mVarType;
  xui16 mTypeNum = 0;
  xui16 mMin = 0;   // encoder digits
  xui16 mMax = 0;
  xui16 mRefId = 0;
};
// Record {u8 bit_mask; 7 bytes; value at offset 8, up to 64 bytes}: PDU 0
// takes every byte of the input as one collected text and stores it in the
// member "mV" of the given kind; the encoder prints "<" value ">".
constexpr xui16 AP_MAP_ONE_OFFSET = 8;
constexpr xui16 AP_MAP_ONE_SIZE = 72;
std::unique_ptr<ApMapBuild> apMapGramOne(const ApMapOneSpec& spec);

#endif  // APMAPGRAM_H
