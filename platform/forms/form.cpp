/*
 * Builds the main window as a Qt widget with two columns: labels and progress bars on the left
 * (stretch 3), buttons and group boxes on the right (stretch 2). Form::Impl owns the window, its
 * layouts, a table of named controls and the handler state. Every button press goes through
 * RunHandler, which marks a handler as running and disables the buttons. A close during a handler
 * is only flagged: PumpAndPause turns it into WindowClosed, and RunHandler completes the close
 * once the handler has unwound. Run shows the window, runs onStart, then runs a local event loop;
 * with an input script, a 10 ms timer calls DriveScript to take due entries.
 */
#include "platform/forms/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/forms/exception_log.h"
#include "platform/forms/forms_log.h"
#include "platform/forms/message_dialogs.h"
#include "platform/forms/qt_dialogs.h"
#include "platform/kit/input_script.h"
#include "base/fatal.h"

namespace forms {
namespace {

// Set by each constructor and cleared only by the destructor of the form it points to, so
// destroying an older form leaves a newer one in place.
Form* theMainForm = nullptr;

enum class ControlKind { Label, Button, Progress, Group };

// onClick stays empty for every kind but buttons; widget is owned by the Qt layout it was added
// to.
struct Control {
    std::string name;
    ControlKind kind;
    QWidget* widget = nullptr;
    std::function<void()> onClick;
};

// Trims spaces only, not tabs or line ends: "  OK " gives "OK", and an all-space caption gives "".
std::string Trimmed(const std::string& text) {
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

// Escapes tabs and line ends so that each control stays one tab-separated line in the dump: a
// label "a<tab>b" is written as a\tb.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

// Ends the program with the kit's run-out exit code, naming the script and the entry's line.
[[noreturn]] void ScriptFault(const kit::InputScript& script, const kit::ScriptEntry& entry, const std::string& what) {
    os::FatalExit(" ====> ERROR: input script " + script.Name() + " line " + std::to_string(entry.line) + " " + what,
                  kit::kInputScriptRunOutCode, 0.0);
}

}  // namespace

// The window: its close box goes to the form, which decides what a close means.
class FormWindow : public QWidget {
public:
    explicit FormWindow(Form::Impl& impl) : impl_(impl) {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Form::Impl& impl_;
};

// byName maps a name to its index in controls; controls are never removed, so the stored indices
// stay valid.
struct Form::Impl {
    Form& form;
    std::string caption;
    FormWindow window;
    QHBoxLayout* columns = nullptr;
    QVBoxLayout* left = nullptr;   // labels and progress bars
    QVBoxLayout* right = nullptr;  // buttons and groups
    std::vector<Control> controls;
    std::map<std::string, size_t> byName;
    std::map<std::string, QGridLayout*> groupGrids;
    std::map<std::string, int> groupCounts;
    QTimer scriptTimer;
    QTimer pauseTimer;  // wakes the pumped wait
    QEventLoop* loop = nullptr;
    bool handlerRunning = false;
    std::string handlerName;
    bool closeInHandler = false;
    bool closed = false;
    std::function<void(int key, bool alt)> onKeyDown;

    explicit Impl(Form& owner) : form(owner), window(*this) {}

    // An unknown name throws std::logic_error.
    Control& Find(const std::string& name) {
        auto it = byName.find(name);
        if (it == byName.end()) throw std::logic_error("the form has no control named " + name);
        return controls[it->second];
    }
    // Reuses the non-const lookup; the lookup itself changes nothing.
    const Control& Find(const std::string& name) const { return const_cast<Impl*>(this)->Find(name); }

    // Ungrouped buttons and groups go to the right column, everything else to the left. Grouped
    // controls fill a four-column grid row by row: the fifth one (n = 4) lands at row 1, column 0.
    // Adding a name twice points byName at the newer control, while the older one stays in
    // controls.
    void Add(const std::string& name, ControlKind kind, QWidget* widget, const std::string& group) {
        widget->setObjectName(QString::fromStdString(name));
        if (group.empty()) {
            (kind == ControlKind::Button || kind == ControlKind::Group ? right : left)->addWidget(widget);
        } else {
            auto grid = groupGrids.find(group);
            if (grid == groupGrids.end()) throw std::logic_error("the form has no group named " + group);
            int n = groupCounts[group]++;
            grid->second->addWidget(widget, n / 4, n % 4);
        }
        byName[name] = controls.size();
        controls.push_back({name, kind, widget, {}});
    }

    // The event is always accepted, so the window closes even while a handler waits. In that case
    // the close is only flagged, and logged once, for RunHandler to complete later.
    void OnClose(QCloseEvent* event) {
        event->accept();
        if (handlerRunning) {
            if (!closeInHandler) {
                FormsLog("Window closed while " + handlerName + " waits: " + handlerName +
                         " stops at its wait; the programs it started run on");
            }
            closeInHandler = true;
            return;
        }
        closed = true;
        if (loop != nullptr) loop->quit();
    }

