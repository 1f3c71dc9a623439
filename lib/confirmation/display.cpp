/*
 * Creates and draws the kit windows of the confirmation and review programs. Create places six
 * windows from ConfirmationLayout once and draws the legend; the draw calls then fill the
 * maximum-pixel view, shower list, radiant dial and replay. Each public drawing method returns at
 * once until Create has run, and Close destroys the windows and lets Create run again. The
 * maximum-pixel view and the replay both mark the mask's edge pixels, reduce the plane by
 * layout_.reduction through a contrast table and show it at that size, sharing reduced_ as
 * scratch.
 */
#include "lib/confirmation/display.h"

#include <cmath>
#include <cstdio>

#include "common/image/text_stamp.h"
#include "common/astro/time_coords.h"
#include "lib/confirmation/reduce.h"
#include "platform/kit/input.h"

using common::astro::CalendarDateTime;
using common::cal::CAL_MAX_STARS;
using common::cal::CALrecord;
using common::detections::FTPDefaultFrameRate;
using common::detections::FTPMaxSegments;
using common::detections::FTPMeteorRecord;
using common::showers::IMOshowerRecord;

namespace confirmation {

namespace {

// Indexed by the shower's place in the list; ShowerColour clamps every index into 0..11.
const kit::Colour kShowerColours[12] = {
    {255, 255, 0}, {255, 0, 0},    {0, 255, 0},    {30, 144, 255}, {160, 32, 240}, {210, 180, 140},
    {255, 69, 0},  {0, 255, 255},  {255, 105, 180}, {154, 205, 50}, {165, 42, 42}, {127, 255, 212}};
const kit::Colour kBlack{0, 0, 0};
const kit::Colour kCyan{0, 255, 255};
const kit::Colour kYellow{255, 255, 0};
const kit::Colour kGrey{169, 169, 169};
const kit::Colour kGreen{0, 255, 0};
const kit::Colour kDark{20, 20, 20};
const kit::Colour kWhite{255, 255, 255};

// A layout size of zero or less becomes 1, so the kit never gets an empty window.
std::unique_ptr<kit::Window> MakeWindow(const Place& p) {
    return std::make_unique<kit::Window>(p.width > 0 ? p.width : 1, p.height > 0 ? p.height : 1,
                                         p.x, p.y);
}

// After the title change and a 40 ms pause, FindWindow looks the window up by its new title to
// bring it forward; when an image is given, StoreImage is called for the whole window.
void Title(kit::Window& window, const char* title, kit::Image* image) {
    window.ChangeTitle(title);
    kit::Pause(40.0);
    if (kit::Window* found = kit::FindWindow(title)) found->BringToFront();
    if (image != nullptr) window.StoreImage(*image, 0, 0, window.Width(), window.Height());
}

void FillBlack(kit::Window& window) {
    window.SetBrush(kBlack);
    window.SetPen(kBlack);
    window.DrawRectangle(0, 0, window.Width(), window.Height());
}

}  // namespace

// Negative indexes give the first colour and 12 or more the last, so k = 14 gets the colour of k =
// 11.
kit::Colour ShowerColour(int32_t k) { return kShowerColours[k < 0 ? 0 : (k > 11 ? 11 : k)]; }

Display::~Display() { Close(); }

void Display::Create(int32_t rows, int32_t cols) {
    // A second call, even with another size, keeps the first windows and layout.
    if (created_) return;
    const kit::Size desktop = kit::DesktopSize();
    layout_ = ConfirmationLayout(rows, cols, desktop.width, desktop.height);
    fullRes_ = MakeWindow(layout_.fullRes);
    Title(*fullRes_, kFullResTitle, &fullResImage_);
    playback_ = MakeWindow(layout_.playback);
    blank_ = MakeWindow(layout_.blank);
    maxPixel_ = MakeWindow(layout_.maxPixel);
    commands_ = MakeWindow(layout_.commands);
    radiants_ = MakeWindow(layout_.radiants);
    kit::SetConsoleTitle(program_ == Program::Confirmation ? "trackvet Console Window"
                                                           : "trackreview Console Window");
    Title(*blank_, kBlankTitle, nullptr);
    Title(*playback_, kPlaybackTitle, &playbackImage_);
    Title(*maxPixel_, kMaxPixelTitle, &maxPixelImage_);
    Title(*commands_, kCommandsTitle, &commandsImage_);
    Title(*radiants_, kRadiantsTitle, &radiantsImage_);
    kit::MoveConsole(layout_.console.x, layout_.console.y, layout_.console.width,
                     layout_.console.height);
    // Only the blank, radiants and commands windows are painted here; the others get their
    // contents from later draws.
    FillBlack(*blank_);
    FillBlack(*radiants_);
    FillBlack(*commands_);
    // The legend comes after the black fill, which would otherwise erase it.
    Legend();
    created_ = true;
}

void Display::Legend() {
    kit::Window& w = *commands_;
    w.SetPen(kYellow);
    w.SetFont(10, "LUCIDA CONSOLE");
    w.DrawString(30, 10, " ");
    w.SetPen(kCyan);
    struct Line {
        int y;
        const char* text;
    };
    // The y values are pixels within the commands window; the review list has fewer keys and ends
    // higher.
    static const Line kConfirmation[] = {
        {10, "ENTER      = Accept track as a meteor"}, {25, "Backspace  = Step back one track"},
        {40, "F or +     = Skip to next FF file"},     {55, "H          = Skip ahead 100 tracks"},
        {70, "L          = Lines in maxpixel on/off"}, {85, "S          = Cal stars on/off"},
        {100, "W          = Write user note to log"},  {115, "1 to 9     = Min # measurements"},
        {130, "B, Ctrl-B  = Brightness +/-"},          {145, "N, Ctrl-N  = Noise floor +/-"},
        {160, "M          = Generate MP4 movie"},      {180, "Any other key = Next track"}};
    static const Line kReview[] = {
        {20, "T          = Track in maxpixel on/off"}, {35, "L          = Lines in maxpixel on/off"},
        {50, "S          = Cal stars on/off"},         {65, "B, Ctrl-B  = Brightness +/-"},
        {80, "N, Ctrl-N  = Noise floor +/-"},          {105, "Any other key = Next track"}};
    if (program_ == Program::Confirmation) {
        for (const Line& l : kConfirmation) w.DrawString(15, l.y, l.text);
    } else {
        for (const Line& l : kReview) w.DrawString(15, l.y, l.text);
    }
    w.SetPen(kGrey);
    // The grey note sits below the last key line: 210 after confirmation's 180, and 200 after
    // review's 105.
    const int top = program_ == Program::Confirmation ? 210 : 200;
    w.DrawString(30, top, "Active shower color coding");
    w.DrawString(30, top + 15, "  and days since peak ->");
    w.DrawString(30, top + 40, "No pointer if radiant");
    w.DrawString(30, top + 55, "  below the horizon");
    w.DrawString(30, top + 70, "  or missing CAL file");
    // Switches back to 12 point for later text on this window, such as the shower list.
    w.SetFont(12, "LUCIDA CONSOLE");
    kit::BringConsoleToFront();
}

void Display::DrawShowerList(const IMOshowerRecord* showers, int32_t count) {
    if (!created_) return;
    for (int32_t k = 0; k < count; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "%s   %5.1f\n", showers[k].code, showers[k].daysFromPeak);
        commands_->SetPen(ShowerColour(k));
        // Rows are 15 pixels apart from y 125 at x 220, so shower 2 is drawn at y 155.
        commands_->DrawString(220, 125 + 15 * k, text);
    }
}

