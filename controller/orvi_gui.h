#pragma once
// OrviGUI, the station operator's window: its form, its unit-wide state, its start-up
// (FormCreate) and the launch step every handler starts its programs with.
#include <string>

#include "controller/controller_state.h"
#include "controller/shared/launch.h"
#include "controller/shared/notes_mail.h"
#include "platform/forms/form.h"

namespace orvigui {

class OrviGui : public controller::LaunchHost {
public:
    // The controller of the station folder (the program's current folder).
    explicit OrviGui(std::string stationFolder);

    // Shows the window, runs FormCreate, then the window's event loop until it is closed.
    int Run();

    // The form's handlers.
    void FormCreate();
    void ManualClick();
    void FTPClick();
    void Button1Click();

    // The launch step from the station folder; sets ExitCode (99 when the start failed).
    controller::LaunchResult Launch(const std::string& program, const controller::LaunchArguments& arguments,
                                    const std::string& startName);

    ControllerState& State() { return state_; }
    forms::Form& Form() { return form_; }

    // What the launch step asks of the window.
    void ShowStatus(const std::string& text) override;
    void PumpAndPause() override;
    void EditTextFile(const std::string& path) override;

private:
    void BuildForm();
    void SelectFirstSession(int& stationCamera);
    void CamerasFromSettings(int& stationCamera);
    void CamerasFromDongles(int& stationCamera);

    ControllerState state_;
    controller::MailJob mailJob_;  // the mail Button1Click sends
    forms::Form form_;
};

// The program: OrviGUI on the current folder. Returns the exit code.
int RunOrviGui();

}  // namespace orvigui
