#include "KeychainSecretStore.h"

#include "QtText.h"
#include "core/workspace/UserConfig.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace postrix {
namespace {

// Runs a keyring job to its end; QtKeychain reports through a signal even when it fails at once.
void Wait(QKeychain::Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

KeychainSecretStore::KeychainSecretStore(std::filesystem::path fallback_file, QString service)
    : fallback_(std::move(fallback_file)), service_(std::move(service)) {}

std::optional<std::string> KeychainSecretStore::Read(std::string_view key) {
    QKeychain::ReadPasswordJob job(service_);
    job.setAutoDelete(false);
    job.setKey(ToQt(key));
    Wait(job);
    if (job.error() == QKeychain::NoError) {
        used_keyring_ = true;
        return job.textData().toStdString();
    }
    // Not in the keyring (or no keyring at all): a secret kept while the keyring was away is in the file.
    used_keyring_ = job.error() == QKeychain::EntryNotFound;
    return fallback_.Read(key);
}

void KeychainSecretStore::Write(std::string_view key, std::string_view secret) {
    bool stored = false;
    if (secret.empty()) {
        QKeychain::DeletePasswordJob job(service_);
        job.setAutoDelete(false);
        job.setKey(ToQt(key));
        Wait(job);
        stored = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    } else {
        QKeychain::WritePasswordJob job(service_);
        job.setAutoDelete(false);
        job.setKey(ToQt(key));
        job.setTextData(ToQt(secret));
        Wait(job);
        stored = job.error() == QKeychain::NoError;
    }
    used_keyring_ = stored;
    if (stored) {
        // The keyring has it now; an older copy in the file must not outlive it.
        if (fallback_.Read(key)) {
            fallback_.Write(key, "");
        }
        return;
    }
    fallback_.Write(key, secret);
}

std::filesystem::path DefaultSecretFile() {
    return PostrixUserConfigDir(UserConfigHome()) / "secrets.dat";
}

} // namespace postrix
