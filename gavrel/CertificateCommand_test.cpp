#include "gavrel/CertificateCommand.hpp"
#include "gavrel/CertificateCheck.hpp"
#include "gavrel/CombinedCertificate.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include <boost/algorithm/string/replace.hpp>
#include <boost/process/exception.hpp>
#include <boost/program_options/errors.hpp>
#include <gmock/gmock.h>

#include "gavrel/testing/CommandTableTest.hpp"
#include "gavrel/testing/SavedPath.hpp"
#include "gavrel/testing/ServerTest.hpp"
#include "option/SwitchName.hpp"

namespace fs = std::filesystem;
using quelm::test::namesIn;
using quelm::test::readFile;
using quelm::test::writeFile;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
using Strings = std::vector<std::string>;

namespace {

/// Shell lines that write `out`: the RSA key `in` in the traditional form,
/// encrypted with an empty pass phrase, which openssl's own commands refuse to
/// write but read. The header has a tab and a blank, which OpenSSL reads alike.
std::string traditionalKeyWithAnEmptyPassPhrase(const std::string& openssl, const std::string& in,
                                                const std::string& out) {
    // The AES key is MD5 of the empty pass phrase and the IV's first eight
    // bytes, "01234567".
    return "iv=30313233343536373839414243444546\n"
           "k=$(printf 01234567 | " +
           openssl + " dgst -md5 -r | cut -c1-32)\n" +
           "{ echo '-----BEGIN RSA PRIVATE KEY-----'; printf 'Proc-Type:\\t4, ENCRYPTED\\n'\n"
           "  echo \"DEK-Info: AES-128-CBC,$iv\"; echo\n  " +
           openssl + " rsa -in " + in + " -traditional -outform DER 2>/dev/null | " + openssl +
           " enc -aes-128-cbc -K $k -iv $iv | " + openssl +
           " base64\n"
           "  echo '-----END RSA PRIVATE KEY-----'; } > " +
           out + "\n";
}

/// Shell lines that write `out`: the EC certificate `in` with the last bit of
/// its public point flipped, so that the point is off the curve; the rest is
/// unchanged, so the certificate still parses.
std::string offCurveCertificate(const std::string& openssl, const std::string& in, const std::string& out) {
    return openssl + " x509 -in " + in + " -outform DER -out " + out + ".der\n" + openssl + " x509 -in " + in +
           " -noout -pubkey | " + openssl + " pkey -pubin -outform DER | tail -c 65 > " + out +
           ".point\n"
           "perl -e 'local $/; open P, \"<\", $ARGV[0]; $p = <P>; open C, \"<\", $ARGV[1]; $c = <C>; $q = $p;\n"
           "  substr($q, -1) ^= \"\\x01\"; $c =~ s/\\Q$p\\E/$q/ or exit 1; print $c' " +
           out + ".point " + out + ".der > " + out +
           ".bad\n"
           "{ echo '-----BEGIN CERTIFICATE-----'; " +
           openssl + " base64 -in " + out + ".bad; echo '-----END CERTIFICATE-----'; } > " + out + "\nrm " + out +
           ".der " + out + ".point " + out + ".bad\n";
}

/// Pairs made once with the real openssl (RSA "a" and "b", EC "e", Ed25519
/// "d", and "w" with an RSA key too small for a server), the first pair in
/// the forms no service reads (DER, a request, keys encrypted as PKCS#8 and
/// in the traditional form, each with a pass phrase and with an empty one
/// that openssl alone would accept, and PKCS#8 relabelled as a plain key), its
/// certificate as a TRUSTED CERTIFICATE, a file holding the first certificate
/// with its key, CA chains of one and two certificates, a CA certificate
/// whose public point is off its curve, 2048-bit DH parameters in both forms
/// and files that are no certificate at all.
class CertificateTest : public quelm::test::CommandTableTest {
protected:
    static void SetUpTestSuite() {
        std::string templ = (fs::temp_directory_path() / "gavrel-cert.XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir = templ;
        const std::string make =
            "cd '" + dir.string() +
            "' && ( set -e\n"
            "for n in a b; do openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=$n -days 2 "
            "-keyout $n.key -out $n.crt; done\n"
            "openssl req -x509 -newkey rsa:1024 -nodes -subj /CN=w -days 2 -keyout w.key -out w.crt\n"
            "for n in e ca1 ca2; do openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
            "-subj /CN=$n -days 2 -keyout $n.key -out $n.crt; done\n"
            "openssl req -x509 -newkey ed25519 -nodes -subj /CN=d -days 2 -keyout d.key -out d.crt\n"
            "cat ca1.crt ca2.crt > chain2.pem\n" +
            offCurveCertificate("openssl", "ca2.crt", "ca-off-curve.crt") +
            "cat ca1.crt ca-off-curve.crt > chain-off-curve.pem\n"
            "openssl x509 -in a.crt -outform DER -out a.crt.der\n"
            "openssl pkey -in a.key -outform DER -out a.key.der\n"
            "openssl req -new -key a.key -subj /CN=a -out a.csr\n"
            "openssl rsa -in a.key -traditional -out a.key.rsa\n"
            "openssl x509 -in a.crt -trustout -addtrust serverAuth -out a.trusted\n"
            "openssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048 -out dh.pem\n"
            "openssl genpkey -genparam -algorithm DHX -pkeyopt group:dh_2048_224 -out dhx.pem\n"
            "openssl pkey -in a.key -aes128 -passout pass:secret -out a.key.enc\n"
            "openssl rsa -in a.key -aes128 -passout pass:secret -traditional -out a.key.enc-rsa\n"
            "openssl pkey -in a.key -aes128 -passout pass: -out a.key.enc-empty\n"
            "sed 's/ENCRYPTED PRIVATE/PRIVATE/' a.key.enc-empty > a.key.as-plain\n"
            "sed 's/ENCRYPTED PRIVATE/RSA PRIVATE/' a.key.enc-empty > a.key.as-rsa\n" +
            traditionalKeyWithAnEmptyPassPhrase("openssl", "a.key", "a.key.enc-empty-rsa") +
            // Both really open with an empty pass phrase.
            "for k in a.key.enc-empty a.key.enc-empty-rsa; do openssl pkey -passin pass: -in $k -noout; done\n"
            ") 2>/dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0);
        writeFile(dir / "a.pem", readFile(dir / "a.crt") + readFile(dir / "a.key"));
        writeFile(dir / "a-enc.pem", readFile(dir / "a.crt") + readFile(dir / "a.key.enc-empty-rsa"));
        const std::string a = readFile(dir / "a.crt");
        writeFile(dir / "a-no-line-feed.crt", a.substr(0, a.size() - 1));
        writeFile(dir / "chain.pem", "Intermediate CA\n" + readFile(dir / "b.crt"));
        writeFile(dir / "text", "not a certificate\n");
        writeFile(dir / "empty", "");
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static std::string path(const char* name) { return (dir / name).string(); }
    /// The bytes of a file of the suite.
    static std::string bytes(const char* name) { return readFile(dir / name); }

    static fs::path dir;
    quelm::test::SavedPath savedPath;
};

fs::path CertificateTest::dir;

struct Check {
    const char* name;
    std::string cert, key, chain; ///< the bytes of each file; key and chain not given when empty
    std::string error;            ///< the refusal, "" when accepted
};

/// The check as the certificate command makes it; the files are named
/// "cert", "key" and "chain" in its messages.
std::string checked(const Check& c) {
    try {
        checkCertificate({"cert", c.cert}, {c.key.empty() ? "" : "key", c.key},
                         {c.chain.empty() ? "" : "chain", c.chain});
    } catch (const CertificateError& e) {
        return e.what();
    }
    return "";
}

/// `pem` with its last full base64 line pasted twice, as copying by hand
/// does: the data still decode, with bytes left over after their end.
std::string withALinePastedTwice(const std::string& pem) {
    const std::size_t last = pem.rfind('\n', pem.find("\n-----END") - 1);
    const std::size_t before = pem.rfind('\n', last - 1);
    return pem.substr(0, last + 1) + pem.substr(before + 1, last - before) + pem.substr(last + 1);
}

const std::string kByteOrderMark = "\xEF\xBB\xBF";
const std::string kEcParameters = "-----BEGIN EC PARAMETERS-----\nBggqhkjOPQMBBw==\n-----END EC PARAMETERS-----\n";

/// `pem` with its certificates in the older X509 CERTIFICATE blocks.
std::string asX509Certificates(const std::string& pem) {
    return boost::replace_all_copy(pem, " CERTIFICATE-----", " X509 CERTIFICATE-----");
}

TEST_F(CertificateTest, ACertificateIsAcceptedExactlyWhenAServerLoadsEveryBlock) {
    const std::string a = bytes("a.crt"), key = bytes("a.key");
    const std::string nul("\0", 1);
    const std::string foo = "-----BEGIN FOO-----\nYWJj\n-----END FOO-----\n";
    const Check cases[] = {
        {"RsaPairWithATwoCertificateChain", a, key, bytes("chain2.pem"), ""},
        {"EcPairWithATwoCertificateChain", bytes("e.crt"), bytes("e.key"), bytes("chain2.pem"), ""},
        {"Ed25519PairWithATwoCertificateChain", bytes("d.crt"), bytes("d.key"), bytes("chain2.pem"), ""},
        {"KeyInTheCertificateFile", bytes("a.pem"), "", "", ""},
        // The services take the first key; the same key again changes nothing.
        {"SameKeyInBothFiles", bytes("a.pem"), key, "", ""},
        {"EcParametersBeforeTheKey", a, kEcParameters + key, "", ""},
        {"CutOffSecondCertificate", a + bytes("b.crt").substr(0, 300), key, "",
         "The file 'cert' holds an unfinished PEM certificate."},
        {"JunkBlockAfterTheKey", a, key + foo, "",
         "The file 'key' holds a PEM block other than a certificate or private key."},
        {"CertificateFileHoldingAnotherKey", a + bytes("b.key"), key, "",
         "The file 'cert' holds a private key other than the one in 'key'."},
        {"TwoKeysInTheCertificateFile", a + key + bytes("b.key"), "", "",
         "The file 'cert' holds more than one private key."},
        {"EncryptedPkcs8RelabelledPlain", a, bytes("a.key.as-plain"), "",
         "The private key in the file 'key' is encrypted."},
        {"EncryptedPkcs8RelabelledRsa", a, bytes("a.key.as-rsa"), "",
         "The private key in the file 'key' is encrypted."},
        {"ChainCertificateOffTheCurve", a, key, bytes("chain-off-curve.pem"),
         "The file 'chain' holds a PEM certificate whose public key cannot be read."},
        {"NulInTheCertificate", a + nul, key, "", "The file 'cert' holds a NUL byte."},
        {"NulInTheKey", a, "key" + nul + "\n" + key, "", "The file 'key' holds a NUL byte."},
        {"NulInTheChain", a, key, bytes("chain2.pem") + nul, "The file 'chain' holds a NUL byte."},
        {"KeyTooSmallForAServer", bytes("w.crt"), bytes("w.key"), "",
         "The file 'cert' holds a certificate that TLS servers refuse: ee key too small."},
        {"ChainCertificateTooSmallForAServer", a, key, bytes("w.crt"),
         "The file 'chain' holds a certificate that TLS servers refuse: ca key too small."},
        {"KeyOfAnotherPair", a, bytes("b.key"), "",
         "A pair certificate + private key is not valid: the private key in 'key' does not belong to the "
         "certificate in 'cert'."},
        {"KeyOfAnotherType", bytes("e.crt"), key, "",
         "A pair certificate + private key is not valid: the private key in 'key' does not belong to the "
         "certificate in 'cert'."},
        {"KeyInTheCertificateFileOfAnotherPair", a + bytes("b.key"), "", "",
         "A pair certificate + private key is not valid: the private key in 'cert' does not belong to the "
         "certificate in 'cert'."},
        {"UnreadableKey", a, boost::replace_first_copy(key, "\n", "\n!"), "",
         "The file 'key' holds a PEM private key that cannot be read."},
        {"MarkerInsideALineOfTheCertificateFile", "Server: " + a, key, "",
         "The file 'cert' holds a PEM marker that does not start a line."},
        {"CertificateFileWithoutACertificate", key, key, "", "The file 'cert' holds no PEM certificate."},
        {"KeyFileWithoutAKey", bytes("a.pem"), a, "", "The file 'key' holds no PEM private key."},
        // What the services read differently is refused when one of them
        // cannot use it. Dovecot: "Key is for a different cert than
        // ssl_cert"; Postfix: "key ... does not match next certificate".
        {"TrustedCertificateLeaf", bytes("a.trusted"), key, "",
         "The file 'cert' holds a certificate in a 'TRUSTED CERTIFICATE' PEM block, which servers pass over."},
        // nginx, Dovecot and Postfix serve the older label, leaf and chain.
        {"X509CertificateLeafAndChain", asX509Certificates(a), key, asX509Certificates(bytes("chain2.pem")), ""},
        // Skipped by every server: the chain would lose it.
        {"TrustedCertificateAfterTheLeaf", a + bytes("a.trusted"), key, "",
         "The file 'cert' holds a certificate in a 'TRUSTED CERTIFICATE' PEM block, which servers pass over."},
        // Postfix: "error loading certificate ... excess data", and TLS off.
        {"CertificateWithALinePastedTwice", withALinePastedTwice(a), key, "",
         "The file 'cert' holds a PEM certificate with data after its end."},
        {"ChainCertificateWithALinePastedTwice", a, key, withALinePastedTwice(bytes("b.crt")),
         "The file 'chain' holds a PEM certificate with data after its end."},
        // Postfix: "error loading private key ... excess data".
        {"KeyWithALinePastedTwice", a, withALinePastedTwice(key), "",
         "The file 'key' holds a PEM private key with data after its end."},
        {"TraditionalKeyWithALinePastedTwice", a + withALinePastedTwice(bytes("a.key.rsa")), "", "",
         "The file 'cert' holds a PEM private key with data after its end."},
        // Every server passes over a byte-order mark at the start of a file
        // once it is dropped, and DH parameters where certificates are read.
        {"ByteOrderMarkAtTheStartOfEachFile", kByteOrderMark + a, kByteOrderMark + key,
         kByteOrderMark + bytes("chain2.pem"), ""},
        // Files saved with a mark and joined: every server reads it, as OpenSSL
        // passes over a mark at the start of each PEM object it reads...
        {"ByteOrderMarkAfterAnEndLine", kByteOrderMark + a + kByteOrderMark + key, "",
         bytes("ca1.crt") + kByteOrderMark + bytes("ca2.crt"), ""},
        // ...which starts on the line after an END line, not on a later one.
        {"ByteOrderMarkAfterABlankLine", a + "\n" + kByteOrderMark + key, "", "",
         "The file 'cert' holds a PEM marker that does not start a line."},
        {"DhParametersInTheCertificateAndChainFiles", bytes("dh.pem") + a, key, bytes("chain2.pem") + bytes("dh.pem"),
         ""},
        {"DhParametersThatDoNotRead", a + boost::replace_first_copy(bytes("dh.pem"), "\n", "\n!"), key, "",
         "The file 'cert' holds a PEM block that cannot be read."},
        // Every server uses such a chain file whole.
        {"X942AndEcParametersInTheChain", a, key, bytes("dhx.pem") + bytes("chain2.pem") + kEcParameters, ""},
        {"X942ParametersThatDoNotReadInTheChain", a, key,
         bytes("chain2.pem") + boost::replace_first_copy(bytes("dhx.pem"), "\n", "\n!"),
         "The file 'chain' holds a PEM block that cannot be read."},
    };
    for (const Check& c : cases) EXPECT_EQ(checked(c), c.error) << c.name;
}

TEST_F(CertificateTest, WhatIsInstalledIsTheFilesWithoutAByteOrderMarkOrABlankChain) {
    const std::string a = bytes("a.crt"), key = bytes("a.key"), chain = bytes("chain2.pem");
    const struct {
        std::string cert, key, chain, installed;
    } cases[] = {
        {kByteOrderMark + a, kByteOrderMark + key, kByteOrderMark + chain, a + key + chain},
        {a, key, "", a + key},
        {a, key, " \r\n\t\n", a + key},
        {a, key, " \f\v\n", a + key},
        {a, key, kByteOrderMark + "\n", a + key},
        {a, key, bytes("ca1.crt") + kByteOrderMark + bytes("ca2.crt"), a + key + chain},
        // A mark further on is no byte-order mark, and stays.
        {a, key, "\n" + kByteOrderMark + "\n" + chain, a + key + "\n" + kByteOrderMark + "\n" + chain},
        {bytes("dh.pem") + a, key, "", bytes("dh.pem") + a + key},
        {a, key, bytes("dhx.pem") + chain + kEcParameters, a + key + bytes("dhx.pem") + chain + kEcParameters},
        // The label every reader takes.
        {asX509Certificates(a), key, asX509Certificates(chain), a + key + chain},
        // The services take the certificate file's key; the key file's copy goes.
        {a + key, key, chain, a + key + chain},
        {a + key + "Key:\n", "Key:\r\n" + boost::replace_all_copy(key, "\n", "\r\n") + "End\r\n", "",
         a + key + "Key:\n" + "Key:\r\nEnd\r\n"},
        {a + key + key, "", "", a + key},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkCertificate({"cert", c.cert}, {c.key.empty() ? "" : "key", c.key}, {"chain", c.chain}),
                  c.installed);
}

/// Whether an OpenSSL client, as it comes, completes a handshake with a
/// server that loaded `combined` as a server does, over a pair of BIOs.
bool clientTakes(const std::string& combined) {
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> serverContext(SSL_CTX_new(TLS_server_method()),
                                                                          SSL_CTX_free);
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> clientContext(SSL_CTX_new(TLS_client_method()),
                                                                          SSL_CTX_free);
    BIO* certificates = BIO_new_mem_buf(combined.data(), static_cast<int>(combined.size()));
    X509* leaf = PEM_read_bio_X509(certificates, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(serverContext.get(), leaf);
    X509_free(leaf);
    for (X509* next; (next = PEM_read_bio_X509(certificates, nullptr, nullptr, nullptr)) != nullptr;)
        SSL_CTX_add0_chain_cert(serverContext.get(), next);
    BIO_free(certificates);
    BIO* keys = BIO_new_mem_buf(combined.data(), static_cast<int>(combined.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keys, nullptr, nullptr, nullptr);
    SSL_CTX_use_PrivateKey(serverContext.get(), key);
    EVP_PKEY_free(key);
    BIO_free(keys);
    const std::unique_ptr<SSL, decltype(&SSL_free)> server(SSL_new(serverContext.get()), SSL_free);
    const std::unique_ptr<SSL, decltype(&SSL_free)> client(SSL_new(clientContext.get()), SSL_free);
    BIO* serverEnd = nullptr;
    BIO* clientEnd = nullptr;
    BIO_new_bio_pair(&serverEnd, 0, &clientEnd, 0);
    SSL_set_bio(server.get(), serverEnd, serverEnd);
    SSL_set_bio(client.get(), clientEnd, clientEnd);
    SSL_set_accept_state(server.get());
    SSL_set_connect_state(client.get());
    int done = 0;
    for (int turn = 0; turn < 1000 && done != 1; ++turn) {
        done = SSL_do_handshake(client.get());
        if (done != 1 && SSL_get_error(client.get(), done) == SSL_ERROR_SSL) break;
        SSL_do_handshake(server.get());
    }
    ERR_clear_error();
    return done == 1;
}

/// The bundle of every trusted CA as the chain: every server loads and sends
/// it, and no OpenSSL client completes a handshake ("excessive message
/// size").
TEST_F(CertificateTest, AChainIsRefusedExactlyWhenOpensslClientsWouldNotTakeIt) {
    const std::string a = bytes("a.crt"), key = bytes("a.key");
    const auto chainOf = [this](int certificates) {
        std::string chain;
        for (int i = 0; i < certificates; ++i) chain += bytes("ca1.crt");
        return chain;
    };
    const auto accepted = [&](int certificates) { return checked({"", a, key, chainOf(certificates), ""}).empty(); };
    // The longest chain accepted, by bisection.
    int longest = 1, refused = 1000;
    ASSERT_TRUE(accepted(longest));
    ASSERT_FALSE(accepted(refused));
    while (refused - longest > 1) {
        const int middle = (longest + refused) / 2;
        (accepted(middle) ? longest : refused) = middle;
    }
    EXPECT_TRUE(clientTakes(a + key + chainOf(longest)));
    EXPECT_FALSE(clientTakes(a + key + chainOf(refused)));
    EXPECT_THAT(checked({"", a, key, chainOf(refused), ""}),
                MatchesRegex("The file 'chain' makes the certificates to send at least [0-9]+ bytes long, more "
                             "than the 102400 bytes \\(100 KiB\\) OpenSSL clients accept in a handshake; give "
                             "only the intermediate certificates as the chain\\."));
    // The rest of the chain is not read.
    EXPECT_EQ(checked({"", a, key, chainOf(refused) + bytes("chain-off-curve.pem"), ""}),
              checked({"", a, key, chainOf(refused), ""}));
}

TEST_F(CertificateTest, NoProgramRunsForTheCheck) {
    ::setenv("PATH", path("nowhere").c_str(), 1);
    EXPECT_EQ(checked({"", bytes("a.crt"), bytes("a.key"), bytes("chain.pem"), ""}), "");
}

TEST_F(CertificateTest, InputFilesAreReadWholeUpToTheBound) {
    const std::string binary("line\r\n\0\xff no line feed at the end", 33);
    for (const std::string& content : {std::string(), binary, std::string(kMaxInputFileSize, 'x')}) {
        writeFile(dir / "in", content);
        EXPECT_EQ(readInputFile(path("in")), content);
    }
    fs::remove(dir / "in");
}

TEST_F(CertificateTest, InputsOtherThanRegularFilesWithinTheBoundAreRefused) {
    writeFile(dir / "large", std::string(kMaxInputFileSize + 1, 'x'));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {path("gone"), "Can not read the file '" + path("gone") + "': No such file or directory."},
        {dir.string(), "The file '" + dir.string() + "' isn't a regular file."},
        // No writer ever comes: the open must not wait for one.
        {path("fifo"), "The file '" + path("fifo") + "' isn't a regular file."},
        {"/dev/null", "The file '/dev/null' isn't a regular file."},
        {path("large"), "The file '" + path("large") + "' is larger than 16 MiB."}};
    for (const auto& [file, error] : cases) {
        try {
            readInputFile(file);
            ADD_FAILURE() << file << " read";
        } catch (const CertificateError& e) {
            EXPECT_EQ(e.what(), error);
        }
    }
    fs::remove(dir / "large");
    fs::remove(dir / "fifo");
}

TEST_F(CertificateTest, AChainHoldsCertificatesAndNoOtherPemBlock) {
    const std::string b = bytes("b.crt");
    const std::string other = "' holds a PEM block other than a certificate.";
    const std::string unfinished = "' holds an unfinished PEM certificate.";
    const std::string none = "' holds no PEM certificate.";
    const std::string unreadable = "' holds a PEM certificate that cannot be read.";
    const std::string marker = "' holds a PEM marker that does not start a line.";
    const std::pair<std::string, std::string> cases[] = {
        {"subject=CN = b\n" + b + "issuer=CN = a\n" + bytes("a.crt") + "end", ""},
        {b.substr(0, b.size() - 1), ""},
        {boost::replace_all_copy(b + b, "\n", "\r\n"), ""},
        {"", ""},
        {" \n\r\n\t", ""},
        {kByteOrderMark + b, ""},
        {bytes("dh.pem") + b, ""},
        {bytes("dh.pem"), none},
        {"-----END CERTIFICATE-----\nnot a certificate\n", none},
        {bytes("a.trusted"), "' holds a certificate in a 'TRUSTED CERTIFICATE' PEM block, which servers pass over."},
        {b + bytes("a.key"), other},
        {bytes("a.csr"), other},
        {"-----BEGIN CERTIFICATE-----\nMIIB\n", unfinished},
        {"-----BEGIN CERTIFICATE-----\n" + bytes("a.key") + "-----END CERTIFICATE-----\n", unfinished},
        {b + "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n", unreadable},
        {b + "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n", unreadable},
        {boost::replace_first_copy(b, "CERTIFICATE-----\n", "CERTIFICATE----- b\n"), unreadable},
        {"CA: " + b, marker},
        {boost::replace_last_copy(b, "\n-----END", "-----END"), marker}};
    for (const auto& [content, error] : cases) {
        SCOPED_TRACE(content);
        try {
            checkCertificate({"cert", bytes("a.crt")}, {"key", bytes("a.key")}, {"chain", content});
            EXPECT_EQ(error, "");
        } catch (const CertificateError& e) {
            EXPECT_EQ(e.what(), "The file 'chain" + error);
        }
    }
}

TEST_F(CertificateTest, PartsAreJoinedOnANewLine) {
    const struct {
        std::string out, part, joined;
    } cases[] = {{"A\n", "B", "A\nB"}, {"A", "B\n", "A\nB\n"}, {"A\r\n", "B", "A\r\nB"},
                 {"", "B", "B"},       {"A", "", "A"},         {"", "", ""}};
    for (auto c : cases) {
        appendPart(c.out, c.part);
        EXPECT_EQ(c.out, c.joined);
    }
}

struct FileValue {
    const char* name;
    std::string value; ///< relative to the test's directory unless empty
    bool valid;
};

void PrintTo(const FileValue& v, std::ostream* out) { *out << v.name; }

class FileValues : public CertificateTest, public ::testing::WithParamInterface<FileValue> {};

TEST_P(FileValues, AreRegularFilesOrNothing) {
    fs::create_symlink(path("a.crt"), dir / "link");
    fs::create_symlink(path("gone"), dir / "dangling");
    const FileValue& v = GetParam();
    const std::string value = v.value.empty() || v.value[0] == '/' ? v.value : path(v.value.c_str());
    for (const quelm::option::TypedOption<std::string>* option :
         {&table.config.certificate.cert, &table.config.certificate.private_key, &table.config.certificate.ca_chain}) {
        const std::string name = quelm::option::switchName(*option);
        try {
            EXPECT_TRUE(validateIsFile(*option, value));
            EXPECT_TRUE(v.valid) << name;
        } catch (const boost::program_options::error& e) {
            EXPECT_FALSE(v.valid) << name;
            EXPECT_EQ(e.what(), "Bad value for the option '" + name + "': '" + value + "' isn't a file.");
        }
    }
    fs::remove(dir / "link");
    fs::remove(dir / "dangling");
}

INSTANTIATE_TEST_SUITE_P(Values, FileValues,
                         ::testing::Values(FileValue{"Empty", "", true}, FileValue{"RegularFile", "a.crt", true},
                                           FileValue{"LinkToAFile", "link", true}, FileValue{"Missing", "gone", false},
                                           FileValue{"Directory", ".", false},
                                           FileValue{"DanglingLink", "dangling", false},
                                           FileValue{"Device", "/dev/null", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CertificateTest, ADirectoryAsCertificateEndsThePassBeforeAnyCommand) {
    EXPECT_EQ(run({"-t", "-z", dir.string(), "-s", "t-alpha", "-p", "TLSv1.2", "-c", "HIGH"}),
              "Bad value for the option '--cert': '" + dir.string() + "' isn't a file.");
    EXPECT_TRUE(journal.empty());
}

TEST_F(CertificateTest, WithoutACertificateTheServicesGetTheirDefaultAndNoProgramRuns) {
    ::setenv("PATH", path("nowhere").c_str(), 1);
    EXPECT_EQ(run({"-t", "-k", path("b.key"), "-r", path("chain.pem"), "-s", "t-beta", "t-alpha",
                   "--skip-ciphers-protocols", "-p", "TLSv1.2", "-c", "HIGH"}),
              "");
    EXPECT_THAT(journal, ElementsAreArray({"t-alpha certificate default", "t-beta certificate default",
                                           "t-alpha commit", "t-beta commit"}));
    EXPECT_THAT(log.lines(), IsSupersetOf({"DEBUG: Install SSL certificate.", "DEBUG: => t-alpha."}));
}

struct Pair {
    const char* name;
    Strings files;    ///< cert, private-key, ca-chain
    Strings combined; ///< the files whose bytes each service receives
};

void PrintTo(const Pair& p, std::ostream* out) { *out << p.name; }

class MatchingPairs : public CertificateTest, public ::testing::WithParamInterface<Pair> {};

TEST_P(MatchingPairs, GoToEveryServiceInOnePrivateFileThatIsRemovedAfterwards) {
    const Pair& p = GetParam();
    const Strings before = namesIn(dir);
    Strings args{"-t", "-s", "t-alpha", "t-beta", "--skip-ciphers-protocols", "-p", "TLSv1.2", "-c", "HIGH"};
    const char* const switches[] = {"-z", "-k", "-r"};
    for (std::size_t i = 0; i < p.files.size(); ++i) {
        if (p.files[i].empty()) continue;
        args.push_back(switches[i]);
        args.push_back(path(p.files[i].c_str()));
    }
    EXPECT_EQ(run(args), "");

    std::string combined;
    for (const std::string& file : p.combined) combined += readFile(dir / file);
    EXPECT_THAT(journal, ElementsAreArray(Strings{"t-alpha certificate " + combined, "t-beta certificate " + combined,
                                                  "t-alpha commit", "t-beta commit"}));
    EXPECT_EQ(alpha.certificatePath, beta.certificatePath);
    EXPECT_THAT(alpha.certificatePath, MatchesRegex(path(p.files[0].c_str()) + "\\.[A-Za-z0-9]{6}"));
    EXPECT_EQ(alpha.certificateMode, 0600u);
    EXPECT_EQ(namesIn(dir), before);
    EXPECT_EQ(quelm::test::exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MatchingPairs,
    ::testing::Values(Pair{"CertificateKeyAndChain", {"a.crt", "a.key", "chain.pem"}, {"a.crt", "a.key", "chain.pem"}},
                      Pair{"KeyInsideTheCertificateFile", {"a.pem"}, {"a.pem"}},
                      // A panel hands over an empty file for an empty field.
                      Pair{"EmptyChain", {"a.pem", "", "empty"}, {"a.pem"}},
                      Pair{"EllipticCurveKey", {"e.crt", "e.key"}, {"e.crt", "e.key"}},
                      // The line feed that the certificate file lacks is put back.
                      Pair{"CertificateWithoutItsFinalLineFeed", {"a-no-line-feed.crt", "a.key"}, {"a.crt", "a.key"}}),
    [](const auto& info) { return std::string(info.param.name); });

/// A link on the way could be turned to another directory before the modules
/// read the file, so the file is named by its directory's real path.
TEST_F(CertificateTest, ACertificateReachedThroughALinkIsCombinedInItsRealDirectory) {
    const fs::path link = dir / "link";
    fs::create_directory_symlink(".", link);
    EXPECT_EQ(run({"-t", "-s", "t-alpha", "--skip-ciphers-protocols", "-p", "TLSv1.2", "-c", "HIGH", "-z",
                   (link / "a.pem").string()}),
              "");
    EXPECT_THAT(alpha.certificatePath, MatchesRegex(path("a.pem") + "\\.[A-Za-z0-9]{6}"));
    EXPECT_THAT(journal, Contains("t-alpha certificate " + readFile(dir / "a.pem")));
    fs::remove(link);
}

/// Names in /tmp that start with `prefix`.
std::set<std::string> inTmp(const std::string& prefix) {
    std::set<std::string> names;
    for (const std::string& name : namesIn("/tmp"))
        if (name.rfind(prefix, 0) == 0) names.insert(name);
    return names;
}

/// Others could swap the entries of a directory that is not root's alone, so
/// the combined file goes to /tmp instead, and is removed from there too.
TEST_F(CertificateTest, ACertificateInADirectoryOthersControlIsCombinedInTmp) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a directory away needs root";
    const struct {
        const char* name;
        fs::perms mode;
        uid_t owner;
        gid_t group;
    } cases[] = {{"writable by others", static_cast<fs::perms>(0777), 0, 0},
                 {"writable by the group", static_cast<fs::perms>(0775), 0, 1234},
                 {"owned by another user", static_cast<fs::perms>(0755), 1234, 0}};
    // The cert's name is unique to this run, so its leftovers in /tmp would show.
    const std::string name = dir.filename().string() + ".pem";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path open = dir / "open";
        fs::create_directory(open);
        fs::copy_file(dir / "a.pem", open / name);
        fs::permissions(open, c.mode);
        ASSERT_EQ(::chown(open.c_str(), c.owner, c.group), 0);
        journal.clear();
        EXPECT_EQ(run({"-t", "-s", "t-alpha", "--skip-ciphers-protocols", "-p", "TLSv1.2", "-c", "HIGH", "-z",
                       (open / name).string()}),
                  "");
        EXPECT_THAT(journal,
                    ElementsAreArray(Strings{"t-alpha certificate " + readFile(dir / "a.pem"), "t-alpha commit"}));
        EXPECT_THAT(alpha.certificatePath, MatchesRegex("/tmp/" + name + "\\.[A-Za-z0-9]{6}"));
        EXPECT_EQ(alpha.certificateMode, 0600u);
        EXPECT_EQ(namesIn(open), Strings{name});
        EXPECT_THAT(inTmp(name), ::testing::IsEmpty());
        fs::remove_all(open);
    }
}

struct Refusal {
    const char* name;
    Strings args;
    std::string error; ///< the one ERROR record; DIR stands for the suite's directory
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class Refusals : public CertificateTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, AreLoggedAndFailTheRunButTouchNoServiceAndThePassGoesOn) {
    const Refusal& r = GetParam();
    const Strings before = namesIn(dir);
    Strings args{"-t", "-s", "t-alpha", "-p", "TLSv1.2", "-c", "HIGH"};
    for (const std::string& arg : r.args) args.push_back(arg[0] == '-' || arg[0] == '/' ? arg : path(arg.c_str()));
    EXPECT_EQ(run(args), "");
    // The set command that follows still runs; the failed run commits nothing.
    EXPECT_THAT(journal, ElementsAreArray({"t-alpha set TLSv1.2 / HIGH"}));
    Strings errors;
    for (const std::string& line : log.lines())
        if (line.rfind("ERROR: ", 0) == 0) errors.push_back(line);
    EXPECT_THAT(errors, ElementsAreArray(Strings{"ERROR: " + boost::replace_all_copy(r.error, "DIR", dir.string())}));
    EXPECT_EQ(quelm::test::exitCode(), 1);
    EXPECT_EQ(namesIn(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        Refusal{"KeyOfAnotherPair",
                {"-z", "a.crt", "-k", "b.key"},
                "A pair certificate + private key is not valid: the private key in 'DIR/b.key' does not belong to "
                "the certificate in 'DIR/a.crt'."},
        Refusal{"CertificateOfAnotherPair",
                {"-z", "e.crt", "-k", "a.key"},
                "A pair certificate + private key is not valid: the private key in 'DIR/a.key' does not belong to "
                "the certificate in 'DIR/e.crt'."},
        Refusal{"CertificateFileWithoutItsKey", {"-z", "a.crt"}, "The file 'DIR/a.crt' holds no PEM private key."},
        Refusal{
            "DerCertificate", {"-z", "a.crt.der", "-k", "a.key"}, "The file 'DIR/a.crt.der' holds no PEM certificate."},
        Refusal{"EncryptedKey",
                {"-z", "a.crt", "-k", "a.key.enc-rsa"},
                "The private key in the file 'DIR/a.key.enc-rsa' is encrypted."},
        Refusal{"KeyEncryptedWithAnEmptyPassPhrase",
                {"-z", "a.crt", "-k", "a.key.enc-empty"},
                "The private key in the file 'DIR/a.key.enc-empty' is encrypted."},
        // The certificate file's own key would be installed before the key file's.
        Refusal{"CertificateFileHoldingAnEncryptedKey",
                {"-z", "a-enc.pem", "-k", "a.key"},
                "The private key in the file 'DIR/a-enc.pem' is encrypted."},
        Refusal{"ChainHoldingAKey",
                {"-z", "a.crt", "-k", "a.key", "-r", "a.pem"},
                "The file 'DIR/a.pem' holds a PEM block other than a certificate."},
        Refusal{"TextAsChain", {"-z", "a.pem", "-r", "text"}, "The file 'DIR/text' holds no PEM certificate."}),
    [](const auto& info) { return std::string(info.param.name); });

/// A mail server in the sandbox with every service whose module manages
/// certificates, the openssl wrapper first in PATH, RSA pairs "site" and
/// "other" and the EC pair "ec" made by the real openssl in /root/certs, and a
/// CA chain of one certificate with a line of text before it.
class MailServer : public quelm::test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped()) return;
        box.service("dovecot", true, true).service("postfix", true, true).service("qmail", true, true);
        for (const char* daemon : {"courier-imapd", "courier-imaps", "courier-pop3d", "courier-pop3s"})
            box.service(daemon, true, true);
        box.setup(std::string(quelm::test::kLocalAccounts) +
                  "echo 'qmaild:x:2001:2002::/var/qmail:/bin/false' >> /etc/passwd\n"
                  "echo 'qmail:x:2002:' >> /etc/group\n"
                  "mkdir -p /var/qmail/bin /var/qmail/control /etc/dovecot/conf.d /etc/dovecot/private "
                  "/etc/courier-imap /etc/postfix /root/certs\n"
                  "touch /var/qmail/bin/qmail-start /etc/dovecot/dovecot.conf /etc/courier-imap/imapd\n"
                  "install_fake postconf /usr/sbin/postconf\n"
                  "cd /root/certs\n"
                  "for n in site other ca; do /usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=$n "
                  "-days 2 -keyout $n.key -out $n.crt 2>/dev/null; done\n"
                  "/usr/bin/openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=ec "
                  "-days 2 -keyout ec.key -out ec.crt 2>/dev/null\n"
                  "{ echo 'Intermediate CA'; cat ca.crt; } > chain.pem && rm ca.crt ca.key\n");
        for (const char* path :
             {kDovecot, kPostfix, kCourier, kQmail, kDovecotConfig, kCourierConfig, "/root/certs/site.crt",
              "/root/certs/site.key", "/root/certs/chain.pem", "/root/certs/ec.crt", "/root/certs/ec.key"})
            keep(path);
        openssl().list("/root/certs");
    }

    /// Runs gavrel with `args` from `dir`.
    quelm::test::SandboxRun tool(const std::string& args, const std::string& dir = "/") {
        return run("cd " + dir + "\ngavrel " + args);
    }

    static constexpr const char* kDovecot = "/etc/dovecot/private/dovecot.pem";
    static constexpr const char* kPostfix = "/etc/postfix/postfix.pem";
    static constexpr const char* kCourier = "/etc/courier-imap/courier.pem";
    static constexpr const char* kQmail = "/var/qmail/control/servercert.pem";
    static constexpr const char* kDovecotConfig = "/etc/dovecot/conf.d/11-quelm-security-ssl.conf";
    static constexpr const char* kCourierConfig = "/etc/courier-imap/imapd-ssl";
    static constexpr const char* kCerts = "chain.pem\nec.crt\nec.key\nother.crt\nother.key\nsite.crt\nsite.key\n";
    const std::string kServices = " -s dovecot postfix courier qmail korrin --skip-ciphers-protocols";
};

TEST_F(MailServer, AMatchingPairGoesToEveryModuleThatManagesCertificates) {
    const quelm::test::SandboxRun r =
        tool("-v -t -z /root/certs/site.crt -k /root/certs/site.key -r /root/certs/chain.pem" + kServices);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("ERROR")));
    const std::string combined =
        content("/root/certs/site.crt") + content("/root/certs/site.key") + content("/root/certs/chain.pem");
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail}) EXPECT_EQ(content(path), combined) << path;
    for (const char* path : {kDovecot, kPostfix, kCourier}) EXPECT_EQ(mode(path), "600\n") << path;
    EXPECT_EQ(mode(kQmail), "640\n");
    // The panel's web server does not manage certificates and only says so.
    EXPECT_THAT(r.err, HasSubstr("DEBUG: => korrin.\nDEBUG: ===> at the moment, SSL certificate management is "
                                 "not supported.\n"));
    // The check runs no program.
    EXPECT_THAT(callsOf("openssl"), ElementsAreArray(Strings{}));
    EXPECT_THAT(callsOf("postconf"), Contains("postconf -e smtpd_tls_cert_file=/etc/postfix/postfix.pem"));
    for (const char* service : {"courier-imapd", "dovecot", "postfix", "qmail"})
        EXPECT_THAT(box.calls(), Contains(std::string("quelmrc ") + service + " reload"));
    EXPECT_EQ(listing("/root/certs"), kCerts);
}

