#!/usr/bin/env python3
"""Duskwatch's sun times against astropy.

Runs sun_times_probe (the scheduler's own routines) on a table of sites, dates and sun angles
and checks every sunset and sunrise against the sun's altitude from astropy: the time at which
astropy's sun centre crosses the altitude must lie within two minutes of ours, or, where the
sun only grazes that altitude (the crossing time is then ill-defined), astropy's altitude at
our time must be within 0.1 degree of it. Also: no event where the sun never reaches the
altitude, which night a working moment picks, and local times that carry the zone's offset in
force at each instant.

Offline: the IERS tables are never downloaded; astropy's degraded accuracy far from its bundled
tables (far below a second of time here) is accepted.

Usage: sun_times_astropy_test.py <path of sun_times_probe>
"""
import datetime
import os
import subprocess
import sys
import unittest
import warnings
import zoneinfo

warnings.simplefilter("ignore")

import numpy as np  # noqa: E402
from astropy import units as u  # noqa: E402
from astropy.coordinates import AltAz, EarthLocation, get_sun  # noqa: E402
from astropy.time import Time  # noqa: E402
from astropy.utils import iers  # noqa: E402

iers.conf.auto_download = False
iers.conf.auto_max_age = None
try:
    iers.conf.iers_degraded_accuracy = "ignore"
except AttributeError:
    pass

PROBE = None

# (name, latitude +N, longitude +W, zone)
SITES = [
    ("45N", 45.0, 75.5, "America/Toronto"),
    ("33S", -33.0, -151.0, "Australia/Sydney"),
    ("Hawaii", 19.7, 155.0, "Pacific/Honolulu"),
    ("41S175E", -41.0, -175.0, "Pacific/Auckland"),
    ("65N", 65.0, 18.0, "Atlantic/Reykjavik"),
]
ANGLES = [-0.833, -12.0, -18.0]
DATES = ["2024-03-20", "2024-06-21", "2024-09-23", "2024-12-21"]


def run_probe(zone, queries):
    """queries: (lat, lonW, angle, 'YYYY-MM-DD HH:MM:SS'); returns one tuple per query:
    (sunset UT or None, sunset local, sunrise UT or None, sunrise local)."""
    text = "".join(f"{lat} {lon} {angle} {when}\n" for lat, lon, angle, when in queries)
    env = dict(os.environ, TZ=zone)
    out = subprocess.run([PROBE], input=text, capture_output=True, text=True, env=env,
                         check=True, timeout=120).stdout.split("\n")
    results = []
    for line in out[: len(queries)]:
        f = line.split()
        sunset = float(f[0]) if f[0] != "0" else None
        sunrise = float(f[2]) if f[2] != "0" else None
        results.append((sunset, f[1], sunrise, f[3]))
    return results


def sun_altitudes(lat, lon_west, unix_seconds):
    """Astropy's altitude (degrees, no refraction) of the sun's centre at each instant."""
    times = Time(np.asarray(unix_seconds, dtype=float), format="unix", scale="utc")
    where = EarthLocation(lat=lat * u.deg, lon=-lon_west * u.deg, height=0 * u.m)
    frame = AltAz(obstime=times, location=where, pressure=0 * u.hPa)
    return get_sun(times).transform_to(frame).alt.deg


