/*
 * Sets up the Qt application and returns run()'s result as exit status.
 */
#include "app/app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellomar"));
    return pellomar::run(pellomar::production_seams());
}
