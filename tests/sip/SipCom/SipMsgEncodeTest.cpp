// Message encoding: a corpus of real messages decoded and written back
// against hand-written expected texts; buffer limits; URI encoders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SipMsgApi.h"

namespace {

// A named case for the corpus tests: the text given to sipMsgDecode, and the exact text that
// encoding the decoded message must produce. The name is used as the SCOPED_TRACE label.
struct Corpus {
  const char* name;
  const char* in;
  const char* out;
};

// Expected texts follow the encoder's rules: known headers first in the
// decoder's storage order, registered extension headers in order of first
// appearance, unregistered ones last; comma lists joined except Via,
// Contact, Route and Record-Route.
const Corpus kCorpus[] = {
    {"multipart INVITE",
     "INVITE sip:bob@biloxi.example.com SIP/2.0\r\n"
     "Via: SIP/2.0/TCP client.atlanta.example.com:5060;branch=z9hG4bK74bf9\r\n"
     "Max-Forwards: 70\r\n"
     "From: Alice <sip:alice@atlanta.example.com>;tag=9fxced76sl\r\n"
     "To: Bob <sip:bob@biloxi.example.com>\r\n"
     "Call-ID: 3848276298220188511@atlanta.example.com\r\n"
     "CSeq: 1 INVITE\r\n"
     "Contact: <sip:alice@client.atlanta.example.com;transport=tcp>\r\n"
     "Content-Type: multipart/mixed;boundary=unique-boundary-1\r\n"
     "MIME-Version: 1.0\r\n"
     "Content-Length: 52\r\n"
     "\r\n"
     "--unique-boundary-1\r\n\r\nv=0\r\n--unique-boundary-1--\r\n",
     "INVITE sip:bob@biloxi.example.com SIP/2.0\r\n"
     "To: Bob <sip:bob@biloxi.example.com>\r\n"
     "From: Alice <sip:alice@atlanta.example.com>;tag=9fxced76sl\r\n"
     "CSeq: 1 INVITE\r\n"
     "Call-ID: 3848276298220188511@atlanta.example.com\r\n"
     "Via: SIP/2.0/TCP client.atlanta.example.com:5060;branch=z9hG4bK74bf9\r\n"
     "Contact: <sip:alice@client.atlanta.example.com;transport=tcp>\r\n"
     "Content-Type: multipart/mixed;boundary=unique-boundary-1\r\n"
     "Content-Length: 52\r\n"
     "Max-Forwards: 70\r\n"
     "MIME-Version: 1.0\r\n"
     "\r\n"
     "--unique-boundary-1\r\n\r\nv=0\r\n--unique-boundary-1--\r\n"},
    {"REGISTER with Path and repeated Supported",
     "REGISTER sip:ims.example.net SIP/2.0\r\n"
     "Via: SIP/2.0/UDP pcscf.example.net;branch=z9hG4bKp1, SIP/2.0/UDP ue.example.net;branch=z9hG4bKu1\r\n"
     "Path: <sip:term@pcscf.example.net;lr>\r\n"
     "Supported: path\r\n"
     "Supported: gruu, outbound\r\n"
     "From: <sip:user@example.net>;tag=4fa3\r\n"
     "To: <sip:user@example.net>\r\n"
     "Call-ID: reg-1\r\n"
     "CSeq: 2 REGISTER\r\n"
     "Expires: 600000\r\n"
     "Contact: <sip:user@10.1.1.1:5060>;expires=600000, <sip:user@10.1.1.2>\r\n"
     "Content-Length: 0\r\n"
     "\r\n",
     "REGISTER sip:ims.example.net SIP/2.0\r\n"
     "To: <sip:user@example.net>\r\n"
     "From: <sip:user@example.net>;tag=4fa3\r\n"
     "CSeq: 2 REGISTER\r\n"
     "Call-ID: reg-1\r\n"
     "Via: SIP/2.0/UDP pcscf.example.net;branch=z9hG4bKp1\r\n"
     "Via: SIP/2.0/UDP ue.example.net;branch=z9hG4bKu1\r\n"
     "Contact: <sip:user@10.1.1.1:5060>;expires=600000\r\n"
     "Contact: <sip:user@10.1.1.2>\r\n"
     "Expires: 600000\r\n"
     "Content-Length: 0\r\n"
     "Path: <sip:term@pcscf.example.net;lr>\r\n"
     "Supported: path, gruu, outbound\r\n"
     "\r\n"},
    {"401 with two challenges",
     "SIP/2.0 401 Unauthorized\r\n"
     "Via: SIP/2.0/UDP ue.example.net;branch=z9hG4bKu1\r\n"
     "From: <sip:user@example.net>;tag=4fa3\r\n"
     "To: <sip:user@example.net>;tag=s1\r\n"
     "Call-ID: reg-1\r\n"
     "CSeq: 1 REGISTER\r\n"
     "WWW-Authenticate: Digest realm=\"example.net\", nonce=\"abc\", algorithm=MD5\r\n"
     "WWW-Authenticate: Digest realm=\"example.net\", nonce=\"def\", algorithm=AKAv1-MD5\r\n"
     "Content-Length: 0\r\n"
     "\r\n",
     "SIP/2.0 401 Unauthorized\r\n"
     "To: <sip:user@example.net>;tag=s1\r\n"
     "From: <sip:user@example.net>;tag=4fa3\r\n"
     "CSeq: 1 REGISTER\r\n"
     "Call-ID: reg-1\r\n"
     "Via: SIP/2.0/UDP ue.example.net;branch=z9hG4bKu1\r\n"
     "WWW-Authenticate: Digest realm=\"example.net\", nonce=\"abc\", algorithm=MD5\r\n"
     "WWW-Authenticate: Digest realm=\"example.net\", nonce=\"def\", algorithm=AKAv1-MD5\r\n"
     "Content-Length: 0\r\n"
     "\r\n"},
    {"200 with Record-Route, compact forms, unregistered and valueless headers, event/o",
     "SIP/2.0 200 OK\r\n"
     "v: SIP/2.0/UDP a.example.com;branch=z9hG4bK1\r\n"
     "Record-Route: <sip:p1.example.com;lr>, <sip:p2.example.com;lr>\r\n"
     "f: <sip:alice@example.com>;tag=1\r\n"
     "t: <sip:bob@example.com>;tag=2\r\n"
     "i: c1\r\n"
     "CSeq: 1 SUBSCRIBE\r\n"
     "o: presence\r\n"
     "event: dialog\r\n"
     "X-Trace: on\r\n"
     "X-Flag:\r\n"
     "Allow: INVITE\r\n"
     "Allow: ACK, BYE\r\n"
     "l: 0\r\n"
     "\r\n",
     "SIP/2.0 200 OK\r\n"
     "To: <sip:bob@example.com>;tag=2\r\n"
     "From: <sip:alice@example.com>;tag=1\r\n"
     "CSeq: 1 SUBSCRIBE\r\n"
     "Call-ID: c1\r\n"
     "Via: SIP/2.0/UDP a.example.com;branch=z9hG4bK1\r\n"
     "Record-Route: <sip:p1.example.com;lr>\r\n"
     "Record-Route: <sip:p2.example.com;lr>\r\n"
     "Content-Length: 0\r\n"
     "o: presence\r\n"
     "event: dialog\r\n"
     "Allow: INVITE, ACK, BYE\r\n"
     "X-Trace: on\r\n"
     "X-Flag:\r\n"
     "\r\n"},
    {"repeated only-one header",
     "BYE sip:bob@example.com SIP/2.0\r\n"
     "Via: SIP/2.0/UDP a.example.com;branch=z9hG4bK9\r\n"
     "To: <sip:bob@example.com>;tag=2\r\n"
     "From: <sip:alice@example.com>;tag=1\r\n"
     "Call-ID: c9\r\n"
     "CSeq: 3 BYE\r\n"
     "Max-Forwards: 70\r\n"
     "Max-Forwards: 10\r\n"
     "Expires: 6\r\n"
     "\r\n",
     "BYE sip:bob@example.com SIP/2.0\r\n"
     "To: <sip:bob@example.com>;tag=2\r\n"
     "From: <sip:alice@example.com>;tag=1\r\n"
     "CSeq: 3 BYE\r\n"
     "Call-ID: c9\r\n"
     "Via: SIP/2.0/UDP a.example.com;branch=z9hG4bK9\r\n"
     "Expires: 6\r\n"
     "Max-Forwards: 70\r\n"
     "\r\n"},
    {"MESSAGE with a body and no Content-Length",
     "MESSAGE sip:bob@example.com SIP/2.0\r\n"
     "Via: SIP/2.0/TCP a.example.com;branch=z9hG4bKm1\r\n"
     "From: <sip:alice@example.com>;tag=m1\r\n"
     "To: <sip:bob@example.com>\r\n"
     "Call-ID: msg-1\r\n"
     "CSeq: 5 MESSAGE\r\n"
     "c: text/plain\r\n"
     "\r\n"
     "hello bob",
     "MESSAGE sip:bob@example.com SIP/2.0\r\n"
     "To: <sip:bob@example.com>\r\n"
     "From: <sip:alice@example.com>;tag=m1\r\n"
     "CSeq: 5 MESSAGE\r\n"
     "Call-ID: msg-1\r\n"
     "Via: SIP/2.0/TCP a.example.com;branch=z9hG4bKm1\r\n"
     "Content-Type: text/plain\r\n"
     "\r\n"
     "hello bob"},
    {"BYE with Route lines and two Reason values",
     "BYE sip:bob@10.0.0.2 SIP/2.0\r\n"
     "Route: <sip:p1.example.com;lr>\r\n"
     "Route: <sip:p2.example.com;lr>, <sip:p3.example.com;lr>\r\n"
     "Via: SIP/2.0/UDP a.example.com;branch=z9hG4bKb1\r\n"
     "From: <sip:alice@example.com>;tag=1\r\n"
     "To: <sip:bob@example.com>;tag=2\r\n"
     "Call-ID: call-b\r\n"
     "CSeq: 2 BYE\r\n"
     "Reason: SIP;cause=200;text=\"done\", Q.850;cause=16\r\n"
     "Content-Length: 0\r\n"
     "\r\n",
     "BYE sip:bob@10.0.0.2 SIP/2.0\r\n"
     "To: <sip:bob@example.com>;tag=2\r\n"
     "From: <sip:alice@example.com>;tag=1\r\n"
     "CSeq: 2 BYE\r\n"
     "Call-ID: call-b\r\n"
     "Via: SIP/2.0/UDP a.example.com;branch=z9hG4bKb1\r\n"
     "Route: <sip:p1.example.com;lr>\r\n"
     "Route: <sip:p2.example.com;lr>\r\n"
     "Route: <sip:p3.example.com;lr>\r\n"
     "Reason: SIP;cause=200;text=\"done\", Q.850;cause=16\r\n"
     "Content-Length: 0\r\n"
     "\r\n"},
    {"NOTIFY with Event, Subscription-State and Require lines",
     "NOTIFY sip:alice@10.0.0.1 SIP/2.0\r\n"
     "Via: SIP/2.0/UDP s.example.com;branch=z9hG4bKn1\r\n"
     "From: <sip:bob@example.com>;tag=n2\r\n"
     "To: <sip:alice@example.com>;tag=n1\r\n"
     "Call-ID: sub-1\r\n"
     "CSeq: 10 NOTIFY\r\n"
     "Event: reg\r\n"
     "Subscription-State: active;expires=3600\r\n"
     "Require: a\r\n"
     "Require: b, c\r\n"
     "m: <sip:bob@10.0.0.9>\r\n"
     "l: 0\r\n"
     "\r\n",
     "NOTIFY sip:alice@10.0.0.1 SIP/2.0\r\n"
     "To: <sip:alice@example.com>;tag=n1\r\n"
     "From: <sip:bob@example.com>;tag=n2\r\n"
     "CSeq: 10 NOTIFY\r\n"
     "Call-ID: sub-1\r\n"
     "Via: SIP/2.0/UDP s.example.com;branch=z9hG4bKn1\r\n"
     "Contact: <sip:bob@10.0.0.9>\r\n"
     "Content-Length: 0\r\n"
     "Event: reg\r\n"
     "Subscription-State: active;expires=3600\r\n"
     "Require: a, b, c\r\n"
     "\r\n"},
    {"PRACK with RAck and a folded Subject",
     "PRACK sip:bob@10.0.0.2 SIP/2.0\r\n"
     "Via: SIP/2.0/UDP a.example.com;branch=z9hG4bKp1\r\n"
     "From: <sip:alice@example.com>;tag=1\r\n"
     "To: <sip:bob@example.com>;tag=2\r\n"
     "Call-ID: call-p\r\n"
     "CSeq: 3 PRACK\r\n"
     "RAck: 1 2 INVITE\r\n"
     "Subject: first\r\n second\r\n"
     "\r\n",
     "PRACK sip:bob@10.0.0.2 SIP/2.0\r\n"
     "To: <sip:bob@example.com>;tag=2\r\n"
     "From: <sip:alice@example.com>;tag=1\r\n"
     "CSeq: 3 PRACK\r\n"
     "Call-ID: call-p\r\n"
     "Via: SIP/2.0/UDP a.example.com;branch=z9hG4bKp1\r\n"
     "RAck: 1 2 INVITE\r\n"
     "Subject: first\r\n second\r\n"
     "\r\n"},
};

// For each corpus entry, decodes the input, encodes it into an 8192-byte buffer and compares the
// result with the expected text. It then probes the buffer-length boundary at the exact encoded
// length and one byte below it.
TEST(SipMsgEncode, CorpusRoundTrips) {
  for (const Corpus& c : kCorpus) {
    SCOPED_TRACE(c.name);
    // The input is passed as a writable copy that stays alive until the message is deleted at the
    // end of this iteration.
    std::string in = c.in;
    SipMsgId id = 0;
    ASSERT_EQ(sipMsgDecode(&id, &in[0], static_cast<xui32>(in.size())), sipRtn_OK);
    // 8192 bytes holds every corpus text; len receives the number of bytes written, and only that
    // prefix is compared.
    std::string buf(8192, '\0');
    xui32 len = 0;
    ASSERT_EQ(sipMsgEncode(id, &buf[0], static_cast<xui32>(buf.size()), &len), sipRtn_OK);
    EXPECT_EQ(buf.substr(0, len), c.out);
    // The header part must end strictly below the buffer's length; the
    // body may fill it.
    std::string exact(len, '\0');
    // A buffer of exactly len bytes succeeds only when a body follows the header part. Example:
    // the MESSAGE entry ends in the 9-byte body "hello bob", so it gives OK. Entries with an empty
    // body end their header part at len itself, not strictly below it, so they give BuffOverflow.
    xui32 len2 = 0;
    SipMsgBody body = {};
    ASSERT_EQ(sipMsgGetBody(id, &body), sipRtn_OK);
    SipRtn want = body.mLength > 0 ? sipRtn_OK : sipRtn_BuffOverflow;
    EXPECT_EQ(sipMsgEncode(id, &exact[0], len, &len2), want);
    // One byte short always overflows, with or without a body.
    std::string shortBuf(len - 1, '\0');
    EXPECT_EQ(sipMsgEncode(id, &shortBuf[0], len - 1, &len2), sipRtn_BuffOverflow);
    ASSERT_EQ(sipMsgDelete(id), sipRtn_OK);
  }
}

// Every stored value of every typed kind of the corpus reads as a record.
TEST(SipMsgEncode, CorpusTypedReads) {
  // For each corpus entry and each kind from StartLine up to Max, reads every stored value as a
  // typed record and expects each read to succeed.
  for (const Corpus& c : kCorpus) {
    SCOPED_TRACE(c.name);
    std::string in = c.in;
    SipMsgId id = 0;
    ASSERT_EQ(sipMsgDecode(&id, &in[0], static_cast<xui32>(in.size())), sipRtn_OK);
    // The record size passed is sipMsgUtilValueSize(pdu), not sizeof(rec), so these 4096 aligned
    // bytes must be at least as large as any kind's record.
    alignas(8) char rec[4096];
    for (xui32 k = sipMsgPDU_StartLine; k < sipMsgPDU_Max; ++k) {
      SipMsgPDU pdu = static_cast<SipMsgPDU>(k);
      xui32 n = 0;
      // The count must succeed even for kinds the message lacks; those give 0 and skip the inner
      // loop.
      ASSERT_EQ(sipMsgGetValueCount(id, pdu, &n), sipRtn_OK);
      for (xui32 i = 0; i < n; ++i)
        EXPECT_EQ(sipMsgGetValue(id, pdu, rec, sipMsgUtilValueSize(pdu), i), sipRtn_OK) << STR_SipMsgPDU(pdu) << i;
    }
    ASSERT_EQ(sipMsgDelete(id), sipRtn_OK);
  }
}

// A created message with nothing in it refuses to encode. After raw writes it encodes to a known
// text. Then the argument checks run, and finally the same id is used again after deletion.
TEST(SipMsgEncode, DeletedAndEmptyMessages) {
  SipMsgId id = 0;
  ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
  char buf[512];
  xui32 len = 0;
  // The new message has no start line or headers, which encoding reports as InvalidMsg rather than
  // an empty text.
  EXPECT_EQ(sipMsgEncode(id, buf, sizeof(buf), &len), sipRtn_InvalidMsg);
  auto hv = [](const char* s) { return SipMsgHdrValue{const_cast<char*>(s), static_cast<xui32>(strlen(s))}; };
  ASSERT_EQ(sipMsgAddHdrValue(id, "StartLine", hv("OPTIONS sip:x SIP/2.0"), uTrue), sipRtn_OK);
  // Via is created under its compact name "v". The expected text writes both values as "v:" lines,
  // even though the second value was added under "Via", so the entry keeps the name it was first
  // created with.
  ASSERT_EQ(sipMsgAddHdrValue(id, "v", hv("SIP/2.0/UDP a;branch=z9hG4bK1"), uTrue), sipRtn_OK);
  ASSERT_EQ(sipMsgAddHdrValue(id, "Via", hv("SIP/2.0/UDP b;branch=z9hG4bK2"), uTrue), sipRtn_OK);
  // Require is added and its only value deleted; the encoded text has no Require line, so an entry
  // with zero values writes nothing.
  ASSERT_EQ(sipMsgAddHdrValue(id, "Require", hv("a"), uTrue), sipRtn_OK);
  ASSERT_EQ(sipMsgDelHdrValue(id, "Require", 0), sipRtn_OK);
  // The body is written after the empty line, and no Content-Length header is added for it.
  ASSERT_EQ(sipMsgSetBody(id, SipMsgBody{const_cast<char*>("0123456789"), 10}), sipRtn_OK);
  ASSERT_EQ(sipMsgEncode(id, buf, sizeof(buf), &len), sipRtn_OK);
  EXPECT_EQ(std::string(buf, len),
            "OPTIONS sip:x SIP/2.0\r\nv: SIP/2.0/UDP a;branch=z9hG4bK1\r\nv: SIP/2.0/UDP b;branch=z9hG4bK2\r\n"
            "\r\n0123456789");
  // An id of 0, a null buffer and a zero length are each InvalParam.
  EXPECT_EQ(sipMsgEncode(0, buf, sizeof(buf), &len), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgEncode(id, nullptr, sizeof(buf), &len), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgEncode(id, buf, 0, &len), sipRtn_InvalParam);
  ASSERT_EQ(sipMsgDelete(id), sipRtn_OK);
  // After deletion the same nonzero id gives BadArg, unlike the InvalParam returned for id 0.
  EXPECT_EQ(sipMsgEncode(id, buf, sizeof(buf), &len), sipRtn_BadArg);
}

// Decodes one name-addr with a display name, port and parameter, then writes it with the
// canonical, request-URI and full encoders.
TEST(SipMsgEncode, UriForms) {
  SipUri uri;
  const char* text = "\"Al\" <sip:alice@atlanta.example.com:5060;transport=tcp>";
  ASSERT_EQ(sipMsgDecode2SipUri(text, static_cast<xui32>(strlen(text)), &uri), sipRtn_OK);
  char buf[256];
  xui32 len = 0;
  ASSERT_EQ(sipMsgEncodeSipUri2Canonical(&uri, buf, sizeof(buf), &len, uFalse), sipRtn_OK);
  EXPECT_EQ(std::string(buf, len), "sip:alice@atlanta.example.com");
  ASSERT_EQ(sipMsgEncodeSipUri2Canonical(&uri, buf, sizeof(buf), &len, uTrue), sipRtn_OK);
  EXPECT_EQ(std::string(buf, len), "sip:alice@atlanta.example.com:5060");
  // The text overload of the canonical encoder matches decoding first and encoding the SipUri.
  ASSERT_EQ(sipMsgEncodeSipUri2Canonical(text, buf, sizeof(buf), &len, uFalse), sipRtn_OK);
  EXPECT_EQ(std::string(buf, len), "sip:alice@atlanta.example.com");
  // The cast selects the const char* overload over the SipUri* one; a null text gives BadArg.
  EXPECT_EQ(sipMsgEncodeSipUri2Canonical(static_cast<const char*>(nullptr), buf, sizeof(buf), &len, uFalse),
            sipRtn_BadArg);
  // The request-URI form drops the display name and angle brackets but keeps the port and
  // transport parameter.
  ASSERT_EQ(sipMsgEncodeSipUri2ReqUri(&uri, buf, sizeof(buf), &len), sipRtn_OK);
  EXPECT_EQ(std::string(buf, len), "sip:alice@atlanta.example.com:5060;transport=tcp");
  ASSERT_EQ(sipMsgEncodeSipUri(&uri, buf, sizeof(buf), &len), sipRtn_OK);
  EXPECT_EQ(std::string(buf, len), "\"Al\"<sip:alice@atlanta.example.com:5060;transport=tcp>");  // the grammar writes no blank
  // With the display name emptied and bit_mask zeroed, the full encoder writes only scheme, user,
  // host and port, with no brackets or parameter.
  uri.mDisplayName[0] = '\0';
  uri.bit_mask = 0;
  ASSERT_EQ(sipMsgEncodeSipUri(&uri, buf, sizeof(buf), &len), sipRtn_OK);
  EXPECT_EQ(std::string(buf, len), "sip:alice@atlanta.example.com:5060");
  // Ten bytes is less than the 34 the bare URI needs.
  EXPECT_EQ(sipMsgEncodeSipUri(&uri, buf, 10, &len), sipRtn_BuffOverflow);
  // A buffer length above 65535 is used as 65535, not cut to its low bits.
  std::string big(65536 + 20, '\0');
  // 65536 + 20 is 0x10014. If only its low 16 bits were used, the length would be 20, below the 34
  // needed, and this would be BuffOverflow. Success shows the length is clamped to 65535 instead.
  ASSERT_EQ(sipMsgEncodeSipUri(&uri, &big[0], 65536 + 20, &len), sipRtn_OK);
  EXPECT_EQ(len, 34u);
}

}  // namespace

