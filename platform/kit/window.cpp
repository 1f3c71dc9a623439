/*
 * Kit windows on top of Qt. Each Window keeps a QImage as its canvas: drawing calls paint into
 * that image with antialiasing off, then ask for a repaint and pump events, and KitView copies the
 * image to the screen. KitView also turns key presses into codes in the shared key queue and left
 * clicks into the window's own click queue, moving the kit's focus to it. The shared state holds
 * the window list, the focused window and the key queue. Windows join the list when built and
 * leave it when destroyed, first saving their image as JPEG when ORVI_KIT_SAVE_DIR is set. Reading
 * clicks consults the active input script, so that a program polling for clicks ends once the
 * script is used up.
 */
#include "platform/kit/window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "platform/kit/input_script.h"
#include "platform/kit/kit_state.h"
#include "base/clock.h"
#include "base/fatal.h"

namespace kit {

// The Qt window of a kit window: paints the image and feeds keys and clicks to the queues.
class KitView : public QWidget {
public:
    KitView(Window* owner, int width, int height) : owner_(owner) {
        setFixedSize(width, height);
        // Strong focus lets the view take keyboard focus by click or tab, and with it the key
        // events.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, owner_->impl().image);
    }
    void keyPressEvent(QKeyEvent* event) override {
        int code = KeyCode(event);
        // Keys go to one queue for all windows. A negative code, such as Shift pressed alone, adds
        // nothing.
        if (code >= 0) detail::State().keys.push_back(code);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Only the left button counts as a click, and only a left press moves the focus.
        if (event->button() != Qt::LeftButton) return;
        QPoint at = event->position().toPoint();
        owner_->impl().clicks.emplace_back(at.x(), at.y());
        detail::State().focus = owner_;
    }
    // Ignoring the close request keeps the widget alive; the view goes away only in the Window's
    // destructor.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }  // the program owns it

private:
    // The code a console read gives for the key: CTRL-letter 1..26, ENTER 13, ESC 27.
    static int KeyCode(QKeyEvent* event) {
        // The order matters: named keys first, then CTRL with a letter taken from the key code, so
        // a desktop giving no text still yields CTRL-R as Key_R - Key_A + 1 = 18. Otherwise a
        // single Latin-1 character of text is its own code, e.g. Shift+A gives 'A'. Anything else
        // gives -1.
        int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return 13;
        if (key == Qt::Key_Escape) return 27;
        if (key == Qt::Key_Backspace) return 8;
        if (key == Qt::Key_Tab) return 9;
        if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
            return key - Qt::Key_A + 1;
        }
        QString text = event->text();
        if (text.size() == 1 && text[0].unicode() < 256) return text[0].unicode();
        return -1;
    }

    Window* owner_;
};

namespace {

QColor ToQt(Colour c) { return QColor(c.red, c.green, c.blue); }

Colour FromQt(QRgb v) { return {uint8_t(qRed(v)), uint8_t(qGreen(v)), uint8_t(qBlue(v))}; }

// A painter on the window's image, aliased so that every pixel is the pen's or the brush's.
struct ImagePainter {
    explicit ImagePainter(Window::Impl& impl) : painter(&impl.image) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    QPainter painter;
};

// A name containing CONSOLE, COURIER or MONO in any case picks DejaVu Sans Mono; any other name,
// e.g. "ARIAL", picks DejaVu Sans. The pixel size is at least 1.
QFont KitFont(int size, const std::string& name) {
    std::string upper;
    for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
    bool mono = upper.find("CONSOLE") != std::string::npos || upper.find("COURIER") != std::string::npos ||
                upper.find("MONO") != std::string::npos;
    QFont font(mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    font.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif, QFont::NoAntialias);
    font.setPixelSize(std::max(size, 1));
    return font;
}

// Every character other than an ASCII letter, digit or '-' becomes '_', and leading and trailing
// underscores are cut, so "(x)" gives "x.jpg". A title with none of those characters, including an
// empty one, falls back to the window's serial, e.g. "window_3.jpg".
std::string SaveName(const Window::Impl& impl) {
    std::string name;
    for (char c : impl.title) {
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    }
    size_t first = name.find_first_not_of('_');
    if (first == std::string::npos) return "window_" + std::to_string(impl.serial) + ".jpg";
    name = name.substr(first, name.find_last_not_of('_') - first + 1);
    return name + ".jpg";
}

// Every drawing call ends here after its painter is gone, so the view repaints from the finished
// image.
void Shown(Window::Impl& impl) {
    impl.view->update();
    detail::MaybePump();
}

}  // namespace