    void DriveScript();
    void Press(const kit::InputScript& script, const kit::ScriptEntry& entry);
};

void FormWindow::closeEvent(QCloseEvent* event) { impl_.OnClose(event); }

// Keys above 255 (Qt's special keys) or a form without a key handler get the default widget
// handling. A letter arrives as its upper-case code, since Qt's letter key codes match it.
void FormWindow::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    if (!impl_.onKeyDown || key < 0 || key > 255) {
        QWidget::keyPressEvent(event);
        return;
    }
    impl_.onKeyDown(key, (event->modifiers() & Qt::AltModifier) != 0);
}

void UseDecimalPoint() {
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

// The application object must exist before any widget, Impl's window included. Quitting on the
// last window is off, so a close does not end the application; OnClose or RunHandler quits the
// form's own loop instead.
Form::Form(const std::string& programTitle, const std::string& caption, int width, int height)
    : impl_(nullptr) {
    EnsureApplication();
    UseDecimalPoint();
    QApplication::setApplicationName(QString::fromStdString(programTitle));
    QApplication::setQuitOnLastWindowClosed(false);
    impl_ = std::make_unique<Impl>(*this);
    impl_->caption = caption;
    impl_->window.setWindowTitle(QString::fromStdString(caption));
    impl_->window.setFixedSize(width, height);
    // Giving the layout the window as parent makes Qt own the layouts and every widget later added
    // to them.
    impl_->columns = new QHBoxLayout(&impl_->window);
    impl_->left = new QVBoxLayout();
    impl_->right = new QVBoxLayout();
    impl_->left->setAlignment(Qt::AlignTop);
    impl_->right->setAlignment(Qt::AlignTop);
    impl_->columns->addLayout(impl_->left, 3);
    impl_->columns->addLayout(impl_->right, 2);
    QObject::connect(&impl_->scriptTimer, &QTimer::timeout, [this] { impl_->DriveScript(); });
    impl_->pauseTimer.setSingleShot(true);
    // The slot does nothing: the timeout event alone is enough to wake
    // processEvents(WaitForMoreEvents) in PumpAndPause.
    QObject::connect(&impl_->pauseTimer, &QTimer::timeout, [] {});
    theMainForm = this;
}

Form::~Form() {
    if (theMainForm == this) theMainForm = nullptr;
}

Form* MainForm() { return theMainForm; }

QWidget* Form::Widget() { return &impl_->window; }

void Form::AddLabel(const std::string& name, const std::string& caption, const std::string& group) {
    auto* label = new QLabel(QString::fromStdString(caption));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    impl_->Add(name, ControlKind::Label, label, group);
}

void Form::AddButton(const std::string& name, const std::string& caption, std::function<void()> onClick,
                     const std::string& group) {
    auto* button = new QPushButton(QString::fromStdString(caption));
    impl_->Add(name, ControlKind::Button, button, group);
    impl_->controls.back().onClick = std::move(onClick);
    // The handler is looked up at click time, so a later SetHandler takes effect on the next
    // press.
    QObject::connect(button, &QPushButton::clicked, [this, name] {
        Control& control = impl_->Find(name);
        if (control.onClick) RunHandler(name, control.onClick);
    });
}

void Form::AddProgressBar(const std::string& name, const std::string& group) {
    auto* bar = new QProgressBar();
    bar->setRange(0, 100);
    bar->setValue(0);
    impl_->Add(name, ControlKind::Progress, bar, group);
}

void Form::AddGroup(const std::string& name, const std::string& caption) {
    auto* box = new QGroupBox(QString::fromStdString(caption));
    // The grid is registered before Add, so controls can name this group as soon as it is added.
    impl_->groupGrids[name] = new QGridLayout(box);
    impl_->Add(name, ControlKind::Group, box, "");
}

void Form::SetOnKeyDown(std::function<void(int key, bool alt)> onKeyDown) { impl_->onKeyDown = std::move(onKeyDown); }

void Form::SetHandler(const std::string& name, std::function<void()> onClick) {
    Control& control = impl_->Find(name);
    if (control.kind != ControlKind::Button) throw std::logic_error(name + " is no button");
    control.onClick = std::move(onClick);
}

void Form::SetText(const std::string& name, const std::string& text) {
    Control& control = impl_->Find(name);
    QString value = QString::fromStdString(text);
    switch (control.kind) {
        case ControlKind::Label: static_cast<QLabel*>(control.widget)->setText(value); break;
        case ControlKind::Button: static_cast<QPushButton*>(control.widget)->setText(value); break;
        case ControlKind::Group: static_cast<QGroupBox*>(control.widget)->setTitle(value); break;
        case ControlKind::Progress: break;
    }
}

std::string Form::Text(const std::string& name) const {
    const Control& control = impl_->Find(name);
    switch (control.kind) {
        case ControlKind::Label: return static_cast<QLabel*>(control.widget)->text().toStdString();
        case ControlKind::Button: return static_cast<QPushButton*>(control.widget)->text().toStdString();
        case ControlKind::Group: return static_cast<QGroupBox*>(control.widget)->title().toStdString();
        // A progress bar has no caption: SetText ignores it, and Text returns its position.
        case ControlKind::Progress: return std::to_string(static_cast<QProgressBar*>(control.widget)->value());
    }
    return {};
}

void Form::SetVisible(const std::string& name, bool visible) { impl_->Find(name).widget->setVisible(visible); }

// isHidden reflects the control's own state, so a control reads as visible even while the whole
// window is hidden.
bool Form::Visible(const std::string& name) const { return !impl_->Find(name).widget->isHidden(); }

void Form::SetEnabled(const std::string& name, bool enabled) { impl_->Find(name).widget->setEnabled(enabled); }

bool Form::Enabled(const std::string& name) const { return impl_->Find(name).widget->isEnabled(); }

void Form::SetProgress(const std::string& name, int minimum, int maximum, int position) {
    Control& control = impl_->Find(name);
    if (control.kind != ControlKind::Progress) throw std::logic_error(name + " is no progress bar");
    auto* bar = static_cast<QProgressBar*>(control.widget);
    bar->setRange(minimum, maximum);
    bar->setValue(position);
}

bool Form::HandlerRunning() const { return impl_->handlerRunning; }

// Only buttons that were enabled are disabled and recorded, so buttons already disabled stay
// disabled afterwards. Buttons that were recorded are enabled again on return, even if the handler
// disabled them itself.
bool Form::RunHandler(const std::string& name, const std::function<void()>& handler) {
    Impl& impl = *impl_;
    if (impl.handlerRunning) {
        FormsLog("Press " + name + " refused: " + impl.handlerName + " is running");
        return false;
    }
    impl.handlerRunning = true;
    impl.handlerName = name;
    std::vector<QWidget*> disabled;
    for (Control& control : impl.controls) {
        if (control.kind == ControlKind::Button && control.widget->isEnabled()) {
            control.widget->setEnabled(false);
            disabled.push_back(control.widget);
        }
    }
    try {
        handler();
    } catch (const WindowClosed&) {
        FormsLog(name + " stopped: the window was closed");
    } catch (const std::exception& e) {
        FormsLog("Exception in " + name + " : " + e.what());
        ReportException(ExceptionKind::Handler, e.what());
        // Once the window has been closed, the exception is logged and reported but no error box
        // is shown.
        if (!impl.closeInHandler) MessageDlg(e.what(), DialogType::Error, {mrOk});
    } catch (...) {
        FormsLog("Exception in " + name + " : unknown exception");
        ReportException(ExceptionKind::Handler, "unknown exception");
        if (!impl.closeInHandler) MessageDlg("Unknown exception in " + name, DialogType::Error, {mrOk});
    }
    for (QWidget* widget : disabled) widget->setEnabled(true);
    impl.handlerRunning = false;
    impl.handlerName.clear();
    // This is the deferred close from OnClose: it takes effect only now, after the handler has
    // fully unwound.
    if (impl.closeInHandler) {
        impl.closed = true;
        if (impl.loop != nullptr) impl.loop->quit();
    }
    return true;
}

// The close flag is checked after each processEvents, because the close event can arrive in either
// of the two.
void Form::PumpAndPause() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (impl_->closeInHandler) throw WindowClosed();
    // Sleep until the next event, at most 50 ms: the pause timer wakes the wait when nothing else
    // does, so a handler that waits for a child costs next to no processor time.
    impl_->pauseTimer.start(50);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (impl_->closeInHandler) throw WindowClosed();
}

int Form::Run(const std::function<void()>& onStart) {
    Impl& impl = *impl_;
    impl.window.show();
    if (onStart) RunHandler("FormCreate", onStart);
    // onStart may have closed the window; Run then returns 0 without entering the loop.
    if (impl.closed) return 0;
    // A program that needs a person, with nobody there, ends here rather than wait for ever.
    EndIfNobodyAnswers("the window \"" + impl.caption + "\" waits for a button to be pressed");
    QEventLoop loop;
    impl.loop = &loop;
    if (kit::ActiveInputScript() != nullptr) {
        impl.scriptTimer.start(10);
        // The single shot drives the script as soon as the loop starts, instead of waiting for the
        // first 10 ms tick.
        QTimer::singleShot(0, [&impl] { impl.DriveScript(); });
    }
    loop.exec();
    impl.loop = nullptr;
    impl.scriptTimer.stop();
    impl.window.hide();
    return 0;
}

void Form::Close() { impl_->window.close(); }

// The first line is the form itself, written as "form", 1, 1 and the caption. Each control follows
// in the order added, for example "Start\t1\t0\tGo\r\n" for a visible, disabled button captioned
// Go.
std::string Form::Dump() const {
    std::string text = "form\t1\t1\t" + Escaped(impl_->caption) + "\r\n";
    for (const Control& control : impl_->controls) {
        text += control.name + "\t" + (Visible(control.name) ? "1" : "0") + "\t" +
                (Enabled(control.name) ? "1" : "0") + "\t" + Escaped(Text(control.name)) + "\r\n";
    }
    return text;
}

bool Form::Save(const std::string& folder, const std::string& name) {
    std::error_code ec;
    // An error here is ignored; a folder that cannot be made shows up as a failed write below.
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path base = std::filesystem::path(folder) / name;
    std::ofstream dump(base.string() + ".txt", std::ios::binary);
    dump << Dump();
    dump.close();
    bool saved = impl_->window.grab().save(QString::fromStdString(base.string() + ".png"), "PNG");
    // Returns false if either the picture or the text file failed.
    return saved && dump.good();
}

// Matches the first button whose trimmed caption equals the entry's trimmed text. A press that is
// refused is only logged, and the entry stays taken. A caption that matches no button ends the
// program.
void Form::Impl::Press(const kit::InputScript& script, const kit::ScriptEntry& entry) {
    for (Control& control : controls) {
        if (control.kind != ControlKind::Button) continue;
        auto* button = static_cast<QPushButton*>(control.widget);
        if (Trimmed(button->text().toStdString()) != Trimmed(entry.text)) continue;
        if (!button->isVisibleTo(&window)) {
            FormsLog("Press " + entry.text + " refused: the button is hidden");
        } else if (handlerRunning) {
            FormsLog("Press " + entry.text + " refused: " + handlerName + " is running");
        } else if (!button->isEnabled()) {
            FormsLog("Press " + entry.text + " refused: the button is disabled");
        } else {
            button->click();
        }
        return;
    }
    ScriptFault(script, entry, "presses \"" + entry.text + "\", which is no button of the window");
}

// Runs from the script timer, also while a handler waits inside PumpAndPause; presses are then
// refused, as the handler is running. It keeps taking due entries until none is due, the window
// closes, or an entry must wait.
void Form::Impl::DriveScript() {
    kit::InputScript* script = kit::ActiveInputScript();
    if (script == nullptr || closed) return;
    while (!closed && !closeInHandler) {
        const kit::ScriptEntry* entry = script->Due();
        if (entry == nullptr) {
            // Running out counts only while idle; a handler that is still running may yet open a
            // dialog that takes the next entries.
            if (script->RunOut() && !handlerRunning) {
                kit::InputScriptRanOut(*script, "a press, save or close in the window \"" + caption + "\"");
            }
            return;
        }
        kit::ScriptEntry taken = *entry;
        switch (taken.kind) {
            case kit::ScriptEntry::Kind::Press:
                script->Take();
                Press(*script, taken);
                break;
            case kit::ScriptEntry::Kind::Save: {
                script->Take();
                const char* folder = std::getenv("ORVI_KIT_SAVE_DIR");
                if (folder == nullptr || *folder == '\0') {
                    FormsLog("save " + taken.text + ": ORVI_KIT_SAVE_DIR is not set");
                } else if (!form.Save(folder, taken.text)) {
                    FormsLog("save " + taken.text + ": cannot write into " + std::string(folder));
                }
                break;
            }
            case kit::ScriptEntry::Kind::Close:
                script->Take();
                window.close();
                return;
            case kit::ScriptEntry::Kind::Answer:
            case kit::ScriptEntry::Kind::Cancel:
                // The entry is left untaken for the running handler's dialog, and is tried again
                // on the next tick.
                if (handlerRunning) return;  // for a dialog that the running handler opens
                ScriptFault(*script, taken, "answers a dialog, but no dialog is open");
            // A key is taken only when the form has a key handler; otherwise it falls through to
            // the fault below.
            case kit::ScriptEntry::Kind::Key:
                if (onKeyDown) {
                    script->Take();
                    onKeyDown(taken.key, taken.alt);
                    break;
                }
                [[fallthrough]];
            case kit::ScriptEntry::Kind::Click:
            case kit::ScriptEntry::Kind::Wait:
            case kit::ScriptEntry::Kind::WaitFile:
                ScriptFault(*script, taken, "gives a key or click, which the window does not take");
        }
    }
}

}  // namespace forms
