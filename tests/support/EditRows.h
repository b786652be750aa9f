// A test's set-up of site rows the editors would not make (a renamed site, a mark on an incompatible row):
// the list gets an edited copy of its rows back, as a run hands its rows over.
#pragma once

#include "core/submit/SiteSelectionList.h"

#include <utility>
#include <vector>

namespace postrix::test {

template <typename Edit> void EditRows(SiteSelectionList& list, Edit edit) {
    std::vector<SiteSelection> rows = list.rows();
    edit(rows);
    list.Replace(std::move(rows));
}

} // namespace postrix::test
