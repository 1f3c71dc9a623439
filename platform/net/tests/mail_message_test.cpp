/*
 * Checks how mail text is built. It covers the table of plain addresses, headers that CR or LF
 * cannot split, encoded words for non-ASCII header text, base64 attachments, and the form of the
 * Date header.
 */
#include <gtest/gtest.h>

#include "platform/net/mail_message.h"
#include "tests/servers/local_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/files.h"

namespace {

struct AddressCase {
    const char* address;
    bool plain;
};

class PlainAddressTable : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PlainAddressTable, OneAtNoBlankControlOrSeparator) {
    EXPECT_EQ(net::IsPlainAddress(GetParam().address), GetParam().plain) << GetParam().address;
}

// The accepted rows show that dots, plus and hyphen are allowed. The rejected rows cover a missing
// or doubled '@', an empty side, a blank, a line break, a tab, angle brackets, and the list
// separators ',' and ';'.
INSTANTIATE_TEST_SUITE_P(
    Addresses, PlainAddressTable,
    ::testing::Values(AddressCase{"ops@example.org", true}, AddressCase{"a.b+c@d-e.example", true},
                      AddressCase{"", false}, AddressCase{"example.org", false}, AddressCase{"@example.org", false},
                      AddressCase{"ops@", false}, AddressCase{"a@b@c", false}, AddressCase{"a b@c", false},
                      AddressCase{"a@b\r\nBcc: x@y", false}, AddressCase{"a@b\t", false},
                      AddressCase{"<a@b>", false}, AddressCase{"a@b,c@d", false}, AddressCase{"a@b;c", false}));

TEST(MailMessage, HeadersCannotBeAddedThroughTheSubject) {
    net::MailMessage m;
    m.from = "station@example.org";
    // The second recipient holds a line break, so it is not plain. It must vanish from the headers
    // entirely, which the search for its local part checks.
    m.to = {"ops@example.org", "evil@example.org\r\nBcc: spy@example.org"};
    m.subject = "Orvi Comments 000123 2024_01\r\nBcc: spy@example.org";
    m.bodyLines = {"line one", "line\rtwo"};
    const std::string text = net::BuildMessage(m, "Mon, 14 Dec 2026 13:13:07 +0000");

    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos) << text;
    // The subject's CR LF is removed, not replaced, so both halves join on one line and no Bcc
    // header begins.
    EXPECT_NE(text.find("Subject: Orvi Comments 000123 2024_01Bcc: spy@example.org\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("To: ops@example.org\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("evil"), std::string::npos);
    EXPECT_NE(text.find("Date: Mon, 14 Dec 2026 13:13:07 +0000\r\n"), std::string::npos);
    EXPECT_NE(text.find("From: station@example.org\r\n"), std::string::npos);
    // The blank line ends the headers. The CR inside the second body line is dropped as a control
    // character.
    EXPECT_NE(text.find("\r\n\r\nline one\r\nlinetwo\r\n"), std::string::npos) << text;
    // Every line ends with CR LF: no bare LF or CR anywhere.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_EQ(text[i - 1], '\r') << i;
        }
        if (text[i] == '\r') {
            EXPECT_EQ(text[i + 1], '\n') << i;
        }
    }
}

TEST(MailMessage, NonAsciiHeaderTextIsAnEncodedWord) {
    EXPECT_EQ(net::EncodeHeaderText("plain"), "plain");
    // Nine bytes of UTF-8 become twelve base64 characters inside one word.
    EXPECT_EQ(net::EncodeHeaderText("Ond\xC5\x99" "ejov"), "=?UTF-8?B?T25kxZllam92?=");
    // Long text is split between whole characters into several words.
    std::string longText;
    // 40 two-byte characters make 80 bytes, or 108 base64 characters. With the 10-character prefix
    // and the 2-character suffix, one word would be 120 characters long, so the text must be split
    // and folded onto a continuation line.
    for (int i = 0; i < 40; ++i) longText += "\xC3\xA9";
    const std::string encoded = net::EncodeHeaderText(longText);
    EXPECT_NE(encoded.find("?=\r\n =?UTF-8?B?"), std::string::npos);
}

TEST(MailMessage, AttachmentsAreBase64PartsAndMissingPathsAreLeftOut) {
    test_support::TempFolder dir("mail_message");
    test_support::WriteAll(dir.Folder() + "a.bin", std::string("\x00\xFF\x10", 3));
    net::MailMessage m;
    m.from = "station@example.org";
    m.to = {"ops@example.org"};
    m.subject = "s";
    m.bodyLines = {"body"};
    // The third path is the folder itself; like the missing file it is not a file, so it is left
    // out.
    m.attachments = {dir.Folder() + "a.bin", dir.Folder() + "missing.bin", dir.Folder()};
    const std::string text = net::BuildMessage(m, "Mon, 14 Dec 2026 13:13:07 +0000");
    EXPECT_NE(text.find("Content-Type: multipart/mixed"), std::string::npos);
    // Three bytes encode to exactly four base64 characters with no padding. They follow the blank
    // line that ends the part's headers.
    EXPECT_NE(text.find("filename=\"a.bin\"\r\n\r\nAP8Q\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("missing.bin"), std::string::npos);
}

TEST(MailMessage, DateHeaderNamesTheWeekday) {
    EXPECT_EQ(net::MailDate(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    EXPECT_EQ(net::MailDate(1797254007000LL), "Mon, 14 Dec 2026 13:13:27 +0000");
}

}  // namespace
