// The frame of every page of --html: the document around a body with the
// page's style sheet, the pictures' classes and the script that loads them,
// the summary of the scan, and the small pieces both pages draw with (a
// picture, a liquid's note).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scan/print/html_page.h"
#include "scan/print/html_writer.h"
#include "scan/print/picture_book.h"

// A page is written in order as it is made: write_page_start() (the
// document's head up to the pictures' rules, with its `title` as text), the
// pictures' rules (PictureBook::read_all), write_page_body_start(), the body,
// and write_page_end().
void write_page_start(HtmlWriter& page, const std::string& title);
void write_page_body_start(HtmlWriter& page);
void write_page_end(HtmlWriter& page);

// What was scanned, whether the result is complete, and where the colours come from.
void write_scan_summary(HtmlWriter& page, const PageInput& input);

// A count as the page writes it, in digits.
std::string count_in_digits(std::size_t count);

// A picture as the engine shows it, at 1:1 or enlarged, named by `label`
// (text); a box with `label` where there is none (`number` < 0).
void write_picture_box(HtmlWriter& page, int number, uint32_t width, uint32_t height, uint32_t scale, bool tiled,
                       const std::string& label);

// How much a picture is enlarged: to about 256 pixels, at least twice, at most 8 times.
uint32_t enlargement(uint32_t width, uint32_t height);

// What the engine does with a "*" texture, for the page: "water", "lava", ...; "" for another name.
std::string liquid_shown(const std::string& name);

// A note on how the game draws a texture of this name, or "".
std::string drawn_note(const std::string& name);
