#pragma once
// A commit whose answer never came: the connection broke after COMMIT left
// the client. The server may have committed; telling the operator "nothing
// saved" then would invite a second run that copies every customer again.
#include "merge/MergeView.h"
#include "merge/RunOutcome.h"
#include "merge/RunValues.h"

namespace harvoln {

// How long the check waits for the server to let go of the run's session
// once it has ended it (KILL): a session the server still lists may still
// commit.
inline constexpr int kSessionEndWaitSeconds = 30;

// Through a fresh connection with the settings of Dc1: ends the session
// whose commit is in doubt (state.committingSession), waits until the
// server no longer lists it, at most kSessionEndWaitSeconds, and only then
// looks for the run's merge group (its key and name) in the target: Saved
// or NotSaved. Unknown when any of it fails; `why` then holds the failure's
// message.
RunOutcome FindCommitOutcome(const RunState& state, QString& why);

// Finds the outcome; Saved and Unknown it tells the operator in the log and
// a dialog, NotSaved it leaves to the caller, as for any failed run.
// Returns the outcome found.
RunOutcome ReportUnknownCommit(MergeView& view, const RunState& state);

}  // namespace harvoln
