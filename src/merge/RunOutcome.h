#pragma once
// How a run ends: the one answer that the transaction, the check of a commit
// in doubt, the frame and the run's caller (the command line's exit code)
// share.
namespace harvoln {

// Whether the target now holds the run's rows.
enum class RunOutcome {
    NotSaved,  // refused, failed or rolled back; also a transaction not
               // committed (yet), which its scope rolls back
    Saved,     // committed; also when the commit's answer was lost and the
               // check found the run's merge group in the target
    DryRun,    // a dry run that went through to its rollback
    Unknown,   // the commit's answer was lost (the transaction in doubt),
               // and the check could not tell either
    Repeat,    // refused before the transaction: the source's customers
               // are in the target already and a repeat was not allowed
};

}  // namespace harvoln
