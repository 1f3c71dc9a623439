#pragma once
// What the FTP and SMTP clients share on libcurl: one global initialisation for the program,
// and an easy handle that owns its error buffer.
#include <curl/curl.h>

#include <string>

namespace net {

class CurlHandle {
public:
    CurlHandle();
    ~CurlHandle();
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    CURL* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Runs the transfer set up on the handle; false with curl's own message in *error.
    bool Perform(std::string* error);
    // Closes the handle and with it the connection (FTP sends QUIT, SMTP QUIT).
    void Close();

private:
    CURL* handle_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace net
