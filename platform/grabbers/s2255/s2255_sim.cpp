/*
 * Simulates a 2255 in memory. Its settings come from environment variables. The kit calls keep
 * per-channel state under one mutex: the format, the registered buffers, and whether each buffer
 * is queued or filled. The first StartAcquire starts a pacer thread, which fills queued buffers
 * from one shared sky at the frame rate and signals the device's AcquireEvents. Calls must come in
 * the kit's order: open, SetMode, RegBuffer, then StartAcquire. Injected call failures, missing
 * signals, stalls and periodic drops come from the settings, and the filled and lost counters can
 * be read back.
 */
#include "platform/grabbers/s2255/s2255_sim.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/env_number.h"

namespace grabbers::s2255 {
namespace {

constexpr S2255Handle kSimHandle = 2255;

// out keeps its old value when the variable gives no number, so the setting keeps its default.
bool EnvInt(const char* name, long long& out, std::string* problems) {
    const std::optional<int64_t> value = os::EnvInteger(name, problems);
    if (value) out = *value;
    return value.has_value();
}

}  // namespace

S2255Mode MakeCaptureMode(int32_t format) {
    S2255Mode m;
    const int32_t words[9] = {format, 1, 4, 1, 0, 92, 128, 0, 0};
    std::memcpy(m.words, words, sizeof words);
    return m;
}

SimS2255Settings SimS2255SettingsFromEnvironment(const std::array<int, 4>& cameras, std::string* problems) {
    SimS2255Settings s;
    s.cameras = cameras;
    s.sky = sky::ApplySkyEnvironment(s.sky);
    long long v = 0;
    if (EnvInt("ORVI_S2255_SIM_DEVICES", v, problems)) s.devicesFound = static_cast<int>(v);
    if (EnvInt("ORVI_S2255_SIM_OPEN_FAILS", v, problems)) s.openFails = v != 0;
    if (EnvInt("ORVI_S2255_SIM_STALL_AFTER", v, problems)) s.stallAfterFrames = v;
    if (EnvInt("ORVI_S2255_SIM_DROP_EVERY", v, problems)) {
        if (v >= 2) s.dropEvery = static_cast<int>(v);
        else if (problems) *problems += "ORVI_S2255_SIM_DROP_EVERY must be 2 or more\n";
    }
    if (const char* list = std::getenv("ORVI_S2255_SIM_NO_SIGNAL")) {
        std::stringstream in(list);
        std::string item;
        // Example: "2,5" turns off channel 2 and names "5" as a problem. Empty items, as in
        // "1,,3", pass silently, and text that atoi reads as 0 is reported.
        while (std::getline(in, item, ',')) {
            int c = std::atoi(item.c_str());
            if (c >= 1 && c <= 4) s.signal[c - 1] = false;
            else if (!item.empty() && problems) *problems += "ORVI_S2255_SIM_NO_SIGNAL: no channel \"" + item + "\"\n";
        }
    }
    if (const char* standard = std::getenv("ORVI_S2255_SIM_STANDARD"); standard && *standard) {
        std::string t = standard;
        if (t == "PAL" || t == "pal") s.standard = kModePal;
        else if (t == "NTSC" || t == "ntsc") s.standard = kModeNtsc;
        else if (problems) *problems += "ORVI_S2255_SIM_STANDARD must be PAL or NTSC, not \"" + t + "\"\n";
    }
    if (const char* fail = std::getenv("ORVI_S2255_SIM_FAIL"); fail && *fail) {
        std::string t = fail;
        // Example: "S2255_QueryBuf:3" fails that call on channel 3 only. Without a colon the whole
        // text is the call name, and the channel setting stays as it was.
        size_t colon = t.find(':');
        s.failCall = t.substr(0, colon);
        if (colon != std::string::npos) s.failChannel = std::atoi(t.c_str() + colon + 1);
    }
    return s;
}

SimS2255::SimS2255(SimS2255Settings settings) : settings_(std::move(settings)) {}

SimS2255::~SimS2255() { StopPacer(); }

bool SimS2255::Fails(const char* call, int32_t channel) const {
    // A fail channel of 0, or a call made for channel 0 (the device-wide calls), matches every
    // channel.
    return settings_.failCall == call && (settings_.failChannel == 0 || channel == 0 || settings_.failChannel == channel);
}

SimS2255::Channel* SimS2255::Find(S2255Handle handle, int32_t channel) {
    // Only the handle DeviceOpen hands out is accepted, and kit channels 1..4 map to entries 0..3.
    if (!open_ || handle != kSimHandle || channel < 1 || channel > 4) return nullptr;
    return &channels_[channel - 1];
}

int32_t SimS2255::S2255_Enumerate(int32_t& count, int32_t deviceList[24]) {
    if (Fails("S2255_Enumerate", 0)) return -1;
    count = settings_.devicesFound;
    for (int i = 0; i < 24; ++i) deviceList[i] = (i < count) ? i : 0;
    return 0;
}

int32_t SimS2255::S2255_DeviceOpen(int32_t index, S2255Handle& handle) {
    std::lock_guard<std::mutex> guard(lock_);
    if (settings_.openFails || Fails("S2255_DeviceOpen", 0) || index < 0 || index >= settings_.devicesFound) return -1;
    open_ = true;
    handle = kSimHandle;
    return 0;
}

int32_t SimS2255::S2255_SetMode(S2255Handle handle, int32_t channel, const S2255Mode& mode) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(handle, channel);
    // The mode cannot change while the channel acquires.
    if (c == nullptr || Fails("S2255_SetMode", channel) || c->acquiring) return -1;
    if (mode.words[0] != kModeNtsc && mode.words[0] != kModePal) return -1;
    c->format = mode.words[0];
    return 0;
}

