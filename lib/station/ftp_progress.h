#pragma once
// The FTP progress handlers: what the upload label and progress bar show while a zip goes up
// and its check copy comes back. The window program gives the controls as callbacks; these
// handlers hold the texts and the unit rule.
//
//   work begins   label := the size ("%.2f %s"), bar minimum 0 and, for an upload, maximum
//                 := the size, position 0,
//                 label := "Upload Started..", pending events handled
//   work          position := bytes so far, label := "Uploading - " or "Check Downloading - "
//                 + the scaled bytes, pending events handled
//   work ends     position := 0
//   after a put   position := 0, label := "Upload is 100% complete."
//   after a get   position := 0, label := "Control Download is 100% complete."
#include <cstdint>
#include <functional>
#include <string>

#include "platform/net/ftp_client.h"

namespace station {

struct FtpProgressDisplay {
    std::function<void(const std::string&)> setLabel;
    std::function<void(int64_t)> setMinimum;
    std::function<void(int64_t)> setMaximum;
    std::function<void(int64_t)> setPosition;
    std::function<void()> processEvents;
};

// The transfer events that drive the display; each control that is not given is left alone.
net::FtpEvents FtpProgressHandlers(const FtpProgressDisplay& display);

void FtpAfterPut(const FtpProgressDisplay& display);
void FtpAfterGet(const FtpProgressDisplay& display);

}  // namespace station
