#pragma once
// A commit whose answer never came: the connection broke after COMMIT left
// the client. The server may have committed; telling the operator "nothing
// saved" then would invite a second run that copies every customer again.
#include "merge/MergeView.h"
#include "merge/RunValues.h"

namespace harvoln {

enum class CommitOutcome { Saved, NotSaved, Unknown };

// How long the check waits for the server to let go of the run's session
// once it has ended it (KILL): a session the server still lists may still
// commit.
inline constexpr int kSessionEndWaitSeconds = 30;

// Through a fresh connection with the settings of Dc1: ends the session
// whose commit is in doubt (state.committingSession), waits until the
// server no longer lists it, at most kSessionEndWaitSeconds, and only then
// looks for the run's merge group (its key and name) in the target. Unknown
// when any of it fails; `why` then holds the failure's message.
CommitOutcome FindCommitOutcome(const RunState& state, QString& why);

// Finds the outcome and tells the operator in the log and a dialog. Saved
// and Unknown keep the merge button disabled; NotSaved logs the run's error
// line and enables it, as for any failed run, and leaves the failure in
// flight to the caller. Returns the outcome found.
CommitOutcome ReportUnknownCommit(MergeView& view, const RunState& state, const QString& errorLine);

}  // namespace harvoln
