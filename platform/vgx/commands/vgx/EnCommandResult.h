#pragma once

namespace vgx {

// Result of a command's handlers.
//   0 the command goes on.
//   1 finished: ends the command (OnFinish) when returned from a button
//     release or a key handler, or passed to RemoveActiveCommand; from a
//     button press, a move or a wheel step it only means "handled" (several
//     commands take one point per press and keep running).
//   2 cancelled: always ends the command (OnCancel).
enum EnCommandResult {
    CMD_CONTINUE = 0,
    CMD_FINISHED = 1,
    CMD_CANCELLED = 2,
};

// How the command framework's navigation reads a drag.
enum EnNavMode {
    NAV_NONE = 0,
    NAV_PAN = 1,
    NAV_ORBIT = 2,
};

} // namespace vgx
