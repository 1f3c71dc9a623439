#pragma once
// Mail over SMTP with explicit TLS: the session starts in plain text and must switch to TLS
// (STARTTLS) before anything else is sent; TLS 1.2 or later, the server's certificate and host
// name verified against the system's certificate authorities or a configured CA file. There
// is no way to switch the verification off. Then AUTH with the account's user and password,
// and the message.
#include <functional>
#include <string>

#include "platform/net/mail_message.h"

namespace net {

struct SmtpSettings {
    std::string host;
    int port = 587;
    std::string user;
    std::string password;
    std::string caFile;          // empty: the system's certificate authorities
    double connectTimeoutS = 30;
    double timeoutS = 300;       // the whole session
    // Called about every 50 ms while the session waits on the network (a window program
    // handles its events there); none: the call blocks until the session ends.
    std::function<void()> idle;
};

// Sends the message to its plain recipients; the sender is message.from. False with curl's
// message (which never holds the password) in *error: no plain recipient, no connection, no
// STARTTLS offered, a certificate that does not verify, a refused login or message.
bool SendMail(const SmtpSettings& settings, const MailMessage& message, std::string* error);

}  // namespace net
