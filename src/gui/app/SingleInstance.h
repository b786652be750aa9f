// One running copy per user and workspace: a second copy on the same workspace wakes the first through a
// local socket and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>

namespace postrix::gui {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `name` is the socket name; the lock file sits beside it in the temporary folder.
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "Connect, else listen": true when another copy answered and was sent "wake" (this copy should end);
    // false when this copy is now the one that listens.
    bool WakeRunningCopy();

    // The name every copy of this user on this workspace agrees on: the same folder reached by another
    // spelling (a link, "..", a trailing separator) gives the same name; another folder another name.
    static QString NameFor(const std::filesystem::path& workspace);

signals:
    void wakeRequested();

private:
    bool SendWake();
    void OnNewConnection();

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace postrix::gui
