/*
 * Turns the outcome of read_signature into the expected type or type_unusable; a mismatch stays
 * silent, while a short or unreadable file is reported.
 */
#include "mapfiles/filetype.h"

#include "mapfiles/renamer_rules.h"
#include "run/report.h"

int chk_fileformat(std::FILE* data, int type)
{
    switch (read_signature(data, type).result) {
    case signature_check::matches:
        return type;
    case signature_check::differs:
        break;
    case signature_check::short_file:
    case signature_check::read_failed:
        report("Error: %s\n", signature_unread_text);
        break;
    }
    return type_unusable;
}