void Display::DrawMaxPixel(FFView& ff, const TrackLineMask& mask, const ViewSettings& settings,
                           const CALrecord* cal, const FTPMeteorRecord& track) {
    if (!created_ || !ff.Loaded()) return;
    uint8_t* plane = ff.MaxPixel();
    const std::vector<uint8_t>& pristine = ff.PristineMaxPixel();
    // Edges are written into the FFView's own plane. With lines on, they alternate in runs of four
    // (0 for k mod 8 in 0..3, 80 for 4..7) to make dashes. With lines off, they are restored from
    // the pristine plane, undoing an earlier dashed draw.
    for (size_t k = 0; k < mask.edges.size(); ++k) {
        const size_t at = static_cast<size_t>(mask.edges[k]);
        plane[at] = settings.lines ? ((k % 8) >= 4 ? 80 : 0) : pristine[at];
    }
    // The sizes are integer-divided by i, so a 480x640 plane reduced by 2 shows 240x320.
    const int32_t i = layout_.reduction, rows = ff.Rows(), cols = ff.Cols();
    ReducePlane(plane, rows, cols, i, settings.contrast, reduced_);
    const int32_t rr = rows / i, rc = cols / i;
    if (program_ == Program::Confirmation) {
        maxPixelImage_.FillFromGrey(reduced_.data(), rc, rr);
    } else {
        // Two video fields: even reduced rows in red, odd ones in cyan.
        maxPixelImage_ = kit::Image(rc, rr);
        for (int32_t y = 0; y < rr; ++y) {
            for (int32_t x = 0; x < rc; ++x) {
                const uint8_t v = reduced_[static_cast<size_t>(y) * rc + x];
                maxPixelImage_.SetPixel(x, y, y % 2 == 0 ? kit::Colour{v, 0, 0} : kit::Colour{0, v, v});
            }
        }
    }
    maxPixel_->DrawImage(maxPixelImage_, 0, 0, rc, rr);
    if (settings.stars && cal != nullptr) {
        maxPixel_->SetPen(kGreen);
        // Bounded by both nstars and CAL_MAX_STARS, so a count above the array size stops at the
        // array's end.
        for (int32_t s = 0; s < cal->nstars && s < CAL_MAX_STARS; ++s) {
            const int32_t col = static_cast<int32_t>(cal->stars[s].col);
            const int32_t row = static_cast<int32_t>(cal->stars[s].row);
            // Star positions are full-size pixels, divided by i to land on the reduced image.
            maxPixel_->DrawCircle(col / i, row / i, 2, kit::DrawStyle::Frame);
        }
    }
    if (settings.points) {
        maxPixel_->SetPen(kWhite);
        // Segments are bounded the same way and placed at their reduced positions.
        for (int32_t k = 0; k < track.segments && k < FTPMaxSegments; ++k) {
            maxPixel_->DrawPixel(static_cast<int32_t>(track.column[k]) / i,
                                 static_cast<int32_t>(track.row[k]) / i);
        }
    }
}

