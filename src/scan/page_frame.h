// The frame of every page of --html: the document around a body with the
// page's style sheet and the pictures' classes, the summary of the scan, and
// the small pieces both pages draw with (a picture, a liquid's note).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scan/html_page.h"
#include "scan/picture_book.h"

// The whole document: `title` and `body` are the page's own markup.
std::string page_document(const std::string& title, const PictureBook& book, const std::string& body);

// What was scanned, whether the result is complete, and where the colours come from.
std::string scan_summary_html(const PageInput& input);

std::string num(std::size_t n);

// A picture as the engine shows it, at 1:1 or enlarged; a box with a word
// where there is none. `label` is markup (already escaped).
std::string picture_box(int number, uint32_t width, uint32_t height, uint32_t scale, bool tiled,
                        const std::string& label);

// How much a picture is enlarged: to about 256 pixels, at least twice, at most 8 times.
uint32_t enlargement(uint32_t width, uint32_t height);

// What the engine does with a "*" texture, for the page: "water", "lava", ...; "" for another name.
std::string liquid_shown(const std::string& name);

// A note on how the game draws a texture of this name, or "".
std::string drawn_note(const std::string& name);
