// One running copy per user: a second copy wakes the first through a local socket and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace postrix::gui {

class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // `name` is the socket name; the lock file sits beside it in the temporary folder.
    explicit SingleInstance(QString name = DefaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // "Connect, else listen": true when another copy answered and was sent "wake" (this copy should end);
    // false when this copy is now the one that listens.
    bool WakeRunningCopy();

    // The per-user name every copy of this user agrees on.
    static QString DefaultName();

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
