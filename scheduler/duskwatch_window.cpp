#include "scheduler/duskwatch_window.h"

#include <unistd.h>

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>

#include "lib/station/log.h"
#include "platform/forms/exception_log.h"
#include "platform/forms/forms_log.h"
#include "platform/forms/message_dialogs.h"
#include "base/stop_signals.h"
#include "scheduler/duskwatch.h"
#include "scheduler/exit_codes.h"

namespace scheduler {

DuskwatchWindow::DuskwatchWindow() : form_("Duskwatch", "Duskwatch", 1072, 316) {
    form_.AddLabel("OrviDir", "OrviDir : ");
    form_.AddLabel("Orvinumber", "OrviNumber : ");
    form_.AddLabel("LabelLatitude", "Latitude : ");
    form_.AddLabel("LabelLongitude", "Longitude : ");
    form_.AddLabel("SunSetLabel", "Sunset : ");
    form_.AddLabel("SunRiseLabel", "Sunrise : ");
    form_.AddLabel("Label1", "");
    form_.AddLabel("Label2", "");
    form_.AddLabel("CaptureProgram", "");
    form_.AddLabel("Test", "");
    form_.AddLabel("SessionLabel", "");
    form_.AddLabel("Label3", "FTP_Upload");
    form_.AddProgressBar("ProgressBar1");
    form_.AddProgressBar("AbProgressBar1");
    form_.SetVisible("Label3", false);
    form_.SetVisible("ProgressBar1", false);
    form_.SetVisible("AbProgressBar1", false);
}

void DuskwatchWindow::SetCaption(const std::string& control, const std::string& text) { form_.SetText(control, text); }

std::string DuskwatchWindow::Caption(const std::string& control) const { return form_.Text(control); }

void DuskwatchWindow::SetVisible(const std::string& control, bool visible) { form_.SetVisible(control, visible); }

void DuskwatchWindow::SetProgress(const std::string& control, int64_t minimum, int64_t maximum, int64_t position) {
    // The bar counts in int: sizes past its range are shown in steps of as many bytes as needed.
    const int64_t top = std::max({minimum, maximum, position, int64_t{1}});
    const int64_t step = top / std::numeric_limits<int>::max() + 1;
    form_.SetProgress(control, static_cast<int>(minimum / step), static_cast<int>(maximum / step),
                      static_cast<int>(position / step));
}

void DuskwatchWindow::Repaint() { form_.Widget()->repaint(); }

void DuskwatchWindow::ErrorBox(const std::string& text) {
    forms::MessageDlg(text, forms::DialogType::Error, {forms::mrOk, forms::mrCancel});
}

void DuskwatchWindow::Halt(int exitCode) {
    std::fflush(nullptr);
    _exit(exitCode);
}

int RunDuskwatch(const std::vector<std::string>& /*args*/) {
    // Every exception is logged as a " HOOK: " line, a fatal signal's with " OS " and the
    // back-trace.
    forms::SetExceptionHook([](forms::ExceptionKind kind, const std::string& what, const std::string& backtrace) {
        station::WriteLogLine(ExceptionHookText(what, kind == forms::ExceptionKind::Signal));
        if (!backtrace.empty()) station::WriteLogLine(backtrace);
    });
    forms::SetFormsLog([](const std::string& line) { station::WriteLogLine(line); });
    // SIGTERM, SIGINT and SIGHUP close the scheduler through the form's close: before the night
    // the window's loop notices them (below), during the night the night run does.
    os::CatchStopSignals();
    DuskwatchWindow window;
    Duskwatch duskwatch(window);
    window.Form().SetOnKeyDown([&duskwatch](int key, bool alt) { duskwatch.FormKeyDown(key, alt); });
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, [&duskwatch] {
        if (const int signal = os::StopSignal(); signal != 0) duskwatch.CloseOnStopSignal(signal);
    });
    stopWatch.start(200);
    window.Form().Run([&] {
        try {
            duskwatch.FormCreate();
        } catch (const std::exception& e) {
            // Anything else that ends the start-up: logged, shown, and the program ends with
            // its own code instead of an idle window that the next night would wait for.
            forms::ReportException(forms::ExceptionKind::Handler, e.what());
            window.ErrorBox(e.what());
            station::WriteLogLine(std::string("CloseForm called !!!!") + e.what() + "!!!!");
            duskwatch.FormClose(kExitStartupAborted);
        }
    });
    // The window was closed: the night ended, or the operator ended the wait for it.
    duskwatch.FormClose(duskwatch.State().busy ? kExitClosedEarly : kExitNightDone);
}

}  // namespace scheduler
