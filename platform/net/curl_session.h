#pragma once
// What the FTP and SMTP clients share on libcurl: one global initialisation for the program,
// and an easy handle that owns its error buffer.
//
// A handle given an idle routine runs its transfers through a multi handle of its own, waiting
// on the network at most kIdleIntervalMs at a time and calling the routine between the waits,
// also while a server is silent: a window program handles its events there and stays drawn.
// The multi handle keeps the connection from one transfer to the next, as the easy handle's
// own cache does without it.
#include <curl/curl.h>

#include <functional>
#include <string>
#include <utility>

namespace net {

class CurlHandle {
public:
    CurlHandle();
    ~CurlHandle();
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    CURL* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // The routine called between waits on the network; set it before the first transfer.
    void SetIdle(std::function<void()> idle) { idle_ = std::move(idle); }

    // Runs the transfer set up on the handle; false with curl's own message in *error.
    bool Perform(std::string* error);
    // Closes the handle and with it the connection (FTP sends QUIT, SMTP QUIT).
    void Close();

    static constexpr int kIdleIntervalMs = 50;

private:
    // The transfer through the multi handle, calling the idle routine between waits.
    CURLcode PerformWithIdle();

    CURL* handle_ = nullptr;
    CURLM* multi_ = nullptr;
    std::function<void()> idle_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace net
