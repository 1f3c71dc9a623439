/*
 * Wraps one heap-owned FFcompressionState and the common::ff calls on it. The constructor resets
 * the state and the destructor releases it. Setup fixes size, block length, folder and rate,
 * Compress adds frames, Products turns a finished block into planes, and Write stores the oldest
 * finished block as a file. The name, path and plane accessors read the same state, so Setup must
 * come before them.
 */
#include "lib/capture/ff_block.h"

#include <cstdio>

#include "common/ff/ff_file.h"

using common::ff::FFcompressionState;
using common::ff::FFproductsWriterBehind;
using common::ff::FFwriteDone;
using common::ff::FFwriteNoBlock;
using common::ff::MTPcompression_UChar_Compress;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::ff::MTPcompression_UChar_MemSetup;
using common::ff::MTPcompression_UChar_NextWriteName;
using common::ff::MTPcompression_UChar_Products;

namespace capture {

FFBlock::FFBlock() : state_(std::make_unique<FFcompressionState>()) {
    MTPcompression_UChar_MemReset(state_.get());
}

FFBlock::~FFBlock() { MTPcompression_UChar_MemCleanup(state_.get()); }

void FFBlock::Setup(int rows, int cols, int framesPerBlock, int camera, int interleave,
                    const std::string& folder, double frameRate, int decimation) {
    // The library takes decimation before interleave, unlike Setup's order.
    MTPcompression_UChar_MemSetup(rows, cols, framesPerBlock, camera, decimation, interleave, frameRate,
                                  folder.c_str(), state_.get());
}

void FFBlock::Compress(const uint8_t* frame, int32_t frameNumber) {
    // Rows and columns come from the state, so the frame must be as large as Setup declared.
    MTPcompression_UChar_Compress(state_->rows, state_->cols, frame, frameNumber, state_.get());
}

// Every result other than writer-behind counts as a made block.
bool FFBlock::Products() { return MTPcompression_UChar_Products(state_.get()) != FFproductsWriterBehind; }

bool FFBlock::Write(std::string* written, std::string* error) const {
    std::string reason;
    bool cannotCreate = false;
    const int code = common::ff::WriteOldestFFBlock(state_.get(), written, &reason, &cannotCreate);
    if (code == FFwriteDone) return true;
    if (code == FFwriteNoBlock) *error = "no finished block to write";
    else *error = cannotCreate ? reason : reason + " (disk full?)";
    return false;
}

std::string FFBlock::WriterName() const { return MTPcompression_UChar_NextWriteName(state_.get()); }
// No separator is inserted between folder and name.
std::string FFBlock::WriterPath() const { return std::string(state_->folder) + WriterName(); }
std::string FFBlock::Name() const { return state_->name; }
void FFBlock::Rename(const std::string& name) {
    // snprintf cuts a name longer than the fixed field; the path is rebuilt from the folder and
    // the new name so that both agree.
    std::snprintf(state_->name, sizeof state_->name, "%s", name.c_str());
    std::string path = std::string(state_->folder) + state_->name;
    std::snprintf(state_->path, sizeof state_->path, "%s", path.c_str());
}
int FFBlock::Rows() const { return state_->rows; }
int FFBlock::Cols() const { return state_->cols; }
int FFBlock::FramesPerBlock() const { return state_->framesPerBlock; }
uint8_t* FFBlock::AveragePlane() { return state_->avepixel; }

uint8_t* FFBlock::MaxpixelPlane() { return state_->maxpixel; }

}  // namespace capture
