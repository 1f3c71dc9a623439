#pragma once
// Small CAL records made by code for the CAL file and plate model tests.
#include <cstdio>
#include <cstdlib>

#include "common/cal/cal_file.h"

namespace caltest {

inline double Printed(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6e", v);
    return std::strtod(b, nullptr);
}

// A 640 x 480 camera at about 3.5 arcmin per pixel, rolled by 12 degrees; order 1 or 3 (the
// cubic adds a mild barrel distortion, as a wide lens shows). Values are those the file prints,
// so that they survive a write and a read unchanged.
inline common::cal::CALrecord PlateRecord(int fitOrder) {
    common::cal::CALrecord cal;
    cal.camera = 123;
    cal.year = 2018;
    cal.month = 10;
    cal.day = 22;
    cal.hour = 3;
    cal.minute = 4;
    cal.second = 5;
    cal.millisecond = 67;
    cal.longitudeDeg = 77.12345;
    cal.latitudeDeg = 39.54321;
    cal.heightKm = 0.25;
    cal.fovHeightDeg = 28.5;
    cal.fovWidthDeg = 37.5;
    cal.plateScaleArcmin = 3.5;
    cal.plateRollDeg = 12.0;
    cal.cameraTiltDeg = -2.25;
    cal.frameRate = 29.97;
    cal.raCenterDeg = 123.456;
    cal.decCenterDeg = 45.5;
    cal.azimCenterDeg = 300.125;
    cal.elevCenterDeg = 55.75;
    cal.colcen = 319.5;
    cal.rowcen = 239.5;
    cal.fitOrder = fitOrder;
    const double s = 1.018e-03, c = 9.957e-01, n = 2.116e-01;  // scale, cos and sin of the roll
    cal.Xcoef[0] = 1.5e-05;
    cal.Xcoef[1] = s * c;
    cal.Xcoef[2] = -s * n;
    cal.Ycoef[0] = -2.5e-05;
    cal.Ycoef[1] = s * n;
    cal.Ycoef[2] = s * c;
    if (fitOrder == 3) {
        const double k = 1.25e-11;  // 0.2 % at the corners
        cal.Xcoef[6] = k;
        cal.Xcoef[8] = k;
        cal.Ycoef[7] = k;
        cal.Ycoef[9] = k;
        cal.Xcoef[4] = 2.0e-09;
        cal.Ycoef[3] = -1.0e-09;
    }
    for (int k = 0; k < 10; ++k) {  // keep the seven digits the file holds
        cal.Xcoef[k] = Printed(cal.Xcoef[k]);
        cal.Ycoef[k] = Printed(cal.Ycoef[k]);
    }
    cal.meanOC = 0.875;
    cal.sigmaOC = 0.25;
    cal.A = 9.85;
    cal.B = -2.5;
    cal.C = -8.12;
    cal.D = 0.45;
    cal.nstars = 3;
    for (int k = 0; k < cal.nstars; ++k) {
        common::cal::CALstar& st = cal.stars[static_cast<size_t>(k)];
        st.ra = 120.5 + k;
        st.dec = 44.25 - k;
        st.row = 100.25 + 50 * k;
        st.col = 200.5 + 40 * k;
        st.V = 3.5 + 0.5 * k;
        st.BV = 0.25;
        st.R = 3.25;
        st.I = 3.0;
        st.logInt = 3.125;
        st.logVig = -0.012;
        st.logFlux = -9.5;
        st.oc = 0.5 + 0.25 * k;
    }
    return cal;
}

inline common::cal::CALcameraParameters CameraParameters() {
    common::cal::CALcameraParameters p;
    p.cameraDescription = "Half-inch CCD video camera";
    p.lensDescription = "12 mm f/1.2 lens";
    p.focalLength = 12.0;
    p.focalRatio = 1.2;
    p.pixelPitchH = 8.6;
    p.pixelPitchV = 8.3;
    p.spectralB = 0.1;
    p.spectralV = 0.2;
    p.spectralR = 0.3;
    p.spectralI = 0.4;
    p.vignettingCoef = 0.015;
    p.gamma = 1.0;
    return p;
}

}  // namespace caltest