int32_t SimS2255::S2255_GetImageSize(const S2255Mode& mode) {
    if (Fails("S2255_GetImageSize", 0)) return -1;
    if (mode.words[0] == kModeNtsc) return kNtscFrameBytes;
    if (mode.words[0] == kModePal) return kPalFrameBytes;
    return -1;
}

int32_t SimS2255::S2255_RegBuffer(S2255Handle handle, int32_t channel, const S2255BufferList& list, int32_t frameSize) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(handle, channel);
    // SetMode must come first, because the format decides how large each buffer must be.
    if (c == nullptr || Fails("S2255_RegBuffer", channel) || c->acquiring || c->format == 0) return -1;
    int32_t need = c->format == kModePal ? kPalFrameBytes : kNtscFrameBytes;
    if (list.count < 1 || list.count > 128 || frameSize < need) return -1;
    for (int i = 0; i < list.count; ++i)
        if (list.buffers[i] == nullptr) return -1;
    c->list = list;
    c->frameSize = frameSize;
    c->registered = true;
    // Registering again gives every buffer back to the device and restarts filling at buffer 0.
    c->state.fill(BufferState::Queued);
    c->next = 0;
    return 0;
}

int32_t SimS2255::S2255_GetVidStatus(S2255Handle handle, int32_t channel, int32_t& status) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(handle, channel);
    if (c == nullptr || Fails("S2255_GetVidStatus", channel)) return -1;
    // The standard is the setting first, else the channel's format, else NTSC. Without signal, 257
    // becomes 256 and 1 becomes 0, so the presence bit reads clear.
    int32_t standard = settings_.standard != 0 ? settings_.standard : (c->format != 0 ? c->format : kModeNtsc);
    status = (standard == kModePal) ? kStatusPal50Hz : kStatusNtsc60Hz;
    if (!settings_.signal[channel - 1]) status &= ~kVideoPresent;
    return 0;
}

int32_t SimS2255::S2255_StartAcquire(S2255Handle handle, int32_t channel, AcquireEvents*& events) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        Channel* c = Find(handle, channel);
        if (c == nullptr || Fails("S2255_StartAcquire", channel) || !c->registered) return -1;
        // The sky is built once, sized by the first channel started. A later channel in the other
        // format is refused, because every channel renders from this one sky.
        if (!sky_) {
            sky::SkyConfig config = settings_.sky;
            bool pal = c->format == kModePal;
            config.rows = pal ? 576 : 480;
            config.cols = pal ? 704 : 640;
            config.frameRate = pal ? 25.0 : 30.0;
            config.cameras.assign(settings_.cameras.begin(), settings_.cameras.end());
            sky_ = std::make_unique<sky::SkySource>(config);
            skyFormat_ = c->format;
        } else if (c->format != skyFormat_) {
            return -1;
        }
        // Signals left from an earlier run of this channel are dropped before the events are
        // handed out.
        events_.Clear(channel - 1);
        c->acquiring = true;
        events = &events_;
    }
    // The pacer is started outside the lock, and only when none runs yet, because Pace takes the
    // same lock every frame.
    if (!pacing_.exchange(true)) pacer_ = std::thread(&SimS2255::Pace, this);
    return 0;
}

