// A 200 MB application file through the FTP channel to a local pyftpdlib, against `curl -T` of the same file
// to the same server; zipping it at level 9 for staging, against `zip -9`. Peak memory of the channel's
// upload is set against a 2 MB upload's: files stream, so it stays flat.
#include "BenchSupport.h"

#include "core/net/CurlFtpClient.h"
#include "core/submit/FtpChannel.h"
#include "core/submit/Packaging.h"

#include "support/PyFtpServer.h"
#include "support/ScriptedPrompts.h"

#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using postrix::test::PyFtpServer;

constexpr std::uint64_t kMegabyte = 1u << 20;

// Text-like bytes with some repetition, so deflate has work to do as it would on a real program's files.
void WriteSample(const fs::path& path, std::uint64_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(kMegabyte);
    std::uint32_t state = 12345;
    for (std::uint64_t written = 0; written < size; written += chunk.size()) {
        for (auto& byte : chunk) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>("abcdefghij klmnop\r\n"[(state >> 24) % 19]);
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

long PeakRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

// The channel with a workspace and one site that sends the application's file as it is.
class Upload {
public:
    Upload(const fs::path& root, const PyFtpServer& server) : gwide_(root) {
        inputs_.site.name = "Bench FTP";
        inputs_.site.USE_FTP_UPLOAD = true;
        inputs_.site.FTP_SERVER = server.Address();
        inputs_.site.LOGIN_NAME = PyFtpServer::kUser;
        inputs_.site.LOGIN_PASSWORD = PyFtpServer::kPassword;
        settings_.FTPPassiveMode = true;
    }

    void Send(const fs::path& file) {
        app_.localpath = file.string();
        app_.filename = file.filename().string();
        postrix::FtpChannel channel(inputs_, gwide_, client_, settings_, skip_, cancel_, {});
        std::string error;
        if (!channel.UploadAttempt(error)) {
            throw std::runtime_error("upload failed: " + error);
        }
    }

private:
    postrix::TGWide gwide_;
    postrix::ExpansionInputs inputs_{.app_name = "Bench", .company_name = "Bench"};
    postrix::AppRecord& app_ = inputs_.app;
    postrix::CurlFtpClient client_;
    postrix::Settings settings_;
    std::atomic<bool> skip_{false};
    std::atomic<bool> cancel_{false};
};

} // namespace

int main(int argc, char** argv) {
    bench::Sandbox sandbox;
    fs::path const small = sandbox.path() / "small.bin";
    fs::path const big = sandbox.path() / "big.bin";
    WriteSample(small, 2 * kMegabyte);
    WriteSample(big, 200 * kMegabyte);
    PyFtpServer server(sandbox.path() / "server");
    Upload upload(sandbox.path(), server);

    // Peak memory first, before anything else of this run has grown it.
    upload.Send(small);
    long const small_peak = PeakRssKb();
    upload.Send(big);
    long const big_peak = PeakRssKb();

    std::string const curl = "curl -s -S -T " + big.string() + " ftp://" + PyFtpServer::kUser + ":" +
                             PyFtpServer::kPassword + "@" + server.Address() + "/curl.bin";
    fs::path const zipped = sandbox.path() / "files" / "big.zip";
    fs::path const cli_zipped = sandbox.path() / "cli.zip";
    std::string const zip_cli = "zip -9 -j -q " + cli_zipped.string() + " " + big.string();

    bench::Register(
        "ftp_upload_channel_200MB", [&] { upload.Send(big); }, benchmark::kMillisecond)
        ->Iterations(3);
    bench::Register(
        "ftp_upload_curl_T_200MB", [&] { Run(curl); }, benchmark::kMillisecond)
        ->Iterations(3);
    bench::Register(
        "zip_staging_200MB", [&] { postrix::AddToArchive(zipped, {big}, true); }, benchmark::kMillisecond)
        ->Iterations(1);
    bench::Register(
        "zip_cli_200MB",
        [&] {
            fs::remove(cli_zipped);
            Run(zip_cli);
        },
        benchmark::kMillisecond)
        ->Iterations(1);

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "peak RSS after a 2 MB upload: " << small_peak / 1024
              << " MB; after a 200 MB upload: " << big_peak / 1024 << " MB\n";
    reporter.PrintRatio("200 MB upload, channel vs curl -T (goal 1.2)", "ftp_upload_channel_200MB",
                        "ftp_upload_curl_T_200MB");
    reporter.PrintRatio("200 MB zip -9, staging vs zip (goal 1.2)", "zip_staging_200MB", "zip_cli_200MB");
    benchmark::Shutdown();
    return 0;
}
