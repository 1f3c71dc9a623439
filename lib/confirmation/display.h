#pragma once
// The six windows of the confirmation and review programs: the full-size image the snapshots
// are saved from, the replay, a blank filler, the reduced maximum-pixel image, the key legend
// with the active showers, and the radiant dial.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/cal/cal_file.h"
#include "common/detections/ftp_detectinfo.h"
#include "common/showers/showers.h"
#include "lib/confirmation/contrast.h"
#include "lib/confirmation/ff_view.h"
#include "lib/confirmation/layout.h"
#include "lib/confirmation/line_mask.h"
#include "platform/kit/colour.h"
#include "platform/kit/image.h"
#include "platform/kit/window.h"

namespace confirmation {

enum class Program { Confirmation, Review };

inline constexpr const char* kFullResTitle = "Full Res Image";
inline constexpr const char* kPlaybackTitle = "Reconstructed Video Playback during Event";
inline constexpr const char* kBlankTitle = "  ";
inline constexpr const char* kMaxPixelTitle = "Maximum Pixel Image of Entire FF File";
inline constexpr const char* kCommandsTitle = "Confirmation Commands";
inline constexpr const char* kRadiantsTitle = "Active Radiants";

// The colour of shower k of the list (12 colours; later showers repeat the last).
kit::Colour ShowerColour(int32_t k);

struct ViewSettings {
    ContrastTable contrast = IdentityContrast();
    bool lines = false;
    bool stars = false;
    bool points = false;  // review program: the track's segments as white pixels
};

class Display {
public:
    explicit Display(Program program) : program_(program) {}
    ~Display();

    // Makes the windows for FF images of rows x cols (once), with the legend.
    void Create(int32_t rows, int32_t cols);
    bool Created() const { return created_; }
    const WindowLayout& Layout() const { return layout_; }

    // The active showers with their days from the peak, in their colours.
    void DrawShowerList(const common::showers::IMOshowerRecord* showers, int32_t count);

    // The maximum-pixel window for the track on screen: band edges into the plane (dashed when
    // the lines are on, as read otherwise), the reduced image, then stars and points when on.
    void DrawMaxPixel(FFView& ff, const TrackLineMask& mask, const ViewSettings& settings,
                      const common::cal::CALrecord* cal, const common::detections::FTPMeteorRecord& track);

    // The dial: cleared, and one pointer per shower drawn from the image point the radiant
    // falls on (measured from (320, 320)); none when the point is (320, 320) itself.
    void ClearDial();
    void DrawPointer(int32_t showerIndex, double col, double row);

    // Replays the track once, 30 ms per segment; stops at once, returning false, when `stop`
    // says so (a key waits).
    bool Replay(const FFView& ff, const common::detections::FTPMeteorRecord& track, double jd,
                const TrackLineMask& mask, const ContrastTable& contrast,
                const std::function<bool()>& stop);

    // The full-size image the snapshots are filled into and saved from.
    kit::Image& FullResImage() { return fullResImage_; }

    // Closes the windows in the order the program always has.
    void Close();

private:
    void Legend();

    Program program_;
    bool created_ = false;
    WindowLayout layout_;
    std::unique_ptr<kit::Window> fullRes_, playback_, blank_, maxPixel_, commands_, radiants_;
    kit::Image fullResImage_, playbackImage_, maxPixelImage_, commandsImage_, radiantsImage_;
    std::vector<uint8_t> reduced_, frame_;
};

}  // namespace confirmation
