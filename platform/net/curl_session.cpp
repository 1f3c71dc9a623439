#include "platform/net/curl_session.h"

#include <mutex>

namespace net {

namespace {

void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlHandle::CurlHandle() {
    InitialiseOnce();
    handle_ = curl_easy_init();
    if (handle_ != nullptr) {
        curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
        // No signals: time-outs must not rely on SIGALRM in a window program.
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    }
}

CurlHandle::~CurlHandle() { Close(); }

void CurlHandle::Close() {
    if (handle_ != nullptr) curl_easy_cleanup(handle_);
    handle_ = nullptr;
}

bool CurlHandle::Perform(std::string* error) {
    if (handle_ == nullptr) {
        if (error != nullptr) *error = "the network library could not be started";
        return false;
    }
    errorBuffer_[0] = '\0';
    const CURLcode code = curl_easy_perform(handle_);
    if (code == CURLE_OK) return true;
    if (error != nullptr) *error = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(code);
    return false;
}

}  // namespace net
