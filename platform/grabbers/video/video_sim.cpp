/*
 * Simulates video devices from settings read out of the environment: a device count, fixed sizes,
 * silent devices, a stall after N frames, a uniform level and one call made to fail. Each device
 * keeps its own size, rate, camera, open and holding state and last frame index, while pictures
 * come from SkySource objects shared by every device with the same width, height and rate. Camera
 * numbers are copied when a source is first made, so NameCamera must come before the first
 * IsFrameNew of any device sharing that source. A frame taken by IsFrameNew stays held, grey in
 * all three bytes, for every GetPixels until the next new frame.
 */
#include "platform/grabbers/video/video_sim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/grabbers/sky/sim_journal.h"
#include "base/console.h"
#include "common/text/format.h"

namespace grabbers::video {
namespace {

// Splits on commas and drops empty items; a null variable gives no items, and "1,,3" gives 1 and
// 3.
std::vector<std::string> Items(const char* text) {
    std::vector<std::string> items;
    std::stringstream in(text ? text : "");
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

}  // namespace

SimVideoSettings SimVideoSettingsFromEnvironment(std::string* problems) {
    SimVideoSettings s;
    s.sky = sky::ApplySkyEnvironment(s.sky);
    long long v = 0;
    if (sky::SimEnvInt("ORVI_VIDEO_SIM_DEVICES", &v, problems)) {
        // A count outside 0..16 leaves the default in place and names the problem.
        if (v >= 0 && v <= 16) s.devices = static_cast<int>(v);
        else if (problems) *problems += "ORVI_VIDEO_SIM_DEVICES must be 0..16\n";
    }
    // Taken as it is; a negative value never stalls, because IsFrameNew checks for >= 0.
    if (sky::SimEnvInt("ORVI_VIDEO_SIM_STALL_AFTER", &v, problems)) s.stallAfterFrames = v;
    // A level outside 0..255 is ignored, with no problem reported.
    if (sky::SimEnvInt("ORVI_VIDEO_SIM_LEVEL", &v, problems) && v >= 0 && v <= 255) s.uniformLevel = static_cast<int>(v);
    // atoi turns a non-number into 0, which silences device 0.
    for (const std::string& item : Items(std::getenv("ORVI_VIDEO_SIM_SILENT"))) s.silent.insert(std::atoi(item.c_str()));
    for (const std::string& item : Items(std::getenv("ORVI_VIDEO_SIM_SIZE"))) {
        int d = 0, w = 0, h = 0;
        // "1:720x576" fixes device 1 at 720x576; zero or negative sizes and malformed items are
        // named as problems.
        if (std::sscanf(item.c_str(), "%d:%dx%d", &d, &w, &h) == 3 && w > 0 && h > 0)
            s.fixedSize[d] = {w, h};
        else if (problems)
            *problems += "ORVI_VIDEO_SIM_SIZE: \"" + item + "\" is not device:WIDTHxHEIGHT\n";
    }
    // "SetupDevice:2" fails SetupDevice for device 2 only; without a colon only the call name is
    // set, and failDevice keeps its default.
    if (const char* fail = std::getenv("ORVI_VIDEO_SIM_FAIL"); fail && *fail) {
        std::string t = fail;
        size_t colon = t.find(':');
        s.failCall = t.substr(0, colon);
        if (colon != std::string::npos) s.failDevice = std::atoi(t.c_str() + colon + 1);
    }
    return s;
}

SimVideoKit::SimVideoKit(SimVideoSettings settings) : settings_(std::move(settings)) {
    // One Device record per configured device; the count does not change afterwards.
    devices_.resize(static_cast<size_t>(settings_.devices));
}

SimVideoKit::~SimVideoKit() = default;

// Gives null for any index outside the configured devices; every call looks its device up through
// this.
SimVideoKit::Device* SimVideoKit::Find(int device) {
    if (device < 0 || device >= static_cast<int>(devices_.size())) return nullptr;
    return &devices_[static_cast<size_t>(device)];
}

bool SimVideoKit::Fails(const char* call, int device) const {
    // A negative failDevice makes the named call fail on every device.
    return settings_.failCall == call && (settings_.failDevice < 0 || settings_.failDevice == device);
}

int SimVideoKit::ListDevices() {
    if (verbose_) {
        os::ConsoleWrite(common::text::Format("\nVIDEO DEVICES (simulated): %d found\n", settings_.devices));
        for (int d = 0; d < settings_.devices; ++d)
            os::ConsoleWrite(common::text::Format(" %d: %s\n", d, DeviceName(d).c_str()));
    }
    return settings_.devices;
}

std::string SimVideoKit::DeviceName(int device) {
    if (!Find(device)) return "";
    return "Simulated video device " + std::to_string(device);
}

void SimVideoKit::SetIdealFrameRate(int device, int framesPerSecond) {
    if (Device* d = Find(device)) d->rate = framesPerSecond;
}

bool SimVideoKit::SetupDevice(int device, const SetupRequest& request) {
    Device* d = Find(device);
    if (!d || Fails("SetupDevice", device)) return false;
    // Non-positive request sizes fall back to 640x480, and a fixed size from ORVI_VIDEO_SIM_SIZE
    // overrides either.
    d->width = request.width > 0 ? request.width : 640;
    d->height = request.height > 0 ? request.height : 480;
    if (auto it = settings_.fixedSize.find(device); it != settings_.fixedSize.end()) {
        d->width = it->second.first;
        d->height = it->second.second;
    }
    // Without an ideal rate, the device runs at 30.
    if (d->rate <= 0) d->rate = 30;
    d->open = true;
    // A fresh set-up forgets the last frame index, so the next due frame counts as new.
    d->lastFrame = -1;
    d->holding = false;
    return true;
}

// The index is not checked: any open device accepts every format unless the failing call is
// SetFormat.
bool SimVideoKit::SetFormat(int device, int /*formatIndex*/) {
    Device* d = Find(device);
    return d && d->open && !Fails("SetFormat", device);
}

int SimVideoKit::Width(int device) {
    Device* d = Find(device);
    return d ? d->width : 0;
}

int SimVideoKit::Height(int device) {
    Device* d = Find(device);
    return d ? d->height : 0;
}

void SimVideoKit::NameCamera(int device, int camera) {
    if (Device* d = Find(device)) d->camera = camera;
}

sky::SkySource& SimVideoKit::SkyFor(const Device& d) {
    auto key = std::make_tuple(d.width, d.height, d.rate);
    // Devices with the same size and rate share one source, which is made on first use.
    auto& source = skies_[key];
    if (!source) {
        sky::SkyConfig config = settings_.sky;
        config.rows = d.height;
        config.cols = d.width;
        config.frameRate = d.rate;
        config.cameras.clear();
        for (size_t i = 0; i < devices_.size(); ++i)
            config.cameras.push_back(devices_[i].camera >= 0 ? devices_[i].camera : static_cast<int>(i) + 1);
        source = std::make_unique<sky::SkySource>(config);
    }
    return *source;
}

bool SimVideoKit::IsFrameNew(int device) {
    Device* d = Find(device);
    if (!d || !d->open || settings_.silent.count(device)) return false;
    // frames counts every new frame since construction, not since set-up, so a stall persists
    // across a new set-up.
    if (settings_.stallAfterFrames >= 0 && d->frames >= settings_.stallAfterFrames) return false;
    sky::SkySource& source = SkyFor(*d);
    int64_t due = source.DueFrame();
    // A frame counts only once: a due index is new only if it is beyond the last one read, and a
    // negative index means no frame is due.
    if (due < 0 || due <= d->lastFrame) return false;
    d->lastFrame = due;
    d->grey.resize(static_cast<size_t>(d->width) * static_cast<size_t>(d->height));
    // A uniform level replaces rendering.
    if (settings_.uniformLevel >= 0)
        std::memset(d->grey.data(), settings_.uniformLevel, d->grey.size());
    else
        source.RenderFrame(device, due, d->grey.data());
    d->holding = true;
    ++d->frames;
    return true;
}

// The held frame stays valid until the next new one, so GetPixels may be called repeatedly.
bool SimVideoKit::GetPixels(int device, uint8_t* dst, bool /*swapRedBlue*/, bool flipImage) {
    Device* d = Find(device);
    if (!d || !d->holding) return false;
    // Grey pixels: the swap changes nothing.
    for (int r = 0; r < d->height; ++r) {
        // The picture is stored top-down; flipImage keeps the row order, otherwise row r comes
        // from row height - 1 - r.
        const uint8_t* in = d->grey.data() + static_cast<size_t>(flipImage ? r : d->height - 1 - r) * d->width;
        uint8_t* out = dst + static_cast<size_t>(r) * d->width * 3;
        for (int c = 0; c < d->width; ++c) out[3 * c] = out[3 * c + 1] = out[3 * c + 2] = in[c];
    }
    return true;
}

bool SimVideoKit::SetVideoSettingPct(int device, VideoProperty property, float fraction) {
    Device* d = Find(device);
    if (!d || !d->open) return false;
    // The fraction is stored without a check, only for Setting to read back.
    d->setting[static_cast<int>(property)] = fraction;
    return true;
}

float SimVideoKit::Setting(int device, VideoProperty property) const {
    // -1 marks a device index out of range.
    if (device < 0 || device >= static_cast<int>(devices_.size())) return -1.0f;
    return devices_[static_cast<size_t>(device)].setting[static_cast<int>(property)];
}

void SimVideoKit::StopDevice(int device) {
    // The size and the last grey picture stay; only open and holding are cleared, so IsFrameNew
    // and GetPixels fail until the next set-up.
    if (Device* d = Find(device)) {
        d->open = false;
        d->holding = false;
    }
}

}  // namespace grabbers::video