int32_t SimS2255::S2255_QueryBuf(S2255Handle handle, int32_t channel, int32_t index) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(handle, channel);
    if (c == nullptr || Fails("S2255_QueryBuf", channel) || !c->registered || index < 0 || index >= c->list.count)
        return -1;
    return c->state[index] == BufferState::Filled ? kBufferReady : kBufferEmpty;
}

int32_t SimS2255::S2255_DqBuf(S2255Handle handle, int32_t channel, int32_t index) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel* c = Find(handle, channel);
    if (c == nullptr || Fails("S2255_DqBuf", channel) || !c->registered || index < 0 || index >= c->list.count)
        return -1;
    c->state[index] = BufferState::Queued;
    return 0;
}

int32_t SimS2255::S2255_StopAcquire(S2255Handle handle, int32_t channel) {
    bool anyLeft = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Channel* c = Find(handle, channel);
        if (c == nullptr || Fails("S2255_StopAcquire", channel)) return -1;
        c->acquiring = false;
        events_.Clear(channel - 1);
        for (const auto& other : channels_) anyLeft = anyLeft || other.acquiring;
    }
    // The pacer is joined after the lock is released: it takes that lock each frame, so joining
    // while holding it would wait forever.
    if (!anyLeft) StopPacer();
    return 0;
}

int32_t SimS2255::S2255_DeviceClose(S2255Handle handle) {
    // Stopped before locking for the same reason. Closing also resets every channel, counters
    // included.
    StopPacer();
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_ || handle != kSimHandle) return -1;
    open_ = false;
    for (auto& c : channels_) c = Channel{};
    return 0;
}

int64_t SimS2255::FramesFilled(int channel) const {
    std::lock_guard<std::mutex> guard(lock_);
    // Channel here is 0..3, not the kit's 1..4; at() throws std::out_of_range outside that range.
    return channels_.at(channel).filled;
}

int64_t SimS2255::FramesLost(int channel) const {
    std::lock_guard<std::mutex> guard(lock_);
    return channels_.at(channel).lost;
}

void SimS2255::LimitFrames(int channel, int64_t frames) {
    std::lock_guard<std::mutex> guard(lock_);
    Channel& c = channels_.at(static_cast<size_t>(channel));
    // Example: with 10 frames filled, frames 5 lets the channel fill up to 15; a negative value
    // removes the limit.
    c.fillLimit = frames < 0 ? -1 : c.filled + frames;
}

void SimS2255::StopPacer() {
    pacing_ = false;
    // A join from the pacer's own thread is skipped.
    if (pacer_.joinable() && pacer_.get_id() != std::this_thread::get_id()) pacer_.join();
}

// The device's own thread: at each frame time, fill the next buffer of every acquiring channel
// and signal it. A late thread skips the frames it missed, as a camera does not wait.
void SimS2255::Pace() {
    // Starts at the next frame due, so no frame from before the start is filled.
    int64_t n = sky_->DueFrame() + 1;
    while (pacing_) {
        sky_->WaitForFrame(n);
        if (!pacing_) break;
        // After a late wake-up, n jumps to the frame now due; the frames missed are neither filled
        // nor counted as lost.
        n = std::max(n, sky_->DueFrame());
        // Held only for the fills and not for the wait, so kit calls can run between frames.
        std::lock_guard<std::mutex> guard(lock_);
        for (int i = 0; i < 4; ++i) {
            Channel& c = channels_[i];
            if (!c.acquiring) continue;
            if (settings_.stallAfterFrames >= 0 && c.filled >= settings_.stallAfterFrames) continue;
            if (c.fillLimit >= 0 && c.filled >= c.fillLimit) continue;
            // Example: with dropEvery 3, frames 2, 5, 8 and so on are lost on every acquiring
            // channel.
            if (settings_.dropEvery >= 2 && n % settings_.dropEvery == settings_.dropEvery - 1) {
                ++c.lost;
                continue;
            }
            int b = c.next;
            // A held buffer costs the frame, and next stays put, so filling resumes at that buffer
            // once it is given back.
            if (c.state[b] != BufferState::Queued) {  // the program still holds it
                ++c.lost;
                continue;
            }
            if (settings_.signal[i]) sky_->RenderFrame(i, n, c.list.buffers[b]);
            else std::memset(c.list.buffers[b], 0, static_cast<size_t>(c.frameSize));
            c.state[b] = BufferState::Filled;
            c.next = (b + 1) % c.list.count;
            ++c.filled;
            events_.Signal(i);
        }
        ++n;
    }
}

}  // namespace grabbers::s2255
