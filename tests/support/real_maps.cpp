/*
 * Looks for named files in a folder and decides from the CI environment variable whether their
 * absence may pass quietly.
 */
#include "support/real_maps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool under_ci()
{
    const char* ci = std::getenv("CI");
    // The match is exact: CI=TRUE or CI=yes does not count.
    return ci && (std::string(ci) == "true" || std::string(ci) == "1");
}

}  // namespace

bool real_maps_present(const std::string& dir, const std::vector<std::string>& names)
{
    std::string missing;
    for (const std::string& name : names) {
        std::error_code ec;
        // With ec, a path that cannot be examined counts as missing instead of throwing.
        if (!fs::is_regular_file(fs::path(dir) / name, ec))
            missing += (missing.empty() ? "" : ", ") + name;
    }
    if (missing.empty())
        return true;
    if (under_ci())
        ADD_FAILURE() << "the real maps are missing under CI (CI=true): " << missing << " in " << dir;
    return false;
}
