// The program's fixed texts, composed the way a run prints them, so that the
// end-to-end expectations read like the console of a run.
#pragma once

#include <string>

namespace expected {

inline const std::string banner =
    "Mipshift\n"
    "The Mipshift project - texture renamer for Quake maps\n"
    "Version 1.00 (1998-11-01)\n\n";

// Settings report and the question answered by -y, up to the blank line after it.
inline std::string settings(bool undo, bool test, const std::string& config = "glfix.ini")
{
    std::string text = "The following settings will be used:\n------------------------------------\n";
    if (undo)
        text += "UNDO enabled, all files will be reverted to original\n";
    if (test)
        text += "TESTMODE enabled, no changes will be done to any file\n";
    text += "Configuration file: \"" + config + "\"\n";
    text += "\nDo you wish to proceed? [Y/N] Y\n\n";
    return text;
}

inline std::string summary(int files, int maps, int found, int changed)
{
    return "--- Summary ---\nFiles found: " + std::to_string(files) + "\nMaps  found: " + std::to_string(maps) +
           "\nTextures found/changed: " + std::to_string(found) + " / " + std::to_string(changed) + "\n\n";
}

inline const std::string undo_hint = "No textures found, if you want to undo previous changes then use \"-u\"\n\n";
inline const std::string finished = "Finished\n";

}  // namespace expected
