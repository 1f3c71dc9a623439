/*
 * Checks MD5 in three ways: against the standard's test texts written to files, against OpenSSL's
 * one-shot digest for a file larger than one read block, and for the empty result on paths that
 * cannot be read.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

#include "platform/net/md5.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"

namespace {

struct Vector {
    const char* text;
    const char* digest;
};

class Rfc1321 : public ::testing::TestWithParam<Vector> {};

TEST_P(Rfc1321, DigestOfAFileHoldingTheText) {
    // Each row writes its text to a file, so the file reading is tested along with the digest.
    test_support::TempFolder dir("md5");
    const std::string path = dir.Folder() + "v.bin";
    test_support::WriteAll(path, GetParam().text);
    EXPECT_EQ(net::MD5(path), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Rfc1321,
    ::testing::Values(
        Vector{"", "d41d8cd98f00b204e9800998ecf8427e"}, Vector{"a", "0cc175b9c0f1b6a831c399e269772661"},
        Vector{"abc", "900150983cd24fb0d6963f7d28e17f72"},
        Vector{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        Vector{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        Vector{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
               "d174ab98d277d9f5a5611c2c9f419d9f"},
        Vector{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
               "57edf4a22be3c955ac49da2e2107b67a"}));

TEST(MD5, FileOfSeveralMegabytesMatchesTheOneShotDigest) {
    // Five MiB plus 17 bytes takes six 1 MiB reads in MD5, the last a short one. The fixed seed
    // keeps the content the same on every run.
    std::string bytes(5 * 1024 * 1024 + 17, '\0');
    std::mt19937 random(7);
    for (char& c : bytes) c = static_cast<char>(random());
    test_support::TempFolder dir("md5");
    const std::string path = dir.Folder() + "big.bin";
    test_support::WriteAll(path, bytes);

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The expected value comes from hashing the bytes in memory in a single call, with no file
    // involved.
    ASSERT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr), 1);
    char hex[3];
    std::string expected;
    for (unsigned int i = 0; i < length; ++i) {
        // Two lower-case digits per byte, the same form MD5 returns.
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        expected += hex;
    }
    EXPECT_EQ(net::MD5(path), expected);

    // One flipped byte changes the digest.
    bytes[bytes.size() / 2] ^= 1;
    test_support::WriteAll(path, bytes);
    EXPECT_NE(net::MD5(path), expected);
}

TEST(MD5, MissingOrUnreadableFileGivesAnEmptyDigest) {
    test_support::TempFolder dir("md5");
    // An absent file gives an empty text, not an error.
    EXPECT_EQ(net::MD5(dir.Folder() + "missing.zip"), "");
    EXPECT_EQ(net::MD5(dir.Folder()), "");  // a folder reads as nothing
}

}  // namespace
