// PAD files (Portable Application Description, root element "XML_DIZ_INFO"): reading one leniently into its
// fields, mapping those onto an application and its company, and writing the records back out as PAD with
// a check of every written field against the format's rules.
#pragma once

#include "core/catalogue/AppRecord.h"
#include "core/catalogue/CompanyRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// One value of a PAD file; `path` runs below the root, e.g. "Program_Info/Program_Name".
struct PadField {
    std::string path;
    std::string value;

    bool operator==(const PadField&) const = default;
};

struct PadDocument {
    std::string version;                      // MASTER_PAD_VERSION, empty when the file names none
    std::vector<PadField> fields;             // every non-empty value, trimmed, in file order
    std::vector<std::string> unknownSections; // sections below the root the format does not define

    // The value at `path`, or empty text when the file has none.
    std::string_view value(std::string_view path) const;
};

// What ReadPad made of the bytes: a document and the repairs it needed, or an error and no document.
struct PadReadResult {
    std::optional<PadDocument> document;
    std::vector<std::string> repairs; // one readable sentence each
    std::string error;                // "not a PAD file: ..." or "not XML at all: ..."
};

// Reads a PAD file of any version. Real files are often not well-formed, so: a "&" that starts no entity
// is escaped, bytes that are not UTF-8 under a UTF-8 declaration are read as Windows-1252, space around
// values is trimmed, empty elements count as absent and sections the format does not define are listed.
PadReadResult ReadPad(std::string_view bytes);

// An application with its company as PAD describes them. The names are the records' identities (file
// names), not fields; the application's `padurl` is where the PAD file itself is published.
struct PadRecords {
    std::string appName;
    AppRecord app;
    std::string companyName;
    CompanyRecord company;

    bool operator==(const PadRecords&) const = default;
};

enum class PadNote {
    Imported, // the value went into the field unchanged
    Mapped,   // the value became another text of the field (a list value, a two-digit year, ...)
    TooLong,  // longer than the field takes: kept whole, but the user should shorten it
    NoPlace,  // the records have no field for it
};

// One line of the import summary. `recordField` is the field's code name ("shortdesc", "conname",
// "AppName", "CompanyName", "padurl"); `result` is what the field received.
struct PadImportLine {
    PadNote note;
    std::string padField;
    std::string recordField;
    std::string value;
    std::string result;
    std::size_t limit = 0; // TooLong: the field's limit in characters

    bool operator==(const PadImportLine&) const = default;
};

struct PadImport {
    PadRecords records;
    std::vector<PadImportLine> summary;
};

// The records with every field the PAD file fills taken from it; fields it does not fill keep `base`'s
// values, so the same call creates (empty base) or updates an application.
PadImport PadToRecords(const PadDocument& document, const PadRecords& base = {});

// The summary line as the user reads it.
std::string DescribePadLine(const PadImportLine& line);

// The PAD versions the writer produces.
inline constexpr std::string_view kPadVersion311 = "3.11";
inline constexpr std::string_view kPadVersion40 = "4.0";

// The PAD file of the records (UTF-8, indented), for `version` "3.11" or "4.0".
std::string RecordsToPad(const PadRecords& records, std::string_view version = kPadVersion311);

// A written field that breaks the format's rules.
struct PadViolation {
    std::string field; // the PAD path, e.g. "Program_Info/Program_Version"
    std::string rule;  // what the format asks, readable
    std::string value; // the value as it would be written

    bool operator==(const PadViolation&) const = default;
};

// Every field RecordsToPad would write (or must write and cannot) that breaks the format's rules for
// `version`. Empty when the file would be valid; writing anyway is the caller's choice.
std::vector<PadViolation> CheckPad(const PadRecords& records, std::string_view version = kPadVersion311);

} // namespace postrix
