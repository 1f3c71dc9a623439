/*
 * Reads the station's board number, waits for other schedulers of the station, and takes a lock
 * file for each board. WaitForOtherSchedulers takes its counter and sleeper as functions, so
 * CountSchedulers and a real sleep can be passed in. SchedulerLock keeps the descriptor of a held
 * lock open until it is destroyed, since the record lock lasts only while that descriptor stays
 * open.
 */
#include "scheduler/instances.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>

#include "lib/station/ini_keys.h"
#include "lib/station/log.h"
#include "lib/station/text_keys.h"
#include "base/running_programs.h"
#include "scheduler/key_lookup.h"

namespace scheduler {

int32_t BoardNumberOf(const std::string& stationFolder) {
    std::string file = stationFolder + "Sensoray812_config.txt";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return 0;
    std::string line;
    station::FindLineInFile(file, "Sensoray board", line);
    station::WriteLogLine("Sensoray812_config.txt : " + line);
    int32_t board = 0;
    if (!line.empty()) {
        // Takes the text after the last "=", or nothing when there is none; "Sensoray board = 2 "
        // yields "2" once trimmed.
        std::string value = line.substr(line.rfind('=') == std::string::npos ? line.size() : line.rfind('=') + 1);
        size_t b = value.find_first_not_of(" \t");
        size_t e = value.find_last_not_of(" \t");
        value = b == std::string::npos ? "" : value.substr(b, e - b + 1);
        int64_t number = 0;
        // Only 0 to 999 are accepted; anything else, such as "-1" or "two", is logged and leaves
        // 0.
        if (station::ParseWholeNumber(value, number) && number >= 0 && number < 1000) {
            board = static_cast<int32_t>(number);
        } else {
            station::WriteLogLine(file + ": the board number \"" + value + "\" is not a whole number, 0 taken");
        }
    }
    station::WriteLogLine("N_Board : " + std::to_string(board));
    return board;
}

bool WaitForOtherSchedulers(int32_t board, const std::function<int()>& count,
                            const std::function<void(double ms)>& sleep) {
    double waited = 0.0;
    for (;;) {
        int running = count();
        station::WriteLogLine("N_Duskwatch : " + std::to_string(running));
        // Goes on once at most board + 1 schedulers run: board 2 proceeds with 3 running, and
        // board 0 only when it runs alone.
        if (board + 1 >= running) return true;
        // With a 5-minute step and a 12-hour bound, this counts at most 145 times before giving
        // up.
        if (waited >= kInstanceBoundMs) return false;
        sleep(kInstanceStepMs);
        waited += kInstanceStepMs;
    }
}

int CountSchedulers(const std::string& stationFolder) {
    return os::CountRunningProcessesIn("Duskwatch", stationFolder);
}

SchedulerLock::~SchedulerLock() {
    if (fd_ >= 0) ::close(fd_);
}

SchedulerLock::Outcome SchedulerLock::Take(const std::string& stationFolder, int32_t board, int* holder,
                                           std::string* why) {
    *holder = 0;
    const std::string path = stationFolder + "Duskwatch_board" + std::to_string(board) + ".lock";
    // Opened without truncation: a second scheduler changes nothing in the file.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        *why = path + ": " + std::strerror(errno);
        return Outcome::Unavailable;
    }
    // Zeroed l_start and l_len cover the whole file, and F_SETLK fails at once instead of waiting.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) == 0) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
        return Outcome::Taken;
    }
    // Saved before F_GETLK, which may change errno.
    const int error = errno;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) *holder = static_cast<int>(probe.l_pid);
    ::close(fd);
    if (error == EACCES || error == EAGAIN) return Outcome::HeldByAnother;
    *why = path + ": " + std::strerror(error);
    return Outcome::Unavailable;
}

}  // namespace scheduler
