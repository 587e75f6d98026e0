// The program folder: where the running executable really lies, which holds README.txt. In the
// build tree README.txt is copied beside the executable, so the same rule serves both.
#pragma once

#include <QString>

namespace pellomar {

// The folder of the executable itself, links resolved (on Linux through /proc/self/exe), so
// starting Pellomar through bin/pellomar or under another argv[0] changes nothing.
QString program_folder();

} // namespace pellomar
