// Pellomar for the crash test: the program's own start-up, single-instance guard and
// production seams, run on the folders named by HOME and APPDATA. Once its event loop runs it
// puts the log name given as the first argument into the entry and presses START, as a user
// would; the test then kills it. CRASH_DRIVER_SPEEDUP=n divides every scheduled delay by n, so
// the first autosave comes after 60000/n ms of real time instead of a minute; the clock stays
// the real one.
#include "app.h"
#include "seams.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellomar"));
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Project");

    pellomar::Seams seams = pellomar::production_seams();
    const int speedup = qEnvironmentVariableIntValue("CRASH_DRIVER_SPEEDUP");
    if (speedup > 1) {
        seams.scheduler.after = [after = seams.scheduler.after,
                                 speedup](int ms, std::function<void()> callback) {
            return after(ms / speedup, std::move(callback));
        };
    }
    seams.scheduler.after(0, [name] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QStringLiteral("window"))
                continue;
            window->findChild<QLineEdit*>(QStringLiteral("category_entry"))->setText(name);
            window->findChild<QPushButton*>(QStringLiteral("start_button"))->click();
        }
    });
    return pellomar::run(std::move(seams));
}
