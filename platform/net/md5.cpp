/*
 * Computes a file's MD5 digest through OpenSSL's EVP interface, feeding it the file in 1 MiB
 * blocks and writing the result as lower-case hex. Any failure to open, read or hash the file
 * gives an empty text.
 */
#include "platform/net/md5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace net {

std::string MD5(const std::string& fileName) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!file) return {};
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return {};

    std::vector<unsigned char> block(1 << 20);
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), file.get());
        if (got > 0 && EVP_DigestUpdate(context.get(), block.data(), got) != 1) return {};
        // A short read ends the loop both at end of file and on a read error, and the ferror check
        // below tells them apart. An empty file breaks at once and yields the digest of no bytes.
        if (got < block.size()) break;
    }
    if (std::ferror(file.get())) return {};

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    // Each byte gives two digits, high nibble first: 0xA7 becomes "a7".
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

}  // namespace net
