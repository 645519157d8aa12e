#pragma once
#include "merge/MergeView.h"

namespace harvoln {

// (Re)opens Dc1 with the six fields of the view and probes the source's and
// the target's customer table. Sets Database and BazaDocelowa. Reports every
// outcome in the log or in error dialogs; never throws. True when both
// databases answered.
bool NawiazPolaczenie(MergeView& view);

}  // namespace harvoln
