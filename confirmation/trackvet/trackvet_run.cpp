/*
 * Runs one review session of a night's detection file. StartUp opens the file, finds the FF
 * folder, sets any earlier review aside and creates the outputs. Run then reads tracks one at a
 * time into a window of slots, slot 0 newest, and Gate may skip, reject or show each one. A shown
 * track waits in Review for keys that either change the view or decide the track, and may step to
 * older slots and forward again. A slot is written to the accepted or rejected outputs only when
 * it leaves the oldest position, at the end of the run, on a stop signal or on a fatal exit.
 */
#include "confirmation/trackvet/trackvet_run.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include "common/console/dialogs.h"
#include "common/console/prompts.h"
#include "common/showers/showers.h"
#include "lib/confirmation/banner.h"
#include "lib/confirmation/display.h"
#include "lib/confirmation/ff_view.h"
#include "lib/confirmation/levels.h"
#include "lib/confirmation/line_mask.h"
#include "lib/confirmation/night_file.h"
#include "lib/confirmation/night_folder.h"
#include "lib/confirmation/track_sky.h"
#include "confirmation/trackvet/earlier_review.h"
#include "confirmation/trackvet/movie.h"
#include "confirmation/trackvet/outputs.h"
#include "confirmation/trackvet/review_window.h"
#include "confirmation/trackvet/session_paths.h"
#include "platform/forms/message_dialogs.h"
#include "platform/kit/input.h"
#include "platform/kit/input_script.h"
#include "platform/kit/window.h"
#include "base/console.h"
#include "base/fatal.h"
#include "base/files.h"
#include "base/local_time.h"
#include "base/stop_signals.h"
#include "common/text/format.h"

using common::detections::FTPMeteorRecord;
using common::showers::IMO_SHOWER_SLOTS;
using common::showers::IMOshowerRecord;
using common::showers::ReadIMOcalendar;

namespace trackvet {

namespace {

void InstallSignals() {
    os::CatchStopSignals();         // SIGINT, SIGTERM, SIGHUP: write what was decided, then end
    std::signal(SIGPIPE, SIG_IGN);  // a dying encoder is noticed by its write failing
}

// This is skipMarker_'s value while no FF file is being rejected as a whole; Gate compares each
// new track's FF name with skipMarker_.
const char* const kNoSkip = "DO_NOT_SKIP";

class Trackvet {
public:
    int Run(const std::vector<std::string>& args);

private:
    void StartUp(const std::vector<std::string>& args);
    void SetEarlierReviewAside();
    void Gate(Slot& slot);
    bool LoadFor(int32_t c);
    void Show(int32_t c, bool stepped);
    void Review();
    int NextKey();
    bool SettingKey(int key);
    std::string AskComment();
    void Finalise(int32_t k, bool endOfRun, bool productsToo);
    int EndOfRun();
    [[noreturn]] void Interrupted();
    void FinaliseForFatalExit();

    confirmation::NightFile night_;
    std::string detectionPath_;
    std::string ffFolder_;  // where the night's FF files are: the header's folder, or beside the file
    SessionPaths paths_;
    std::unique_ptr<Outputs> outputs_;
    ReviewWindow window_;
    confirmation::Display display_{confirmation::Program::Confirmation};
    confirmation::FFView ff_;
    confirmation::TrackLineMask mask_;
    confirmation::TrackSky sky_;
    // Filled once, from the shower calendar at the julian date of the first track shown;
    // showerCount_ says how many entries are valid.
    IMOshowerRecord showers_[IMO_SHOWER_SLOTS] = {};
    int32_t showerCount_ = 0;
    int32_t rows_ = 0, cols_ = 0;  // of the first FF file shown

