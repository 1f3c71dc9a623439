// The start-up's two disk checks. The first mails "Disk Full" when the configured nights of all
// cameras (415 MiB per camera and hour of night) do not fit; the second mails a LOW warning
// when fewer nights than diskspacewarning.days= are left at 9.58 GiB a night.
//
// Both need tonight's length: where the sun does not cross the altitude tonight (polar day or
// night) there is none, and both are skipped with a log line.
#include <cmath>

#include "lib/station/ini_keys.h"
#include "lib/station/log.h"
#include "base/disk.h"
#include "scheduler/duskwatch.h"
#include "scheduler/key_lookup.h"
#include "scheduler/mail_job.h"
#include "scheduler/scheduler_keys.h"

namespace scheduler {
namespace {

long double FreeBytes(const std::string& folder) {
    os::DiskSpace space;
    if (!os::FreeDiskSpace(folder, &space)) return 0;
    return static_cast<long double>(space.FreeBytes());
}

}  // namespace

int64_t DaysLeft(long double freeBytes, long double bytesPerNight) {
    return static_cast<int64_t>(std::nearbyint(freeBytes / bytesPerNight));  // halves to even
}

std::vector<std::string> Duskwatch::MailRecipients() const { return scheduler::MailRecipients(IniPath()); }

void Duskwatch::FirstDiskCheck() {
    if (state_.sun.sunset == 0 || state_.sun.sunrise == 0) {
        station::WriteLogLine("No sunset or no sunrise tonight: no night length, disk space not estimated");
        return;
    }
    long double freeMiB = FreeBytes(state_.stationFolder) / 1048576.0L;
    long double nightDays = (state_.sun.sunrise - state_.sun.sunset) / 86400.0L;
    long double perNight = nightDays * 415.0L * 24.0L;  // MiB, one camera, one night
    std::string camera = std::to_string(state_.stationCamera);
    int64_t k = 0;
    if (cameras_ > 0) k = static_cast<int64_t>(std::trunc(freeMiB / (perNight * cameras_)));
    if (perNight * cameras_ * nights_ > freeMiB) {
        state_.mail.subject = "Orvi " + camera + " Disk Full";
        state_.mail.body = {"Orvi " + camera + " There is not enough diskspace to capture " +
                                std::to_string(k) + " nights.",
                            "Please Free diskspace to continue capturing", kMailRule, kMailAutomatedLine};
        state_.mail.recipients = MailRecipients();
        state_.mail.attachments.clear();
        Button1Click();
        state_.mail.Clear();
    }
    if (static_cast<int64_t>(cameras_) * nights_ > 0) {
        station::WriteLogLine("Orvi " + camera + " There is enough diskspace to capture " +
                                     std::to_string(k - 1) + " nights.");
    }
}

void Duskwatch::SecondDiskCheck() {
    if (state_.sun.sunset == 0 || state_.sun.sunrise == 0) {
        station::WriteLogLine("No sunset or no sunrise tonight: no night length, days of disk space not counted");
        return;
    }
    long double nightDays = (state_.sun.sunrise - state_.sun.sunset) / 86400.0L;
    long double bytesPerNight = nightDays * 9.58056851184L * 1024.0L * 1024.0L * 1024.0L;
    int64_t daysLeft = DaysLeft(FreeBytes(state_.stationFolder), bytesPerNight);
    if (daysLeft >= warningDays_) return;
    std::string camera = std::to_string(state_.stationCamera);
    state_.mail.subject = "WARNING : Orvi " + camera + " DiskSpace running LOW";
    state_.mail.body = {"Orvi " + camera + " Running low on diskspace, only " + std::to_string(daysLeft) +
                            " days left.",
                        kMailRule, kMailAutomatedLine};
    state_.mail.recipients = MailRecipients();
    state_.mail.attachments.clear();
    Button1Click();
    state_.mail.Clear();
}

}  // namespace scheduler
