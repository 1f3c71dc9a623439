/*
 * Keeps, per channel, the latest average (and maxpixel) plane, its size, a count of published
 * blocks and the current FF name, all behind one mutex. Setup sizes the table first; until then,
 * and for any channel outside it, every publish is dropped and every read finds nothing. Seed
 * fills a plane only while no block has been published, PublishAverage replaces it and counts the
 * block, and the readers copy the data out under the same lock.
 */
#include "lib/capture/channel_pictures.h"

namespace capture {

void ChannelPictures::Setup(int channels) {
    std::lock_guard<std::mutex> guard(lock_);
    // A negative count is clamped to zero; calling Setup again discards every plane, name and
    // count.
    entries_.assign(static_cast<size_t>(channels > 0 ? channels : 0), Entry{});
}

void ChannelPictures::Seed(int channel, const uint8_t* frame, int rows, int cols) {
    if (frame == nullptr || rows <= 0 || cols <= 0) return;
    std::lock_guard<std::mutex> guard(lock_);
    if (channel < 0 || channel >= static_cast<int>(entries_.size())) return;
    Entry& e = entries_[static_cast<size_t>(channel)];
    // Once a block was published, its average plane wins over the seed.
    if (e.blocks > 0) return;
    e.plane.assign(frame, frame + static_cast<size_t>(rows) * static_cast<size_t>(cols));
    e.rows = rows;
    e.cols = cols;
}

void ChannelPictures::PublishAverage(int channel, const uint8_t* avepixel, int rows, int cols, const uint8_t* maxpixel) {
    if (avepixel == nullptr || rows <= 0 || cols <= 0) return;
    std::lock_guard<std::mutex> guard(lock_);
    if (channel < 0 || channel >= static_cast<int>(entries_.size())) return;
    Entry& e = entries_[static_cast<size_t>(channel)];
    e.plane.assign(avepixel, avepixel + static_cast<size_t>(rows) * static_cast<size_t>(cols));
    // Without a maxpixel plane, the previous block's maxpixel plane stays.
    if (maxpixel != nullptr) e.maxPlane.assign(maxpixel, maxpixel + static_cast<size_t>(rows) * static_cast<size_t>(cols));
    e.rows = rows;
    e.cols = cols;
    e.blocks += 1;
}

void ChannelPictures::PublishName(int channel, const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    if (channel < 0 || channel >= static_cast<int>(entries_.size())) return;
    entries_[static_cast<size_t>(channel)].name = name;
}

// Takes no lock: each caller already holds lock_.
const ChannelPictures::Entry* ChannelPictures::Find(int channel) const {
    if (channel < 0 || channel >= static_cast<int>(entries_.size())) return nullptr;
    return &entries_[static_cast<size_t>(channel)];
}

bool ChannelPictures::AveragePlane(int channel, std::vector<uint8_t>* plane, int* rows, int* cols) const {
    std::lock_guard<std::mutex> guard(lock_);
    const Entry* e = Find(channel);
    // A seeded channel has a plane, so this succeeds before its first block ends.
    if (e == nullptr || e->plane.empty()) return false;
    *plane = e->plane;
    *rows = e->rows;
    *cols = e->cols;
    return true;
}

bool ChannelPictures::MaxpixelPlane(int channel, std::vector<uint8_t>* plane, int* rows, int* cols) const {
    std::lock_guard<std::mutex> guard(lock_);
    const Entry* e = Find(channel);
    if (e == nullptr || e->maxPlane.empty()) return false;
    *plane = e->maxPlane;
    *rows = e->rows;
    *cols = e->cols;
    return true;
}

std::string ChannelPictures::CurrentName(int channel) const {
    std::lock_guard<std::mutex> guard(lock_);
    const Entry* e = Find(channel);
    return e == nullptr ? std::string() : e->name;
}

long ChannelPictures::BlocksShown(int channel) const {
    std::lock_guard<std::mutex> guard(lock_);
    const Entry* e = Find(channel);
    return e == nullptr ? 0 : e->blocks;
}

}  // namespace capture
