// The real maps beside the checkout (../shared/realmaps), which are not part
// of it. A test that needs them skips where they are missing, but not under
// CI (CI=true): there the folder must be there, and a missing one fails the
// test instead of letting it pass unseen.
#pragma once

#include <string>
#include <vector>

// True when every file of `names` is in `dir`. Else false, after recording a
// test failure that names the missing files when CI is set.
bool real_maps_present(const std::string& dir, const std::vector<std::string>& names);