void Display::ClearDial() {
    if (!created_) return;
    radiants_->SetBrush(kDark);
    radiants_->SetPen(kDark);
    // Draws a dark square over the 320x320 dial area, then a black disc of radius 160 centred on
    // it.
    radiants_->DrawRectangle(0, 0, 320, 320);
    radiants_->SetBrush(kBlack);
    radiants_->DrawCircle(160, 160, 160);
}

void Display::DrawPointer(int32_t showerIndex, double col, double row) {
    if (!created_) return;
    const double dx = col - 320.0, dy = row - 320.0;
    const double d = std::sqrt(dx * dx + dy * dy);
    // d is zero when the point is (320, 320), and NaN or infinite for non-finite input; each of
    // these draws nothing.
    if (!(d > 0.0) || !std::isfinite(d)) return;  // no direction to point in
    radiants_->SetPen(ShowerColour(showerIndex));
    // The pointer always runs 153.6 pixels from the dial centre towards the radiant, whatever its
    // distance; a radiant at (640, 320) ends at (313, 160).
    radiants_->DrawLine(160, 160, static_cast<int>(160.0 + 153.6 * dx / d),
                        static_cast<int>(160.0 + 153.6 * dy / d));
}

bool Display::Replay(const FFView& ff, const FTPMeteorRecord& track, double jd,
                     const TrackLineMask& mask, const ContrastTable& contrast,
                     const std::function<bool()>& stop) {
    // With nothing to replay, this reports a replay finished with no key pressed.
    if (!created_ || !ff.Loaded()) return true;
    const int32_t i = layout_.reduction, rows = ff.Rows(), cols = ff.Cols();
    const int32_t rr = rows / i, rc = cols / i;
    // A frame rate of zero or less in the record falls back to FTPDefaultFrameRate.
    const double fps = track.frameRate > 0.0 ? track.frameRate : FTPDefaultFrameRate;
    for (int32_t j = 0; j < track.segments && j < FTPMaxSegments; ++j) {
        // stop is checked before each segment, so a waiting key cuts the replay within one 30 ms
        // pause.
        if (stop()) return false;
        const double frame = track.frame[j];
        // Non-finite frame numbers, or ones of magnitude 1e9 or more, become -1 before the int
        // conversion, which would otherwise overflow; BuildFrame receives -1 as it is.
        const int32_t f = std::isfinite(frame) && std::fabs(frame) < 1e9 ? static_cast<int32_t>(frame) : -1;
        ff.BuildFrame(f, frame_);
        // Here edges are dashed with 0 and 64, not 80, and written into frame_, which BuildFrame
        // fills, so the FFView's planes are left as they are.
        for (size_t k = 0; k < mask.edges.size(); ++k)
            frame_[static_cast<size_t>(mask.edges[k])] = (k % 8) >= 4 ? 64 : 0;
        int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        // The time is jd plus f / fps seconds converted to days; at 25 frames per second, frame 50
        // adds 2 s, or 2/86400 of a day.
        CalendarDateTime(jd + f / fps / 86400.0, y, mo, d, h, mi, s, ms);
        char text[96];
        // Shows the three-digit camera number, then the date and the time to the millisecond.
        std::snprintf(text, sizeof text, "%03d  %04d-%02d-%02d  %02d:%02d:%02d.%03d", track.camera, y,
                      mo, d, h, mi, s, ms);
        ReducePlane(frame_.data(), rows, cols, i, contrast, reduced_);
        // The text is stamped after the contrast table has been applied, so the stamp's level is
        // not remapped.
        common::image::ImageTextSmallFont(text, rr - 20, 20, reduced_.data(), rr, rc, 200);
        playbackImage_.FillFromGrey(reduced_.data(), rc, rr);
        playback_->DrawImage(playbackImage_, 0, 0, rc, rr);
        kit::Pause(30.0);
    }
    // A key pressed during the last pause also reports the replay as interrupted.
    return !stop();
}

void Display::Close() {
    // A second call, including the destructor's after an explicit Close, does nothing.
    if (!created_) return;
    radiants_.reset();
    commands_.reset();
    blank_.reset();
    maxPixel_.reset();
    playback_.reset();
    fullRes_.reset();
    // Clearing created_ lets Create build the windows again, with a new layout.
    created_ = false;
}

}  // namespace confirmation
