/*
 * Runs FTP requests on one reused libcurl easy handle. Every request first passes CheckNames.
 * EnsureConnected then makes one body-less request on the remote folder, which logs in and changes
 * folder. Put and Get reset the handle with SetRequest and add their own upload or download
 * options. The connected flag is the only state kept between requests; any failed transfer clears
 * it, so the next request logs in again.
 */
#include "platform/net/ftp_client.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "platform/net/curl_session.h"

namespace net {

namespace {

// Any byte below 0x20, or DEL, counts, so CR or LF in a name or folder part can never reach the
// FTP command that carries it.
bool HasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// One part of a URL path, with every byte that is not plainly safe percent-encoded.
std::string EscapePathPart(const std::string& part) {
    // Unreserved URL characters pass through; every other byte becomes '%' and its two hex digits,
    // high nibble first. A blank becomes %20 and '/' becomes %2F, so a part can never add a folder
    // level.
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : part) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

struct Transfer {
    FtpDirection direction;
    const FtpEvents* events;
    int64_t lastReported = -1;
};

int OnProgress(void* data, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* transfer = static_cast<Transfer*>(data);
    (void)dltotal;
    (void)ultotal;
    // Only the side that matches the direction counts. The work event fires only when that count
    // changes, since curl calls this routine repeatedly while nothing moves; returning 0 lets the
    // transfer go on.
    const int64_t now = transfer->direction == FtpDirection::Write ? ulnow : dlnow;
    if (now != transfer->lastReported && transfer->events->work) {
        transfer->lastReported = now;
        transfer->events->work(transfer->direction, now);
    }
    return 0;
}

size_t ReadFromFile(char* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<FILE*>(file));
}

// A count below what curl handed over, as when the disk is full, makes curl fail the download.
size_t WriteToFile(char* buffer, size_t size, size_t count, void* file) {
    return std::fwrite(buffer, size, count, static_cast<FILE*>(file));
}

// What a request without a download receives (the facts FTP reports for a folder) goes nowhere.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

struct FtpClient::Impl {
    FtpSettings settings;
    FtpEvents events;
    CurlHandle curl;
    bool connected = false;

    std::string Url(const std::string& name) const {
        std::string url = "ftp://" + settings.host + ":" + std::to_string(settings.port) + "/";
        for (const std::string& part : settings.folder) url += EscapePathPart(part) + "/";
        return url + EscapePathPart(name);
    }

    bool CheckNames(const std::string& name, std::string* error) const {
        for (const std::string& part : settings.folder) {
            if (HasControlCharacter(part)) {
                if (error != nullptr) *error = "the remote folder holds a control character";
                return false;
            }
        }
        if (HasControlCharacter(name) || name.find('/') != std::string::npos) {
            if (error != nullptr) *error = "the remote file name is not a plain name";
            return false;
        }
        return true;
    }

    // The options every request of the connection carries; the handle keeps its connection
    // between requests, so that one login serves the set-up and every transfer.
    void SetRequest(const std::string& name, Transfer* transfer) {
        // The handle keeps its options from one request to the next, so every option a request may
        // change is set again here. This covers body, upload, read data, write routine and
        // progress; without it a Get after a Put would still upload.
        CURL* h = curl.get();
        curl_easy_setopt(h, CURLOPT_URL, Url(name).c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(h, CURLOPT_USERNAME, settings.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, settings.password.c_str());
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);  // binary: TYPE I
        curl_easy_setopt(h, CURLOPT_APPEND, 0L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutS * 1000));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // The stall limit rounds up to whole seconds: 120 stays 120, and 0.5 becomes 1 rather than
        // 0. With a floor of 1 byte per second, a transfer that moves nothing for that long fails.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stallLimitS + 0.999));
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(settings.stallLimitS + 0.999));
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, transfer != nullptr ? 0L : 1L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, transfer != nullptr ? &OnProgress : nullptr);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, transfer);
        curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    }

    bool EnsureConnected(std::string* error) {
        if (connected) return true;
        CURL* h = curl.get();
        if (h == nullptr) {
            if (error != nullptr) *error = "the network library could not be started";
            return false;
        }
        // A request without a body on the folder itself: log in and change into each part.
        SetRequest("", nullptr);
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        connected = curl.Perform(error);
        return connected;
    }
};

FtpClient::FtpClient(FtpSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = std::move(settings);
}

FtpClient::~FtpClient() { Close(); }

