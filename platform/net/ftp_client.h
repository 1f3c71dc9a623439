#pragma once
// An FTP client for the station's uploads: log in with a user and password (given as options,
// never written into a URL), passive mode, binary transfers, a change into each part of the
// remote folder in turn, STOR of a whole file (never an append), RETR into a local file that is
// overwritten, QUIT when closed.
//
// One client keeps one control connection for its transfers, as the upload protocol expects:
// Connect logs in and changes folder, Put and Get reuse that connection, Close sends QUIT.
// Every failure is returned with curl's message; nothing is thrown. A server that stops
// answering is an error after the stall limit, never a frozen window.
//
// Progress is reported on the calling thread, from inside the transfer; the idle event comes
// about every 50 ms while a request waits on the network, also while the server is silent, so
// that a window program can keep its window alive (process its events) during every request.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace net {

enum class FtpDirection { Write, Read };  // upload, download

// The progress events of a transfer, each optional.
struct FtpEvents {
    std::function<void(FtpDirection, int64_t totalBytes)> workBegin;  // total 0 when unknown
    std::function<void(FtpDirection, int64_t bytesSoFar)> work;
    std::function<void(FtpDirection)> workEnd;
    // Between waits on the network, in every request (the log-in too); set before Connect.
    std::function<void()> idle;
};

struct FtpSettings {
    std::string host;                   // a name or IPv4 address
    int port = 21;
    std::string user;
    std::string password;
    std::vector<std::string> folder;    // the remote folder, one part per change of folder
    double connectTimeoutS = 30;        // to reach the server and log in
    double stallLimitS = 120;           // longest time without progress or an answer
};

class FtpClient {
public:
    explicit FtpClient(FtpSettings settings);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    void SetEvents(FtpEvents events);

    // Logs in and changes into each part of the remote folder.
    bool Connect(std::string* error);
    // Uploads the local file under the remote name in the remote folder (STOR, replacing).
    bool Put(const std::string& localPath, const std::string& remoteName, std::string* error);
    // Downloads the remote name into the local path, replacing it; a failed download leaves no
    // local file.
    bool Get(const std::string& remoteName, const std::string& localPath, std::string* error);
    // QUIT and disconnect (also done by the destructor).
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "host" or "host:port" as given in the station's settings, checked so that no text of it can
// change the meaning of the address (no blanks, control characters, '/', '@' or the like).
// False with the reason in *error.
bool ParseFtpSite(const std::string& site, std::string& host, int& port, std::string* error);

// The remote folder of the settings ("a\b", "a/b") split into its parts; empty parts go.
std::vector<std::string> SplitRemoteFolder(const std::string& folder);

}  // namespace net
