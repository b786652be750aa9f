// The prompts of a caller with no one to ask: a run's lanes, the pre-flight check, the command line's
// reading of a workspace, benchmarks and fuzz targets.
#pragma once

#include "core/ports/Prompts.h"

namespace postrix {

// Every question gets the answer that changes nothing: No where the question offers Yes and No (don't do
// it), Cancel where it also offers Cancel (leave things as they are, as closing the box would). Messages
// and the error box go unseen, the beep is silent, and a name prompt is cancelled.
class SilentPrompts : public Prompts {
public:
    Answer ask(std::string_view, Buttons buttons) override {
        return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
    }
    void message(std::string_view) override {}
    void beep() override {}
    void showErrorForm(std::string_view, std::string_view, std::string_view) override {}
    std::optional<std::string> promptForName(std::string_view) override { return std::nullopt; }
};

} // namespace postrix