TEST_F(MailServer, AnEllipticCurvePairIsInstalledAndTheServicesReloaded) {
    const quelm::test::SandboxRun r = tool("-t -z /root/certs/ec.crt -k /root/certs/ec.key" + kServices);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string combined = content("/root/certs/ec.crt") + content("/root/certs/ec.key");
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail}) EXPECT_EQ(content(path), combined) << path;
    for (const char* service : {"courier-imapd", "dovecot", "postfix", "qmail"})
        EXPECT_THAT(box.calls(), Contains(std::string("quelmrc ") + service + " reload"));
}

struct Installed {
    const char* name;
    std::string setup; ///< bash run in /root/certs before the tool, making NAME.crt and NAME.key
};

void PrintTo(const Installed& i, std::ostream* out) { *out << i.name; }

class InstalledPairs : public MailServer, public ::testing::WithParamInterface<Installed> {};

TEST_P(InstalledPairs, WithATwoCertificateChainReachEveryModule) {
    const Installed& i = GetParam();
    const std::string name = i.name;
    box.setup("cd /root/certs\n" + i.setup +
              "for n in ca1 ca2; do /usr/bin/openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
              "-nodes -subj /CN=$n -days 2 -keyout /dev/null -out $n.crt 2>/dev/null; done\n"
              "cat ca1.crt ca2.crt > chain2.pem\n");
    for (const std::string& file : {name + ".crt", name + ".key", std::string("chain2.pem")})
        keep("/root/certs/" + file);
    const quelm::test::SandboxRun r = tool("-t -z /root/certs/" + name + ".crt -k /root/certs/" + name +
                                           ".key -r /root/certs/chain2.pem" + kServices);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string combined = content("/root/certs/" + name + ".crt") + content("/root/certs/" + name + ".key") +
                                 content("/root/certs/chain2.pem");
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail}) EXPECT_EQ(content(path), combined) << path;
    for (const char* service : {"courier-imapd", "dovecot", "postfix", "qmail"})
        EXPECT_THAT(box.calls(), Contains(std::string("quelmrc ") + service + " reload"));
    EXPECT_THAT(callsOf("openssl"), ElementsAreArray(Strings{}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InstalledPairs,
    ::testing::Values(Installed{"site", ""}, Installed{"ec", ""},
                      Installed{"ed", "/usr/bin/openssl req -x509 -newkey ed25519 -nodes -subj /CN=ed -days 2 "
                                      "-keyout ed.key -out ed.crt 2>/dev/null\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Usable {
    const char* name;
    std::string setup; ///< bash making /root/site.crt, or the chain /root/chain.pem
    std::string args;
};

void PrintTo(const Usable& u, std::ostream* out) { *out << u.name; }

class UsableCertificates : public MailServer, public ::testing::WithParamInterface<Usable> {};

/// Each service gets the certificate and key that OpenSSL reads, and nothing else.
TEST_P(UsableCertificates, AreInstalledAsTheCertificateAndKeyAlone) {
    const Usable& u = GetParam();
    box.setup(u.setup);
    const quelm::test::SandboxRun r =
        run("gavrel -t " + u.args + kServices +
            " || exit\n"
            "for tool in x509 pkey; do\n"
            "  for f in " +
            std::string(kDovecot) + " " + kPostfix + " " + kCourier + " " + kQmail +
            "; do\n"
            R"(    /usr/bin/openssl $tool -noout -in $f 2>&1 || echo "$tool cannot read $f")"
            "\n"
            "  done\n"
            "done");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string combined = content("/root/certs/site.crt") + content("/root/certs/site.key");
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail}) EXPECT_EQ(content(path), combined) << path;
}

const std::string kSiteKey = " -k /root/certs/site.key";

INSTANTIATE_TEST_SUITE_P(
    Cases, UsableCertificates,
    ::testing::Values(Usable{"CertificateWithoutItsFinalLineFeed", "head -c -1 /root/certs/site.crt > /root/site.crt",
                             "-z /root/site.crt" + kSiteKey},
                      // As Windows editors save it: the mark is not installed, as OpenSSL
                      // before 3.0 would not read past it.
                      Usable{"CertificateWithAByteOrderMark",
                             R"({ printf '\357\273\277'; cat /root/certs/site.crt; } > /root/site.crt)",
                             "-z /root/site.crt" + kSiteKey},
                      // A panel hands over an empty file for an empty field.
                      Usable{"EmptyChain", "touch /root/chain.pem",
                             "-z /root/certs/site.crt" + kSiteKey + " -r /root/chain.pem"},
                      Usable{"BlankChain", R"(printf ' \n\r\n' > /root/chain.pem)",
                             "-z /root/certs/site.crt" + kSiteKey + " -r /root/chain.pem"},
                      // nginx, Dovecot and Postfix serve the older label; it is
                      // installed as CERTIFICATE, which every reader takes.
                      Usable{"X509CertificateLabel",
                             "sed 's/ CERTIFICATE-----$/ X509 CERTIFICATE-----/' /root/certs/site.crt > /root/site.crt",
                             "-z /root/site.crt" + kSiteKey},
                      // Postfix warns of a second copy at every start.
                      Usable{"SameKeyInBothFiles", "cat /root/certs/site.crt /root/certs/site.key > /root/site.crt",
                             "-z /root/site.crt" + kSiteKey}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MailServer, ARelativeCertificateHoldingItsKeyIsCombinedBesideIt) {
    box.setup("cat /root/certs/site.crt /root/certs/site.key > /root/certs/both.pem");
    keep("/root/certs/both.pem");
    const quelm::test::SandboxRun r = tool("-t -z certs/both.pem -s dovecot --skip-ciphers-protocols", "/root");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(content(kDovecot), content("/root/certs/both.pem"));
    EXPECT_THAT(callsOf("openssl"), ElementsAreArray(Strings{}));
    EXPECT_EQ(listing("/root/certs"), "both.pem\n" + std::string(kCerts));
}

TEST_F(MailServer, ACertificateInADirectoryOthersMayWriteStillReachesEveryModule) {
    // The name is unique to this box, so a leftover in the shared /tmp would show.
    box.setup("mkdir -m 0777 /root/open\n"
              R"(cp /root/certs/site.crt "/root/open/$(basename "$SANDBOX_DIR").crt")"
              "\n");
    list("/root/open");
    const quelm::test::SandboxRun r = run(R"(n=$(basename "$SANDBOX_DIR"))"
                                          "\n"
                                          R"(gavrel -t -z "/root/open/$n.crt" -k /root/certs/site.key)" +
                                          kServices +
                                          "\n"
                                          "rc=$?\n"
                                          R"(ls -A /tmp | grep -F "$n.crt" > "$SANDBOX_DIR/left")"
                                          "\n"
                                          "(exit $rc)");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string combined = content("/root/certs/site.crt") + content("/root/certs/site.key");
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail}) EXPECT_EQ(content(path), combined) << path;
    EXPECT_EQ(listing("/root/open"), box.dir().filename().string() + ".crt\n");
    EXPECT_EQ(box.read("left"), "");
}

