// The display side: keys typed and clicks made in a kit window's Qt window reach the kit's
// queues as a console read would give them. Events are sent to the window as the desktop would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/kit/input.h"
#include "platform/kit/input_script.h"
#include "platform/kit/kit_state.h"
#include "platform/kit/window.h"

namespace {

using kit::detail::ViewOf;

TEST(KitQtEvents, TypedKeysAndClicksReachTheQueues) {
    kit::SetActiveInputScript(nullptr);
    kit::Window window(50, 40, 0, 0);
    window.ChangeTitle("Kit Events");
    kit::FlushKeys();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        int code;
    } cases[] = {
        {Qt::Key_P, Qt::ControlModifier, "\x10", 16},
        {Qt::Key_R, Qt::ControlModifier, "", 18},  // a desktop that gives no text for CTRL keys
        {Qt::Key_Return, Qt::NoModifier, "\r", 13},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 27},
        {Qt::Key_A, Qt::ShiftModifier, "A", 'A'},
        {Qt::Key_Bar, Qt::ShiftModifier, "|", '|'},
    };
    for (const Case& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
        QApplication::sendEvent(ViewOf(window), &press);
    }
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString());  // no key of its own
    QApplication::sendEvent(ViewOf(window), &shift);
    for (const Case& c : cases) {
        ASSERT_TRUE(kit::KeyHit());
        EXPECT_EQ(kit::GetKey(), c.code);
    }
    EXPECT_FALSE(kit::KeyHit());

    kit::BringConsoleToFront();
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(ViewOf(window), &right);
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(7, 8), QPointF(7, 8), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(ViewOf(window), &left);
    int x = 0, y = 0;
    ASSERT_TRUE(window.GetMouseClick(x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_FALSE(window.GetMouseClick(x, y));  // the right button is no click
    EXPECT_EQ(kit::FocusedWindow(), &window);
}

// A program's pause keeps its windows live: a key pressed meanwhile is taken at once.
TEST(KitQtEvents, APauseTakesEventsMeanwhile) {
    kit::SetActiveInputScript(nullptr);
    kit::Window window(20, 20, 0, 0);
    kit::FlushKeys();
    QCoreApplication::postEvent(ViewOf(window), new QKeyEvent(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, "t"));
    EXPECT_TRUE(kit::detail::State().keys.empty());
    kit::Pause(30.0);
    ASSERT_EQ(kit::detail::State().keys.size(), 1u);
    EXPECT_EQ(kit::GetKey(), 't');
}

}  // namespace
