/*
 * Builds the text of an email: Date, From, To, Subject and MIME-Version headers, then a body. The
 * body is either a single text part or a multipart/mixed body holding the text part and each
 * readable attachment in base64. Header text goes through EncodeHeaderText, which drops control
 * characters and wraps non-ASCII text in UTF-8 base64 encoded words. Addresses that fail
 * IsPlainAddress are left out. MailDate turns Unix milliseconds into the Date text that
 * BuildMessage takes.
 */
#include "platform/net/mail_message.h"

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/clock.h"
#include "common/text/ctime_stamp.h"

namespace net {

namespace {

const char kCrLf[] = "\r\n";

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::string Base64(const std::string& bytes) {
    // EVP_EncodeBlock writes 4 characters per started group of 3 bytes, plus a closing NUL, hence
    // the extra place. The resize to the returned count drops it: 5 bytes take 9 places and leave
    // 8 characters.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    // A continuation byte (0x80 to 0xBF) counts as 1, so a broken sequence still moves the scan
    // on.
    return 1;
}

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A file name for a Content-Disposition parameter: quoted ASCII, or an encoded word.
std::string QuotedFileName(const std::string& name) {
    // Quotes and backslashes are removed so the name cannot end the quoted string early. A
    // non-ASCII name becomes encoded words inside the quotes.
    std::string clean;
    for (char c : WithoutControlCharacters(name))
        if (c != '"' && c != '\\') clean += c;
    return "\"" + EncodeHeaderText(clean) + "\"";
}

}  // namespace

bool IsPlainAddress(const std::string& address) {
    const size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == address.size()) return false;
    if (address.find('@', at + 1) != std::string::npos) return false;
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7F) return false;
        switch (c) {
            case '<': case '>': case ',': case ';': case '"': case '(': case ')':
            case '[': case ']': case '\\':
                return false;
            default:
                break;
        }
    }
    return true;
}

std::string WithoutControlCharacters(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
    return out;
}

std::string EncodeHeaderText(const std::string& text) {
    const std::string clean = WithoutControlCharacters(text);
    if (IsAscii(clean)) return clean;
    // Encoded words of at most 45 bytes of text each (60 characters of base64), split only
    // between whole UTF-8 sequences, joined by a folding blank.
    std::string out;
    size_t i = 0;
    while (i < clean.size()) {
        size_t end = i;
        while (end < clean.size()) {
            const size_t next = end + SequenceLength(static_cast<unsigned char>(clean[end]));
            // A word closes before a sequence that would take it past 45 bytes. It always holds at
            // least one sequence (end > i), so the loop moves on. With 2-byte letters, a 50-byte
            // text splits into 44 and 6 bytes.
            if (next - i > 45 && end > i) break;
            end = next;
        }
        // A truncated sequence at the end would push end past the text; this clamps it.
        end = std::min(end, clean.size());
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(clean.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

std::string Base64Lines(const std::string& bytes) {
    const std::string encoded = Base64(bytes);
    std::string out;
    // Lines of 76 characters, each ending in CRLF; empty input gives empty output.
    for (size_t i = 0; i < encoded.size(); i += 76) out += encoded.substr(i, 76) + kCrLf;
    return out;
}

std::string MailDate(int64_t unixMilliseconds) {
    const os::UtcTime t = os::UtcFromUnixMilliseconds(unixMilliseconds);
    // Floor division, so a moment before 1970 falls in the day before: -1 ms gives day -1, not 0.
    int64_t days = unixMilliseconds / 86400000;
    if (unixMilliseconds < 0 && unixMilliseconds % 86400000 != 0) --days;
    const char* day = common::text::WeekdayAbbreviation(days + 4);  // 1970-01-01 was a Thursday
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", day, t.day,
                  common::text::MonthAbbreviation(t.month), t.year, t.hour, t.minute, t.second);
    return text;
}

std::string BuildMessage(const MailMessage& message, const std::string& dateText) {
    std::string to;
    for (const std::string& address : message.to) {
        // Addresses that are not plain are skipped. The rest are joined by a comma and a folded
        // line break, as in "a@x,\r\n b@y".
        if (!IsPlainAddress(address)) continue;
        if (!to.empty()) to += ",\r\n ";
        to += address;
    }
    // The boundary of a message with attachments; base64 cannot hold it, and a text body that
    // does goes as base64.
    const std::string boundary = "=_orvi_part_boundary";
    std::string body;
    bool ascii = true;
    for (const std::string& line : message.bodyLines) {
        std::string clean;
        // CR and LF are removed so each body line ends in exactly one CRLF. One line over 998
        // bytes, or with a non-ASCII byte, sends the whole body as base64.
        for (char c : line)
            if (c != '\r' && c != '\n') clean += c;
        body += clean + kCrLf;
        ascii = ascii && IsAscii(clean) && clean.size() <= 998;
    }
    ascii = ascii && body.find(boundary) == std::string::npos;

    std::ostringstream out;
    out << "Date: " << dateText << kCrLf;
    out << "From: " << (IsPlainAddress(message.from) ? message.from : std::string()) << kCrLf;
    if (!to.empty()) out << "To: " << to << kCrLf;
    out << "Subject: " << EncodeHeaderText(message.subject) << kCrLf;
    out << "MIME-Version: 1.0" << kCrLf;

    // The text part: plain 7-bit when it can be, base64 otherwise, so that no line of the
    // body can break the transport or read as a header.
    auto textPart = [&](std::ostringstream& s) {
        s << "Content-Type: text/plain; charset=UTF-8" << kCrLf;
        if (ascii) {
            s << "Content-Transfer-Encoding: 7bit" << kCrLf << kCrLf << body;
        } else {
            s << "Content-Transfer-Encoding: base64" << kCrLf << kCrLf << Base64Lines(body);
        }
    };

    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    for (const std::string& path : message.attachments) {
        std::string bytes;
        std::error_code ec;
        // An attachment that is not a regular file, or cannot be read, is skipped without an
        // error. With none left, the message is a single text part.
        if (!std::filesystem::is_regular_file(path, ec) || !ReadWholeFile(path, bytes)) continue;
        files.emplace_back(FileName(path), std::move(bytes));
    }
    if (files.empty()) {
        textPart(out);
        return out.str();
    }

    out << "Content-Type: multipart/mixed; boundary=\"" << boundary << "\"" << kCrLf << kCrLf;
    out << "--" << boundary << kCrLf;
    textPart(out);
    for (const auto& [name, bytes] : files) {
        out << "--" << boundary << kCrLf;
        out << "Content-Type: application/octet-stream" << kCrLf;
        out << "Content-Transfer-Encoding: base64" << kCrLf;
        out << "Content-Disposition: attachment; filename=" << QuotedFileName(name) << kCrLf << kCrLf;
        out << Base64Lines(bytes);
    }
    out << "--" << boundary << "--" << kCrLf;
    return out.str();
}

}  // namespace net