TEST_F(MailServer, WithoutACertificateEveryServiceGoesBackToItsDefault) {
    const quelm::test::SandboxRun r = tool("-t -k /root/certs/other.key -r /root/certs/chain.pem" + kServices);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(callsOf("openssl"), ElementsAreArray(Strings{}));
    EXPECT_THAT(content(kDovecotConfig), HasSubstr("ssl_cert=</etc/dovecot/private/ssl-cert-and-key.pem\n"));
    EXPECT_THAT(content(kCourierConfig), HasSubstr("TLS_CERTFILE=/usr/share/imapd.pem\n"));
    EXPECT_THAT(callsOf("postconf"), Contains("postconf -e smtpd_tls_cert_file=/etc/postfix/postfix_default.pem"));
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail}) EXPECT_FALSE(exists(path)) << path;
    EXPECT_THAT(box.calls(), Contains("quelmrc dovecot reload"));
}

TEST_F(MailServer, AFullDiskLeavesNoPartOfTheCombinedFile) {
    // Room for the certificate and key beside which the combined file goes, not for the chain.
    box.setup("mkdir /root/small && mount -t tmpfs -o size=12k,mode=0755 small /root/small\n"
              "cp /root/certs/site.crt /root/certs/site.key /root/small/\n"
              R"({ cat /root/certs/chain.pem; head -c 65536 /dev/zero | tr '\0' x; } > /root/certs/big.pem)");
    list("/root/small");
    const quelm::test::SandboxRun r =
        tool("-t -z /root/small/site.crt -k /root/small/site.key -r /root/certs/big.pem" + kServices);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: Can not write the temporary file to the disk: No space left on device.\n");
    EXPECT_EQ(listing("/root/small"), "site.crt\nsite.key\n");
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail}) EXPECT_FALSE(exists(path)) << path;
    EXPECT_THAT(box.calls(), Not(Contains(HasSubstr(" reload"))));
}

