// A window program uses the dialogs and the window kit together, and Qt allows one application
// object: whichever comes first makes it, the other takes it over.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/forms/qt_dialogs.h"
#include "platform/kit/kit_state.h"

TEST(OneApplication, TheKitTakesOverTheApplicationTheDialogsMade) {
    QApplication* made = forms::EnsureApplication();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(kit::detail::State().app, made);
    EXPECT_EQ(forms::EnsureApplication(), made);
}