namespace {

// Encodes into an 8192-byte buffer and returns the written text. On failure it returns a marker
// string, so the caller's comparison fails visibly instead of aborting the test.
std::string sEncoded(SipMsgId id) {
  std::string buf(8192, '\0');
  xui32 len = 0;
  if (sipMsgEncode(id, &buf[0], static_cast<xui32>(buf.size()), &len) != sipRtn_OK) return "<encode fail>";
  return buf.substr(0, len);
}

// Each corpus message is duplicated two ways: with sipMsgCopy, and through the buffer form written
// by sipMsgCopy2Buff and read back by sipMsgRecover2Msg. Both duplicates must encode to the
// entry's expected text.
TEST(SipMsgCopy, CopyAndBufferFormRoundTrip) {
  for (const Corpus& c : kCorpus) {
    SCOPED_TRACE(c.name);
    std::string in = c.in;
    SipMsgId id = 0, copy = 0, back = 0;
    ASSERT_EQ(sipMsgDecode(&id, &in[0], static_cast<xui32>(in.size())), sipRtn_OK);
    ASSERT_EQ(sipMsgCopy(id, &copy), sipRtn_OK);
    // The copy is a separate message with its own id.
    EXPECT_NE(copy, id);
    EXPECT_EQ(sEncoded(copy), c.out);
    std::string buf(8192, '\0');
    xui32 used = 0;
    ASSERT_EQ(sipMsgCopy2Buff(id, &buf[0], static_cast<xui32>(buf.size()), &used), sipRtn_OK);
    // A buffer one byte smaller than the size the first call used gives ResourceLimit and leaves
    // the out-length untouched, which the sentinel 77 checks.
    std::string shortBuf(used - 1, '\0');
    xui32 used2 = 77;
    EXPECT_EQ(sipMsgCopy2Buff(id, &shortBuf[0], used - 1, &used2), sipRtn_ResourceLimit);
    EXPECT_EQ(used2, 77u);
    // Recovery reads only the first used bytes of the 8192-byte buffer.
    ASSERT_EQ(sipMsgRecover2Msg(&back, buf.data(), used), sipRtn_OK);
    EXPECT_EQ(sEncoded(back), c.out);
    // The source, the copy and the recovered message each hold a slot, so all three are deleted.
    for (SipMsgId m : {id, copy, back}) ASSERT_EQ(sipMsgDelete(m), sipRtn_OK);
  }
}

// Feeds sipMsgRecover2Msg malformed buffers and expects each to fail with a given code, with the
// held-message count unchanged afterwards. It then recovers a well-formed buffer and checks its
// contents.
TEST(SipMsgCopy, HostileBuffersLeaveNoMessage) {
  // One record: a 4-byte name length and a 4-byte value length, in host byte order, followed by
  // the name with its NUL and then the value, as the valid buffer below shows.
  auto rec = [](xui32 nameLen, xui32 valLen, const std::string& rest) {
    std::string r(8, '\0');
    memcpy(&r[0], &nameLen, 4);
    memcpy(&r[4], &valLen, 4);
    return r + rest;
  };
  // A record with a one-byte name (just the NUL) and no value. Every case after the first three
  // starts with it, so their fault lies in the second record.
  std::string body = rec(1, 0, std::string(1, '\0'));
  struct Case {
    const char* name;
    std::string buf;
    SipRtn rtn;
  } cases[] = {
      {"fewer than 8 bytes", std::string(7, '\0'), sipRtn_InvalParam},
      {"name longer than the buffer", rec(1000, 0, "StartLine"), sipRtn_InternalErr},
      {"name length wrapping 32 bits", rec(0xFFFFFFF8u, 0, std::string(16, 'a')), sipRtn_InternalErr},
      {"name length 0", body + rec(0, 1, "x"), sipRtn_InvalParam},
      {"name without its NUL", body + rec(3, 0, "abc"), sipRtn_InvalParam},
      {"value past the end", body + rec(2, 50, std::string("a\0xy", 4)), sipRtn_InvalParam},
      {"record past the end", body + rec(2, 5, std::string("a\0xy", 4)), sipRtn_InternalErr},
  };
  // Comparing the hold count before and after shows that no refused buffer leaves a message
  // behind.
  xui32 before = 0, after = 0;
  ASSERT_EQ(sipMsgGetHoldNum(&before, nullptr), sipRtn_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> exact(c.buf.begin(), c.buf.end());  // ASan sees every byte past the end
    SipMsgId id = 0;
    // In the wrapping case, 0xFFFFFFF8 plus the 8-byte header wraps to 0 in 32 bits. In the last
    // two cases, 4 bytes follow the second header: "value past the end" claims 2 + 50 of them and
    // "record past the end" claims 2 + 5.
    EXPECT_EQ(sipMsgRecover2Msg(&id, exact.data(), static_cast<xui32>(exact.size())), c.rtn);
  }
  ASSERT_EQ(sipMsgGetHoldNum(&after, nullptr), sipRtn_OK);
  EXPECT_EQ(after, before);
  // A body-only buffer and a registered header given twice (only-one keeps the first).
  std::string ok = body + rec(10, 5, std::string("StartLine\0BYE x", 15)) + rec(8, 1, std::string("Call-ID\0a", 9)) +
                   rec(8, 1, std::string("Call-ID\0b", 9)) + rec(4, 0, std::string("X-A\0", 4));
  SipMsgId id = 0;
  // The buffer holds the leading record, a start line, Call-ID given twice and an unregistered X-A
  // with an empty value.
  ASSERT_EQ(sipMsgRecover2Msg(&id, ok.data(), static_cast<xui32>(ok.size())), sipRtn_OK);
  SipMsgHdrValue v = {};
  ASSERT_EQ(sipMsgGetHdrValue(id, "Call-ID", &v, 0), sipRtn_OK);
  EXPECT_EQ(std::string(v.mValue, v.mLength), "a");
  // The encoded text has one Call-ID line, X-A written with nothing after the colon, the empty
  // line and no body.
  EXPECT_EQ(sEncoded(id), "BYE x\r\nCall-ID: a\r\nX-A:\r\n\r\n");
  ASSERT_EQ(sipMsgDelete(id), sipRtn_OK);
}

}  // namespace