/// A directory where a certificate goes that someone other than root
/// controls; /var/qmail/secret is a file of root and qmail's group (0660).
struct ForeignDirectory {
    const char* name;
    std::string setup; ///< bash
    const char* service;
    std::string why; ///< the refusal of the file the certificate goes to
};

void PrintTo(const ForeignDirectory& c, std::ostream* out) { *out << c.name; }

class ForeignDirectories : public MailServer, public ::testing::WithParamInterface<ForeignDirectory> {};

/// The service is refused before anything there is read, written or made,
/// and no run waits on a FIFO.
TEST_P(ForeignDirectories, AreRefusedAndLeftAsTheyWere) {
    const ForeignDirectory& c = GetParam();
    box.setup("echo QMAIL-ONLY > /var/qmail/secret && chown 0:2002 /var/qmail/secret && chmod 660 "
              "/var/qmail/secret\n" +
              c.setup);
    const std::string snapshot =
        R"(find /var/qmail /etc/courier-imap -printf '%p %y %m %u %g %n %s\n' | sort; cat /var/qmail/secret)";
    const quelm::test::SandboxRun r =
        run(snapshot +
            R"( > "$SANDBOX_DIR/before")"
            "\ntimeout 20 '" +
            quelm::test::gavrelPath() + "' -t -z /root/certs/site.crt -k /root/certs/site.key -s " + c.service +
            " --skip-ciphers-protocols\nrc=$?\n" + snapshot +
            R"( > "$SANDBOX_DIR/after")"
            "\n(exit $rc)");
    EXPECT_EQ(r.status, 1);
    const std::string file = std::string(c.service) == "qmail" ? kQmail : kCourier;
    EXPECT_EQ(r.err, "ERROR: failed to configure '" + std::string(c.service) + "': Can not write the file '" + file +
                         "': " + c.why + "\n");
    EXPECT_EQ(box.read("after"), box.read("before"));
    EXPECT_THAT(box.read("after"), HasSubstr("QMAIL-ONLY"));
    EXPECT_THAT(box.calls(), Not(Contains(HasSubstr(" reload"))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignDirectories,
    ::testing::Values(ForeignDirectory{"CourierDirectoryOfAUser", "chown 1000 /etc/courier-imap", "courier",
                                       "'/etc/courier-imap' on its way is not owned by root."},
                      ForeignDirectory{"CourierDirectoryAUserMayWriteThroughItsAcl",
                                       "chmod 775 /etc/courier-imap && setfacl -m u:1000:rwx /etc/courier-imap",
                                       "courier",
                                       "'/etc/courier-imap' on its way is writable by others through its ACL."},
                      ForeignDirectory{"QmailControlQmaildMayWrite",
                                       "cd /var/qmail/control && echo OLD > servercert.pem && chgrp 2002 . && "
                                       "chmod 775 .",
                                       "qmail", "'/var/qmail/control' on its way is writable by group or others."},
                      ForeignDirectory{"QmailControlOfQmaildWithAFifo",
                                       "cd /var/qmail/control && mkfifo servercert.pem && chown 2001:2002 . "
                                       "servercert.pem",
                                       "qmail", "'/var/qmail/control' on its way is not owned by root."},
                      ForeignDirectory{"QmailControlQmaildMayWriteWithAHardLink",
                                       "cd /var/qmail/control && ln /var/qmail/secret servercert.pem && chgrp 2002 . "
                                       "&& chmod 775 .",
                                       "qmail", "'/var/qmail/control' on its way is writable by group or others."}),
    [](const auto& info) { return std::string(info.param.name); });

/// In root's own control directory, a certificate in use that is a hard link
/// to another file of root's is saved, but not rewritten: that would give
/// the other file qmail's owner. The failure is reported and nothing else
/// changes.
TEST_F(MailServer, AQmailCertificateWithOtherHardLinksIsNotGivenToQmail) {
    box.setup("echo QMAIL-ONLY > /var/qmail/secret && chown 0:2002 /var/qmail/secret && chmod 660 /var/qmail/secret\n"
              "ln /var/qmail/secret /var/qmail/control/servercert.pem");
    const quelm::test::SandboxRun r = run("gavrel -v -t -z /root/certs/site.crt -k /root/certs/site.key -s qmail "
                                          "--skip-ciphers-protocols\nrc=$?\n"
                                          "cd /var/qmail/control && stat -c '%n %a %u %g %h' * /var/qmail/secret && "
                                          "cat * /var/qmail/secret\n(exit $rc)");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("ERROR: failed to configure 'qmail': Can not write the file '" + std::string(kQmail) +
                                 "': it has other hard links and would change owner.\n"));
    EXPECT_EQ(r.out, "default_servercert.pem 640 2001 2002 1\n"
                     "servercert.pem 660 0 2002 2\n"
                     "/var/qmail/secret 660 0 2002 2\n"
                     "QMAIL-ONLY\nQMAIL-ONLY\nQMAIL-ONLY\n");
    EXPECT_THAT(box.calls(), Not(Contains("quelmrc qmail reload")));
}

/// A key file that shares its inode with a name others may read: whoever
/// holds that name open would read the new key through it. It is refused, an
/// error shown by default, and both names keep their old content.
TEST_F(MailServer, AKeyFileSharedWithANameOthersMayReadIsNotWritten) {
    box.setup("mkdir -p /etc/ssl/certs && echo OLD > /etc/ssl/certs/mail.pem && chmod 644 /etc/ssl/certs/mail.pem && "
              "ln /etc/ssl/certs/mail.pem " +
              std::string(kDovecot));
    const quelm::test::SandboxRun r = run("gavrel -t -z /root/certs/site.crt -k /root/certs/site.key -s dovecot "
                                          "--skip-ciphers-protocols\nrc=$?\n"
                                          "stat -c '%a %h' /etc/ssl/certs/mail.pem && cat /etc/ssl/certs/mail.pem " +
                                          std::string(kDovecot) + "\n(exit $rc)");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ERROR: failed to configure 'dovecot': Can not write the file '" + std::string(kDovecot) +
                         "': it is shared with other names and readable by group or others, who would read its new "
                         "content.\n");
    EXPECT_EQ(r.out, "644 2\nOLD\nOLD\n");
    EXPECT_THAT(box.calls(), Not(Contains("quelmrc dovecot reload")));
}

