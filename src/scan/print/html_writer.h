// The writer of the pages of --html, which escapes by default: every string
// it is given is text (escaped), an attribute's value is escaped too, and the
// page's own markup is a distinct type, `Markup`, that only a string literal
// makes. A name or path read from a file can so never reach the page as
// markup, whichever function draws it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/whole_file.h"

// The page's own markup: a string literal of the program (tags, entities,
// the style sheet, the script), never a string made at run time.
class Markup {
public:
    // Not explicit: a literal is markup wherever markup is asked for.
    template <std::size_t N>
    constexpr Markup(const char (&literal)[N]) : text_(literal, N - 1)
    {
    }
    // A character buffer filled at run time is not markup.
    template <std::size_t N>
    Markup(char (&)[N]) = delete;

    [[nodiscard]] constexpr std::string_view str() const { return text_; }

private:
    std::string_view text_;
};

// An attribute of an element: its name is markup, its value text (escaped).
struct Attribute {
    Markup name;
    std::string value;
};

class HtmlWriter {
public:
    HtmlWriter() = default;
    // A writer whose text goes on to `out` in pieces as it grows, so that a
    // page is written as it is made and never held whole; flush() passes on
    // the rest.
    explicit HtmlWriter(ByteSink& out) : out_(&out) {}

    // The page's own markup, as it is.
    HtmlWriter& markup(Markup markup);
    // Text: escaped (& < > " ' as entities, control bytes and bytes that are
    // not UTF-8 as \xNN).
    HtmlWriter& text(const std::string& text);
    // A texture name as text: shown by the rule of every output
    // (printable(): a name's bytes over 127 are the game's own characters,
    // not UTF-8), then escaped.
    HtmlWriter& name(const std::string& name);

    // `<tag attributes...>`; every attribute's value escaped.
    HtmlWriter& open(Markup tag, std::initializer_list<Attribute> attributes = {});
    // `</tag>`.
    HtmlWriter& close(Markup tag);
    // `<tag attributes...>text</tag>`, the text escaped.
    HtmlWriter& element(Markup tag, const std::string& text, std::initializer_list<Attribute> attributes = {});

    // The rules of a style sheet inside <style>, which is not read as HTML
    // text: no entity there, and a "<" could end it, so a "<" is written as
    // the CSS escape "\3C ".
    HtmlWriter& style_rules(const std::string& rules);

    // Bytes in base 64 (a picture in a data: URI), in text or in a style
    // sheet: no digit of it needs an escape in either.
    HtmlWriter& base64(const unsigned char* data, std::size_t len);

    // What another writer wrote: escaped as it went in.
    HtmlWriter& fragment(const HtmlWriter& other);

    // Passes what is held on to the writer's sink, if it has one.
    void flush();
    // How many bytes were written, passed on or not.
    [[nodiscard]] std::size_t size() const { return passed_ + html_.size(); }

    // What is held: all that was written, for a writer without a sink.
    [[nodiscard]] const std::string& html() const { return html_; }
    // What was written, leaving the writer empty.
    std::string take()
    {
        std::string html;
        html.swap(html_);
        return html;
    }

private:
    // Passes the text on once a piece of it is held.
    HtmlWriter& grown();

    ByteSink* out_ = nullptr;
    std::size_t passed_ = 0;
    std::string html_;
};
