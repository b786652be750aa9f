// Fuzz target: the PAD reader, the mapping onto the records and the writer, over files from outside.
//
// Invariants: the reader gives a document or an error, never both and never neither; every value it keeps
// is UTF-8, trimmed and not empty; mapping and checking any document is safe; what the writer makes of the
// mapped records, whatever they hold, is UTF-8 and a PAD file the reader takes without mending anything.
#include "FuzzCheck.h"

#include "core/catalogue/PadFile.h"
#include "core/workspace/CodePage.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using postrix::fuzz::Check;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void CheckDocument(const postrix::PadDocument& document) {
    for (const auto& field : document.fields) {
        Check(!field.path.empty(), "every value has a path");
        Check(!field.value.empty(), "empty values count as absent");
        Check(postrix::IsValidUtf8(field.value), "values are UTF-8");
        Check(!IsSpace(field.value.front()) && !IsSpace(field.value.back()), "values are trimmed");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view const bytes(reinterpret_cast<const char*>(data), size);
    postrix::PadReadResult const read = postrix::ReadPad(bytes);
    Check(read.document.has_value() != !read.error.empty(), "a document or an error, not both");
    if (!read.document) {
        return 0;
    }
    CheckDocument(*read.document);

    postrix::PadImport const imported = postrix::PadToRecords(*read.document);
    for (auto version : {postrix::kPadVersion311, postrix::kPadVersion40}) {
        (void)postrix::CheckPad(imported.records, version);
        std::string const written = postrix::RecordsToPad(imported.records, version);
        postrix::PadReadResult const again = postrix::ReadPad(written);
        Check(again.document.has_value(), "the writer's file reads");
        Check(again.repairs.empty(), "the writer's file needs no mending");
        Check(postrix::IsValidUtf8(written), "the writer writes UTF-8");
    }
    return 0;
}
