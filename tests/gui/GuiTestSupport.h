// Small helpers the GUI tests share: finding controls by name, answering modal dialogs, fake ports.
#pragma once

#include "app/Shell.h"

#include <QApplication>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace postrix::test {

// ---- Controls, modal dialogs and the shell (dialog tests) ----

// The child called name of type T. A missing control makes every later step meaningless, so the
// run stops there and says which control it looked for.
[[noreturn]] void MissingChild(const QObject& parent, const char* type_name, const QString& name);

template <typename T> T& Child(const QObject& parent, const QString& name) {
    T* const found = parent.findChild<T*>(name);
    if (found == nullptr) {
        MissingChild(parent, T::staticMetaObject.className(), name);
    }
    return *found;
}

// Types text into widget key by key, each press carrying its character, so any text can be typed
// (QTest::keyClicks takes ASCII only).
void TypeText(QWidget& widget, const QString& text);

// Calls act once a modal dialog of the given class is the active modal widget, from inside the modal
// loop that shows it. Gives up after timeout_ms; the test then fails on what act did not do.
void WhenModalShown(const QMetaObject& type, std::function<void(QWidget&)> act, int timeout_ms = 5000);

template <typename T> void WhenModalShown(std::function<void(T&)> act, int timeout_ms = 5000) {
    WhenModalShown(
        T::staticMetaObject, [act = std::move(act)](QWidget& widget) { act(static_cast<T&>(widget)); },
        timeout_ms);
}

// A Shell that opens nothing and remembers every address it was asked to open.
class RecordingShell : public Shell {
  public:
    std::vector<std::string> opened;

    bool OpenUrl(std::string_view url) override {
        opened.emplace_back(url);
        return true;
    }
};

} // namespace postrix::test
