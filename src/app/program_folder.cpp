/*
 * Finds the executable's folder through Qt, which needs a QCoreApplication first.
 */
#include "app/program_folder.h"

#include <QCoreApplication>

namespace pellomar {

QString program_folder() {
    return QCoreApplication::applicationDirPath();
}

} // namespace pellomar
