// Registration utilities: event texts, the REGISTER's expiry and header
// questions, the instance UUID, the public and temporary GRUU (decrypted by
// OpenSSL AES-128-CBC), hostile temporary GRUUs, the record dumps.
#include <ctime>

#include "SipRegTestUtil.h"
#include "SipRegUtil.h"

using namespace regt;

namespace {

// The base SetUp only reads the default parameters, so each test that needs the core calls mStart
// itself.
class RegUtil : public RegCoreTest {
 public:
  // A REGISTER decoded into the stack's store (deleted by the caller).
  SipMsgId mDecode(const std::string& text) {
    // The text is copied into storage the fixture owns, so the decoded message's buffer lives as
    // long as the test; the caller deletes the message.
    mTexts.emplace_back(text.begin(), text.end());
    SipMsgId id = 0;
    EXPECT_EQ(sipMsgDecode(&id, mTexts.back().data(), static_cast<xui32>(text.size())), sipRtn_OK);
    return id;
  }
  std::vector<std::vector<char>> mTexts;
};

// Ids below 25 name stack events, ids with the 0x11 prefix name command events and ids with the
// 0x12 prefix name timer events. An id past the last known member of its family gives that
// family's unknown_ text.
TEST(RegUtilText, EventIdsOfEveryFamily) {
  const struct {
    xui32 mId;
    const char* mText;
  } cases[] = {
      {0, "sipEvt_Unknown"},
      {1, "sipEvt_REGISTER"},
      {15, "sipEvt_PRACK"},
      {24, "sipEvt_TrsServerTimeOut"},
      {25, "unknown_SipEvt"},
      {0x11000000, "sipRegCmdEvt_Unknown"},
      {0x11000004, "sipRegCmdEvt_Respond"},
      {0x11000005, "unknown_SipRegCmdEvt"},
      {0x12000001, "sipRegTimerEvt_Reg_await_expired"},
      {0x12000002, "sipRegTimerEvt_Refresh_await_expired"},
      {0x12340000, "unknown_SipRegTimerEvt"},
  };
  for (const auto& c : cases) EXPECT_STREQ(STR_SipRegEvt(c.mId), c.mText) << std::hex << c.mId;
  // State 6 lies outside the named states.
  EXPECT_STREQ(STR_SipRegBindState(static_cast<SipRegBindState>(6)), "unknown_SipRegBindState");
  EXPECT_STREQ(STR_SipRegBindEvt(sipRegBindEvt_ServerTrTimeOut), "sipRegBindEvt_ServerTrTimeOut");
  EXPECT_STREQ(STR_SipRegDeRegRsn(sipRegDeRegRsn_New_registration_same_ue), "sipRegDeRegRsn_New_registration_same_ue");
}

TEST_F(RegUtil, ExpiryAskedByTheRegister) {
  mStart();
  const struct {
    const char* mContact;
    const char* mExtra;
    int mExpires;
  } cases[] = {
      {"<sip:a@192.0.2.7>;expires=0", "Expires: 600\r\n", 0},  // the parameter wins
      {"<sip:a@192.0.2.7>", "Expires: 600\r\n", 600},
      {"<sip:a@192.0.2.7>", "", -1},
      {"*", "Expires: 0\r\n", 0},  // a star Contact: the header alone
      {"*", "", -1},
      {"<sip:a@192.0.2.7>", "Expires: 99999999999\r\n", 2147483647},
      {"<sip:a@192.0.2.7>", "Expires: soon\r\n", -1},  // no number: not a de-registration
  };
  // Each UE writes its contact with no parameters of its own. Presetting e to 12345 shows whether
  // the call wrote it.
  for (const auto& c : cases) {
    Ue ue;
    ue.mContact = c.mContact;
    const SipMsgId id = mDecode(ue.mRegister("", c.mExtra));
    int e = 12345;
    EXPECT_EQ(sipRegDetermineExpires(id, &e), uTrue) << c.mContact << c.mExtra;
    EXPECT_EQ(e, c.mExpires) << c.mContact << c.mExtra;
    // Only the star Contact counts as a star contact.
    EXPECT_EQ(sipRegIsStarContact(id), c.mContact[0] == '*' ? uTrue : uFalse);
    sipMsgDelete(id);
  }
  // With no Contact header the call answers uFalse and leaves e untouched.
  Ue none;
  none.mContact.clear();
  const SipMsgId id = mDecode(none.mRegister(""));
  int e = 12345;
  EXPECT_EQ(sipRegDetermineExpires(id, &e), uFalse);
  EXPECT_EQ(e, 12345);
  sipMsgDelete(id);
}

TEST_F(RegUtil, SupportedGruuIsCaseSensitive) {
  mStart();
  Ue ue;
  // The gruu option is the second token of a comma-separated Supported value.
  const SipMsgId low = mDecode(ue.mRegister(";expires=600", "Supported: path, gruu\r\n"));
  const SipMsgId up = mDecode(ue.mRegister(";expires=600", "Supported: GRUU\r\n"));
  EXPECT_EQ(sipRegCheckPrmFromHeader(low, "Supported", "gruu"), uTrue);
  EXPECT_EQ(sipRegCheckPrmFromHeader(up, "Supported", "gruu"), uFalse);
  // Only the named header is searched: the same token is not found under Require.
  EXPECT_EQ(sipRegCheckPrmFromHeader(low, "Require", "gruu"), uFalse);
  sipMsgDelete(low);
  sipMsgDelete(up);
}

// The UUID is taken from the +sip.instance value, with the colon written either plainly or as %3A;
// a wrong URN or an empty UUID gives none.
TEST(RegUtilText, InstanceUuidOfAContact) {
  const struct {
    const char* mContact;
    const char* mUuid;  // null: none
  } cases[] = {
      {"<sip:a@192.0.2.7>;+sip.instance=\"<urn:uuid:00aa-11bb>\"", "00aa-11bb"},
      {"<sip:a@192.0.2.7>;+sip.instance=\"<urn:uuid%3A00aa-11bb>\"", "00aa-11bb"},
      {"<sip:a@192.0.2.7>;reg-id=1", nullptr},
      {"<sip:a@192.0.2.7>;+sip.instance=\"<urn:x>\"", nullptr},
      {"<sip:a@192.0.2.7>;+sip.instance=\"<urn:uuid:>\"", nullptr},
      // "uuid" at the end: the UUID would start beyond the text.
      {"<sip:a@192.0.2.7>;+sip.instance=uuid", nullptr},
      {"<sip:a@192.0.2.7>;+sip.instance=uuid%3", nullptr},
  };
  for (const auto& c : cases) {
    char buf[SIP_REG_UUID_LEN];
    memset(buf, 0, sizeof(buf));
    const Boolean got = sipRegUtilGetSipInsValue(c.mContact, buf, sizeof(buf));
    if (c.mUuid == nullptr) {
      EXPECT_EQ(got, uFalse) << c.mContact;
    } else {
      EXPECT_EQ(got, uTrue) << c.mContact;
      EXPECT_STREQ(buf, c.mUuid) << c.mContact;
    }
  }
  // A UUID of 1023 characters fits the buffer the builders give; one byte
  // less of buffer does not.
  const std::string big = "+sip.instance=\"<urn:uuid:" + std::string(1023, 'u') + ">\"";
  // The buffer holds 1023 characters plus the terminator.
  std::vector<char> buf(SIP_REG_UUID_LEN);
  EXPECT_EQ(sipRegUtilGetSipInsValue(big.c_str(), buf.data(), SIP_REG_UUID_LEN), uTrue);
  EXPECT_EQ(strlen(buf.data()), 1023u);
  EXPECT_EQ(sipRegUtilGetSipInsValue(big.c_str(), buf.data(), SIP_REG_UUID_LEN - 1), uFalse);
}

TEST(RegUtilText, PublicGruu) {
  char out[SIP_REG_PGRUU_LEN];
  ASSERT_EQ(sipRegUtilSetPGruuValue("tel:+10001", "0123", out, sizeof(out)), uTrue);
  EXPECT_STREQ(out, "pub-gruu=\"tel:+10001;gr=urn%3Auuid%3A0123\"");
  // The 28 extra characters are pub-gruu=" (10), ;gr=urn%3Auuid%3A (17) and the closing quote (1).
  EXPECT_EQ(strlen(out), strlen("tel:+10001") + strlen("0123") + 28);
  // An empty AOR is refused, and so is a 10-byte buffer that cannot hold the text.
  EXPECT_EQ(sipRegUtilSetPGruuValue("", "0123", out, sizeof(out)), uFalse);
  EXPECT_EQ(sipRegUtilSetPGruuValue("tel:+1", "0123", out, 10), uFalse);
}

// The token of a temporary GRUU.
std::string tokenOf(const std::string& tGruu) {
  // The token runs from just after "tgruu." up to the first @ or ;.
  size_t p = tGruu.find("tgruu.") + 6;
  size_t e = tGruu.find_first_of("@;", p);
  return tGruu.substr(p, e - p);
}

TEST_F(RegUtil, TemporaryGruuDecryptsWithOpenSsl) {
  mStart();
  const char* aor = "sip:alice@ims.example.net";
  char t[SIP_REG_TGRUU_LEN];
  // The encrypted second is read modulo 10000 on both sides of the call, so it must equal one of
  // the two readings.
  const long before = time(nullptr) % 10000;
  ASSERT_EQ(sipRegUtilSetTGruuValue(aor, "00aa-11bb", t, sizeof(t)), uTrue);
  const long after = time(nullptr) % 10000;
  const std::string text(t);
  // The first 21 characters are temp-gruu=" followed by sip:tgruu.
  EXPECT_EQ(text.compare(0, 21, "temp-gruu=\"sip:tgruu."), 0) << text;
  EXPECT_EQ(text.substr(text.size() - 20), "@ims.example.net;gr\"") << text;

  // The oracle's key is the 11-character text placed in 16 zero bytes.
  unsigned char key[16] = {0};
  memcpy(key, "kivotra.qqz", 11);
  const std::string cipher = base64Decode(tokenOf(text));
  // Padding is off, so the ciphertext must be whole 16-byte blocks.
  ASSERT_EQ(cipher.size() % 16, 0u);
  const std::string plain = aesCbcDecrypt(cipher, key, SIP_REG_TGRUU_IV);
  ASSERT_EQ(plain.size(), cipher.size());
  const size_t bar = plain.find('|');
  ASSERT_NE(bar, std::string::npos);
  const long secs = atol(plain.substr(0, bar).c_str());
  EXPECT_TRUE(secs == before || secs == after) << plain;
  EXPECT_EQ(plain.substr(bar + 1, strlen(aor)), aor);
  // The plaintext is the seconds, a bar and the AOR, with zero bytes filling out the last block.
  EXPECT_EQ(plain.find_first_not_of('\0', bar + 1 + strlen(aor)), std::string::npos);  // zero padded

  // Read back, also after other GRUUs were made in between.
  char other[SIP_REG_TGRUU_LEN];
  // A GRUU made in between must not change how an earlier one reads back.
  ASSERT_EQ(sipRegUtilSetTGruuValue("sip:bob@ims.example.net", "x", other, sizeof(other)), uTrue);
  char back[SIP_REG_URI_LEN];
  ASSERT_EQ(sipRegUtilGetTGruuValue(t, back), uTrue);
  EXPECT_STREQ(back, aor);

  // A new key gives another GRUU for the same AOR and second, which the
  // old key no longer reads.
  char again[SIP_REG_TGRUU_LEN];
  ASSERT_EQ(sipRegUtilSetTGruuValue(aor, "00aa-11bb", again, sizeof(again)), uTrue);
  // The equality is checked only when no second boundary passed since the first GRUU was made.
  if (time(nullptr) % 10000 == after) {
    EXPECT_STREQ(again, t);  // same second: same GRUU
  }
  // Changing the key must change the token for the same AOR and second.
  ASSERT_EQ(sipRegSetGruuParm(uTrue, uTrue, "another-key"), sipRtn_OK);
  char rekeyed[SIP_REG_TGRUU_LEN];
  ASSERT_EQ(sipRegUtilSetTGruuValue(aor, "00aa-11bb", rekeyed, sizeof(rekeyed)), uTrue);
  EXPECT_STRNE(rekeyed, t);
  unsigned char key2[16] = {0};
  memcpy(key2, "another-key", 11);
  const std::string plain2 = aesCbcDecrypt(base64Decode(tokenOf(rekeyed)), key2, SIP_REG_TGRUU_IV);
  EXPECT_NE(plain2.find(std::string("|") + aor), std::string::npos);
}

// Tokens come from the network: every hostile one fails cleanly.
TEST_F(RegUtil, HostileTemporaryGruusFailCleanly) {
  mStart();
  unsigned char key[16] = {0};
  memcpy(key, "kivotra.qqz", 11);
  // This encrypts with padding off, as the core does, and wraps the result as a temporary GRUU
  // URI; the plaintexts given here fill whole blocks.
  auto encrypt = [&](const std::string& plain) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out(plain.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, SIP_REG_TGRUU_IV);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &n1,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&out[0]) + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n1 + n2));
    return "sip:tgruu." + base64Encode(out) + "@ims.example.net;gr";
  };
  const std::string refused[] = {
      "sip:nothing@ims.example.net",
      "sip:tgruu.@ims.example.net",
      "sip:tgruu.!!!!@ims.example.net",
      "sip:tgruu.AAAA@ims.example.net",              // 3 bytes: no whole block
      "sip:tgruu.AAA@ims.example.net",               // not Base64
      "sip:tgruu." + std::string(4096, 'A') + "@x",  // longer than any made here
      encrypt(std::string(16, 'x')),                 // no bar
  };
  for (const std::string& t : refused) {
    // The preset text shows that a refused token does not need to touch the output.
    char aor[SIP_REG_URI_LEN] = "untouched";
    EXPECT_EQ(sipRegUtilGetTGruuValue(t.c_str(), aor), uFalse) << t.substr(0, 80);
  }
  // A text that fills its blocks without a terminator is terminated, and an
  // AOR beyond 127 characters is cut.
  char aor[SIP_REG_URI_LEN];
  // "1|" plus 14 characters is exactly 16 bytes, one block with no terminator; the AOR still reads
  // as the 14 characters.
  ASSERT_EQ(sipRegUtilGetTGruuValue(encrypt("1|" + std::string(14, 'b')).c_str(), aor), uTrue);
  EXPECT_EQ(std::string(aor), std::string(14, 'b'));
  // "12|" plus 141 characters makes 144 bytes, nine blocks; the AOR comes back cut to 127
  // characters.
  ASSERT_EQ(sipRegUtilGetTGruuValue(encrypt("12|" + std::string(141, 'a')).c_str(), aor), uTrue);
  EXPECT_EQ(strlen(aor), 127u);
}

