#pragma once
// Real servers on the loopback interface for the tests: an FTP server (pyftpdlib) and an SMTP
// server with STARTTLS (aiosmtpd), each started from its script beside this file on a free
// port, and a test certificate authority made with the openssl program. Each server lives as
// long as its object; the test's folders are the caller's.
#include <string>
#include <vector>

#include "base/process.h"
#include "tests/support/files.h"

namespace testservers {

struct FtpServerOptions {
    std::string folder;       // the server's own files (home, logs, flags) go below it
    std::string user = "station";
    std::string password;     // given to the server in a file, never on its command line
};

class LocalFtpServer {
public:
    LocalFtpServer() = default;
    ~LocalFtpServer() { Stop(); }

    // Starts the server with home folder <folder>/home; false with the reason in *error.
    bool Start(const FtpServerOptions& options, std::string* error);
    void Stop();
    int Port() const { return port_; }
    std::string Home() const { return folder_ + "home/"; }
    std::string CommandLog() const { return test_support::ReadAll(folder_ + "commands.log"); }
    // While set, each stored file gets one byte flipped / the server stalls after a store.
    void SetCorrupting(bool on);
    void SetStalling(bool on);

private:
    os::Process process_;
    std::string folder_;
    int port_ = 0;
};

// A test certificate authority and a server certificate it signed, for "localhost" and
// 127.0.0.1, made with the openssl program into the folder.
struct TestCertificates {
    std::string caFile;       // the authority's certificate (what a client trusts)
    std::string serverCert;
    std::string serverKey;
};
bool MakeTestCertificates(const std::string& folder, TestCertificates& out, std::string* error);

struct SmtpServerOptions {
    std::string folder;       // spool, logs and the password file go below it
    std::string user = "station@example.org";
    std::string password;
    std::string certFile;     // empty: no TLS offered at all
    std::string keyFile;
};

class LocalSmtpServer {
public:
    LocalSmtpServer() = default;
    ~LocalSmtpServer() { Stop(); }

    bool Start(const SmtpServerOptions& options, std::string* error);
    void Stop();
    int Port() const { return port_; }
    // The commands the server received, by name, one a line ("CONNECT" for each connection).
    std::string CommandLog() const { return test_support::ReadAll(folder_ + "commands.log"); }
    std::string SpoolFolder() const { return folder_ + "spool/"; }
    // The spooled messages' decoded records (JSON text), in the order received.
    std::vector<std::string> Messages() const;
    std::vector<std::string> RawMessages() const;

private:
    os::Process process_;
    std::string folder_;
    int port_ = 0;
};

}  // namespace testservers
