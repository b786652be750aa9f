// What several commands share: finding a listed name as typed, values in both output forms, counted blocks.
#pragma once

#include "Invocation.h"

#include "core/ports/Prompts.h"
#include "core/ports/SilentPrompts.h"
#include "core/scripts/ScriptKinds.h"
#include "core/sites/SiteLibrary.h"
#include "core/submit/SiteSelection.h"
#include "core/workspace/Settings.h"

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace postrix {

using Json = nlohmann::ordered_json;

// A stored value as the program holds it: text, a whole number or a flag.
using FieldValue = std::variant<std::string, int, bool>;

// What a set password looks like on screen: the fact that there is one, never the password or its length.
inline constexpr std::string_view kPasswordMask = "********";

// A stored FTP password as it may be shown: empty, ******** for a secret, or as stored for a template.
// A template is a text that uses variables and expands without error (%CONTEMAIL% for an anonymous
// log-on): the log-on sends its expansion, so it holds no secret. Any other text, one with an unknown or
// unclosed variable included, is sent as written, so it is the secret itself.
std::string ShownPassword(std::string_view stored);
bool IsPasswordTemplate(std::string_view stored);

// The entry NAME stands for: the one equal to it, else the only one equal without regard to case. The
// entry, not NAME, names the record's files, exactly as selecting it in the pick list would. Throws
// std::runtime_error naming `list_name` when there is no such entry or several.
std::string FindListed(const std::vector<std::string>& list, const std::string& name,
                       std::string_view list_name);

// Text from a workspace or from outside as the plain output shows it: every control character (C0, DEL and
// the C1 range) written as an escape, \x1b or \u009b, so that a name cannot move the cursor, recolour or
// retitle the user's terminal, nor add a line to a listing. A tab does no harm in a line of its own and
// separates the parts of some lines (an upload's local and remote name), so it stays, unless the text is a
// cell of a tab-separated row. JSON output escapes them itself.
enum class Tabs { Keep, Escape };
std::string Printable(std::string_view text, Tabs tabs = Tabs::Keep);

// Plain form: flags as "1"/"0" and numbers in decimal, the way the files store them; text as Printable.
std::string PlainText(const FieldValue& value);
Json ToJson(const FieldValue& value);

// The version of the JSON layouts. A change that could break a reader (a key renamed, removed or given
// another type) raises it; new keys do not.
inline constexpr int kJsonSchema = 1;

// `value` with "schema" first among its keys; each object of an array gets it likewise.
Json WithSchema(Json value);
// A command's JSON output, with its schema, indented (`indent` -1: one line, as the submit events are).
// Text that is not UTF-8 is written with replacement characters rather than failing the command.
void PrintJson(std::ostream& out, Json value, int indent = 2);

// The settings' keys in a fixed order that scripts may rely on (newer keys come last), with their values as
// the program holds them; the passwords as asterisks.
std::vector<std::pair<std::string_view, FieldValue>> SettingFields(const Settings& settings);

// POSTRIX_PROXY_PASSWORD and POSTRIX_SMTP_PASSWORD, each when set and not empty: for this run they take the
// place of the stored passwords, and nothing stores them.
PasswordOverrides PasswordsFromEnvironment();

// Dates in JSON are ISO 8601: "2026-12-31", and a local time "2026-12-31T09:07:02.005" (no zone: the
// program keeps local times). Null for nothing.
Json IsoDate(const std::optional<LocalDateTime>& day);
Json IsoDateTime(const std::optional<LocalDateTime>& when);

// A block of lines in the plain layout: "[heading] N", then exactly N lines, each as Printable, so that no
// line of the block can pass for a heading.
void PrintCountedLines(std::ostream& out, std::string_view heading, const std::vector<std::string>& lines);

// --new or --update, of which at most one may be given; nothing when neither is.
std::optional<Submission> GivenKind(const Invocation& invocation);

// The label `option` (--cat1 for `which` 1, --cat2 for 2) gives for the row's category, which must be one the
// Sites page offers for it: a label of a list the site uses and that can be read. The row's own label when
// the option is not given. Throws UsageError naming the labels the list does hold.
std::string ChosenLabel(const Invocation& invocation, std::string_view option, const SiteLibrary& library,
                        const SiteSelection& row, int which);

} // namespace postrix