    // minimumSegments_ is set by the digit keys and used by Gate and by stepping back; white_ and
    // black_ feed BuildContrast.
    int32_t minimumSegments_ = 4, white_ = 255, black_ = 0;
    bool lines_ = false, stars_ = false;
    // skipCount_ counts the new tracks Gate passes over undecided after H; skipMarker_ names an FF
    // file whose later tracks Gate rejects unseen after F, f or +.
    int32_t skipCount_ = 0;
    std::string skipMarker_ = kNoSkip;
    // contrast_ is rebuilt from white_ and black_ inside NextKey, only when contrastChanged_ is
    // set.
    confirmation::ContrastTable contrast_ = confirmation::IdentityContrast();
    bool contrastChanged_ = false;
    int32_t current_ = 0;
    int32_t tracksRead_ = 0;
    // These keep FinaliseForFatalExit from acting before the outputs exist or after they were
    // closed.
    bool started_ = false, ended_ = false;
};

// The stamp is local time as year_month_day_hour_minute_second, zero-padded.
void Trackvet::SetEarlierReviewAside() {
    const os::LocalTime now = os::LocalTimeNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d_%02d_%02d_%02d_%02d_%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    std::string aside, error;
    // This runs before Outputs::Create, so a failure ends the run before anything of the earlier
    // review is written over.
    if (!trackvet::SetEarlierReviewAside(paths_, detectionPath_, stamp, &aside, &error))
        os::FatalExit(" ERROR: the earlier review of this night cannot be set aside, so nothing is written over it: " +
                          error,
                      1, 15.0);
    if (!aside.empty()) {
        os::ConsoleWrite(common::text::Format(" The earlier review of this night is kept in %s\n\n", aside.c_str()));
    }
}

void Trackvet::StartUp(const std::vector<std::string>& args) {
    confirmation::PrintBanner("  Meteor Station Confirmation  %4.2f ");
    if (!args.empty()) {
        detectionPath_ = args[0];
    } else {
        common::console::SelectFTPdetectinfoFile(detectionPath_);
    }
    if (!night_.Open(detectionPath_)) {
        char message[2048];
        std::snprintf(message, sizeof message,
                      " Cannot open FTP detection log file %s for reading \n",
                      detectionPath_.c_str());
        os::FatalExit(message, 1, 15.0);
    }
    const confirmation::NightFolder folder = confirmation::FindNightFolder(detectionPath_, night_.FFFolder());
    // An empty ffFolder means no folder was found; the message then says why.
    if (folder.ffFolder.empty()) os::FatalExit(folder.message, 1, 15.0);
    os::ConsoleWrite(folder.message);
    ffFolder_ = folder.ffFolder;
    std::string error;
    if (!BuildSessionPaths(detectionPath_, ffFolder_, night_.CALFolder(), paths_, &error))
        os::FatalExit(error, 1, 15.0);
    // The three output folders must exist before the earlier review is set aside and the outputs
    // are created.
    for (const std::string& folder : {paths_.confirmedFolder, paths_.jpegFolder, paths_.movieFolder}) {
        std::string why;
        if (!os::MakeFolders(folder, &why))
            os::FatalExit(" ERROR: cannot create the folder " + folder + ": " + why, 1, 15.0);
    }
    SetEarlierReviewAside();
    outputs_ = std::make_unique<Outputs>(paths_, ffFolder_, night_.CALFolder());
    outputs_->Create();
    // started_ is set only once the outputs exist, and the hook is installed after it. From then
    // on, a FatalExit first writes the window's decided tracks.
    started_ = true;
    os::SetFatalMessageHook([this](const std::string&) { FinaliseForFatalExit(); });
    os::ConsoleWrite(common::text::Format(" Reading %d tracks from the FTPdetectinfo file\n\n\n", night_.Count()));
}

int Trackvet::Run(const std::vector<std::string>& args) {
    InstallSignals();
    StartUp(args);
    while (tracksRead_ < night_.Count()) {
        if (os::StopSignal() != 0) Interrupted();
        // Before Shift moves every slot one older, the oldest slot is finalised with its products.
        Finalise(kWindowSlots - 1, false, true);
        window_.Shift();
        Slot& slot = window_[0];
        // A failed read ends the loop early; EndOfRun still writes the window.
        if (!night_.Next(slot.track, slot.julianDate)) break;
        slot.filled = true;
        slot.number = tracksRead_ + 1;
        slot.state = kUndecided;
        slot.shower = -1;
        Gate(slot);
        ++tracksRead_;
    }
    return EndOfRun();
}

// Tracks passed over after H keep the undecided state that Run gave them, so Finalise writes them
// to neither list.
void Trackvet::Gate(Slot& slot) {
    if (skipCount_ > 0) {
        --skipCount_;
        return;
    }
    // After F, f or +, later tracks of the same FF file are rejected unseen; the first track from
    // another file clears the marker.
    if (slot.track.ffName == skipMarker_) {
        slot.state = kRejected;
        return;
    }
    skipMarker_ = kNoSkip;
    confirmation::PrintSeparator();
    os::ConsoleWrite(common::text::Format("\n Working on %i of %i \n", slot.number, night_.Count()));
    // With the default of 4, a 3-segment track is rejected without being shown.
    if (slot.track.segments < minimumSegments_) {
        slot.state = kRejected;
        return;
    }
    if (!LoadFor(0)) return;  // stays undecided
    current_ = 0;
    Show(0, false);
    Review();
}

// Checks that the slot is filled and that its name is a bare FF name, then loads the file from
// ffFolder_ into the single ff_. Loading an older slot therefore replaces the image of the one on
// screen.
bool Trackvet::LoadFor(int32_t c) {
    const Slot& slot = window_[c];
    if (!slot.filled) return false;
    if (!confirmation::NightFile::BareFFName(slot.track.ffName)) {
        os::ConsoleWrite(common::text::Format(" ERROR: \"%s\" is no bare FF file name: the track is not shown\n",
                                              slot.track.ffName.c_str()));
        return false;
    }
    std::string why;
    if (!ff_.Load(ffFolder_ + slot.track.ffName, true, rows_, cols_, &why)) {
        os::ConsoleWrite(common::text::Format(" %s: the track is not shown\n", why.c_str()));
        return false;
    }
    return true;
}

void Trackvet::Show(int32_t c, bool stepped) {
    current_ = c;
    Slot& slot = window_[c];
    // Gate prints the header itself for a new track; stepped is true when Review moves between
    // slots.
    if (stepped) {
        confirmation::PrintSeparator();
        os::ConsoleWrite(common::text::Format("\n Working on %i of %i \n", slot.number, night_.Count()));
    }
    confirmation::PrintTrackSummary(slot.track);
    // The window is made at the first track shown, with that FF file's size. The shower calendar
    // is read once, for that track's julian date.
    if (!display_.Created()) {
        rows_ = ff_.Rows();
        cols_ = ff_.Cols();
        display_.Create(rows_, cols_);
        showerCount_ = ReadIMOcalendar(slot.julianDate, showers_);
        outputs_->SetShowers(showers_, showerCount_);
        display_.DrawShowerList(showers_, showerCount_);
        stars_ = false;
    }
    const FTPMeteorRecord& t = slot.track;
    // For a track with no segments, its first entry serves as both ends of the mask line.
    const int32_t last = t.segments > 0 ? t.segments - 1 : 0;
    mask_ = confirmation::BuildTrackLineMask(
        t.rho, t.phi, static_cast<int32_t>(t.row[0]), static_cast<int32_t>(t.column[0]),
        static_cast<int32_t>(t.row[last]), static_cast<int32_t>(t.column[last]), ff_.Rows(),
        ff_.Cols());
    // The slot's shower is -1 for a new track; seeding sky_ with it and storing the result back
    // keeps a shower found earlier when the track is shown again.
    sky_.shower = slot.shower;
    confirmation::SkyForTrack(slot.track, slot.julianDate, night_.CALFolder(), showers_,
                              showerCount_, display_, sky_);
    slot.shower = sky_.shower;
    confirmation::ViewSettings view;
    view.contrast = contrast_;
    view.lines = lines_;
    view.stars = stars_;
    display_.DrawMaxPixel(ff_, mask_, view, sky_.calFound ? sky_.cal.get() : nullptr, slot.track);
}

// Returns the first key read. Until a key arrives it checks for a stop signal, applies a pending
// contrast change and keeps redrawing and replaying the track; the replay breaks off on a stop
// signal or a key press.
int Trackvet::NextKey() {
    for (;;) {
        if (os::StopSignal() != 0) Interrupted();
        if (std::optional<int> key = kit::ReadKey()) return *key;
        if (contrastChanged_) {
            contrast_ = confirmation::BuildContrast(white_, black_);
            contrastChanged_ = false;
        }
        Slot& slot = window_[current_];
        confirmation::ViewSettings view;
        view.contrast = contrast_;
        view.lines = lines_;
        view.stars = stars_;
        display_.DrawMaxPixel(ff_, mask_, view, sky_.calFound ? sky_.cal.get() : nullptr, slot.track);
        display_.Replay(ff_, slot.track, slot.julianDate, mask_, contrast_,
                        [] { return os::StopSignal() != 0 || kit::KeyHit(); });
        if (slot.track.segments <= 0) kit::Pause(30.0);
    }
}

// An active input script answers first, then a terminal on stdin, where no line gives an empty
// comment, then a dialog.
std::string Trackvet::AskComment() {
    const std::string prompt = " Enter comment: ";
    if (kit::ActiveInputScript() != nullptr) return kit::NextScriptAnswer(prompt);
    if (isatty(STDIN_FILENO)) {
        std::optional<std::string> line = common::console::AnswerLine(prompt);
        return line ? *line : std::string();
    }
    // Started from a desktop without a terminal: a one-line input box; with nobody at all
    // the box is cancelled at once and the note has an empty comment.
    return forms::InputBox("trackvet", prompt, "");
}

// Returns true for keys that change the view or make a note or movie, so Review keeps waiting; on
// false, the key decides the track.
bool Trackvet::SettingKey(int key) {
    Slot& slot = window_[current_];
    // Level keys are tried first, so they are never read as decisions.
    if (confirmation::ApplyLevelKey(key, white_, black_)) {
        contrastChanged_ = true;
        return true;
    }
    switch (key) {
        case 'L':
        case 'l':
            lines_ = !lines_;
            return true;
        case 'S':
        case 's':
            stars_ = !stars_;
            return true;
        case 'W':
        case 'w':
            // W records a note with the track's current shower without deciding the track.
            outputs_->Note(slot.track, slot.shower, AskComment());
            return true;
        case 'M':
        case 'm': {
            MovieRequest request;
            request.track = &slot.track;
            request.ff = &ff_;
            request.showerCode = outputs_->CodeOf(slot.shower, "Unk");
            request.movieFolder = paths_.movieFolder;
            request.stationFolder = paths_.base;
            request.sitesPath = paths_.sitesPath;
            MakeMovie(request);
            return true;
        }
        default:
            // A digit such as '6' sets the minimum to 6; it applies to tracks Gate sees later and
            // to stepping back.
            if (key >= '1' && key <= '9') {
                minimumSegments_ = key - '0';
                os::ConsoleWrite(common::text::Format("Minimum # measurements = %d\n", minimumSegments_));
                return true;
            }
            return false;
    }
}

// Works on slot c, starting from current_. A decision moves c toward slot 0 and Backspace toward
// older slots; the method returns once slot 0 is decided or cannot be shown, so Run reads the next
// track.
void Trackvet::Review() {
    int32_t c = current_;
    for (;;) {
        const int key = NextKey();
        if (SettingKey(key)) continue;
        // Key 8 is Backspace. StepBack returns its argument when no older slot qualifies, which
        // ends the search.
        if (key == 8) {
            int32_t k = window_.StepBack(c, minimumSegments_);
            // An older track whose FF file cannot be read is passed over, undecided.
            while (k != c && !LoadFor(k)) {
                window_[k].state = kUndecided;
                const int32_t next = window_.StepBack(k, minimumSegments_);
                k = next == k ? c : next;
            }
            // Reaching c again means no older track could be shown, so c is reloaded, since failed
            // loads may have replaced ff_. If c itself cannot be read, it is left undecided and
            // the loop goes on forward.
            if (k == c && !LoadFor(c)) {
                window_[c].state = kUndecided;
                if (c == 0) return;
                k = c;  // go on forward from here as after a decision
            } else {
                c = k;
                Show(c, true);
                continue;
            }
        } else {
            Slot& slot = window_[c];
            // Key 13 is Enter; every other key that is not a setting rejects the track.
            if (key == 13) {
                slot.state = kAccepted;
            } else {
                slot.state = kRejected;
                if (key == 'F' || key == 'f' || key == '+') skipMarker_ = slot.track.ffName;
                // H sets skipCount_, which StepForward and Gate then use to pass tracks over.
                if (key == 'H' || key == 'h') skipCount_ = 100;
            }
        }
        // With slot 0 decided, Run reads a new track, and skipMarker_ is kept for Gate.
        if (c == 0) return;
        c = window_.StepForward(c, skipCount_, skipMarker_);
        // Inside the window the marker serves only StepForward, so it is cleared here.
        skipMarker_ = kNoSkip;
        // A newer track whose FF file cannot be read is passed over, undecided.
        while (!LoadFor(c)) {
            window_[c].state = kUndecided;
            if (c == 0) return;
            --c;
        }
        Show(c, true);
    }
}

void Trackvet::Finalise(int32_t k, bool endOfRun, bool productsToo) {
    Slot& slot = window_[k];
    if (!slot.filled) return;
    // Undecided slots are cleared without being written to either list.
    slot.filled = false;  // finalised once only, also when a failure cuts the run short
    const Decided decided{&slot.track, slot.julianDate, slot.shower};
    if (slot.state == kRejected) outputs_->Reject(decided);
    // productsToo is false only on the fatal path, where an accepted track is listed without its
    // products.
    if (slot.state == kAccepted) outputs_->Accept(decided, &display_, productsToo, endOfRun);
}

int Trackvet::EndOfRun() {
    // Slots are finalised oldest first, the same order in which Run finalises them as they leave
    // the window.
    for (int32_t k = kWindowSlots - 1; k >= 0; --k) Finalise(k, true, true);
    outputs_->Close();
    ended_ = true;
    display_.Close();
    os::ConsoleWrite("\n Done with processing \n");
    kit::Pause(2000.0);
    return outputs_->Failed() ? kExitProductsFailed : 0;
}

// Reached from Run or NextKey while a stop signal is pending. It writes every decided slot with
// its products, closes the outputs and exits with kExitInterrupted.
void Trackvet::Interrupted() {
    const int number = os::StopSignal();
    os::ConsoleWrite(common::text::Format("\n %s: writing the decided tracks of the review window before ending\n",
                                          os::StopSignalName(number)));
    for (int32_t k = kWindowSlots - 1; k >= 0; --k) Finalise(k, true, true);
    outputs_->Close();
    ended_ = true;
    display_.Close();
    os::ConsoleWrite(common::text::Format("\n Ended by %s \n", os::StopSignalName(number)));
    std::exit(kExitInterrupted);
}

// Called through the fatal-message hook. ended_ is set first so this runs once, and each accepted
// slot is reported because it is written without its snapshot or FF copy.
void Trackvet::FinaliseForFatalExit() {
    if (!started_ || ended_) return;
    ended_ = true;
    os::ConsoleWrite("\n Writing the decided tracks of the review window before ending\n");
    for (int32_t k = kWindowSlots - 1; k >= 0; --k) {
        Slot& slot = window_[k];
        if (slot.filled && slot.state == kAccepted)
            os::ConsoleWrite(common::text::Format(" No snapshot or FF copy for %s\n", slot.track.ffName.c_str()));
        Finalise(k, true, false);
    }
    outputs_->Close();
}

}  // namespace

int RunTrackvet(const std::vector<std::string>& args) {
    Trackvet program;
    return program.Run(args);
}

}  // namespace trackvet
