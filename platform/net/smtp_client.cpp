/*
 * Sends a message over SMTP through libcurl. The host, port, sender and recipients are checked
 * first, so a bad value fails without any connection. The message text is then built once and
 * handed to curl through a read callback while the session runs. The recipient list and the Reader
 * must live until Perform returns, since curl reads them only then.
 */
#include "platform/net/smtp_client.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "platform/net/curl_session.h"
#include "base/clock.h"

namespace net {

namespace {

// The whole message text and how much of it curl has already taken.
struct Reader {
    std::string text;
    size_t offset = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* data) {
    auto* reader = static_cast<Reader*>(data);
    // Copies at most one buffer's worth of what is left. Once offset reaches the end this returns
    // 0, which ends the upload: a 10,000-byte text with a 4,096-byte buffer goes out as 4,096,
    // 4,096, 1,808, then 0.
    const size_t n = std::min(size * count, reader->text.size() - reader->offset);
    std::memcpy(buffer, reader->text.data() + reader->offset, n);
    reader->offset += n;
    return n;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

bool SendMail(const SmtpSettings& settings, const MailMessage& message, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    // Only letters, digits, '.', '-' and '_' pass, so the name cannot add a user, port, path or
    // line break to the URL built below.
    for (unsigned char c : settings.host) {
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return fail("the mail server's name is not a plain host name");
    }
    if (settings.host.empty()) return fail("no mail server");
    if (settings.port < 1 || settings.port > 65535) return fail("the mail server's port is not a number from 1 to 65535");
    if (!IsPlainAddress(message.from)) return fail("the sender is not a plain mail address");

    std::unique_ptr<curl_slist, SlistDeleter> recipients;
    for (const std::string& address : message.to) {
        if (!IsPlainAddress(address)) continue;
        curl_slist* grown = curl_slist_append(recipients.get(), ("<" + address + ">").c_str());
        if (grown == nullptr) return fail("out of memory");
        (void)recipients.release();
        // curl_slist_append returns the head of the grown list. The release above keeps reset from
        // freeing nodes that grown still links to. If the append fails, the old list stays owned
        // and is freed on return.
        recipients.reset(grown);
    }
    if (!recipients) return fail("no plain recipient address");

    Reader reader{BuildMessage(message, MailDate(os::UnixMillisecondsUTC())), 0};
    CurlHandle curl;
    curl.SetIdle(settings.idle);
    CURL* h = curl.get();
    if (h == nullptr) return fail("the network library could not be started");
    const std::string url = "smtp://" + settings.host + ":" + std::to_string(settings.port);
    const std::string from = "<" + message.from + ">";
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
    // STARTTLS is required: a server that does not offer it ends the session before AUTH.
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, settings.password.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadMessage);
    curl_easy_setopt(h, CURLOPT_READDATA, &reader);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(reader.text.size()));
    // Seconds become milliseconds: the default 30 s connect limit is 30,000 ms and the 300 s
    // session limit is 300,000 ms.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutS * 1000));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeoutS * 1000));
    return curl.Perform(error);
}

}  // namespace net
