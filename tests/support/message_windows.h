// Helpers shared by the tests of the message windows: finding an open one, pressing its
// buttons, and letting windows that closed be destroyed.
#pragma once

#include "app_state.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

namespace pellomar::test {

// The message window of that name, shown over the main window, or null.
inline QDialog* message_window(App& app, const char* name) {
    if (!app.widgets.window)
        return nullptr;
    QDialog* window = app.widgets.window->findChild<QDialog*>(name);
    return window && window->isVisible() ? window : nullptr;
}

// What the open recovery window says about its last failed save; empty when it says nothing.
inline QString recovery_message(App& app) {
    QDialog* window = message_window(app, "recovery_window");
    const QLabel* label = window ? window->findChild<QLabel*>("recovery_failure_label") : nullptr;
    return label && label->isVisible() ? label->text() : QString();
}

inline QPushButton* button_of(QDialog* window, const char* name) {
    return window ? window->findChild<QPushButton*>(name) : nullptr;
}

// Windows closed or destroyed with deleteLater go now.
inline void flush_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void press(QDialog* window, const char* button) {
    QPushButton* found = button_of(window, button);
    QVERIFY2(found, button);
    QTest::mouseClick(found, Qt::LeftButton);
    flush_deletes();
}

// A close request on the main window, as its close box sends it.
inline void request_close(App& app) {
    QVERIFY(!app.widgets.window->close());
}

} // namespace pellomar::test
