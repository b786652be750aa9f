// Each stored application key with the App Info page's rule for it, so the page and the command line judge
// a value alike.
#pragma once

#include "core/catalogue/AppRecord.h"
#include "core/catalogue/EditRules.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace postrix {

// What the field does beyond its filter, limit and pick list.
enum class FieldCheck {
    None,
    Char8Name, // leaving the field lower-cases the name and refuses a blank, ".", "/", "(" or ")"
    Platform,  // an older platform name reads as today's
    Unset,     // beside the pick list's values, empty: no choice made (the catalogue fields, not on the page)
};

struct AppField {
    std::string_view key; // as section "APPINFO" stores it
    std::string AppRecord::*field;
    KeyFilter filter = KeyFilter::None;
    int limit = 0;                                  // the most characters typing may put in; 0: no limit
    std::span<const std::string_view> choices = {}; // a pick list: only these values
    FieldCheck check = FieldCheck::None;
};

// Every "APPINFO" key the page edits, in stored order ("NAME" is the list entry, not a field). A new field is
// one row of this table.
std::span<const AppField> AppFields();

// The row for a stored key, exact case; nullptr for a key the page has no field for.
const AppField* FindAppField(std::string_view key);
// The row for a record member; nullptr when no row holds it.
const AppField* FindAppField(std::string AppRecord::*field);

// A value as the field would hold it once typed in and left, or why the field would not take it whole.
struct FieldVerdict {
    std::optional<std::string> value; // nothing when refused
    std::string refusal;              // why, when refused
};

// `utf8` as typed into the field: refused when the filter beeps at or discards one of its characters, when
// it is longer than the limit, when the pick list does not offer it, when the name check refuses it, and
// when it holds a line break or another control character (a one-line field cannot).
FieldVerdict JudgeAppValue(const AppField& field, std::string_view utf8);

// A description memo's text as its lines: the memo's filter applies to every line. Lines end with LF or
// CR LF; a last line end adds no empty line. Nothing when refused, with `refusal` saying why.
std::optional<std::vector<std::string>> JudgeDescription(std::string_view utf8, std::string& refusal);

// The filter of both description memos.
inline constexpr KeyFilter kDescriptionFilter = KeyFilter::NoDollarKeyPress;

} // namespace postrix
