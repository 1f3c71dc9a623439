/*
 * Runs an FTP and an SMTP server as python3 child processes and builds a test certificate chain
 * with openssl. Each Start first makes its folder end in '/', then writes the password to an
 * owner-only file and removes any old port file. It then launches the script with paths below that
 * folder and waits until the script writes its port. The FTP server's test behaviours are switched
 * by creating or removing flag files whose paths were passed at start, so SetCorrupting and
 * SetStalling rely on Start having set folder_.
 */
#include "tests/servers/local_servers.h"

#include <unistd.h>

#include <filesystem>
#include <sys/stat.h>

#include "base/files.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace testservers {

using test_support::ReadAll;
using test_support::WaitUntil;
using test_support::WriteAll;

namespace {

const char kPython[] = "/usr/bin/python3";
const char kOpenssl[] = "/usr/bin/openssl";

std::string ScriptPath(const std::string& name) {
    // The source folder as CMake gave it: __FILE__ may be relative (CI's ccache rewrites paths)
    // and the tests run in their own working folders.
    return (fs::path(ORVI_TEST_SERVERS_DIR) / name).string();
}

// The password reaches the server only through this file; chmod narrows it to owner read and write
// once it is written.
void WriteSecretFile(const std::string& path, const std::string& text) {
    WriteAll(path, text);
    ::chmod(path.c_str(), 0600);
}

// Waits for the port file or the child's exit, whichever comes first, with 30 as WaitUntil's
// limit. A timeout, or a child that exited without writing the port, gets the child killed and a
// reason reported, and port is left unchanged.
bool WaitForPort(os::Process& process, const std::string& portFile, int& port, std::string* error) {
    const bool ready = WaitUntil([&] { return fs::exists(portFile) || process.Poll().has_value(); }, 30);
    if (!ready || !fs::exists(portFile)) {
        if (error != nullptr) *error = "the server did not start (no port written)";
        process.Kill();
        return false;
    }
    port = std::stoi(ReadAll(portFile));
    return true;
}

}  // namespace

bool LocalFtpServer::Start(const FtpServerOptions& options, std::string* error) {
    folder_ = options.folder;
    // An empty folder stays empty, so every path below becomes relative to the working folder.
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    fs::create_directories(folder_ + "home");
    WriteSecretFile(folder_ + "password", options.password);
    // A port file left by an earlier run would otherwise satisfy WaitForPort before the new server
    // has written its own.
    fs::remove(folder_ + "port");
    os::ProcessOptions processOptions;
    processOptions.stderrPath = folder_ + "server.err";
    if (!process_.Start(kPython,
                        {ScriptPath("ftp_server.py"), "--home", folder_ + "home", "--user", options.user,
                         "--password-file", folder_ + "password", "--port-file", folder_ + "port",
                         "--command-log", folder_ + "commands.log", "--corrupt-flag", folder_ + "corrupt.flag",
                         "--stall-flag", folder_ + "stall.flag"},
                        processOptions, error))
        return false;
    return WaitForPort(process_, folder_ + "port", port_, error);
}

void LocalFtpServer::Stop() {
    if (process_.Running()) process_.Kill();
    std::error_code ec;
    // Stop also runs from the destructor, so the error_code overload keeps a failed removal from
    // throwing there; this way no stall flag outlives the server.
    if (!folder_.empty()) fs::remove(folder_ + "stall.flag", ec);
}

// The flag file's presence is the state: writing any text turns it on, removing the file turns it
// off, and removing a missing file is not an error.
void LocalFtpServer::SetCorrupting(bool on) {
    if (on) WriteAll(folder_ + "corrupt.flag", "on");
    else fs::remove(folder_ + "corrupt.flag");
}

void LocalFtpServer::SetStalling(bool on) {
    if (on) WriteAll(folder_ + "stall.flag", "on");
    else fs::remove(folder_ + "stall.flag");
}

bool MakeTestCertificates(const std::string& folder, TestCertificates& out, std::string* error) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    fs::create_directories(dir);
    out.caFile = dir + "ca.pem";
    out.serverCert = dir + "server.pem";
    out.serverKey = dir + "server.key";
    WriteAll(dir + "server.ext",
              "basicConstraints=CA:FALSE\n"
              "keyUsage=digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    os::ProcessOptions quiet;
    quiet.stderrPath = dir + "openssl.err";
    // The steps must run in this order. First comes a self-signed authority with its key ca.key,
    // then the server key and its signing request. Last, the request is signed by that authority
    // with the extensions in server.ext. Each certificate is valid three days.
    const std::vector<std::vector<std::string>> steps = {
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         dir + "ca.key", "-out", out.caFile, "-days", "3", "-subj", "/CN=Orvi Test CA"},
        {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", out.serverKey,
         "-out", dir + "server.csr", "-subj", "/CN=localhost"},
        {"x509", "-req", "-in", dir + "server.csr", "-CA", out.caFile, "-CAkey", dir + "ca.key", "-set_serial",
         "1", "-days", "3", "-extfile", dir + "server.ext", "-out", out.serverCert},
    };
    for (const auto& arguments : steps) {
        const int code = os::RunAndWait(kOpenssl, arguments, quiet);
        // The first failing step ends the run, with openssl's stderr text in the reason; files
        // from earlier steps stay in the folder.
        if (code != 0) {
            if (error != nullptr) *error = "openssl " + arguments[0] + " failed: " + ReadAll(dir + "openssl.err");
            return false;
        }
    }
    return true;
}

bool LocalSmtpServer::Start(const SmtpServerOptions& options, std::string* error) {
    folder_ = options.folder;
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    fs::create_directories(folder_ + "spool");
    WriteSecretFile(folder_ + "password", options.password);
    fs::remove(folder_ + "port");
    std::vector<std::string> arguments = {ScriptPath("smtp_server.py"), "--user", options.user,
                                          "--password-file", folder_ + "password", "--port-file",
                                          folder_ + "port", "--command-log", folder_ + "commands.log",
                                          "--spool", folder_ + "spool"};
    // Without a certificate no TLS arguments are passed, so keyFile is ignored as well.
    if (!options.certFile.empty()) {
        arguments.insert(arguments.end(), {"--cert", options.certFile, "--key", options.keyFile});
    }
    os::ProcessOptions processOptions;
    processOptions.stderrPath = folder_ + "server.err";
    if (!process_.Start(kPython, arguments, processOptions, error)) return false;
    return WaitForPort(process_, folder_ + "port", port_, error);
}

void LocalSmtpServer::Stop() {
    if (process_.Running()) process_.Kill();
}

std::vector<std::string> LocalSmtpServer::Messages() const {
    std::vector<std::string> records;
    // Spool files are read as 1.json, 2.json and onward until the first missing number: with 1, 2
    // and 4 present, only two records come back.
    for (int n = 1; fs::exists(SpoolFolder() + std::to_string(n) + ".json"); ++n)
        records.push_back(ReadAll(SpoolFolder() + std::to_string(n) + ".json"));
    return records;
}

std::vector<std::string> LocalSmtpServer::RawMessages() const {
    std::vector<std::string> messages;
    for (int n = 1; fs::exists(SpoolFolder() + std::to_string(n) + ".eml"); ++n)
        messages.push_back(ReadAll(SpoolFolder() + std::to_string(n) + ".eml"));
    return messages;
}

}  // namespace testservers