Window::Window(int width, int height, int x, int y) : impl_(std::make_unique<Impl>()) {
    detail::KitState& state = detail::State();
    // Sizes below 1 are raised to 1, so the image and the view always have at least one pixel.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The serial comes from a count shared by all windows and names the saved file of an untitled
    // window.
    impl_->serial = ++state.windowsMade;
    impl_->image = QImage(width, height, QImage::Format_RGB32);
    impl_->image.fill(Qt::white);
    impl_->font = KitFont(12, "ARIAL");
    // The view is made after the image because its paint reads the owner's image.
    impl_->view = std::make_unique<KitView>(this, width, height);
    impl_->view->move(x, y);
    impl_->view->show();
    state.windows.push_back(this);
    // Events are processed before returning, so the window is shown before the program goes on.
    detail::Pump();
}

Window::~Window() {
    detail::KitState& state = detail::State();
    const char* folder = std::getenv("ORVI_KIT_SAVE_DIR");
    if (folder != nullptr && *folder != '\0') {
        // A failed save is reported on stderr and not thrown, so the destruction still completes.
        try {
            SaveJpeg(std::filesystem::path(folder) / SaveName(*impl_));
        } catch (const std::exception& e) {
            std::fprintf(stderr, " ====> window image not saved: %s\n", e.what());
        }
    }
    // The window leaves the list and the focus before its view goes, so no shared pointer to it
    // remains.
    std::erase(state.windows, this);
    if (state.focus == this) state.focus = nullptr;
    impl_->view.reset();
    detail::Pump();
}

void Window::ChangeTitle(const std::string& title) {
    impl_->title = title;
    impl_->view->setWindowTitle(QString::fromStdString(title));
    detail::MaybePump();
}

const std::string& Window::Title() const { return impl_->title; }
int Window::Width() const { return impl_->image.width(); }
int Window::Height() const { return impl_->image.height(); }

void Window::SetPen(Colour colour, int width) {
    impl_->pen = ToQt(colour);
    impl_->penWidth = std::max(width, 1);
}

void Window::SetBrush(Colour colour) { impl_->brush = ToQt(colour); }

void Window::SetFont(int size, const std::string& name) { impl_->font = KitFont(size, name); }

void Window::DrawLine(int x1, int y1, int x2, int y2) {
    {
        ImagePainter p(*impl_);
        QPen pen(impl_->pen, impl_->penWidth);
        pen.setCapStyle(Qt::SquareCap);
        p.painter.setPen(pen);
        // A zero-length line of width 1 is drawn as a single point.
        if (x1 == x2 && y1 == y2 && impl_->penWidth == 1) {
            p.painter.drawPoint(x1, y1);
        } else {
            p.painter.drawLine(x1, y1, x2, y2);
        }
    }
    Shown(*impl_);
}

