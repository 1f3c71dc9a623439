#pragma once
// The text of a mail as the station sends it: RFC 5322 headers, a UTF-8 text body and files
// attached as base64 parts, every line ending in CR LF.
//
// Header texts come from folder names and settings files, so nothing of them may start a
// header of its own: addresses must be plain, control characters leave the subject, and text
// that is not ASCII is carried as an encoded word.
#include <string>
#include <vector>

namespace net {

struct MailMessage {
    std::string from;                      // a plain address
    std::vector<std::string> to;           // plain addresses
    std::string subject;
    std::vector<std::string> bodyLines;    // UTF-8 text, one entry a line
    std::vector<std::string> attachments;  // file paths; a path that is no file is left out
};

// True for an address a header and an envelope can carry as it is: exactly one '@' with text
// on both sides, no blank, control character or any of < > , ; " ( ) [ ] \ .
bool IsPlainAddress(const std::string& address);

// The text with every control character (CR and LF among them) removed.
std::string WithoutControlCharacters(const std::string& text);

// A header value: ASCII text as it is, anything else as one or more RFC 2047 encoded words
// (UTF-8, base64). Control characters are removed first.
std::string EncodeHeaderText(const std::string& text);

// Base64 of the bytes, in lines of at most 76 characters each ending with CR LF.
std::string Base64Lines(const std::string& bytes);

// The whole message. dateText is the Date header's value (RFC 5322 form). Addresses that are
// not plain are left out of the headers; attachments that cannot be read are left out.
std::string BuildMessage(const MailMessage& message, const std::string& dateText);

// The Date header's value for a time given in milliseconds since 1970 (UT).
std::string MailDate(int64_t unixMilliseconds);

}  // namespace net
