// The 500 ms timer tick, composed here so that the session and the compact view need not know
// each other: the session's step, then the compact view's.
#pragma once

namespace pellomar {

struct App;

void update_timer(App& app);

} // namespace pellomar
