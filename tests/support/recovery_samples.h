// The recovery tests' common case: a log "Project" with one earlier session, and the autosave
// file of a session of 65 minutes cut short, with the line it becomes.
#pragma once

#include "support/app_fixture.h"

#include <QByteArray>
#include <QString>

namespace pellomar::test {

inline const QByteArray PROJECT_AUTOSAVE =
    "Project\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n";
inline const QByteArray EARLIER = "01-03-25 09:00:00 | 01-03-25 09:30:00 | TIME: 00:30:00\n"
                                  "TOTAL: 00:30:00\n";
inline const QByteArray RECOVERED_LINE =
    "05-03-25 14:07:09 | 05-03-25 15:12:09 | TIME: 01:05:00 | Recovered session\n";

inline QString appdata_folder(const AppFixture& fixture) {
    return fixture.appdata() + "/Pellomar";
}

inline QString autosave_path(const AppFixture& fixture) {
    return appdata_folder(fixture) + "/autosave.txt";
}

} // namespace pellomar::test
