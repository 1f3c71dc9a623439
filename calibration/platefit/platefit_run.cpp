// platefit's start-up, its main loop of mouse picks and keys, and the accept step.
#include "calibration/platefit/platefit_run.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "lib/calibration/cal_exit.h"
#include "lib/calibration/cal_windows.h"
#include "lib/calibration/plate_fits.h"
#include "lib/calibration/star_catalog.h"
#include "lib/calibration/star_finding.h"
#include "lib/calibration/star_matching.h"
#include "common/station/camera_sites.h"
#include "common/console/dialogs.h"
#include "common/console/prompts.h"
#include "common/ff/ff_file.h"
#include "common/text/path_utils.h"
#include "common/cal/plate_model.h"
#include "common/astro/time_coords.h"
#include "platform/kit/input.h"
#include "platform/kit/input_script.h"
#include "base/console.h"
#include "common/text/format.h"

using common::astro::JulianDateTime;
using common::cal::CAL_MAX_STARS;
using common::cal::CALrecord;
using common::cal::Compute_Inverse_Poly;
using common::ff::FFcompressionState;
using common::ff::MTPcompression_UChar_FileRead;
using common::ff::MTPcompression_UChar_MemCleanup;
using common::ff::MTPcompression_UChar_MemReset;
using common::station::CameraSiteRecord;
using common::station::ReadSiteFile4Camera;
using common::text::AppendBackslash;

namespace calibration {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The input script, when there is one, answers the questions before the console.
constexpr common::console::FirstAsk kScriptFirst = common::console::FirstAsk::Script;
// Key codes as kit::GetKey returns them: each Ctrl-letter is that letter's place in the alphabet
// (G 7, L 12, N 14, P 16, R 18), Enter is carriage return 13 and Esc is 27.
enum Key { CtrlG = 7, CtrlL = 12, Enter = 13, CtrlN = 14, CtrlP = 16, CtrlR = 18, Esc = 27 };

// One calibration session. Run reads the arguments, the FF file and the camera's site, prepares
// the star image, asks for the field, finds and projects stars, then loops on PollMouse and Key
// until Accept sets done_. Every step works on the found stars, catalog, pairs and fit held in
// ctx_.
class Platefit {
public:
    int Run(const std::vector<std::string>& args);

private:
    void Arguments(const std::vector<std::string>& args);
    void AskField();
    void FindAndProject();
    void BuildTable();
    void DrawWindow1();
    void DrawWindow2(int cursorIndex);
    int FirstUsable(int from);
    int NextUsable(int from, int step);
    bool Used(int catalogIndex) const;
    bool FoundUsed(int foundIndex) const;
    void PollMouse();
    void Refit();
    int NearestFoundStarOnSky(double ra, double dec, const CALrecord& cal);
    void Pair();
    void Calibrate();
    void Restart();
    void Accept();
    void Key(int key);