void Window::DrawRectangle(int x1, int y1, int x2, int y2, DrawStyle style) {
    // The corners are put in order and the far edge is excluded: (10,10) to (20,15) covers columns
    // 10 to 19 and rows 10 to 14, a 10 by 5 area.
    QRect area(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
    {
        ImagePainter p(*impl_);
        if (style == DrawStyle::Filled) {
            p.painter.fillRect(area, impl_->brush);
        } else {
            p.painter.setPen(QPen(impl_->pen, impl_->penWidth));
            p.painter.setBrush(Qt::NoBrush);
            p.painter.drawRect(area);
        }
    }
    Shown(*impl_);
}

void Window::DrawCircle(int x, int y, int radius, DrawStyle style) {
    {
        ImagePainter p(*impl_);
        if (style == DrawStyle::Filled) {
            // A filled circle draws its outline in the brush colour, so its edge matches the fill.
            p.painter.setPen(QPen(impl_->brush, 1));
            p.painter.setBrush(impl_->brush);
        } else {
            p.painter.setPen(QPen(impl_->pen, impl_->penWidth));
            p.painter.setBrush(Qt::NoBrush);
        }
        p.painter.drawEllipse(QPoint(x, y), radius, radius);
    }
    Shown(*impl_);
}

void Window::DrawString(int x, int y, const std::string& text) {
    std::string line = text;
    // Line breaks are removed, so the text stays on one line.
    std::erase_if(line, [](char c) { return c == '\n' || c == '\r'; });
    {
        ImagePainter p(*impl_);
        p.painter.setPen(impl_->pen);
        p.painter.setFont(impl_->font);
        QFontMetrics metrics(impl_->font);
        // y is the top of the text; adding the ascent turns it into the baseline that drawText
        // expects. Bytes are read as Latin-1.
        p.painter.drawText(x, y + metrics.ascent(), QString::fromLatin1(line.data(), qsizetype(line.size())));
    }
    Shown(*impl_);
}

void Window::DrawPixel(int x, int y) {
    // A pixel outside the window is skipped, but the repaint still happens.
    if (impl_->image.rect().contains(x, y)) impl_->image.setPixel(x, y, impl_->pen.rgb());
    Shown(*impl_);
}

void Window::DrawImage(const Image& image, int x, int y, int width, int height) {
    if (image.Empty()) return;
    bool grey = image.Format() == PixelFormat::Grey8;
    // The QImage only wraps the Image's bytes, whose rows must be packed at width times bytes per
    // pixel.
    QImage source(image.Data(), image.Width(), image.Height(), qsizetype(image.Width()) * image.BytesPerPixel(),
                  grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    {
        ImagePainter p(*impl_);
        // A negative width or height means the image's own size; any other size scales the image
        // into the target.
        QRect target(x, y, width < 0 ? image.Width() : width, height < 0 ? image.Height() : height);
        p.painter.drawImage(target, source);
    }
    Shown(*impl_);
}

// Only the columns from first to last and the rows that lie inside the window are copied. For x =
// -5 and width 20 in a 10-wide window, first = 0 and last = min(15, 10) = 10, so ten pixels land
// at column 5 of each row.
void Window::StoreImage(Image& image, int x, int y, int width, int height) const {
    image = Image(width, height, PixelFormat::Rgb32);
    // Both hold rows of 0xFFRRGGBB words: copy the part of each row that lies in the window.
    const QImage& source = impl_->image;
    int first = std::max(x, 0), last = std::min(x + image.Width(), source.width());
    for (int row = 0; row < image.Height() && first < last; ++row) {
        int sourceRow = y + row;
        if (sourceRow < 0 || sourceRow >= source.height()) continue;
        const uchar* from = source.constScanLine(sourceRow) + size_t(first) * 4;
        uint8_t* to = image.Data() + (size_t(row) * size_t(image.Width()) + size_t(first - x)) * 4;
        std::memcpy(to, from, size_t(last - first) * 4);
    }
}

Colour Window::GetColor(int x, int y) const {
    // A point outside the window gives a default-constructed Colour.
    if (!impl_->image.rect().contains(x, y)) return {};
    return FromQt(impl_->image.pixel(x, y));
}

Image Window::Snapshot() const {
    Image image;
    StoreImage(image, 0, 0, Width(), Height());
    return image;
}

// Saved at quality 100.
void Window::SaveJpeg(const std::filesystem::path& path) const { kit::SaveJpeg(Snapshot(), path, 100); }

// The kit's own focus follows, besides the desktop's.
void Window::BringToFront() {
    impl_->view->raise();
    impl_->view->activateWindow();
    detail::State().focus = this;
    detail::Pump();
}

bool Window::GetMouseClick(int& x, int& y) {
    // Pumping first lets clicks still waiting in Qt reach the queue before it is checked.
    detail::Pump();
    auto& clicks = impl_->clicks;
    if (clicks.empty()) {
        InputScript* script = ActiveInputScript();
        // The program ends only when the queue is empty, the script is used up and no other input
        // is waiting.
        if (script != nullptr && script->RunOut() && !detail::AnyInputWaiting()) {
            InputScriptRanOut(*script, "a mouse click in \"" + impl_->title + "\"");
        }
        return false;
    }
    x = clicks.front().first;
    y = clicks.front().second;
    // Clicks are handed out oldest first.
    clicks.pop_front();
    return true;
}

void Window::WaitMouseClick(int& x, int& y) {
    std::string what = "a mouse click in \"" + impl_->title + "\"";
    for (;;) {
        if (GetMouseClick(x, y)) return;
        detail::EndIfNothingCanAnswer(what, false);
        // Polls every 10 ms until a click comes or the program is ended.
        os::SleepMs(10.0);
    }
}

void Window::FlushMouseQueue() {
    detail::Pump();
    impl_->clicks.clear();
}

Window* FindWindow(const std::string& title) {
    auto& windows = detail::State().windows;
    // The search runs from the newest window, so with duplicate titles the latest wins.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->Title() == title) return *it;
    }
    return nullptr;
}

QWidget* detail::ViewOf(Window& window) { return window.impl().view.get(); }

Size DesktopSize() {
    detail::KitState& state = detail::State();
    QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen or offscreen, a fixed 1920 by 1080 is reported.
    if (state.offscreen || screen == nullptr) return {1920, 1080};
    QRect area = screen->geometry();
    return {area.width(), area.height()};
}

// Sleeps in slices of at most 20 ms and pumps between them, so keys and clicks arrive during the
// pause: 30 ms sleeps 20, then about 10. A zero or negative time returns after one pump.
void Pause(double clockMilliseconds) {
    double end = os::ClockSeconds() + clockMilliseconds / 1000.0;
    for (;;) {
        detail::Pump();
        double left = (end - os::ClockSeconds()) * 1000.0;
        if (left <= 0.0) return;
        os::SleepMs(std::min(left, 20.0));
    }
}

}  // namespace kit