struct Refused {
    const char* name;
    std::string setup; ///< bash run in /root/certs before the tool
    std::string args;
    int status;
    std::string err;
};

void PrintTo(const Refused& r, std::ostream* out) { *out << r.name; }

class RefusedCertificates : public MailServer, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedCertificates, FailTheRunAndTouchNoService) {
    const Refused& c = GetParam();
    box.setup("cd /root/certs\n" + c.setup);
    const quelm::test::SandboxRun r = run(R"(ls -A /root/certs > "$SANDBOX_DIR/before")"
                                          "\ngavrel -t " +
                                          c.args + kServices);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    for (const char* path : {kDovecot, kPostfix, kCourier, kQmail, kDovecotConfig, kCourierConfig})
        EXPECT_FALSE(exists(path)) << path;
    EXPECT_THAT(callsOf("postconf"), Not(Contains(HasSubstr("postconf -e"))));
    EXPECT_THAT(box.calls(), Not(Contains(HasSubstr(" reload"))));
    EXPECT_EQ(listing("/root/certs"), box.read("before"));
}

const char* const kOpenssl = "/usr/bin/openssl ";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCertificates,
    ::testing::Values(
        Refused{"KeyOfAnotherPair", "", "-z /root/certs/site.crt -k /root/certs/other.key", 1,
                "ERROR: A pair certificate + private key is not valid: the private key in '/root/certs/other.key' "
                "does not belong to the certificate in '/root/certs/site.crt'.\n"},
        Refused{"DerPair",
                std::string(kOpenssl) + "x509 -in site.crt -outform DER -out site.der\n" + kOpenssl +
                    "pkey -in site.key -outform DER -out site.key.der",
                "-z /root/certs/site.der -k /root/certs/site.key.der", 1,
                "ERROR: The file '/root/certs/site.der' holds no PEM certificate.\n"},
        Refused{"CertificateRequest", std::string(kOpenssl) + "req -new -key site.key -subj /CN=site -out site.csr",
                "-z /root/certs/site.csr -k /root/certs/site.key", 1,
                "ERROR: The file '/root/certs/site.csr' holds no PEM certificate.\n"},
        Refused{"TextFile", "echo 'not a certificate' > text.pem", "-z /root/certs/text.pem", 1,
                "ERROR: The file '/root/certs/text.pem' holds no PEM certificate.\n"},
        Refused{"EmptyFile", "touch empty.pem", "-z /root/certs/empty.pem", 1,
                "ERROR: The file '/root/certs/empty.pem' holds no PEM certificate.\n"},
        Refused{"EncryptedKey", std::string(kOpenssl) + "pkey -in site.key -aes128 -passout pass:x -out site.key.enc",
                "-z /root/certs/site.crt -k /root/certs/site.key.enc", 1,
                "ERROR: The private key in the file '/root/certs/site.key.enc' is encrypted.\n"},
        // openssl alone would read these two with an empty pass phrase; the services ask for none.
        Refused{"KeyEncryptedWithAnEmptyPassPhrase",
                std::string(kOpenssl) + "pkey -in site.key -aes128 -passout pass: -out site.key.enc",
                "-z /root/certs/site.crt -k /root/certs/site.key.enc", 1,
                "ERROR: The private key in the file '/root/certs/site.key.enc' is encrypted.\n"},
        Refused{"CertificateFileHoldingATraditionalKeyEncryptedWithAnEmptyPassPhrase",
                traditionalKeyWithAnEmptyPassPhrase("/usr/bin/openssl", "site.key", "site.key.enc") +
                    "cat site.crt site.key.enc > both.pem",
                "-z /root/certs/both.pem", 1,
                "ERROR: The private key in the file '/root/certs/both.pem' is encrypted.\n"},
        // Dovecot and Postfix take another certificate for the key's.
        Refused{"TrustedCertificateLeaf",
                std::string(kOpenssl) + "x509 -in site.crt -trustout -addtrust serverAuth -out trusted.crt",
                "-z /root/certs/trusted.crt -k /root/certs/site.key", 1,
                "ERROR: The file '/root/certs/trusted.crt' holds a certificate in a 'TRUSTED CERTIFICATE' PEM block, "
                "which servers pass over.\n"},
        // Postfix refuses it ("excess data") and turns TLS off.
        Refused{"CertificateWithALinePastedTwice",
                R"(awk '{ l[NR] = $0 } END { for (i = 1; i <= NR; i++) { print l[i]; if (i == NR - 2) print l[i] } }')"
                " site.crt > pasted.crt",
                "-z /root/certs/pasted.crt -k /root/certs/site.key", 1,
                "ERROR: The file '/root/certs/pasted.crt' holds a PEM certificate with data after its end.\n"},
        Refused{"CutOffSecondCertificate", "{ cat site.crt; head -c 300 other.crt; } > cut.crt",
                "-z /root/certs/cut.crt -k /root/certs/site.key", 1,
                "ERROR: The file '/root/certs/cut.crt' holds an unfinished PEM certificate.\n"},
        Refused{"JunkBlockAfterTheKey",
                R"({ cat site.key; printf -- '-----BEGIN FOO-----\nYWJj\n-----END FOO-----\n'; } > junk.key)",
                "-z /root/certs/site.crt -k /root/certs/junk.key", 1,
                "ERROR: The file '/root/certs/junk.key' holds a PEM block other than a certificate or private "
                "key.\n"},
        // The services would take the certificate file's key, not the key file's.
        Refused{"CertificateFileHoldingAnotherKey", "cat site.crt other.key > both.pem",
                "-z /root/certs/both.pem -k /root/certs/site.key", 1,
                "ERROR: The file '/root/certs/both.pem' holds a private key other than the one in "
                "'/root/certs/site.key'.\n"},
        Refused{"EncryptedPkcs8RelabelledPlain",
                std::string(kOpenssl) +
                    "pkey -in site.key -aes128 -passout pass: | sed 's/ENCRYPTED PRIVATE/PRIVATE/' > plain.key",
                "-z /root/certs/site.crt -k /root/certs/plain.key", 1,
                "ERROR: The private key in the file '/root/certs/plain.key' is encrypted.\n"},
        Refused{"EncryptedPkcs8RelabelledRsa",
                std::string(kOpenssl) +
                    "pkey -in site.key -aes128 -passout pass: | sed 's/ENCRYPTED PRIVATE/RSA PRIVATE/' > rsa.key",
                "-z /root/certs/site.crt -k /root/certs/rsa.key", 1,
                "ERROR: The private key in the file '/root/certs/rsa.key' is encrypted.\n"},
        Refused{"ChainCertificateOffTheCurve",
                std::string(kOpenssl) +
                    "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=ca2 -days 2 "
                    "-keyout /dev/null -out ca2.crt 2>/dev/null\n" +
                    offCurveCertificate("/usr/bin/openssl", "ca2.crt", "off.crt") +
                    "cat chain.pem off.crt > bad.pem && rm ca2.crt off.crt",
                "-z /root/certs/site.crt -k /root/certs/site.key -r /root/certs/bad.pem", 1,
                "ERROR: The file '/root/certs/bad.pem' holds a PEM certificate whose public key cannot be read.\n"},
        Refused{"NulInTheCertificate", R"({ printf 'site\0\n'; cat site.crt; } > nul.crt)",
                "-z /root/certs/nul.crt -k /root/certs/site.key", 1,
                "ERROR: The file '/root/certs/nul.crt' holds a NUL byte.\n"},
        Refused{"NulInTheKey", R"({ cat site.key; printf '\0'; } > nul.key)",
                "-z /root/certs/site.crt -k /root/certs/nul.key", 1,
                "ERROR: The file '/root/certs/nul.key' holds a NUL byte.\n"},
        Refused{"NulInTheChain", R"({ cat chain.pem; printf '\0\n'; } > nul.pem)",
                "-z /root/certs/site.crt -k /root/certs/site.key -r /root/certs/nul.pem", 1,
                "ERROR: The file '/root/certs/nul.pem' holds a NUL byte.\n"},
        Refused{"KeyTooSmallForAServer",
                std::string(kOpenssl) +
                    "req -x509 -newkey rsa:1024 -nodes -subj /CN=w -days 2 -keyout w.key -out w.crt 2>/dev/null",
                "-z /root/certs/w.crt -k /root/certs/w.key", 1,
                "ERROR: The file '/root/certs/w.crt' holds a certificate that TLS servers refuse: ee key too "
                "small.\n"},
        Refused{
            "ChainWithAGarbageBlock",
            R"(printf -- '-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n' | cat chain.pem - > bad.pem)",
            "-z /root/certs/site.crt -k /root/certs/site.key -r /root/certs/bad.pem", 1,
            "ERROR: The file '/root/certs/bad.pem' holds a PEM certificate that cannot be read.\n"},
        Refused{"ChainWithAnEmptyBlock",
                R"(printf -- '-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n' | cat chain.pem - > bad.pem)",
                "-z /root/certs/site.crt -k /root/certs/site.key -r /root/certs/bad.pem", 1,
                "ERROR: The file '/root/certs/bad.pem' holds a PEM certificate that cannot be read.\n"},
        // OpenSSL would read past the marker, and the chain would vanish.
        Refused{"ChainWhoseOnlyMarkerDoesNotStartALine", "sed 's/^-----BEGIN/CA: &/' chain.pem > bad.pem",
                "-z /root/certs/site.crt -k /root/certs/site.key -r /root/certs/bad.pem", 1,
                "ERROR: The file '/root/certs/bad.pem' holds a PEM marker that does not start a line.\n"},
        Refused{"ChainHoldingAKey", "cat chain.pem site.key > keyed.pem",
                "-z /root/certs/site.crt -k /root/certs/site.key -r /root/certs/keyed.pem", 1,
                "ERROR: The file '/root/certs/keyed.pem' holds a PEM block other than a certificate.\n"},
        // A user who owns the directory points the chain at a file only root reads.
        Refused{"RootOnlyFileLinkedAsChainByAUser",
                R"(printf 'root:$6$secret:19000:0:99999:7:::\n' > /etc/gavrel-secret && chmod 600 /etc/gavrel-secret)"
                "\n"
                "mkdir -p /var/www/user && ln -s /etc/gavrel-secret /var/www/user/chain.pem\n"
                "chown -h 2003:2003 /var/www/user /var/www/user/chain.pem",
                "-z /root/certs/site.crt -k /root/certs/site.key -r /var/www/user/chain.pem", 1,
                "ERROR: Can not read the file '/var/www/user/chain.pem': a link on its way is not followed, as "
                "'/var/www/user' is not owned by root.\n"},
        // Or the key at root's own key, with that key's certificate as the certificate.
        Refused{"RootOnlyKeyReachedThroughAUsersLink",
                "chmod 600 site.key && mkdir -p /var/www/user && ln -s /root/certs /var/www/user/certs\n"
                "chown -h 2003:2003 /var/www/user /var/www/user/certs",
                "-z /root/certs/site.crt -k /var/www/user/certs/site.key", 1,
                "ERROR: Can not read the file '/var/www/user/certs/site.key': a link on its way is not followed, as "
                "'/var/www/user' is not owned by root.\n"},
        Refused{"NoRoomBesideTheCertificate",
                "mkdir /root/ro && mount -t tmpfs -o size=64k,mode=0755 ro /root/ro\n"
                "cp site.crt site.key /root/ro/ && mount -o remount,ro /root/ro",
                "-z /root/ro/site.crt -k /root/ro/site.key", 1,
                "ERROR: Can not create an unique name for the certificate: Read-only file system.\n"},
        Refused{"DirectoryAsCertificate", "", "-z /root/certs -k /root/certs/site.key", 2,
                "ERROR: Bad value for the option '--cert': '/root/certs' isn't a file.\n"
                "Run gavrel --help to view help.\n"},
        Refused{"MissingChain", "", "-z /root/certs/site.crt -k /root/certs/site.key -r /root/certs/gone.pem", 2,
                "ERROR: Bad value for the option '--ca-chain': '/root/certs/gone.pem' isn't a file.\n"
                "Run gavrel --help to view help.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