    std::unique_ptr<CalContext> ctx_ = std::make_unique<CalContext>();
    CalWindows windows_;
    int camera_ = 0;
    std::string calFolder_, ffPath_;
    FFcompressionState ff_;
    CameraSiteRecord site_;
    double widthDeg_ = 0.0;
    // Indices into ctx_->found and ctx_->catalog of the stars under the two cursors; Enter pairs
    // exactly these two.
    int selFound_ = 0, selCatalog_ = 0;
    // Display stretch for BuildTable: gain_ scales the values, and a plane value equal to floor_
    // shows as black.
    int gain_ = 255, floor_ = 0;
    int table_[256] = {};
    bool done_ = false;
};

// Arguments are the camera, the CAL folder and the FF path, in that order; anything missing is
// asked for, browsed for or selected for the camera.
void Platefit::Arguments(const std::vector<std::string>& args) {
    if (args.empty()) {
        while (!common::console::AskInt(" Enter the camera number to be calibrated:  ", camera_, NobodyAnswered,
                                        kScriptFirst)) {
        }
    } else {
        camera_ = std::atoi(args[0].c_str());
    }
    // Any second argument is the CAL folder; with fewer than two, the folder is browsed for.
    if (args.size() == 2 || args.size() == 3) calFolder_ = args[1];
    if (args.size() > 3) calFolder_ = args[1];
    if (args.size() < 2) common::console::BrowseForCALfolder(calFolder_);
    // The FF path comes from the arguments only when exactly three are given; otherwise it is
    // picked from the camera's files.
    if (args.size() == 3) {
        ffPath_ = args[2];
    } else {
        common::console::SelectFFfileForCamera(camera_, ffPath_);
    }
    if (calFolder_.empty() || ffPath_.empty()) CalibrationExit("\n ERROR ===> No CAL folder or FF file chosen\n", 1, 15.0);
    for (char& c : calFolder_)
        if (c == '\\') c = '/';
    AppendBackslash(calFolder_);
}

void Platefit::AskField() {
    PlateState& p = ctx_->plate;
    double width = 0.0, ra = 0.0, dec = 0.0;
    // A width outside (0, 180], a declination beyond the poles or an answer that is not a number
    // is asked again.
    while (!common::console::AskDouble("\n Enter FOV total image width in degrees:    ", width, NobodyAnswered,
                                       kScriptFirst) ||
           !(width > 0.0 && width <= 180.0)) {
    }
    while (!common::console::AskDouble(" Enter FOV center Right Ascension (decimal deg): ", ra, NobodyAnswered,
                                       kScriptFirst) ||
           !std::isfinite(ra)) {
    }
    while (!common::console::AskDouble(" Enter FOV center Declination    (decimal deg): ", dec, NobodyAnswered,
                                       kScriptFirst) ||
           !(std::fabs(dec) <= 90.0)) {
    }
    widthDeg_ = width;
    // Degrees per pixel across the columns: a 64 degree width over 640 columns gives 0.1 degree,
    // which is 6 arcmin or about 0.001745 rad.
    const double scaleDeg = width / ctx_->cols;
    p.scaleArcmin = scaleDeg * 60.0;
    p.scaleRad = scaleDeg * kPi / 180.0;
    // RA is brought into [0, 360): -30 stays -30 after fmod and becomes 330, and 725 becomes 5.
    ra = std::fmod(ra, 360.0);
    if (ra < 0) ra += 360.0;
    p.raCenterDeg = ra;
    p.decCenterDeg = dec;
    p.raCenter = ra * kPi / 180.0;
    p.decCenter = dec * kPi / 180.0;
    p.ut = p.vt = 0.0;
    ctx_->phot.colourLimit = 1.2;
    kit::FlushKeys();
    kit::BringConsoleToFront();
}

void Platefit::FindAndProject() {
    // Stars are found and measured on the prepared image before any catalog work, so the pairs
    // that Pair builds later take these centroids and this photometry.
    Find_Stars_Centroids(*ctx_);
    Star_Aperture_Photometry(*ctx_);
    ShowPlatefitHelp(*windows_.w3);
    windows_.w2->ChangeTitle("Stellar Catalog Display");
    PlateState& p = ctx_->plate;
    // The cone radius is half the width in radians divided by cos 37 degrees, which makes it about
    // 1.25 times larger: a 64 degree field gives 32 degrees, widened to about 40.
    Catalog_Sky_Cone(*ctx_, (widthDeg_ * kPi / 180.0 * 0.5) / std::cos(37.0 * kPi / 180.0), p.raCenter, p.decCenter);
    Read_Star_Catalog(*ctx_);
    p.roll = Field_Roll_From_Horizon(*ctx_, p.raCenter, p.decCenter);
    Project_Catalog_Conformal(*ctx_);
    // Starting again empties the pair table. The catalog search starts at index 1, and index 0 is
    // checked last after wrapping.
    ctx_->pairCount = 0;
    selFound_ = 0;
    selCatalog_ = FirstUsable(1);
}

void Platefit::BuildTable() {
    for (int v = 0; v < 256; ++v) {
        // t = (v - floor) * gain / (255 - floor), truncated and then clamped to 0..255. With gain
        // 255 and floor 40, 40 maps to 0, 100 to 71 and 255 to 255; gain 255 with floor 0 gives
        // the identity.
        int t = (v * gain_ - floor_ * gain_) / (255 - floor_);
        table_[v] = t < 0 ? 0 : (t > 255 ? 255 : t);
    }
}

void Platefit::DrawWindow1() {
    Plane plane = DisplayPlane(*ctx_, 1, table_);
    // A line of value 32 is drawn along the bottom row and the right column.
    for (int x = 0; x < plane.width; ++x) plane.Set(x, plane.height - 1, 32);
    for (int y = 0; y < plane.height; ++y) plane.Set(plane.width - 1, y, 32);
    if (selFound_ >= 0 && selFound_ < ctx_->foundCount) {
        const FoundStar& f = ctx_->found[static_cast<size_t>(selFound_)];
        DrawCursor(plane, f.peakCol, f.peakRow, true);
    }
    ShowGrey(*windows_.w1, plane);
}

void Platefit::DrawWindow2(int cursorIndex) {
    Plane plane(ctx_->cols, ctx_->rows);
    DrawCatalogMarkers(*ctx_, plane, 1);
    if (cursorIndex >= 0 && cursorIndex < ctx_->catalogCount) {
        const CatalogStar& c = ctx_->catalog[static_cast<size_t>(cursorIndex)];
        int x = c.icol, y = c.irow;
        // A star projected outside the image gets its cursor at column or row 10 instead; the
        // cursor's style follows whether its B-V is below the colour limit.
        if (x < 0 || x >= ctx_->cols) x = 10;
        if (y < 0 || y >= ctx_->rows) y = 10;
        DrawCursor(plane, x, y, c.BV < ctx_->phot.colourLimit);
    }
    windows_.w2->SetBrush({0, 0, 0});
    windows_.w2->DrawRectangle(0, 0, windows_.w2->Width(), windows_.w2->Height());
    ShowGrey(*windows_.w2, plane);
}

// Both checks are linear scans of the pair table. A star index appears in at most one pair,
// because Pair refuses any reuse.
bool Platefit::Used(int catalogIndex) const {
    for (int i = 0; i < ctx_->pairCount; ++i)
        if (ctx_->pairs[static_cast<size_t>(i)].catalogIndex == catalogIndex) return true;
    return false;
}

bool Platefit::FoundUsed(int foundIndex) const {
    for (int i = 0; i < ctx_->pairCount; ++i)
        if (ctx_->pairs[static_cast<size_t>(i)].foundIndex == foundIndex) return true;
    return false;
}

// The first usable catalog star (flag 1, not paired) searching upward from `from`, wrapping at
// the catalog count; one cycle at most. The current selection when there is none.
int Platefit::FirstUsable(int from) { return NextUsable(from - 1, +1); }

// Forward, every index is visited once, starting after from and wrapping; the double modulo keeps
// i in 0..n-1 when from is negative, so FirstUsable(0) with n 50 passes -1 and tests index 0
// first. Backward, there is no wrap and the search stops at index 0. With nothing usable the
// selection stays; an empty catalog gives 0.
int Platefit::NextUsable(int from, int step) {
    const int n = ctx_->catalogCount;
    if (n <= 0) return 0;
    if (step > 0) {
        for (int k = 1; k <= n; ++k) {
            int i = ((from + k) % n + n) % n;
            if (ctx_->catalog[static_cast<size_t>(i)].flag == 1 && !Used(i)) return i;
        }
        return selCatalog_;
    }
    for (int i = from - 1; i >= 0; --i)
        if (ctx_->catalog[static_cast<size_t>(i)].flag == 1 && !Used(i)) return i;
    return selCatalog_;
}

void Platefit::PollMouse() {
    // Only the last click in each window's queue counts; fx..cy stay -1 when a window had no
    // click, and clicks in the help window are discarded.
    int x = 0, y = 0, fx = -1, fy = -1, cx = -1, cy = -1;
    while (windows_.w1->GetMouseClick(x, y)) fx = x, fy = y;
    while (windows_.w2->GetMouseClick(x, y)) cx = x, cy = y;
    windows_.w3->FlushMouseQueue();
    // A position counts only within the window bounds and away from (0, 0), so the -1 of no click
    // never passes; a catalog click wins over a found-star click in the same poll.
    auto inside = [](int px, int py) {
        return px >= 0 && py >= 0 && px <= kWindowWidth && py <= kWindowHeight && !(px == 0 && py == 0);
    };
    if (inside(cx, cy)) {
        int best = 0;
        long bestD = 1000000;
        for (int i = 0; i < ctx_->catalogCount; ++i) {
            const CatalogStar& c = ctx_->catalog[static_cast<size_t>(i)];
            // The nearest star is chosen by Manhattan distance in pixels, and the first index wins
            // ties: a click at (100, 100) is 7 from a star at column 103, row 96.
            long d = std::labs(cx - c.icol) + std::labs(cy - c.irow);
            if (d < bestD) best = i, bestD = d;
        }
        selCatalog_ = best;
        const CatalogStar& c = ctx_->catalog[static_cast<size_t>(best)];
        DrawWindow2(selCatalog_);
        os::ConsoleWrite(
            common::text::Format(" star mag   V = %5.2f   B-V = %5.2f   R = %5.2f   IR = %5.2f \n", c.V, c.BV, c.R, c.I));
        os::ConsoleWrite(common::text::Format(" fit order %d\n", ctx_->fit->fitOrder));
    } else if (inside(fx, fy)) {
        int best = 0;
        long bestD = 1000000;
        for (int k = 0; k < ctx_->foundCount; ++k) {
            const FoundStar& f = ctx_->found[static_cast<size_t>(k)];
            long d = std::labs(fx - f.peakCol) + std::labs(fy - f.peakRow);
            if (d < bestD) best = k, bestD = d;
        }
        selFound_ = best;
        DrawWindow1();
    }
    kit::Pause(40.0);
    kit::BringConsoleToFront();
}

int Platefit::NearestFoundStarOnSky(double ra, double dec, const CALrecord& cal) {
    int best = 0;
    // Each unused found star is mapped to RA and Dec through the fit, and the smallest angular
    // distance below the 3.1415926 start wins; with every found star used, the result is 0.
    double bestD = 3.1415926;
    for (int k = 0; k < ctx_->foundCount; ++k) {
        if (FoundUsed(k)) continue;
        const FoundStar& f = ctx_->found[static_cast<size_t>(k)];
        double r, d;
        PixelToRADec(cal, f.col, f.row, r, d);
        double dist = AngularDistance(ra, dec, r, d);
        if (dist < bestD) best = k, bestD = dist;
    }
    return best;
}

void Platefit::Refit() {
    CALrecord& fit = *ctx_->fit;
    const int n = ctx_->pairCount;
    bool fitted = false;
    // The cubic fit needs more than 12 pairs and an order of 3 already set by Calibrate; otherwise
    // more than 5 pairs allow the linear fit. So the 6th pair starts linear refits, and after
    // Calibrate the 13th pair starts cubic ones.
    if (n > 12 && fit.fitOrder == 3) {
        Load_Cal_Stars(*ctx_, fit);
        if (Calibrate_Cubic(fit) == 0) {
            Compute_Inverse_Poly(fit);
            // Only the cubic path moves the plate centre to the fit's centre and projects through
            // the plate model.
            ctx_->plate.raCenter = fit.raCenterRad;
            ctx_->plate.decCenter = fit.decCenterRad;
            Project_Catalog_Plate(*ctx_, fit);
            fitted = true;
        }
    } else if (n > 5) {
        Load_Cal_Stars(*ctx_, fit);
        if (Calibrate_Linear(fit) == 0) {
            Compute_Inverse_Poly(fit);
            Project_Catalog_Conformal(*ctx_);
            fitted = true;
        }
    }
    // After a fit, the found-star cursor jumps to the unused found star nearest where the fit puts
    // the selected catalog star, ready for the next Enter.
    if (fitted) {
        const CatalogStar& c = ctx_->catalog[static_cast<size_t>(selCatalog_)];
        selFound_ = NearestFoundStarOnSky(c.ra, c.dec, fit);
        DrawWindow1();
    }
}

void Platefit::Pair() {
    if (FoundUsed(selFound_)) {
        os::ConsoleWrite("\a\n Field of View Star Already Used \n");
        return;
    }
    if (Used(selCatalog_)) {
        os::ConsoleWrite("\a\n Catalog Star Already Used \n");
        return;
    }
    if (ctx_->pairCount >= CAL_MAX_STARS) {
        os::ConsoleWrite(
            common::text::Format("\a\n Star table full: a calibration holds at most %d stars \n", CAL_MAX_STARS));
        return;
    }
    if (selFound_ >= ctx_->foundCount || selCatalog_ >= ctx_->catalogCount) return;
    const FoundStar& f = ctx_->found[static_cast<size_t>(selFound_)];
    const CatalogStar& c = ctx_->catalog[static_cast<size_t>(selCatalog_)];
    // The count grows before the pair is filled; StarPair{} clears whatever an earlier session
    // left in this slot.
    StarPair& p = ctx_->pairs[static_cast<size_t>(ctx_->pairCount++)];
    p = StarPair{};
    p.row = f.row, p.col = f.col, p.x = f.x, p.y = f.y;
    p.logInt = f.logInt, p.flux = f.flux, p.rawSum = f.rawSum;
    p.ra = c.ra, p.dec = c.dec, p.V = c.V, p.BV = c.BV, p.R = c.R, p.I = c.I, p.passbandMag = c.passbandMag;
    p.foundIndex = static_cast<int16_t>(selFound_);
    p.catalogIndex = static_cast<int16_t>(selCatalog_);
    os::ConsoleWrite(common::text::Format(" *********** Star #%i ***********\n", ctx_->pairCount));
    selCatalog_ = NextUsable(selCatalog_, +1);
    DrawWindow2(selCatalog_);
    Refit();
}

void Platefit::Calibrate() {
    const int n = ctx_->pairCount;
    // The full calibration takes at least ten pairs, although Refit starts linear fits at six.
    if (n < 10) {
        os::ConsoleWrite("\n INSUFFICIENT # stars for CAL (need at least 10)\n");
        return;
    }
    CALrecord& fit = *ctx_->fit;
    if (Print_Cal_Summary(*ctx_, n) != 0) return;
    Photometry_Fit(*ctx_, n);
    // Order 3 is set before the stars are loaded and stays set, so later Refit calls use the cubic
    // fit once there are more than 12 pairs.
    fit.fitOrder = 3;
    Load_Cal_Stars(*ctx_, fit);
    fit.camera = camera_;
    fit.frameRate = ctx_->plate.frameRate;
    if (Calibrate_Cubic(fit) != 0) return;
    Compute_Inverse_Poly(fit);
    Display_Cal2Screen(fit);
    Calibrate_Refinement(fit);
    // Each answer of 1 runs one more outlier purge; any other key ends the purges.
    for (;;) {
        os::ConsoleWrite(common::text::Format("\n Cam %d - Do another calibration outlier purge (1=Yes,0=No)\n", camera_));
        if (kit::GetKey() != '1') break;
        Calibrate_Refinement(fit);
    }
    Compute_Inverse_Poly(fit);
    ctx_->plate.raCenter = fit.raCenterRad;
    ctx_->plate.decCenter = fit.decCenterRad;
    // The projection follows the order the record holds after the purges: conformal for order 1,
    // the plate model otherwise.
    if (fit.fitOrder == 1) {
        Project_Catalog_Conformal(*ctx_);
    } else {
        Project_Catalog_Plate(*ctx_, fit);
    }
    DrawWindow2(0);
    os::ConsoleWrite("\n Check Calibration:  CTRL-P to ACCEPT           \n");
    os::ConsoleWrite("                     Escape or \\ to Start Over  \n");
}

void Platefit::Restart() {
    AskField();
    FindAndProject();
    DrawWindow2(selCatalog_);
    os::ConsoleWrite("\n ----> READY for user mouse star selection \n");
}

void Platefit::Accept() {
    CALrecord& fit = *ctx_->fit;
    if (fit.fitOrder != 1 && fit.fitOrder != 3) {
        // Without a fit the record holds no plate model: a CAL file of it would stop every
        // program that reads the camera's newest calibration. Nothing is written.
        CalibrationExit("\n ERROR ===> No calibration to accept: press C to calibrate first. No CAL file written\n", 1,
                        0.0);
    }
    fit.camera = camera_;
    fit.frameRate = ctx_->plate.frameRate;
    WriteCALfile(ctx_->camera, fit, {ctx_->phot.colourLimit, ctx_->phot.magnitudeLimit}, calFolder_);
    os::ConsoleWrite("\n Hit ENTER key to return to main menu \n");
    // Waits for Enter when an input script is active or stdin is a terminal; with neither, the
    // wait is skipped.
    if (kit::ActiveInputScript() != nullptr || ::isatty(0) == 1) {
        while (kit::GetKey() != Enter) {
        }
    }
    kit::FlushKeys();
    CloseCalibrationWindows();
    os::ConsoleWrite("  \n\n");
    os::ConsoleWrite(" Platefit processing complete \n");
    done_ = true;
}

void Platefit::Key(int key) {
    switch (key) {
    case Enter: Pair(); break;
    // Upper and lower case do the same thing for F, T and B; for R, G, L and N, the letter and its
    // Ctrl form go in opposite directions.
    case 'F': case 'f': selCatalog_ = NextUsable(selCatalog_, +1); DrawWindow2(selCatalog_); Refit(); break;
    case 'T': case 't': selCatalog_ = FirstUsable(0); DrawWindow2(selCatalog_); Refit(); break;
    case 'B': case 'b': selCatalog_ = NextUsable(selCatalog_, -1); DrawWindow2(selCatalog_); Refit(); break;
    case 'R': case 'r': case CtrlR:
        // Roll steps by 5 degrees, minus for r and plus for Ctrl-R, and the catalog is reprojected
        // conformally.
        ctx_->plate.roll += (key == CtrlR ? 5.0 : -5.0) * kPi / 180.0;
        Project_Catalog_Conformal(*ctx_);
        DrawWindow2(selCatalog_);
        break;
    case 'G': case 'g': case CtrlG:
        ctx_->magnitudeLimit += key == CtrlG ? -0.5 : 0.5;
        os::ConsoleWrite(common::text::Format("\n Magnitude Limit for Catalog Display = %f\n", ctx_->magnitudeLimit));
        Project_Catalog_Conformal(*ctx_);
        DrawWindow2(selCatalog_);
        break;
    case 'L': case 'l': gain_ += 16; BuildTable(); DrawWindow1(); break;
    // Ctrl-L never takes gain below 64, and l has no upper bound; n never takes floor above 240,
    // which keeps 255 - floor_ at least 15 on that path.
    case CtrlL: gain_ = std::max(64, gain_ - 16); BuildTable(); DrawWindow1(); break;
    case 'N': case 'n': floor_ = std::min(240, floor_ + 4); BuildTable(); DrawWindow1(); break;
    case CtrlN: floor_ -= 4; BuildTable(); DrawWindow1(); break;
    case 'C': case 'c': Calibrate(); break;
    case Esc: case '|': Restart(); break;
    case 'P': case 'p': case CtrlP: Accept(); break;
    default: break;
    }
}

int Platefit::Run(const std::vector<std::string>& args) {
    std::string dashes(57, '-'), blanks(57, ' ');
    os::ConsoleWrite(common::text::Format("%s\n%s\n                  PLATEFIT  Version %4.2lf\n%s\n%s\n", blanks.c_str(),
                                          dashes.c_str(), kVersion, dashes.c_str(), blanks.c_str()));
    windows_.Setup();
    ShowPlatefitHelp(*windows_.w3);
    DrawSplash(*windows_.w1);
    DrawSplash(*windows_.w2);
    Arguments(args);
    windows_.w3->SetBrush({0, 0, 0});
    windows_.w3->DrawRectangle(0, 0, kHelpWidth, kHelpHeight);
    DrawSplash(*windows_.w1);
    DrawSplash(*windows_.w2);

    // The state is reset before the read; a failed read ends the program with code 1 after a 15 s
    // pause.
    MTPcompression_UChar_MemReset(&ff_);
    if (MTPcompression_UChar_FileRead(ffPath_.c_str(), &ff_) != 0) {
        char message[1200];
        std::snprintf(message, sizeof message, "ERROR ===> File %s was corrupt, restart with a different file\n",
                      ffPath_.c_str());
        CalibrationExit(message, 1, 15.0);
    }
    Check_Image_Size(*ctx_, ff_.rows, ff_.cols);
    PrepareStarImage(*ctx_, ff_.avepixel);

    ReadSiteFile4Camera(camera_, calFolder_ + "CameraSites.txt", site_);
    // A frame rate of 0 is taken to mean the camera is missing from CameraSites.txt, and the
    // program ends with code 2.
    if (site_.frameRate == 0.0) {
        // Without a frame rate the block's time cannot be known: the calibration would be wrong.
        char message[200];
        std::snprintf(message, sizeof message, " ERROR ===> camera number %li not found in CameraSites.txt file \n",
                      static_cast<long>(camera_));
        CalibrationExit(message, 2, 15.0);
    }
    PlateState& p = ctx_->plate;
    p.latitude = site_.latitude;
    p.longitude = site_.longitude;
    p.heightKm = site_.height;
    p.frameRate = site_.frameRate;
    ctx_->camera = common::cal::CALcameraParametersOf(site_);
    // The block's start time comes from the FF file's name; a name that does not parse ends the
    // program with code 1.
    auto fields = common::ff::ParseFFName(std::filesystem::path(ffPath_).filename().string(), true);
    if (!fields) {
        char message[1200];
        std::snprintf(message, sizeof message, "ERROR ===> File %s was corrupt, restart with a different file\n",
                      ffPath_.c_str());
        CalibrationExit(message, 1, 15.0);
    }
    SetBlockTime(p, JulianDateTime(fields->year, fields->month, fields->day, fields->hour, fields->minute,
                                   fields->second, fields->millisecond),
                 p.frameRate);
    ctx_->fit->camera = camera_;

    windows_.w1->ChangeTitle("Raw Image  -  2x2 Decimated");
    BuildTable();
    DrawWindow1();
    AskField();
    FindAndProject();
    DrawWindow1();
    DrawWindow2(selCatalog_);
    os::ConsoleWrite("\n ----> READY for user mouse star selection \n");
    // Each pass polls the mouse and then handles at most one key.
    while (!done_) {
        PollMouse();
        if (kit::KeyHit()) Key(kit::GetKey());
    }
    MTPcompression_UChar_MemCleanup(&ff_);
    return 0;
}

}  // namespace

// Each call builds a fresh session, so both selections start at 0, gain at 255 and floor at 0.
int RunPlatefit(const std::vector<std::string>& args) {
    auto platefit = std::make_unique<Platefit>();
    return platefit->Run(args);
}

}  // namespace calibration
