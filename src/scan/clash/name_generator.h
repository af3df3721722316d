// New texture names: unique across everything scanned (also ignoring case,
// as the renamer compares), never longer than the old name, and keeping what
// the engine reads from a name's start.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// Every name in use, lower-cased, and the lower-cased stems of every
// animation frame ("lava" for "+0lava"). A new name is checked against both
// and added to them, so no two new names can meet either.
struct NamePool {
    std::set<std::string> names;
    std::set<std::string> stems;
    // Names taken in one map alone (a replacement texture under
    // textures/<map>/), by the map's lower-cased name, lower-cased.
    std::map<std::string, std::set<std::string>> map_names;
    // Per search (its kind, the lower-cased start and the number's length),
    // the lowest number not yet found taken: the pool only grows, so a
    // number taken once stays taken, and the next search for the same start
    // goes on from there instead of trying every taken number again.
    std::map<std::string, unsigned long long> next_number;
};

// True for the frames of an animated texture: "+" then a frame character
// ("+0lava", "+alava"); the engine groups a map's frames by the rest of the name.
bool is_animation_frame(const std::string& name);

// Marks a name found in a map as in use.
void pool_add(NamePool& pool, const std::string& name);

// The characters of `name` that every new name for it keeps: "sky" (any
// case), "*" (a liquid; "*lava", "*slime" and "*tele" whole when there is
// room after them) or "{" (a transparent texture); none for other names.
std::size_t kept_prefix_length(const std::string& name);

// A new name for the plain texture `old`: its start, cut so that a number
// fits at the end, the number being the lowest that gives a name not yet in
// the pool (wall1 -> wall2, metal1_2 -> metal1_1, sky4 -> sky1), nor among
// the `map_names` of the maps that take it (`maps`, lower-cased). It is added
// to the pool. Empty when there is no room or no free name (e.g. "sky").
std::string make_new_name(NamePool& pool, const std::string& old, const std::vector<std::string>& maps = {});

// A new stem for the animation with stem `stem` whose frames use the frame
// characters `frames` (for "+0lava" and "+1lava": "lava", "01"), made in the
// same way: no stem in use ends up equal to it and every frame name it gives
// is free, also in `maps`. The stem and the frame names are added to the
// pool. Empty when there is none.
std::string make_new_stem(NamePool& pool, const std::string& stem, const std::string& frames,
                          const std::vector<std::string>& maps = {});
