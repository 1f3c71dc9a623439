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
    // Closes the connections it keeps (FTP sends QUIT).
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    multi_ = nullptr;
}

CURLcode CurlHandle::PerformWithIdle() {
    if (multi_ == nullptr) multi_ = curl_multi_init();
    if (multi_ == nullptr) return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(multi_, handle_) != CURLM_OK) return CURLE_FAILED_INIT;
    // The handle leaves the multi handle however the wait ends (the idle routine may throw).
    struct Added {
        CURLM* multi;
        CURL* easy;
        ~Added() { curl_multi_remove_handle(multi, easy); }
    } added{multi_, handle_};
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) return CURLE_FAILED_INIT;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle_) return message->data.result;
        }
        if (running == 0) return CURLE_FAILED_INIT;  // ended without saying how: never seen
        if (curl_multi_poll(multi_, nullptr, 0, kIdleIntervalMs, nullptr) != CURLM_OK) return CURLE_FAILED_INIT;
        idle_();
    }
}

bool CurlHandle::Perform(std::string* error) {
    if (handle_ == nullptr) {
        if (error != nullptr) *error = "the network library could not be started";
        return false;
    }
    errorBuffer_[0] = '\0';
    const CURLcode code = idle_ ? PerformWithIdle() : curl_easy_perform(handle_);
    if (code == CURLE_OK) return true;
    if (error != nullptr) *error = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(code);
    return false;
}

}  // namespace net
