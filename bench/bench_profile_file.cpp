// One key of a site definition read and written through ProfileFile, against the same file's bytes read
// and rewritten plainly: what the profile-file rules and the crash-safe replace cost on top of the file
// system. Reads are set against a stream read and against one open/fstat/read/close, the least a read costs.
#include "BenchSupport.h"

#include "core/workspace/ProfileFile.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::ReadRaw;
using bench::ReadWhole;
using bench::Register;
using bench::WriteCrashSafe;
using bench::WritePlain;

constexpr const char* kSection = "Engine";
// Late in the file, as most keys of a site are: the read has to pass almost every line.
constexpr const char* kLateKey = "MUF_STATUS_DEMO";

// Sixty keys shaped like a real site definition: settings, addresses, scripts' options, translations.
std::string SiteDefinitionText() {
    std::vector<std::pair<std::string, std::string>> const keys = {
        {"SITE_NAME", "Example Downloads"},
        {"SITE_URL", "http://www.example.com/"},
        {"FREEWARE_ONLY", "0"},
        {"ACCEPTS_16BIT", "1"},
        {"ACCEPTS_32BIT", "1"},
        {"USE_HTTP_POST", "1"},
        {"HTTP_URL", "http://www.example.com/cgi-bin/submit.cgi"},
        {"HTTP_METHOD", "POST"},
        {"HTTP_REFERER", "http://www.example.com/submit.html"},
        {"HTTP_SUCCESS_TEXT", "Thank you for your submission"},
        {"USE_EMAIL", "1"},
        {"EMAIL_TO", "submissions@example.com"},
        {"EMAIL_TONAME", "Example Downloads Editors"},
        {"EMAIL_SUBJECT_NEW", "New program: %APPNAME% %APPVERSION%"},
        {"EMAIL_SUBJECT_UPDATE", "Update: %APPNAME% %APPVERSION%"},
        {"USE_FTP", "1"},
        {"FTP_SERVER", "ftp.example.com"},
        {"FTP_PORT", "21"},
        {"FTP_USER", "anonymous"},
        {"FTP_PASSWORD", "guest@example.com"},
        {"FTP_DIR", "/incoming/shareware"},
        {"FTP_PASSIVE", "1"},
        {"CATEGORY_FILE", "Example Downloads.cat"},
        {"CATEGORY_FILE2", "Example Downloads 2.cat"},
        {"CATEGORY_REQUIRED", "1"},
        {"MAX_SHORT_DESC", "80"},
        {"MAX_LONG_DESC", "2000"},
        {"LAST_CHANGED", "2024-03-05"},
        {"CONTACT", "webmaster@example.com"},
        {"NOTES", "Listings appear within two weeks; updates within days."},
    };
    std::string text = std::string("[") + kSection + "]\r\n";
    for (const auto& [key, value] : keys) {
        text += key + "=" + value + "\r\n";
    }
    // The translations fill the rest: list values of the program mapped to the site's own words.
    for (int i = static_cast<int>(keys.size()); i < 59; ++i) {
        text += "MUF_PLATFORM_" + std::to_string(i) + "=Windows " + std::to_string(i) + "\r\n";
    }
    text += std::string(kLateKey) + "=Demo version\r\n";
    return text;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }

    bench::Sandbox const sandbox;
    std::string const bytes = SiteDefinitionText();
    fs::path const read_file = sandbox.path() / "Example Downloads.ini";
    fs::path const write_file = sandbox.path() / "Written.ini";
    fs::path const plain_file = sandbox.path() / "Plain.ini";
    WritePlain(read_file, bytes);
    WritePlain(write_file, bytes);
    if (postrix::ProfileFile(read_file).ReadText(kSection, kLateKey, "") != "Demo version") {
        std::fprintf(stderr, "the benchmark file does not read as expected\n");
        return 1;
    }

    postrix::ProfileFile const reader(read_file);
    postrix::ProfileFile const writer(write_file);
    Register("ReadText", [&] { benchmark::DoNotOptimize(reader.ReadText(kSection, kLateKey, "")); });
    Register("PlainRead", [&] { benchmark::DoNotOptimize(ReadWhole(read_file)); });
    Register("RawRead", [&] { benchmark::DoNotOptimize(ReadRaw(read_file)); });
    // The same value every time, so the file stays the one the reads were measured on.
    Register("WriteText", [&] { writer.WriteText(kSection, kLateKey, "Demo version"); });
    Register("PlainWrite", [&] { WritePlain(plain_file, bytes); });
    Register("PlainCrashSafeWrite", [&] { WriteCrashSafe(plain_file, bytes); });

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The write's cost is mostly the fsync that makes it crash-safe; the third line shows what is left.
    reporter.PrintRatio("ReadText / plain read", "ReadText", "PlainRead");
    reporter.PrintRatio("ReadText / raw read", "ReadText", "RawRead");
    reporter.PrintRatio("WriteText / plain write", "WriteText", "PlainWrite");
    reporter.PrintRatio("WriteText / plain crash-safe write", "WriteText", "PlainCrashSafeWrite");
    std::cout.flush();
    return 0;
}
