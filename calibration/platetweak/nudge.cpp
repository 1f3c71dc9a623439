/*
 * Re-aims a previous calibration at an FF block. The record is loaded into the plate state, and
 * its centre RA is carried forward by the sky's rotation from the calibration moment to the
 * block's time. Catalog stars in a cone over the field are then projected with it and drawn over
 * the reduced image. The centre and the rotation of the coefficients are moved either key by key,
 * reprojecting after each key, or once by the given offsets. Finally the drift is taken off again,
 * so the record's centre, in degrees and in radians, stays referred to its own calibration moment.
 */
#include "calibration/platetweak/nudge.h"

#include <cmath>

#include "lib/calibration/plate_fits.h"
#include "lib/calibration/star_catalog.h"
#include "lib/calibration/star_finding.h"
#include "lib/calibration/star_matching.h"
#include "common/astro/time_coords.h"
#include "platform/kit/input.h"

using common::astro::JulianDateTime;
using common::cal::CALrecord;
using common::ff::FFcompressionState;

namespace calibration {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 0.0002;  // radians per key

// ASCII control codes: a control letter gives that letter's place in the alphabet, so D = 4, P =
// 16, R = 18 and Z = 26.
enum Key { CtrlD = 4, CtrlP = 16, CtrlR = 18, CtrlZ = 26 };

// The left window: the 2 x 2 reduced star image in green and blue, the markers in red.
void ShowLeft(CalContext& ctx, CalWindows& windows) {
    // The 2 is the reduction shared by the image and its markers.
    Plane sky = DisplayPlane(ctx, 2);
    Plane markers(sky.width, sky.height);
    DrawCatalogMarkers(ctx, markers, 2);
    ShowRedOnCyan(*windows.w1, sky, markers);
}

}  // namespace

void Nudge_Calibrate(CalContext& ctx, CalWindows& windows, const FFcompressionState& ff, CALrecord& working,
                     double jdFF, const std::optional<NudgeOffsets>& offsets) {
    Check_Image_Size(ctx, ff.rows, ff.cols);
    PlateStateFromRecord(ctx, working);
    SetBlockTime(ctx.plate, jdFF, working.frameRate);
    const double jdCal = JulianDateTime(working.year, working.month, working.day, working.hour, working.minute,
                                        working.second, working.millisecond);
    // The days from the calibration moment to the block's time, times the sky's rotation in
    // radians per day.
    const double drift = (ctx.plate.jdBlock - jdCal) * 6.300387726895508;

    windows.w2->ChangeTitle("Stellar Catalog Display");
    PrepareStarImage(ctx, ff.avepixel);
    ShowLeft(ctx, windows);
    windows.w2->SetBrush({0, 0, 0});
    windows.w2->DrawRectangle(0, 0, windows.w2->Width(), windows.w2->Height());
    ShowNudgeHelp(*windows.w3);

    // Moving the centre to the block's time makes the catalog cone and projection match the sky in
    // the FF. It is undone at the end.
    ctx.plate.raCenter += drift;
    const PlateState& p = ctx.plate;
    // The cone's radius is half the diagonal of the field of view, taken from degrees to radians.
    Catalog_Sky_Cone(ctx, (kPi / 180.0) * 0.5 * std::hypot(p.fovWidthDeg, p.fovHeightDeg), p.raCenter, p.decCenter);
    Read_Star_Catalog(ctx);
    Project_Catalog_Plate(ctx, working);
    Plane alone(ctx.cols, ctx.rows);
    DrawCatalogMarkers(ctx, alone, 1);
    ShowGrey(*windows.w2, alone);
    ShowLeft(ctx, windows);

    if (!offsets) {
        // Each key is applied, the catalog is reprojected and the left window redrawn. Ctrl-P ends
        // the loop after that redraw, and any other key only redraws.
        for (;;) {
            int key = kit::GetKey();
            switch (key) {
            case 'Z': case 'z': ctx.plate.raCenter += kStep; break;
            case CtrlZ: ctx.plate.raCenter -= kStep; break;
            case 'D': case 'd': ctx.plate.decCenter += kStep; break;
            case CtrlD: ctx.plate.decCenter -= kStep; break;
            case 'R': case 'r': Rotate_Plate_Coefs(-0.1, working); break;
            case CtrlR: Rotate_Plate_Coefs(0.1, working); break;
            default: break;
            }
            Project_Catalog_Plate(ctx, working);
            ShowLeft(ctx, windows);
            if (key == CtrlP) break;
        }
    } else {
        // The offsets are in degrees and are applied once, with no keys read.
        ctx.plate.raCenter += offsets->dRaDeg * kPi / 180.0;
        ctx.plate.decCenter += offsets->dDecDeg * kPi / 180.0;
        Rotate_Plate_Coefs(offsets->dRotDeg, working);
        Project_Catalog_Plate(ctx, working);
        ShowLeft(ctx, windows);
    }
    // Taking the drift off stores the centre RA at the calibration's own moment. The declination
    // never had any drift added.
    working.raCenterDeg = (ctx.plate.raCenter - drift) * 180.0 / kPi;
    working.decCenterDeg = ctx.plate.decCenter * 180.0 / kPi;
    working.raCenterRad = working.raCenterDeg / kDegPerRad;
    working.decCenterRad = working.decCenterDeg / kDegPerRad;
}

}  // namespace calibration