void FtpClient::SetEvents(FtpEvents events) {
    impl_->events = std::move(events);
    impl_->curl.SetIdle(impl_->events.idle);
}

bool FtpClient::Connect(std::string* error) {
    if (!impl_->CheckNames("", error)) return false;
    return impl_->EnsureConnected(error);
}

bool FtpClient::Put(const std::string& localPath, const std::string& remoteName, std::string* error) {
    if (!impl_->CheckNames(remoteName, error) || remoteName.empty()) {
        if (error != nullptr && remoteName.empty()) *error = "no remote file name";
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(localPath.c_str(), "rb"), &std::fclose);
    if (!file) {
        if (error != nullptr) *error = "cannot open " + localPath + " for reading";
        return false;
    }
    std::error_code ec;
    // If the size cannot be read, ec is set: workBegin gets 0 and curl gets -1, both meaning
    // unknown.
    const auto size = std::filesystem::file_size(localPath, ec);
    if (!impl_->EnsureConnected(error)) return false;

    Transfer transfer{FtpDirection::Write, &impl_->events};
    if (impl_->events.workBegin) impl_->events.workBegin(FtpDirection::Write, ec ? 0 : static_cast<int64_t>(size));
    CURL* h = impl_->curl.get();
    impl_->SetRequest(remoteName, &transfer);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadFromFile);
    curl_easy_setopt(h, CURLOPT_READDATA, file.get());
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(ec ? -1 : static_cast<curl_off_t>(size)));
    const bool ok = impl_->curl.Perform(error);
    if (impl_->events.workEnd) impl_->events.workEnd(FtpDirection::Write);
    if (!ok) impl_->connected = false;
    return ok;
}

bool FtpClient::Get(const std::string& remoteName, const std::string& localPath, std::string* error) {
    if (!impl_->CheckNames(remoteName, error) || remoteName.empty()) {
        if (error != nullptr && remoteName.empty()) *error = "no remote file name";
        return false;
    }
    // The log-in comes before fopen("wb"), so a failed log-in leaves an existing local file
    // untouched.
    if (!impl_->EnsureConnected(error)) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(localPath.c_str(), "wb"), &std::fclose);
    if (!file) {
        if (error != nullptr) *error = "cannot open " + localPath + " for writing";
        return false;
    }
    Transfer transfer{FtpDirection::Read, &impl_->events};
    if (impl_->events.workBegin) impl_->events.workBegin(FtpDirection::Read, 0);
    CURL* h = impl_->curl.get();
    impl_->SetRequest(remoteName, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, file.get());
    bool ok = impl_->curl.Perform(error);
    // The file is closed here so stdio's buffered data reaches the disk. A failure while closing
    // still fails a download that curl reported as done.
    if (std::fclose(file.release()) != 0 && ok) {
        ok = false;
        if (error != nullptr) *error = "cannot write " + localPath;
    }
    if (impl_->events.workEnd) impl_->events.workEnd(FtpDirection::Read);
    if (!ok) {
        impl_->connected = false;
        std::error_code ec;
        std::filesystem::remove(localPath, ec);
    }
    return ok;
}

void FtpClient::Close() {
    impl_->curl.Close();
    impl_->connected = false;
}

// "station.example:2121" gives host "station.example" and port 2121; without a colon the port
// stays 21. At most five digits are checked before stoi, so it cannot overflow. A second colon
// lands in the digits and fails.
bool ParseFtpSite(const std::string& site, std::string& host, int& port, std::string* error) {
    host.clear();
    port = 21;
    std::string text = site;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        text.resize(colon);
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) < 1 ||
            std::stoi(digits) > 65535) {
            if (error != nullptr) *error = "the FTP site's port is not a number from 1 to 65535";
            return false;
        }
        port = std::stoi(digits);
    }
    if (text.empty()) {
        if (error != nullptr) *error = "the FTP site is empty";
        return false;
    }
    for (unsigned char c : text) {
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') {
            if (error != nullptr) *error = "the FTP site may hold only letters, digits, '.', '-' and '_'";
            return false;
        }
    }
    host = text;
    return true;
}

std::vector<std::string> SplitRemoteFolder(const std::string& folder) {
    std::vector<std::string> parts;
    std::string part;
    // A backslash is appended so that the last part is flushed like the others. "a\b//c/" gives
    // {"a","b","c"}; "" or "/" gives no parts.
    for (char c : folder + "\\") {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

}  // namespace net