class SunTimesAgainstAstropy(unittest.TestCase):
    def check_events(self, lat, lon, angle, events, label):
        """events: (kind, UT seconds) with kind 'set' or 'rise'; all checked in one astropy call."""
        offsets = np.arange(-180, 181) * 60.0
        grid = np.concatenate([t + offsets for _, t in events] + [[t for _, t in events]])
        alts = sun_altitudes(lat, lon, grid)
        n = len(offsets)
        at_ours = alts[len(events) * n:]
        for i, (kind, t) in enumerate(events):
            a = alts[i * n:(i + 1) * n] - angle
            # Crossings in the event's direction: falling for a sunset, rising for a sunrise.
            falling = kind == "set"
            best = None
            for k in range(n - 1):
                if (a[k] > 0 >= a[k + 1]) if falling else (a[k] <= 0 < a[k + 1]):
                    frac = a[k] / (a[k] - a[k + 1])
                    crossing = offsets[k] + frac * 60.0
                    if best is None or abs(crossing) < abs(best):
                        best = crossing
            grazing_ok = abs(at_ours[i] - angle) < 0.1
            with self.subTest(label=label, kind=kind, angle=angle):
                self.assertTrue(
                    (best is not None and abs(best) <= 120.0) or grazing_ok,
                    f"{label} {kind} at {angle}: astropy crosses {best} s away, "
                    f"altitude at our time {at_ours[i]:.3f}")

    def test_sites_dates_and_angles(self):
        for name, lat, lon, zone in SITES:
            queries = [(lat, lon, angle, f"{date} 12:00:00") for date in DATES for angle in ANGLES]
            results = run_probe(zone, queries)
            checks = {}
            for (qlat, qlon, angle, when), (sunset, _, sunrise, _) in zip(queries, results):
                for kind, t in (("set", sunset), ("rise", sunrise)):
                    if t is not None:
                        checks.setdefault(angle, []).append((kind, t))
                    else:
                        self.check_no_crossing(lat, lon, angle, zone, when, f"{name} {kind}")
            for angle, events in checks.items():
                self.check_events(lat, lon, angle, events, f"{name}")

    def check_no_crossing(self, lat, lon, angle, zone, when, label):
        """An event we found none of: astropy's sun must stay on one side of the altitude for
        the day around the working moment (a graze within 0.1 degree aside)."""
        start = datetime.datetime.fromisoformat(when).replace(tzinfo=zoneinfo.ZoneInfo(zone))
        alts = sun_altitudes(lat, lon, start.timestamp() + np.arange(-43200, 43200, 300))
        with self.subTest(label=label, when=when, angle=angle):
            self.assertTrue(alts.min() > angle - 0.1 or alts.max() < angle + 0.1,
                            f"{label} {when} {angle}: astropy's sun goes from {alts.min():.2f} "
                            f"to {alts.max():.2f}")

    def test_the_far_north_in_winter(self):
        lat, lon, zone = 65.0, 18.0, "Atlantic/Reykjavik"
        queries = [(lat, lon, angle, f"2024-12-{day:02d} 12:00:00")
                   for day in (5, 15, 25) for angle in ANGLES]
        results = run_probe(zone, queries)
        for angle in ANGLES:
            events = []
            for (_, _, qangle, _), (sunset, _, sunrise, _) in zip(queries, results):
                if qangle == angle:
                    self.assertIsNotNone(sunset)
                    self.assertIsNotNone(sunrise)
                    events += [("set", sunset), ("rise", sunrise)]
            self.check_events(lat, lon, angle, events, "65N winter")

    def test_polar_day_and_night_give_no_event(self):
        queries = [(70.0, -20.0, -0.833, "2024-06-21 12:00:00"),
                   (70.0, -20.0, -0.833, "2024-12-21 12:00:00")]
        for (sunset, _, sunrise, _), (_, _, _, when) in zip(run_probe("UTC", queries), queries):
            with self.subTest(when=when):
                self.assertIsNone(sunset)
                self.assertIsNone(sunrise)
        # Astropy agrees that the sun stays on one side of the altitude all day.
        day = Time("2024-06-21T00:00:00", scale="utc").unix + np.arange(0, 86400, 600)
        self.assertGreater(sun_altitudes(70.0, -20.0, day).min(), -0.833)
        night = Time("2024-12-21T00:00:00", scale="utc").unix + np.arange(0, 86400, 600)
        self.assertLess(sun_altitudes(70.0, -20.0, night).max(), -0.833)

    def test_the_working_moment_picks_the_night(self):
        lat, lon, zone = 45.0, 75.5, "America/Toronto"
        tz = zoneinfo.ZoneInfo(zone)

        def local_date(t):
            return datetime.datetime.fromtimestamp(t, tz).date()

        day = datetime.date(2024, 9, 10)
        prev, nxt = day - datetime.timedelta(days=1), day + datetime.timedelta(days=1)
        (_, _, this_morning, _), = run_probe(zone, [(lat, lon, -0.833, f"{day} 00:30:00")])
        before = datetime.datetime.fromtimestamp(this_morning - 600, tz).strftime("%Y-%m-%d %H:%M:%S")
        after = datetime.datetime.fromtimestamp(this_morning + 600, tz).strftime("%Y-%m-%d %H:%M:%S")
        cases = [  # working moment, expected local date of the sunset, of the sunrise
            (f"{day} 10:00:00", day, nxt),
            (f"{day} 20:00:00", day, nxt),
            (f"{day} 00:30:00", prev, day),
            (before, prev, day),
            (after, day, nxt),
        ]
        results = run_probe(zone, [(lat, lon, -0.833, when) for when, _, _ in cases])
        for (when, set_date, rise_date), (sunset, _, sunrise, _) in zip(cases, results):
            with self.subTest(when=when):
                self.assertEqual(local_date(sunset), set_date)
                self.assertEqual(local_date(sunrise), rise_date)
                self.assertLess(sunset, sunrise)
        self.assertEqual(results[3][2], this_morning)
        self.assertGreater(results[4][2], this_morning + 80000)

    def test_local_times_carry_the_offset_in_force(self):
        cases = [  # zone, site, working moment
            ("Europe/Amsterdam", 52.4, -4.9, "2024-03-30 12:00:00"),
            ("Europe/Amsterdam", 52.4, -4.9, "2024-03-31 12:00:00"),
            ("Australia/Sydney", -33.9, -151.2, "2024-04-06 12:00:00"),
            ("Australia/Sydney", -33.9, -151.2, "2024-07-01 12:00:00"),
            ("Asia/Kolkata", 22.6, -88.4, "2024-03-30 12:00:00"),
            ("UTC", 51.5, 0.1, "2024-03-30 12:00:00"),
        ]
        for zone, lat, lon, when in cases:
            tz = zoneinfo.ZoneInfo(zone)
            (sunset, set_local, sunrise, rise_local), = run_probe(zone, [(lat, lon, -0.833, when)])
            for t, local in ((sunset, set_local), (sunrise, rise_local)):
                with self.subTest(zone=zone, when=when, local=local):
                    expected = datetime.datetime.fromtimestamp(int(t), tz).replace(tzinfo=None)
                    self.assertEqual(local, expected.strftime("%Y-%m-%dT%H:%M:%S"))
        # The Amsterdam night of 30/31 March spans the change to summer time: the sunset
        # is on +1 h, the sunrise on +2 h, and the night's length is the UT difference.
        (sunset, set_local, sunrise, rise_local), = run_probe(
            "Europe/Amsterdam", [(52.4, -4.9, -0.833, "2024-03-30 12:00:00")])
        self.assertEqual(self.offset_hours(sunset, set_local), 1)
        self.assertEqual(self.offset_hours(sunrise, rise_local), 2)

    def test_a_posix_rule_string(self):
        # Standard time UT+3, summer time UT+4 from the last Sunday of March, 02:00 local.
        zone = "XST-3XDT,M3.5.0/2,M10.5.0/3"
        (sunset, set_local, sunrise, rise_local), = run_probe(
            zone, [(45.0, -40.0, -0.833, "2024-03-30 12:00:00")])
        self.assertEqual(self.offset_hours(sunset, set_local), 3)
        self.assertEqual(self.offset_hours(sunrise, rise_local), 4)

    @staticmethod
    def offset_hours(unix_seconds, local_text):
        local = datetime.datetime.strptime(local_text, "%Y-%m-%dT%H:%M:%S")
        ut = datetime.datetime.fromtimestamp(int(unix_seconds), datetime.timezone.utc)
        return round((local - ut.replace(tzinfo=None)).total_seconds() / 3600)


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