TEST(RegUtilText, DumpsPrintEverySlot) {
  SipRegAor2Bind v;
  memset(&v, 0, sizeof(v));
  snprintf(v.mAor, sizeof(v.mAor), "sip:alice@ims.example.net");
  v.mBindCnt = 2;
  v.mBindList[0] = 0x101;
  v.mBindList[3] = 0x202;
  // Every one of the five list slots is printed, including the zero ones, whatever mBindCnt says.
  EXPECT_STREQ(STR_SipRegAor2Bind(&v), "mAor(sip:alice@ims.example.net) mBindCnt(2) mBindList( 0x101 0x0 0x0 0x202 0x0 )");
  // A null record prints as an empty text.
  EXPECT_STREQ(STR_SipRegAor2Bind(nullptr), "");
  // A key field without terminator stays within its width.
  memset(v.mAor, 'k', sizeof(v.mAor));
  // No run of 129 'k' characters appears, so the dump reads no further than the field.
  EXPECT_EQ(std::string(STR_SipRegAor2Bind(&v)).find(std::string(129, 'k')), std::string::npos);
  SipRegFlags f;
  memset(&f, 0, sizeof(f));
  f.usePrid = 1;
  f.isGruuSupport = 1;
  EXPECT_STREQ(STR_SipRegFlags(&f),
               "isAuthed(F) isDeregistering(F) usePrid(T) isSameUERegistering(F) isChallengingInRegistered(F) "
               "isGruuSupport(T)");
  SipRegAssocUriList l;
  memset(&l, 0, sizeof(l));
  l.mAssocUriCnt = 200;  // beyond the list: only its 10 places print
  EXPECT_EQ(std::string(STR_SipRegAssocUriList(&l)).find("mAssocUriCnt(200) mDefaultAorIdx(0) mAssocUriList("), 0u);
  SipRegBindCtx b;
  memset(&b, 0, sizeof(b));
  // A context whose bindId is 0 prints nothing.
  EXPECT_STREQ(STR_SipRegBindCtx(&b), "");  // bindId 0
  b.bindId = 0x100000000000007ull;
  b.multiAuthInfo.mCurrAuthItem = 9;  // beyond the vectors: no vector text
  // The id is printed in hex and then in decimal: 0x100000000000007 is 2^56 + 7 =
  // 72057594037927943.
  EXPECT_EQ(std::string(STR_SipRegBindCtx(&b)).find("BINDING INFO :: bindId(0x100000000000007-72057594037927943)"), 0u);
}

}  // namespace
