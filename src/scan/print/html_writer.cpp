/*
 * Builds HTML in a string buffer, giving each kind of input its own way in: markup goes in as it
 * is, text and attribute values pass through one escaping routine, and style rules and base 64
 * have their own. The appending calls return the writer, so they chain, and end in a size check
 * that hands the buffer to the sink once enough is held. With a sink, the caller must flush at the
 * end, or the last piece stays behind.
 */
#include "scan/print/html_writer.h"

#include <cstdio>

#include "scan/model/scan_model.h"
#include "scan/print/png_picture.h"

namespace {

bool utf8_continuation(unsigned char c)
{
    // A continuation byte has 10 as its top two bits: 0xA9 & 0xC0 gives 0x80, while an ASCII or
    // lead byte gives another value.
    return (c & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at `i`, 0 when there is none.
std::size_t utf8_length(const std::string& text, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // 0xC0 and 0xC1 get 0, since they could only start overlong forms. Bytes from 0xF5 up get 3
    // here and are refused by the next test, which also keeps a sequence cut short by the end of
    // the text from being read past it.
    std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5 || len == 0 || i + len > text.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if (!utf8_continuation(static_cast<unsigned char>(text[i + k])))
            return 0;
    }
    return len;
}

void append_hex_byte(std::string& out, unsigned char c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", unsigned(c));
    out += buf;
}

bool control_byte(unsigned char c)
{
    return c < 32 || c == 127;
}

// The entity of a markup character, or nullptr.
const char* entity_of(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    default:
        return nullptr;
    }
}

// A byte that stands for itself: printable ASCII, no markup character.
bool plain_byte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte < 127 && entity_of(c) == nullptr;
}

void append_escaped(std::string& out, const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (plain_byte(text[i])) {
            // A run of them goes in at once.
            std::size_t end = i + 1;
            while (end < text.size() && plain_byte(text[end]))
                ++end;
            out.append(text, i, end - i);
            i = end - 1;
        } else if (const char* entity = entity_of(text[i])) {
            out += entity;
        } else if (control_byte(c)) {
            append_hex_byte(out, c);
        } else if (c < 128) {
            out += char(c);
        } else if (const std::size_t len = utf8_length(text, i)) {
            out.append(text, i, len);
            i += len - 1;
        } else {
            // Only this one byte is written as \xNN and the loop goes on at the next, so valid
            // text after a broken sequence is kept.
            append_hex_byte(out, c);
        }
    }
}

void append_attributes(std::string& out, std::initializer_list<Attribute> attributes)
{
    for (const Attribute& attribute : attributes) {
        out += ' ';
        out += attribute.name.str();
        out += "=\"";
        append_escaped(out, attribute.value);
        out += '"';
    }
}

// The text a writer with a sink holds before it passes it on.
constexpr std::size_t piece = std::size_t(64) * 1024;

}  // namespace

void HtmlWriter::flush()
{
    if (!out_ || html_.empty())
        return;
    out_->put(html_);
    // Counted before the buffer is cleared, so that size() still gives the whole total.
    passed_ += html_.size();
    html_.clear();
}

HtmlWriter& HtmlWriter::grown()
{
    // Tested after a whole append, so what is passed on can be longer than one piece.
    if (out_ && html_.size() >= piece)
        flush();
    return *this;
}

HtmlWriter& HtmlWriter::markup(Markup markup)
{
    html_ += markup.str();
    return grown();
}

HtmlWriter& HtmlWriter::text(const std::string& text)
{
    append_escaped(html_, text);
    return grown();
}

HtmlWriter& HtmlWriter::name(const std::string& name)
{
    append_escaped(html_, printable(name));
    return grown();
}

HtmlWriter& HtmlWriter::open(Markup tag, std::initializer_list<Attribute> attributes)
{
    html_ += '<';
    html_ += tag.str();
    append_attributes(html_, attributes);
    html_ += '>';
    return grown();
}

HtmlWriter& HtmlWriter::close(Markup tag)
{
    html_ += "</";
    html_ += tag.str();
    html_ += '>';
    return grown();
}

HtmlWriter& HtmlWriter::element(Markup tag, const std::string& text, std::initializer_list<Attribute> attributes)
{
    return open(tag, attributes).text(text).close(tag);
}

HtmlWriter& HtmlWriter::style_rules(const std::string& rules)
{
    std::size_t from = 0;
    for (std::size_t at = rules.find('<'); at != std::string::npos; at = rules.find('<', from)) {
        html_.append(rules, from, at - from);
        // The space ends the CSS escape; without it a hex digit that follows would be read as part
        // of it. "<b" becomes "\3C b".
        html_ += "\\3C ";
        from = at + 1;
    }
    html_.append(rules, from);
    return grown();
}

HtmlWriter& HtmlWriter::base64(const unsigned char* data, std::size_t len)
{
    append_base64(html_, data, len);
    return grown();
}

HtmlWriter& HtmlWriter::fragment(const HtmlWriter& other)
{
    // Copies only what the other writer still holds, so a fragment should come from one without a
    // sink.
    html_ += other.html_;
    return grown();
}
